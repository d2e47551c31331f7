// Layer III hybrid synthesis: the 36-point IMDCT of long blocks and three
// 12-point ones of short blocks (ISO/IEC 11172-3 clause 2.4.3.4.10), the
// block-type windows, overlap-add with the previous granule's slot, and
// the frequency inversion. Only subbands that carry data or a previous
// overlap are transformed; the rest of the subband matrix is cleared.
//
// The long transform is the fast one: the IMDCT of 18 lines is a DCT-IV of
// 18 points (outputs x[0..8] = Y[9..17], x[9..26] = -Y[17..0],
// x[27..35] = -Y[0..8]), computed as a DCT-II of the lines weighted by
// 2 cos(pi (2k + 1) / 72), whose outputs are V[j] = Y[j] + Y[j - 1];
// the 18-point DCT-II splits as in Lee's algorithm into two 9-point ones,
// each folded into its symmetric and antisymmetric halves. The stored long
// windows carry the minus signs of x[9..35].
//
// Subbands are transformed four at a time, one per vector lane, and a
// group's overlap is kept in its slot lines time slot by time slot,
// [18 time slots][4 lanes], where the group's 72 spectral lines were: the
// next granule reads it back a vector at a time. The short transform
// (6 values into 12) runs the same steps at 6 points through two 3-point
// DCTs. The coefficients and windows are stored four times over, one per
// lane, so the vector forms read them whole.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "sound/mpg_l3.h"

const mpgImdctTables& mpgL3InitImdct() {
  static const mpgImdctTables tables = [] {
    mpgImdctTables t{};
    const double pi = 4 * std::atan(1.0);
    auto splat = [](float* c, double v) { c[0] = c[1] = c[2] = c[3] = float(v); };
    for (int k = 0; k < 18; ++k) splat(t.pre[k], 2 * std::cos(pi * (2 * k + 1) / 72));
    for (int k = 0; k < 9; ++k) splat(t.odd[k], 0.5 / std::cos(pi * (2 * k + 1) / 36));
    for (int k = 0; k < 18; ++k) splat(t.mid[k], std::cos(pi * 17 * (2 * k + 1) / 72));
    for (int k = 0; k < 8; ++k) splat(t.c9[k], std::cos(pi * (k + 1) / 18));
    for (int k = 0; k < 6; ++k) splat(t.pre6[k], 2 * std::cos(pi * (2 * k + 1) / 24));
    for (int k = 0; k < 3; ++k) splat(t.odd6[k], 0.5 / std::cos(pi * (2 * k + 1) / 12));
    return t;
  }();
  return tables;
}

namespace {

using V4 = float __attribute__((vector_size(16)));

inline V4 load4(const float* p) {
  V4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void store4(float* p, V4 v) { std::memcpy(p, &v, sizeof v); }

// A coefficient stored four times: the float, or the vector of all four.
template <class T>
inline T K(const float* c) {
  if constexpr (std::is_same_v<T, float>)
    return c[0];
  else
    return load4(c);
}

// The 9-point DCT-II C[m] = sum x[k] cos(pi m (2k + 1) / 18) over the
// folded halves s[k] = x[k] + x[8 - k], d[k] = x[k] - x[8 - k]; c[i] is
// cos((i + 1) x 10 degrees).
template <class T>
inline void dct9(const T* x, T* C, const float (*c)[4]) {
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

}  // namespace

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

namespace {

// The 36 windowed outputs of a long block from its DCT-IV (the window
// carries the signs of outputs 9-35).
template <class T>
inline void longOutputs(const T* Y, const float (*window)[4], T* out) {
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

}  // namespace

// The DCT-IV of one short window's 6 values (at stride 3):
// Z[j] = sum x[k] cos(pi (2j + 1)(2k + 1) / 24), by the same steps as the
// long one with a 6-point DCT-II of two 3-point halves.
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

namespace {

// The 36 outputs of a short block: the three windows' 12 outputs
// (x[0..2] = Z[3..5], x[3..8] = -Z[5..0], x[9..11] = -Z[0..2]; the window
// carries the signs of 3-11) overlapped at 6, 12 and 18.
template <class T>
inline void shortOutputs(const T* in, const float (*window)[4], T* out) {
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

// The lines of a group of four subbands as vectors: X[k] = line k of each
// (4 x 4 transposes, then the last two lines).
inline void gather4(const float* in, V4* X) {
  for (int k = 0; k < 16; k += 4) {
    const V4 r0 = load4(in + k), r1 = load4(in + 18 + k), r2 = load4(in + 36 + k), r3 = load4(in + 54 + k);
    const V4 lo01 = __builtin_shufflevector(r0, r1, 0, 4, 1, 5), hi01 = __builtin_shufflevector(r0, r1, 2, 6, 3, 7);
    const V4 lo23 = __builtin_shufflevector(r2, r3, 0, 4, 1, 5), hi23 = __builtin_shufflevector(r2, r3, 2, 6, 3, 7);
    X[k] = __builtin_shufflevector(lo01, lo23, 0, 1, 4, 5);
    X[k + 1] = __builtin_shufflevector(lo01, lo23, 2, 3, 6, 7);
    X[k + 2] = __builtin_shufflevector(hi01, hi23, 0, 1, 4, 5);
    X[k + 3] = __builtin_shufflevector(hi01, hi23, 2, 3, 6, 7);
  }
  for (int k = 16; k < 18; ++k) X[k] = V4{in[k], in[18 + k], in[36 + k], in[54 + k]};
}

// The 36 outputs of four subbands at once, one per lane, the first
// `longLanes` long blocks.
inline void blocks4(const float* in, int longLanes, const float (*window)[4], const float (*shortWindow)[4], V4* o) {
  V4 X[18];
  gather4(in, X);
  if (longLanes > 0) {
    V4 Y[18];
    mpgImdct18(X, Y);
    longOutputs(Y, window, o);
  }
  if (longLanes < 4) {
    V4 so[36];
    shortOutputs(X, shortWindow, so);
    const V4 lane = {0.0f, 1.0f, 2.0f, 3.0f};
    const auto isLong = lane < float(longLanes);
    for (int i = 0; i < 36; ++i) o[i] = isLong ? o[i] : so[i];
  }
}

}  // namespace

void mpgL3LongBlock(const float* in, const float (*window)[4], float* out) {
  float Y[18];
  mpgImdct18(in, Y);
  longOutputs(Y, window, out);
}

void mpgL3ShortBlock(const float* in, const float (*shortWindow)[4], float* out) {
  shortOutputs(in, shortWindow, out);
}

void mpgL3Blocks4(const float* in, int longLanes, const float (*window)[4], const float (*shortWindow)[4],
                  float* out) {
  V4 o[36];
  blocks4(in, longLanes, window, shortWindow, o);
  std::memcpy(out, o, sizeof o);
}

int mpgL3Hybrid(mpgDecoder* d, const mpgL3GranuleInfo& g, int ch, int slot, bool add) {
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
  const float(*window)[4] = s.window[g.blockType == 2 ? 0 : g.blockType];
  const float(*shortWindow)[4] = s.window[4];
  float (*m)[32] = d->matrix;
  const bool vector = s.vectorHybrid != 0;

  int sb = 0;
  for (; sb < data; sb += 4) {
    const int longLanes = sb + 4 <= longSubbands || longSubbands >= data ? 4 : std::max(longSubbands - sb, 0);
    const float* lines = xr + 18 * sb;
    V4 o[36];
    if (vector) {
      blocks4(lines, longLanes, window, shortWindow, o);
    } else {
      alignas(16) float out[36][4];
      for (int l = 0; l < 4; ++l) {
        float one[36];
        if (l < longLanes)
          mpgL3LongBlock(lines + 18 * l, window, one);
        else
          mpgL3ShortBlock(lines + 18 * l, shortWindow, one);
        for (int i = 0; i < 36; ++i) out[i][l] = one[i];
      }
      std::memcpy(o, out, sizeof o);
    }
    float* nextGroup = next + 18 * sb;
    if (add) {
      for (int t = 0; t < 18; ++t) store4(&m[t][sb], load4(&m[t][sb]) + o[t]);
      for (int t = 0; t < 18; ++t) store4(nextGroup + 4 * t, load4(nextGroup + 4 * t) + o[18 + t]);
    } else {
      const float* p = prev + 18 * sb;
      for (int t = 0; t < 18; ++t) store4(&m[t][sb], o[t] + load4(p + 4 * t));
      for (int t = 0; t < 18; ++t) store4(nextGroup + 4 * t, o[18 + t]);
    }
  }
  if (add) return data;
  for (; sb < prevExtent; sb += 4) {
    const float* p = prev + 18 * sb;
    for (int t = 0; t < 18; ++t) store4(&m[t][sb], load4(p + 4 * t));
  }
  const int written = std::max(data, prevExtent);
  for (int t = 0; t < 18; ++t)
    for (int c = written; c < limit; ++c) m[t][c] = 0.0f;
  s.extent[ch][slot] = written;
  return written;
}

void mpgL3FreqInvert(mpgDecoder* d, int subbands) {
  // The sign bits of the odd subbands, four subbands at a time (those at
  // or above `subbands` hold zeros).
  using U4 = uint32_t __attribute__((vector_size(16)));
  const U4 odd = {0, 0x80000000u, 0, 0x80000000u};
  for (int t = 1; t < 18; t += 2)
    for (int sb = 0; sb < subbands; sb += 4) {
      U4 v;
      std::memcpy(&v, &d->matrix[t][sb], sizeof v);
      v ^= odd;
      std::memcpy(&d->matrix[t][sb], &v, sizeof v);
    }
}
