// SSE2 row converters for the common copies between 32-bit and 16-bit
// formats. They compute the channel rescale in closed form instead of by
// table lookup:
//   8 -> n bits: t = v * (2^n - 1) + 127, result (t + 1 + (t >> 8)) >> 8
//     (that is t / 255 rounded down, exact for t below 65535);
//   n -> 8 bits: (v * M + A) >> 6 with (M, A) = (16320, 0), (1088, 0),
//     (527, 23), (259, 33) for n = 1, 4, 5, 6;
// both give the table's value for every input (the tests compare the rows
// with the per-pixel reference over every channel value). Each converter
// handles whole blocks of 8 pixels and returns how many it converted; the
// caller finishes the tail with the reference.
#pragma once
#include <cstdint>
#include <type_traits>

#include "img/pixel_format.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvik::g::simd {

template <class S>
inline constexpr bool is_word32 = std::is_same_v<S, Rgbx8888> || std::is_same_v<S, Rgba8888>;
template <class S>
inline constexpr bool is_word16 = std::is_same_v<S, Rgb565> || std::is_same_v<S, Rgbx5551> ||
                                  std::is_same_v<S, Rgba5551> || std::is_same_v<S, Rgbx4444> ||
                                  std::is_same_v<S, Rgba4444>;

#if defined(__SSE2__)

template <class D, class S>
inline constexpr bool has_row = (is_word32<S> && is_word16<D>) || (is_word16<S> && is_word32<D>) ||
                                (std::is_same_v<D, Rgba8888> && std::is_same_v<S, Rgbx8888>);

namespace detail {

// 8-bit values in 16-bit lanes rescaled to N bits.
template <int N>
inline __m128i narrow(__m128i v) {
  if constexpr (N == 8) {
    return v;
  } else {
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(v, _mm_set1_epi16((1 << N) - 1)), _mm_set1_epi16(127));
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_set1_epi16(1)), _mm_srli_epi16(t, 8)), 8);
  }
}

// N-bit values in 16-bit lanes rescaled to 8 bits.
template <int N>
inline __m128i widen(__m128i v) {
  if constexpr (N == 8) {
    return v;
  } else {
    static_assert(N == 1 || N == 4 || N == 5 || N == 6);
    constexpr short m = N == 1 ? 16320 : N == 4 ? 1088 : N == 5 ? 527 : 259;
    constexpr short a = N == 5 ? 23 : N == 6 ? 33 : 0;
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(v, _mm_set1_epi16(m)), _mm_set1_epi16(a)), 6);
  }
}

// The byte at Shift of eight 32-bit pixels, in 16-bit lanes.
template <int Shift>
inline __m128i byte_of(__m128i lo, __m128i hi) {
  const __m128i m = _mm_set1_epi32(0xFF);
  return _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(lo, Shift), m), _mm_and_si128(_mm_srli_epi32(hi, Shift), m));
}

// The field (Shift, Bits) of eight 16-bit pixels.
template <int Shift, int Bits>
inline __m128i field_of(__m128i v) {
  return _mm_and_si128(_mm_srli_epi16(v, Shift), _mm_set1_epi16(static_cast<short>((1 << Bits) - 1)));
}

template <int Shift>
inline __m128i shl16(__m128i v) {
  if constexpr (Shift == 0)
    return v;
  else
    return _mm_slli_epi16(v, Shift);
}

inline __m128i load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store(std::uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

}  // namespace detail

template <class D, class S>
std::int32_t row(std::uint8_t* d, const std::uint8_t* s, std::int32_t w) {
  using namespace detail;
  using TD = PelTraits<D>;
  using TS = PelTraits<S>;
  std::int32_t x = 0;
  if constexpr (is_word32<S> && is_word16<D>) {
    for (; x + 8 <= w; x += 8, s += 32, d += 16) {
      const __m128i lo = load(s), hi = load(s + 16);
      __m128i out = _mm_or_si128(_mm_or_si128(shl16<TD::r_shift>(narrow<TD::r_bits>(byte_of<16>(lo, hi))),
                                              shl16<TD::g_shift>(narrow<TD::g_bits>(byte_of<8>(lo, hi)))),
                                 shl16<TD::b_shift>(narrow<TD::b_bits>(byte_of<0>(lo, hi))));
      if constexpr (TD::has_alpha) {
        if constexpr (TS::has_alpha)
          out = _mm_or_si128(out, shl16<TD::a_shift>(narrow<TD::a_bits>(byte_of<24>(lo, hi))));
        else
          out = _mm_or_si128(out, _mm_set1_epi16(static_cast<short>(low_bits(TD::a_bits) << TD::a_shift)));
      }
      if constexpr (TD::spare_mask != 0)
        out = _mm_or_si128(out, _mm_and_si128(load(d), _mm_set1_epi16(static_cast<short>(TD::spare_mask))));
      store(d, out);
    }
  } else if constexpr (is_word16<S> && is_word32<D>) {
    for (; x + 8 <= w; x += 8, s += 16, d += 32) {
      const __m128i v = load(s);
      const __m128i r = widen<TS::r_bits>(field_of<TS::r_shift, TS::r_bits>(v));
      const __m128i g = widen<TS::g_bits>(field_of<TS::g_shift, TS::g_bits>(v));
      const __m128i b = widen<TS::b_bits>(field_of<TS::b_shift, TS::b_bits>(v));
      __m128i ra = r;
      if constexpr (TD::has_alpha) {
        if constexpr (TS::has_alpha)
          ra = _mm_or_si128(ra, _mm_slli_epi16(widen<TS::a_bits>(field_of<TS::a_shift, TS::a_bits>(v)), 8));
        else
          ra = _mm_or_si128(ra, _mm_set1_epi16(static_cast<short>(0xFF00)));
      }
      const __m128i bg = _mm_or_si128(b, _mm_slli_epi16(g, 8));
      __m128i lo = _mm_unpacklo_epi16(bg, ra), hi = _mm_unpackhi_epi16(bg, ra);
      if constexpr (TD::spare_mask != 0) {
        const __m128i keep = _mm_set1_epi32(static_cast<int>(TD::spare_mask));
        lo = _mm_or_si128(lo, _mm_and_si128(load(d), keep));
        hi = _mm_or_si128(hi, _mm_and_si128(load(d + 16), keep));
      }
      store(d, lo);
      store(d + 16, hi);
    }
  } else {
    static_assert(std::is_same_v<D, Rgba8888> && std::is_same_v<S, Rgbx8888>);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; x + 8 <= w; x += 8, s += 32, d += 32) {
      store(d, _mm_or_si128(load(s), opaque));
      store(d + 16, _mm_or_si128(load(s + 16), opaque));
    }
  }
  return x;
}

#else

template <class D, class S>
inline constexpr bool has_row = false;

template <class D, class S>
std::int32_t row(std::uint8_t*, const std::uint8_t*, std::int32_t) {
  return 0;
}

#endif

}  // namespace orvik::g::simd
