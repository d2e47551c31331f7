// The Layer III hybrid synthesis's transforms and overlap, as templates
// over the lane type: a float (one subband), or a vector of 4 or 8 floats
// holding that many subbands, one per lane. Each lane computes exactly what
// the float form computes. Included by mpg_l3_hybrid.cpp (floats and
// 128-bit vectors) and mpg_l3_hybrid_avx2.cpp (256-bit vectors, built for
// AVX2); everything here has internal linkage, so the two builds stay
// apart.
//
// The long transform is the fast one: the IMDCT of 18 lines is a DCT-IV of
// 18 points (outputs x[0..8] = Y[9..17], x[9..26] = -Y[17..0],
// x[27..35] = -Y[0..8]), computed as a DCT-II of the lines weighted by
// 2 cos(pi (2k + 1) / 72), whose outputs are V[j] = Y[j] + Y[j - 1]; the
// 18-point DCT-II splits as in Lee's algorithm into two 9-point ones, each
// folded into its symmetric and antisymmetric halves. The short transform
// (6 values into 12) runs the same steps at 6 points through two 3-point
// DCTs. The stored windows carry the minus signs of the outputs that the
// transforms deliver negated (long 9-35, short 3-11).
//
// Subbands are transformed G at a time (G = 4 or 8), and a group's overlap
// is kept in its slot lines time slot by time slot, [18 time slots][G
// lanes], where the group's 18 G spectral lines were: the next granule
// reads it back a vector at a time.
#pragma once
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "sound/mpg_l3.h"
#include "sound/mpg_vec.h"

namespace {

template <int G>
using LaneVec = typename mpgVec<G>::F;

// A coefficient stored once per lane: the float, or the vector of them.
template <class T>
inline T K(const float* c) {
  if constexpr (std::is_same_v<T, float>)
    return c[0];
  else
    return mpgLoad<T>(c);
}

// The 9-point DCT-II C[m] = sum x[k] cos(pi m (2k + 1) / 18) over the
// folded halves s[k] = x[k] + x[8 - k], d[k] = x[k] - x[8 - k]; c[i] is
// cos((i + 1) x 10 degrees).
template <class T>
inline void dct9(const T* x, T* C, const float (*c)[8]) {
  const T c10 = K<T>(c[0]), c20 = K<T>(c[1]), c30 = K<T>(c[2]), c40 = K<T>(c[3]), c50 = K<T>(c[4]),
          c60 = K<T>(c[5]), c70 = K<T>(c[6]), c80 = K<T>(c[7]);
  const T s0 = x[0] + x[8], s1 = x[1] + x[7], s2 = x[2] + x[6], s3 = x[3] + x[5], x4 = x[4];
  const T d0 = x[0] - x[8], d1 = x[1] - x[7], d2 = x[2] - x[6], d3 = x[3] - x[5];
  const T h = s1 * c60;
  C[0] = s0 + s1 + s2 + s3 + x4;
  C[2] = s0 * c20 + h - s2 * c80 - s3 * c40 - x4;
  C[4] = s0 * c40 - h - s2 * c20 + s3 * c80 + x4;
  C[6] = (s0 + s2 + s3) * c60 - s1 - x4;
  C[8] = s0 * c80 - h + s2 * c40 - s3 * c20 + x4;
  const T e = d1 * c30;
  C[1] = d0 * c10 + e + d2 * c50 + d3 * c70;
  C[3] = (d0 - d2 - d3) * c30;
  C[5] = d0 * c50 - e - d2 * c70 + d3 * c10;
  C[7] = d0 * c70 - e + d2 * c10 - d3 * c50;
}

// The DCT-IV of 18 lines: Y[j] = sum X[k] cos(pi (2j + 1)(2k + 1) / 72).
template <class T>
inline void mpgImdct18(const T* X, T* Y) {
  const mpgImdctTables& t = mpgL3InitImdct();
  T a[9], b[9], A[9], W[9];
  for (int k = 0; k < 9; ++k) {
    const T u = X[k] * K<T>(t.pre[k]), v = X[17 - k] * K<T>(t.pre[17 - k]);
    a[k] = u + v;
    b[k] = (u - v) * K<T>(t.odd[k]);
  }
  dct9(a, A, t.c9);
  dct9(b, W, t.c9);
  // V[2m] = A[m], V[2m + 1] = W[m] + W[m + 1] (W[9] = 0), and
  // V[j] = Y[j] + Y[j - 1]: from Y[8], taken directly, the steps run
  // outward both ways, so rounding travels through at most nine of them.
  T y8 = X[0] * K<T>(t.mid[0]);
  for (int k = 1; k < 18; ++k) y8 += X[k] * K<T>(t.mid[k]);
  Y[8] = y8;
  T y = y8;
  for (int j = 9; j < 18; ++j) {
    const T v = j & 1 ? (j < 17 ? W[j / 2] + W[j / 2 + 1] : W[8]) : A[j / 2];
    Y[j] = y = v - y;
  }
  y = y8;
  for (int j = 8; j > 0; --j) {
    const T v = j & 1 ? W[j / 2] + W[j / 2 + 1] : A[j / 2];
    Y[j - 1] = y = v - y;
  }
}

// The 36 windowed outputs of a long block from its DCT-IV.
template <class T>
inline void longOutputs(const T* Y, const float (*window)[8], T* out) {
  for (int i = 0; i < 9; ++i) out[i] = Y[9 + i] * K<T>(window[i]);
  for (int i = 9; i < 27; ++i) out[i] = Y[26 - i] * K<T>(window[i]);
  for (int i = 27; i < 36; ++i) out[i] = Y[i - 27] * K<T>(window[i]);
}

// The 3-point DCT-II; c30, c60: cos 30 and 60 degrees.
template <class T>
inline void dct3(T x0, T x1, T x2, T* C, T c30, T c60) {
  C[0] = x0 + x1 + x2;
  C[1] = (x0 - x2) * c30;
  C[2] = (x0 + x2) * c60 - x1;
}

// The DCT-IV of one short window's 6 values (at stride 3):
// Z[j] = sum x[k] cos(pi (2j + 1)(2k + 1) / 24).
template <class T>
inline void mpgImdct6(const T* in, T* Z) {
  const mpgImdctTables& t = mpgL3InitImdct();
  T a[3], b[3], A[3], W[3];
  for (int k = 0; k < 3; ++k) {
    const T u = in[3 * k] * K<T>(t.pre6[k]), v = in[3 * (5 - k)] * K<T>(t.pre6[5 - k]);
    a[k] = u + v;
    b[k] = (u - v) * K<T>(t.odd6[k]);
  }
  const T c30 = K<T>(t.c9[2]), c60 = K<T>(t.c9[5]);
  dct3(a[0], a[1], a[2], A, c30, c60);
  dct3(b[0], b[1], b[2], W, c30, c60);
  T z = A[0] * 0.5f;
  Z[0] = z;
  Z[1] = z = (W[0] + W[1]) - z;
  Z[2] = z = A[1] - z;
  Z[3] = z = (W[1] + W[2]) - z;
  Z[4] = z = A[2] - z;
  Z[5] = W[2] - z;
}

// The 36 outputs of a short block: the three windows' 12 outputs
// (x[0..2] = Z[3..5], x[3..8] = -Z[5..0], x[9..11] = -Z[0..2]) overlapped
// at 6, 12 and 18.
template <class T>
inline void shortOutputs(const T* in, const float (*window)[8], T* out) {
  for (int i = 0; i < 36; ++i) out[i] = T{};
  for (int w = 0; w < 3; ++w) {
    T Z[6];
    mpgImdct6(in + w, Z);
    T* o = out + 6 + 6 * w;
    for (int i = 0; i < 3; ++i) o[i] += Z[3 + i] * K<T>(window[i]);
    for (int i = 3; i < 9; ++i) o[i] += Z[8 - i] * K<T>(window[i]);
    for (int i = 9; i < 12; ++i) o[i] += Z[i - 9] * K<T>(window[i]);
  }
}

// The lines of a group of G subbands as vectors: X[k] = line k of each.
template <int G>
inline void gather(const float* in, LaneVec<G>* X) {
  using T = LaneVec<G>;
  for (int k = 0; k + G <= 16; k += G) {
    T r[G];
    for (int l = 0; l < G; ++l) r[l] = mpgLoad<T>(in + 18 * l + k);
    mpgTranspose<G>(r, X + k);
  }
  for (int k = 16; k < 18; ++k) {
    float lane[G];
    for (int l = 0; l < G; ++l) lane[l] = in[18 * l + k];
    X[k] = mpgLoad<T>(lane);
  }
}

// The 36 outputs of G subbands at once, one per lane, the first
// `longLanes` long blocks.
template <int G>
inline void blocks(const float* in, int longLanes, const float (*window)[8], const float (*shortWindow)[8],
                   LaneVec<G>* o) {
  using T = LaneVec<G>;
  T X[18];
  gather<G>(in, X);
  if (longLanes > 0) {
    T Y[18];
    mpgImdct18(X, Y);
    longOutputs(Y, window, o);
  }
  if (longLanes < G) {
    T so[36];
    shortOutputs(X, shortWindow, so);
    T lane;
    for (int l = 0; l < G; ++l) lane[l] = float(l);
    const auto isLong = lane < float(longLanes);
    for (int i = 0; i < 36; ++i) o[i] = isLong ? o[i] : so[i];
  }
}

// blocks() into out[G i + l] (output i of lane l).
template <int G>
inline void blocksTo(const float* in, int longLanes, const float (*window)[8], const float (*shortWindow)[8],
                     float* out) {
  LaneVec<G> o[36];
  blocks<G>(in, longLanes, window, shortWindow, o);
  std::memcpy(out, o, sizeof o);
}

// The hybrid synthesis of a channel's granule in groups of G subbands;
// `vector` false runs each subband alone in floats (same results).
template <int G>
int hybridGroups(mpgDecoder* d, const mpgL3GranuleInfo& g, int ch, int slot, bool add, bool vector) {
  using T = LaneVec<G>;
  mpgL3& s = d->l3;
  float* xr = d->samples[ch][slot];
  // The overlap of a mix lives in channel 0's slots.
  float* next = add ? d->samples[0][slot] : xr;
  const float* prev = d->samples[add ? 0 : ch][slot ^ 1];
  const int limit = s.limitSubbands;
  const int data = std::min((s.nonzero[ch] + 17) / 18, limit);
  const int prevExtent = add ? 0 : std::min(s.extent[ch][slot ^ 1], limit);
  int longSubbands = data;
  if (g.blockType == 2) longSubbands = g.mixedBlock ? std::min(data, s.bandLong[s.mixedLongBands] / 18) : 0;
  // Lanes past the data have zero lines and transform to zeros, so whole
  // groups run the long transform where every data subband is long.
  const float(*window)[8] = s.window[g.blockType == 2 ? 0 : g.blockType];
  const float(*shortWindow)[8] = s.window[4];
  // Subbands 0 and 1 of a mixed granule take the normal window (block type
  // 0), the others the block type's (ISO/IEC 11172-3 clause 2.4.3.4.10.2).
  // For block type 2 the two are the same; a mixed granule of block type 1
  // or 3 runs its first group under a window whose lanes 0 and 1 hold the
  // normal one.
  const float(*low)[8] = g.mixedBlock ? s.window[0] : window;
  const float(*firstWindow)[8] = window;
  alignas(32) float twoWindows[36][8];
  if (low != window) {
    for (int i = 0; i < 36; ++i)
      for (int l = 0; l < 8; ++l) twoWindows[i][l] = (l < 2 ? low : window)[i][l];
    firstWindow = twoWindows;
  }
  float(*m)[32] = d->matrix;

  int sb = 0;
  for (; sb < data; sb += G) {
    const int longLanes = sb + G <= longSubbands || longSubbands >= data ? G : std::max(longSubbands - sb, 0);
    const float* lines = xr + 18 * sb;
    T o[36];
    if (vector) {
      blocks<G>(lines, longLanes, sb ? window : firstWindow, shortWindow, o);
    } else {
      alignas(32) float out[36][G];
      for (int l = 0; l < G; ++l) {
        float one[36];
        if (l < longLanes) {
          float Y[18];
          mpgImdct18(lines + 18 * l, Y);
          longOutputs(Y, sb + l < 2 ? low : window, one);
        } else {
          shortOutputs(lines + 18 * l, shortWindow, one);
        }
        for (int i = 0; i < 36; ++i) out[i][l] = one[i];
      }
      std::memcpy(o, out, sizeof o);
    }
    float* nextGroup = next + 18 * sb;
    if (add) {
      for (int t = 0; t < 18; ++t) mpgStore(&m[t][sb], mpgLoad<T>(&m[t][sb]) + o[t]);
      for (int t = 0; t < 18; ++t) mpgStore(nextGroup + G * t, mpgLoad<T>(nextGroup + G * t) + o[18 + t]);
    } else {
      const float* p = prev + 18 * sb;
      for (int t = 0; t < 18; ++t) mpgStore(&m[t][sb], o[t] + mpgLoad<T>(p + G * t));
      for (int t = 0; t < 18; ++t) mpgStore(nextGroup + G * t, o[18 + t]);
    }
  }
  if (add) return data;
  for (; sb < prevExtent; sb += G) {
    const float* p = prev + 18 * sb;
    for (int t = 0; t < 18; ++t) mpgStore(&m[t][sb], mpgLoad<T>(p + G * t));
  }
  const int written = std::max(data, prevExtent);
  for (int t = 0; t < 18; ++t)
    for (int c = written; c < limit; ++c) m[t][c] = 0.0f;
  s.extent[ch][slot] = written;
  return written;
}

}  // namespace
