// The synthesis filter bank's per-row stages and the 42 output routines,
// as templates over the vector width of the windowing; each instruction
// set's file instantiates the family once (mpg_synth_sse2.cpp,
// mpg_synth_avx2.cpp). The lanes of a wider vector compute exactly what the
// narrower ones do, so every width gives the same samples.
//
// The DCT outputs C[0..N-1] are the matrixing vector V of the standard up
// to symmetry: V[j] = C[N/2 + j] for j < N/2, 0 at N/2, -C[3N/2 - j] above;
// the other half of each 64-value slot is the mirror of those. Each slot is
// stored as C (ring A) and as its mirror B[m] = C[N - m] (ring B), so the
// windowing reads both contiguously; the window table (generated) carries
// the signs. At reductions 1 and 2 the same filter runs on every second or
// fourth phase of the window: the output is the full-rate output of the
// lowest subbands, decimated.
#pragma once
#include <cstring>
#include <type_traits>

#include "sound/mpg_internal.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "16-bit PCM is written in host order");

namespace MPG_SYNTH_NS {

enum class Sel { mono, stereo, mix, left, right };




// One level of Lee's DCT-II (unnormalised: C[m] = sum x[k] cos((2k+1) m pi / 2N)):
// `mpgDctButterflies` folds the input into a sum half and a weighted
// difference half, each transformed at N/2; `mpgDctRecombine` interleaves
// the even outputs (sum half) and the odd ones (neighbouring pairs of the
// difference half). `c` holds the coefficients for n = N/2, then the
// smaller sets.
template <int N>
struct Dct {
  static inline void mpgDctButterflies(const float* x, float* a, float* b, const float* c) {
    for (int k = 0; k < N / 2; ++k) {
      a[k] = x[k] + x[N - 1 - k];
      b[k] = (x[k] - x[N - 1 - k]) * c[k];
    }
  }
  static inline void mpgDctRecombine(const float* even, const float* odd, float* out) {
    for (int k = 0; k < N / 2 - 1; ++k) {
      out[2 * k] = even[k];
      out[2 * k + 1] = odd[k] + odd[k + 1];
    }
    out[N - 2] = even[N / 2 - 1];
    out[N - 1] = odd[N / 2 - 1];
  }
  static inline void run(const float* x, float* out, const float* c) {
    float a[N / 2], b[N / 2], ea[N / 2], ob[N / 2];
    mpgDctButterflies(x, a, b, c);
    Dct<N / 2>::run(a, ea, c + N / 2);
    Dct<N / 2>::run(b, ob, c + N / 2);
    mpgDctRecombine(ea, ob, out);
  }
};
template <>
struct Dct<1> {
  static inline void run(const float* x, float* out, const float*) { out[0] = x[0]; }
};

// The DCT of one row's N inputs into the ring slot at `pos`.
template <int R>
inline void dctToRing(mpgDecoder::Synth& sy, int ring, int pos, const float* x) {
  constexpr int N = 32 >> R;
  float c[N];
  Dct<N>::run(x, c, sy.cosines + (32 - N));
  float* a = sy.ringA[ring] + pos;
  float* b = sy.ringB[ring] + pos;
  for (int m = 0; m < N; ++m) a[m] = c[m];
  b[0] = 0.0f;
  for (int m = 1; m < N; ++m) b[m] = c[N - m];
}

template <int Bits>
inline void put(uint8_t* out, int index, float v) {
  const int32_t s = mpgPcm16(v);
  if constexpr (Bits == 16) {
    const int16_t s16 = int16_t(s);
    std::memcpy(out + 2 * index, &s16, 2);
  } else {
    out[index] = mpgPcm8(s);
  }
}

using V4 = float __attribute__((vector_size(16)));
using V8 = float __attribute__((vector_size(32)));
using VI4 = int32_t __attribute__((vector_size(16)));
using VI8 = int32_t __attribute__((vector_size(32)));
template <int Lanes>
using VecOf = std::conditional_t<Lanes == 8, V8, V4>;
template <int Lanes>
using IntVecOf = std::conditional_t<Lanes == 8, VI8, VI4>;

template <class V>
inline V load(const float* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// One row of N samples from ring `ring` at `pos`, sample k at out[k * stride].
template <int R, int Bits>
inline void windowRow(const mpgDecoder::Synth& sy, int ring, int pos, uint8_t* out, int stride) {
  constexpr int N = 32 >> R, H = N / 2, mask = 16 * N - 1;
  constexpr int L = H < MPG_SYNTH_LANES ? H : MPG_SYNTH_LANES, NV = H / L;
  using V = VecOf<L>;
  const float* w = mpgSynthWindow[R];
  const float* A = sy.ringA[ring];
  const float* B = sy.ringB[ring];
  V fw[NV] = {}, bw[NV] = {};
  float mid = 0.0f;
  for (int a = 0; a < 16; a += 2) {
    const int pe = (pos + a * N) & mask, po = (pos + (a + 1) * N) & mask;
    const float *ae = A + pe, *be = B + pe, *ao = A + po, *bo = B + po;
    const float *fe = w + a * H, *fo = fe + H, *ke = w + 16 * H + a * H, *ko = ke + H;
    for (int v = 0; v < NV; ++v) {
      const int j = v * L;
      fw[v] += load<V>(ae + H + j) * load<V>(fe + j) + load<V>(bo + H + j) * load<V>(fo + j);
      bw[v] += load<V>(be + j) * load<V>(ke + j) + load<V>(ao + j) * load<V>(ko + j);
    }
    mid += ao[0] * w[32 * H + a + 1];
  }
  // Truncation toward zero and clipping, a vector at a time (the clamp
  // first, so every value converts exactly as mpgPcm16 would).
  using VI = IntVecOf<L>;
  const V lo = V{} - 32768.0f, hi = V{} + 32767.0f;
  int32_t f[H], b[H];
  for (int v = 0; v < NV; ++v) {
    V x = fw[v] > hi ? hi : fw[v];
    x = x < lo ? lo : x;
    V y = bw[v] > hi ? hi : bw[v];
    y = y < lo ? lo : y;
    const VI xi = __builtin_convertvector(x, VI), yi = __builtin_convertvector(y, VI);
    std::memcpy(f + v * L, &xi, sizeof xi);
    std::memcpy(b + v * L, &yi, sizeof yi);
  }
  int32_t s[N];
  for (int j = 0; j < H; ++j) s[j] = f[j];
  s[H] = mpgPcm16(mid);
  for (int q = 1; q < H; ++q) s[H + q] = b[q];
  for (int k = 0; k < N; ++k) {
    if constexpr (Bits == 16) {
      const int16_t s16 = int16_t(s[k]);
      std::memcpy(out + 2 * k * stride, &s16, 2);
    } else {
      out[k * stride] = mpgPcm8(s[k]);
    }
  }
}

inline const mpgEqualizer* activeEq(const mpgDecoder* d) {
  return d->equalizer && d->equalizer->enable ? d->equalizer : nullptr;
}

// Contiguous input of the full-rate DCT, with the equaliser's gains.
template <int R>
inline const float* plainInput(const mpgDecoder* d, const float* row, float* x) {
  if (R != 0) return row;
  const mpgEqualizer* eq = activeEq(d);
  if (!eq) return row;
  for (int k = 0; k < 32; ++k) x[k] = row[k] * eq->gain[k];
  return x;
}

template <int R, Sel S, int Bits>
inline void outL12(mpgDecoder* d, const float* rows, uint8_t* out, int count) {
  constexpr int N = 32 >> R, mask = 16 * N - 1;
  constexpr int channels = S == Sel::stereo ? 2 : 1;
  auto& sy = d->synth;
  int pos = sy.pos[0];
  for (int r = 0; r < count; ++r, rows += 64) {
    float x[32];
    if constexpr (S == Sel::stereo) {
      for (int c = 0; c < 2; ++c) {
        for (int k = 0; k < N; ++k) x[k] = rows[2 * k + c];
        dctToRing<R>(sy, c, pos, x);
        windowRow<R, Bits>(sy, c, pos, out + c * (Bits / 8), 2);
      }
    } else {
      const float* in = x;
      if constexpr (S == Sel::mono) in = plainInput<R>(d, rows, x);
      if constexpr (S == Sel::mix)
        for (int k = 0; k < N; ++k) x[k] = (rows[2 * k] + rows[2 * k + 1]) * 0.5f;
      if constexpr (S == Sel::left)
        for (int k = 0; k < N; ++k) x[k] = rows[2 * k];
      if constexpr (S == Sel::right)
        for (int k = 0; k < N; ++k) x[k] = rows[2 * k + 1];
      dctToRing<R>(sy, 0, pos, in);
      windowRow<R, Bits>(sy, 0, pos, out, 1);
    }
    out += N * channels * (Bits / 8);
    pos = (pos - N) & mask;
  }
  sy.pos[0] = pos;
}

template <int R, int Channels, int Bits>
inline void outL3(mpgDecoder* d, const float* matrix, uint8_t* out, int channel) {
  constexpr int N = 32 >> R, mask = 16 * N - 1;
  auto& sy = d->synth;
  const int ring = Channels == 2 ? channel : 0;
  int pos = sy.pos[ring];
  out += ring * (Bits / 8);
  for (int t = 0; t < 18; ++t, matrix += 32) {
    float x[32];
    dctToRing<R>(sy, ring, pos, plainInput<R>(d, matrix, x));
    windowRow<R, Bits>(sy, ring, pos, out, Channels);
    out += N * Channels * (Bits / 8);
    pos = (pos - N) & mask;
  }
  sy.pos[ring] = pos;
}


// The family, one list: Layers I and II for bits 16 then 8, divisor 1, 2,
// 4, selection mono, stereo, mix, left, right; Layer III for bits 16 then
// 8, divisor 1, 2, 4, one then two channels.
#define MPG_L12_SELS(X, d, b) X(d, mono, b) X(d, stereo, b) X(d, mix, b) X(d, left, b) X(d, right, b)
#define MPG_L12_ROUTINES(X)                                                                   \
  MPG_L12_SELS(X, 1, 16) MPG_L12_SELS(X, 2, 16) MPG_L12_SELS(X, 4, 16) MPG_L12_SELS(X, 1, 8) \
  MPG_L12_SELS(X, 2, 8) MPG_L12_SELS(X, 4, 8)
#define MPG_L3_CHS(X, d, b) X(d, 1, b) X(d, 2, b)
#define MPG_L3_ROUTINES(X) \
  MPG_L3_CHS(X, 1, 16) MPG_L3_CHS(X, 2, 16) MPG_L3_CHS(X, 4, 16) MPG_L3_CHS(X, 1, 8) MPG_L3_CHS(X, 2, 8) MPG_L3_CHS(X, 4, 8)

constexpr int reductionOf(int divisor) { return divisor == 1 ? 0 : divisor == 2 ? 1 : 2; }

#define MPG_DEFINE_L12(d, sel, b)                                                           \
  void mpgOutL12_##d##_##sel##_##b(mpgDecoder* m, const float* rows, uint8_t* out, int n) { \
    outL12<reductionOf(d), Sel::sel, b>(m, rows, out, n);                                   \
  }
#define MPG_DEFINE_L3(d, n, b)                                                                     \
  void mpgOutL3_##d##_##n##ch_##b(mpgDecoder* m, const float* matrix, uint8_t* out, int channel) { \
    outL3<reductionOf(d), n, b>(m, matrix, out, channel);                                          \
  }
MPG_L12_ROUTINES(MPG_DEFINE_L12)
MPG_L3_ROUTINES(MPG_DEFINE_L3)

#define MPG_ENTRY_L12(d, sel, b) mpgOutL12_##d##_##sel##_##b,
#define MPG_ENTRY_L3(d, n, b) mpgOutL3_##d##_##n##ch_##b,
extern const mpgOutL12Fn kOutL12[30] = {MPG_L12_ROUTINES(MPG_ENTRY_L12)};
extern const mpgOutL3Fn kOutL3[12] = {MPG_L3_ROUTINES(MPG_ENTRY_L3)};

}  // namespace MPG_SYNTH_NS
