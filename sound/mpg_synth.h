// The synthesis filter bank's per-row stages and the 42 output routines,
// as templates over the vector width of the windowing (MPG_SYNTH_LANES) and
// the number of rows whose DCTs run together, one row per vector lane
// (MPG_SYNTH_DCT_LANES); each instruction set's file instantiates the
// family once (mpg_synth_plain.cpp, mpg_synth_sse2.cpp,
// mpg_synth_avx2.cpp). The lanes of a wider vector compute exactly what the
// narrower ones or plain floats do, so every width gives the same samples.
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
#include "sound/mpg_vec.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "16-bit PCM is written in host order");

namespace MPG_SYNTH_NS {

enum class Sel { mono, stereo, mix, left, right };

// One level of Lee's DCT-II (unnormalised: C[m] = sum x[k] cos((2k+1) m pi / 2N)):
// `mpgDctButterflies` folds the input into a sum half and a weighted
// difference half, each transformed at N/2; `mpgDctRecombine` interleaves
// the even outputs (sum half) and the odd ones (neighbouring pairs of the
// difference half). `c` holds the coefficients for n = N/2, then the
// smaller sets. T is a float, or a vector holding one row per lane (every
// lane computes what the float form computes).
template <int N, class T>
struct Dct {
  [[gnu::always_inline]] static inline void mpgDctButterflies(const T* x, T* a, T* b, const float* c) {
    for (int k = 0; k < N / 2; ++k) {
      a[k] = x[k] + x[N - 1 - k];
      b[k] = (x[k] - x[N - 1 - k]) * c[k];
    }
  }
  [[gnu::always_inline]] static inline void mpgDctRecombine(const T* even, const T* odd, T* out) {
    for (int k = 0; k < N / 2 - 1; ++k) {
      out[2 * k] = even[k];
      out[2 * k + 1] = odd[k] + odd[k + 1];
    }
    out[N - 2] = even[N / 2 - 1];
    out[N - 1] = odd[N / 2 - 1];
  }
  [[gnu::always_inline]] static inline void run(const T* x, T* out, const float* c) {
    T a[N / 2], b[N / 2], ea[N / 2], ob[N / 2];
    mpgDctButterflies(x, a, b, c);
    Dct<N / 2, T>::run(a, ea, c + N / 2);
    Dct<N / 2, T>::run(b, ob, c + N / 2);
    mpgDctRecombine(ea, ob, out);
  }
};
template <class T>
struct Dct<1, T> {
  [[gnu::always_inline]] static inline void run(const T* x, T* out, const float*) { out[0] = x[0]; }
};

template <int Lanes>
using VecOf = std::conditional_t<Lanes == 1, float, typename mpgVec<Lanes>::F>;

template <class V>
inline V load(const float* p) {
  return mpgLoad<V>(p);
}

inline const mpgEqualizer* activeEq(const mpgDecoder* d) {
  return d->equalizer && d->equalizer->enable ? d->equalizer : nullptr;
}

// Transposes DL vectors of DL floats: dst row j = lane j of every vector.
template <int DL>
[[gnu::always_inline]] inline void transposeStore(const VecOf<DL>* r, float* dst, int dstStride) {
  using T = VecOf<DL>;
  if constexpr (DL == 1) {
    dst[0] = r[0];
  } else {
    T o[DL];
    mpgTranspose<DL>(r, o);
    for (int i = 0; i < DL; ++i) std::memcpy(dst + i * dstStride, &o[i], sizeof(T));
  }
}

// The DCT stage of up to DL rows at once (row r at rows + r * stride), one
// row per lane, for the input selection S (both channels of a stereo row).
// Out, per output channel c at out + 2 N DL c: row r's outputs C[0..N-1] at
// [r * N] and their mirror (0, C[N-1], ..., C[1]) at [(DL + r) * N]. Lanes
// past `count` compute zeros.
template <int R, Sel S, int DL>
inline void dctRows(const mpgDecoder* d, const float* rows, int stride, int count, float* out) {
  constexpr int N = 32 >> R;
  constexpr bool interleaved = S != Sel::mono;
  constexpr int W = interleaved ? 2 * N : N;
  constexpr int channels = S == Sel::stereo ? 2 : 1;
  using T = VecOf<DL>;
  // The inputs lane by lane: in[j * DL + r] = row r's float j.
  alignas(32) float in[W * DL];
  for (int j = 0; j < W; j += DL) {
    T r[DL];
    for (int i = 0; i < DL; ++i) r[i] = i < count ? load<T>(rows + i * stride + j) : T{};
    transposeStore<DL>(r, in + j * DL, DL);
  }
  for (int c = 0; c < channels; ++c) {
    T x[N];
    for (int k = 0; k < N; ++k) {
      if constexpr (S == Sel::mix)
        x[k] = (load<T>(in + 2 * k * DL) + load<T>(in + (2 * k + 1) * DL)) * 0.5f;
      else if constexpr (S == Sel::left)
        x[k] = load<T>(in + 2 * k * DL);
      else if constexpr (S == Sel::right)
        x[k] = load<T>(in + (2 * k + 1) * DL);
      else if constexpr (S == Sel::stereo)
        x[k] = load<T>(in + (2 * k + c) * DL);
      else
        x[k] = load<T>(in + k * DL);
    }
    // The equaliser's gains on the contiguous full-rate input.
    if constexpr (R == 0 && S == Sel::mono) {
      if (const mpgEqualizer* eq = activeEq(d))
        for (int k = 0; k < 32; ++k) x[k] = x[k] * eq->gain[k];
    }
    T y[N];
    Dct<N, T>::run(x, y, d->synth.cosines + (32 - N));
    float* o = out + 2 * N * DL * c;
    for (int m = 0; m < N; m += DL) {
      T z[DL];
      for (int i = 0; i < DL; ++i) z[i] = m + i == 0 ? T{} : y[N - m - i];
      transposeStore<DL>(y + m, o + m, N);
      transposeStore<DL>(z, o + DL * N + m, N);
    }
  }
}

// Row r's DCT outputs from dctRows into the ring slot at `pos`.
template <int R, int DL>
inline void toRing(mpgDecoder::Synth& sy, int ring, int pos, const float* c, int r) {
  constexpr int N = 32 >> R;
  std::memcpy(sy.ringA[ring] + pos, c + r * N, N * sizeof(float));
  std::memcpy(sy.ringB[ring] + pos, c + (DL + r) * N, N * sizeof(float));
}

// Where a row's samples go: alone, or into every second sample as the
// first or the second of two channels (the first writes its samples with
// zeros in the other channel's places, the second ORs its own into them).
enum class Put { alone, first, second };

// One row of N samples from ring `ring` at `pos`. The backward sums give
// samples N/2 .. N-1, their first lane the middle sample (the window's
// backward row 0 holds the middle sample's coefficients at the odd ages,
// where ring A's first value meets them; at the even ages ring B's first
// value is 0).
template <int R, int Bits, Put P>
inline void windowRow(const mpgDecoder::Synth& sy, int ring, int pos, uint8_t* out) {
  constexpr int N = 32 >> R, H = N / 2, mask = 16 * N - 1;
  constexpr int L = H < MPG_SYNTH_LANES ? H : MPG_SYNTH_LANES, NV = H / L;
  using V = VecOf<L>;
  const float* w = mpgSynthWindow[R];
  const float* A = sy.ringA[ring];
  const float* B = sy.ringB[ring];
  V sum[2 * NV] = {};  // forward sums (samples 0 .. H-1), then backward ones
  for (int a = 0; a < 16; a += 2) {
    const int pe = (pos + a * N) & mask, po = (pos + (a + 1) * N) & mask;
    const float *ae = A + pe, *be = B + pe, *ao = A + po, *bo = B + po;
    const float *fe = w + a * H, *fo = fe + H, *ke = w + 16 * H + a * H, *ko = ke + H;
    for (int v = 0; v < NV; ++v) {
      const int j = v * L;
      sum[v] += load<V>(ae + H + j) * load<V>(fe + j) + load<V>(bo + H + j) * load<V>(fo + j);
      sum[NV + v] += load<V>(be + j) * load<V>(ke + j) + load<V>(ao + j) * load<V>(ko + j);
    }
  }
  // Truncation toward zero and clipping, a vector at a time (the clamp
  // first, so every value converts exactly as mpgPcm16 would), then the
  // 8-bit form (value >> 8) ^ 0x80 as mpgPcm8 gives it.
  using VI = typename mpgVec<L>::I32;
  using U32 = typename mpgVec<L>::U32;
  using U16 = typename mpgVec<L>::U16;
  using S16 = typename mpgVec<L>::S16;
  using U8 = typename mpgVec<L>::U8;
  const V lo = V{} - 32768.0f, hi = V{} + 32767.0f;
  for (int v = 0; v < 2 * NV; ++v) {
    V x = sum[v] > hi ? hi : sum[v];
    x = x < lo ? lo : x;
    VI s = __builtin_convertvector(x, VI);
    if constexpr (Bits == 8) s = (s >> 8) ^ 0x80;
    if constexpr (P == Put::alone) {
      uint8_t* o = out + v * L * (Bits / 8);
      if constexpr (Bits == 16) {
        const S16 y = __builtin_convertvector(s, S16);
        std::memcpy(o, &y, sizeof y);
      } else {
        const U8 y = __builtin_convertvector(s, U8);
        std::memcpy(o, &y, sizeof y);
      }
    } else {
      // Words of both channels' samples: the first's in the low half.
      using Word = std::conditional_t<Bits == 16, U32, U16>;
      uint8_t* o = out + v * L * 2 * (Bits / 8);
      Word y = __builtin_convertvector(U32(s) & ((1u << Bits) - 1), Word);
      if constexpr (P == Put::second) {
        Word first;
        std::memcpy(&first, o, sizeof first);
        y = first | Word(y << Bits);
      }
      std::memcpy(o, &y, sizeof y);
    }
  }
}

// The DCT lanes: MPG_SYNTH_DCT_LANES rows at a time, a narrower batch for
// the last rows when that is enough. Returns the lanes used.
template <int R, Sel S>
inline int dctBatch(const mpgDecoder* d, const float* rows, int stride, int count, float* out) {
  constexpr int DL = MPG_SYNTH_DCT_LANES;
  if constexpr (DL == 8) {
    if (count <= 4) {
      dctRows<R, S, 4>(d, rows, stride, count, out);
      return 4;
    }
  }
  dctRows<R, S, DL>(d, rows, stride, count, out);
  return DL;
}

// Row r of channel c of a batch into the ring slot at `pos`.
template <int R, int DL>
inline void toRingLanes(mpgDecoder::Synth& sy, int ring, int pos, const float* out, int c, int r, int lanes) {
  constexpr int N = 32 >> R;
  if (DL == 8 && lanes == 4)
    toRing<R, 4>(sy, ring, pos, out + 2 * N * 4 * c, r);
  else
    toRing<R, DL>(sy, ring, pos, out + 2 * N * DL * c, r);
}

template <int R, Sel S, int Bits>
inline void outL12(mpgDecoder* d, const float* rows, uint8_t* out, int count) {
  constexpr int N = 32 >> R, mask = 16 * N - 1, DL = MPG_SYNTH_DCT_LANES;
  constexpr int channels = S == Sel::stereo ? 2 : 1;
  auto& sy = d->synth;
  int pos = sy.pos[0];
  for (int r0 = 0; r0 < count; r0 += DL) {
    const int n = count - r0 < DL ? count - r0 : DL;
    alignas(32) float c[channels * 2 * N * DL];
    const int lanes = dctBatch<R, S>(d, rows + 64 * r0, 64, n, c);
    for (int r = 0; r < n; ++r) {
      if constexpr (channels == 2) {
        toRingLanes<R, DL>(sy, 0, pos, c, 0, r, lanes);
        windowRow<R, Bits, Put::first>(sy, 0, pos, out);
        toRingLanes<R, DL>(sy, 1, pos, c, 1, r, lanes);
        windowRow<R, Bits, Put::second>(sy, 1, pos, out);
      } else {
        toRingLanes<R, DL>(sy, 0, pos, c, 0, r, lanes);
        windowRow<R, Bits, Put::alone>(sy, 0, pos, out);
      }
      out += N * channels * (Bits / 8);
      pos = (pos - N) & mask;
    }
  }
  sy.pos[0] = pos;
}

template <int R, int Channels, int Bits>
inline void outL3(mpgDecoder* d, const float* matrix, uint8_t* out, int channel) {
  constexpr int N = 32 >> R, mask = 16 * N - 1, DL = MPG_SYNTH_DCT_LANES;
  auto& sy = d->synth;
  const int ring = Channels == 2 ? channel : 0;
  int pos = sy.pos[ring];
  for (int t0 = 0; t0 < 18; t0 += DL) {
    const int n = 18 - t0 < DL ? 18 - t0 : DL;
    alignas(32) float c[2 * N * DL];
    const int lanes = dctBatch<R, Sel::mono>(d, matrix + 32 * t0, 32, n, c);
    for (int r = 0; r < n; ++r) {
      toRingLanes<R, DL>(sy, ring, pos, c, 0, r, lanes);
      if constexpr (Channels == 1)
        windowRow<R, Bits, Put::alone>(sy, ring, pos, out);
      else if (ring == 0)
        windowRow<R, Bits, Put::first>(sy, ring, pos, out);
      else
        windowRow<R, Bits, Put::second>(sy, ring, pos, out);
      out += N * Channels * (Bits / 8);
      pos = (pos - N) & mask;
    }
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
