// The decoder's vector types (GCC vector extensions), their loads and
// stores, and transposes of square blocks of 4 x 4 or 8 x 8 floats, for the
// routines that put one subband or one row per vector lane. Internal
// linkage: each instruction set's file gets its own copy.
#pragma once
#include <cstdint>
#include <cstring>

namespace {

using V4 = float __attribute__((vector_size(16)));
using V8 = float __attribute__((vector_size(32)));

// Vectors of L lanes: floats, 32-bit integers, and the 16- and 8-bit forms
// of the PCM conversion.
template <int L>
struct mpgVec {
  typedef float F __attribute__((vector_size(4 * L)));
  typedef int32_t I32 __attribute__((vector_size(4 * L)));
  typedef uint32_t U32 __attribute__((vector_size(4 * L)));
  typedef int16_t S16 __attribute__((vector_size(2 * L)));
  typedef uint16_t U16 __attribute__((vector_size(2 * L)));
  typedef uint8_t U8 __attribute__((vector_size(L)));
};

template <class T>
inline T mpgLoad(const float* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class T>
inline void mpgStore(float* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

// out[j] = lane j of every r[i], for N = 4 or 8 vectors of N floats.
template <int N, class T>
[[gnu::always_inline]] inline void mpgTranspose(const T* r, T* out) {
  if constexpr (N == 4) {
    const T lo01 = __builtin_shufflevector(r[0], r[1], 0, 4, 1, 5), hi01 = __builtin_shufflevector(r[0], r[1], 2, 6, 3, 7);
    const T lo23 = __builtin_shufflevector(r[2], r[3], 0, 4, 1, 5), hi23 = __builtin_shufflevector(r[2], r[3], 2, 6, 3, 7);
    out[0] = __builtin_shufflevector(lo01, lo23, 0, 1, 4, 5);
    out[1] = __builtin_shufflevector(lo01, lo23, 2, 3, 6, 7);
    out[2] = __builtin_shufflevector(hi01, hi23, 0, 1, 4, 5);
    out[3] = __builtin_shufflevector(hi01, hi23, 2, 3, 6, 7);
  } else {
    T t[8], u[8];
    for (int i = 0; i < 8; i += 2) {
      t[i] = __builtin_shufflevector(r[i], r[i + 1], 0, 8, 1, 9, 4, 12, 5, 13);
      t[i + 1] = __builtin_shufflevector(r[i], r[i + 1], 2, 10, 3, 11, 6, 14, 7, 15);
    }
    for (int h = 0; h < 8; h += 4)
      for (int i = 0; i < 2; ++i) {
        u[h + 2 * i] = __builtin_shufflevector(t[h + i], t[h + 2 + i], 0, 1, 8, 9, 4, 5, 12, 13);
        u[h + 2 * i + 1] = __builtin_shufflevector(t[h + i], t[h + 2 + i], 2, 3, 10, 11, 6, 7, 14, 15);
      }
    for (int i = 0; i < 4; ++i) {
      out[i] = __builtin_shufflevector(u[i], u[4 + i], 0, 1, 2, 3, 8, 9, 10, 11);
      out[4 + i] = __builtin_shufflevector(u[i], u[4 + i], 4, 5, 6, 7, 12, 13, 14, 15);
    }
  }
}

}  // namespace
