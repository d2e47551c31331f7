// Row converters for processors with AVX2 (this file is built for it; its
// rows run only where the processor has it). They use 16-byte vectors with
// the newer instructions: on the processors measured, whose 32-byte
// operations are split in two, the wider form was slower.
//
// The channel rescale of 8 to N bits, the table's
// floor((v * (2^N - 1) + 127) / 255), is taken in closed form:
//   N = 5: (v * 249 + 1014) >> 11, from v in the low byte of a 16-bit lane;
//   N = 6: (((v << 8) * 253 >> 16) + 2) >> 2, from v in the high byte;
// both equal the table for every v (the tests run every channel value).
#include "img/simd_wide.h"

#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace orvik::g::simd {

#if defined(__AVX2__)
namespace {

// Four 32-bit pixels to red and blue of R5G6B5 in their 32-bit lanes.
inline __m128i red_blue_of(__m128i v, __m128i times249) {
  const __m128i rb = _mm_and_si128(v, _mm_set1_epi32(0x00FF00FF));
  const __m128i rb5 = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(rb, times249), _mm_set1_epi16(1014)), 11);
  // Blue + red * 2048 over the two 16-bit lanes of each pixel.
  return _mm_madd_epi16(rb5, _mm_set1_epi32(0x08000001));
}

std::int32_t rgb565_from_word32_row(std::uint8_t* d, const std::uint8_t* s, std::int32_t w) {
  std::int32_t x = 0;
  // One multiply, not the shifts and adds the compiler would make of it.
  __m128i times249 = _mm_set1_epi16(249);
  __asm__("" : "+x"(times249));
  for (; x + 8 <= w; x += 8, s += 32, d += 16) {
    const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
    // Green of all eight pixels, in the high bytes of 16-bit lanes.
    const __m128i mask_g = _mm_set1_epi32(0xFF00);
    const __m128i g8 = _mm_packus_epi32(_mm_and_si128(v0, mask_g), _mm_and_si128(v1, mask_g));
    const __m128i g6 = _mm_add_epi16(_mm_mulhi_epu16(g8, _mm_set1_epi16(253)), _mm_set1_epi16(2));
    const __m128i green = _mm_and_si128(_mm_slli_epi16(g6, 3), _mm_set1_epi16(0x07E0));
    const __m128i red_blue = _mm_packus_epi32(red_blue_of(v0, times249), red_blue_of(v1, times249));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_or_si128(red_blue, green));
  }
  return x;
}

}  // namespace

RowFn rgb565_from_word32_avx2() { return &rgb565_from_word32_row; }

#else

RowFn rgb565_from_word32_avx2() { return nullptr; }

#endif

}  // namespace orvik::g::simd
