// Enlarging gathers of the scaled alpha-run walk at level 2 (included by
// alpha_scaled.h where BLIT_ALPHA_AVX2 is set).
//
// With a step of at most 65536 the source pels of consecutive target pels
// never lie further apart than the target pels: k target pels take their
// pels from at most k consecutive source pels. So a vector of target pels
// is one load of that many source pels from the first one's position and a
// shuffle by the positions of the others relative to it. A gather hands
// each vector to a sink and stops before a load would pass the end of the
// source array; the caller gathers the rest one pel at a time. A gather
// into a buffer with room for one more vector may hand on a last vector
// that goes past the m pels asked for (Past): its pels beyond m are
// undefined.
#pragma once
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "blit/alpha_wide.h"

namespace blit::alpha {
inline namespace BLIT_ALPHA_ISA {
namespace scaled {

// Positions of target pels j0 .. j0 + 7 relative to the source pel of j0,
// for a first position whose fraction is `frac` (< 65536).
struct Ramp {
  __m256i lo, hi;  // j * step for j = 0 .. 7 and 8 .. 15
  BLIT_ALPHA_INLINE explicit Ramp(uint32_t step) {
    alignas(32) uint32_t v[16];
    for (int j = 0; j < 16; ++j) v[j] = uint32_t(j) * step;
    lo = _mm256_load_si256(reinterpret_cast<const __m256i*>(v));
    hi = _mm256_load_si256(reinterpret_cast<const __m256i*>(v + 8));
  }
};
BLIT_ALPHA_INLINE __m256i relative8(const Ramp& r, uint32_t frac, bool high = false) {
  return _mm256_srli_epi32(_mm256_add_epi32(_mm256_set1_epi32(int32_t(frac)), high ? r.hi : r.lo), 16);
}
// Sixteen relative positions as words in order.
BLIT_ALPHA_INLINE __m256i relative16(const Ramp& r, uint32_t frac) {
  return _mm256_permute4x64_epi64(_mm256_packus_epi32(relative8(r, frac), relative8(r, frac, true)), 0xD8);
}

// Runs body(j, position of target pel j) for j = 0, Per, 2 Per, ... while
// a whole vector of Per pels fits in m (with Past: while j < m) and the
// body returns true; returns the j it stopped at.
template <int Per, bool Past, class Body>
BLIT_ALPHA_INLINE int64_t eachVector(int64_t m, uint64_t f, uint32_t step, Body body) {
  int64_t j = 0;
  for (; Past ? j < m : j + Per <= m; j += Per)
    if (!body(j, f + uint64_t(j) * step)) break;
  return j;
}

// 4-byte pels: sink(j, 8 pels).
template <bool Past = false, class Sink>
BLIT_ALPHA_INLINE int64_t expand32(const uint8_t* s, const uint8_t* end, int64_t m, uint64_t f, uint32_t step,
                                   const Ramp& ramp, Sink sink) {
  return eachVector<8, Past>(m, f, step, [&](int64_t j, uint64_t fj) {
    const uint8_t* p = s + (fj >> 16) * 4;
    if (end - p < 32) return false;
    sink(j, _mm256_permutevar8x32_epi32(wide::load256(p), relative8(ramp, uint32_t(fj & 0xFFFF))));
    return true;
  });
}

// 3-byte pels widened to 4-byte ones B, G, R, 0 (SB 3: sink(j, 8 pels)),
// or 2-byte pels (SB 2: sink(j, 16 pels)). Each half of a vector takes its
// pels from the 16 bytes from its first source pel on: four 3-byte pels
// need at most 12 of them, eight 2-byte pels 16.
template <int SB, bool Past = false, class Sink>
BLIT_ALPHA_INLINE int64_t expandHalves(const uint8_t* s, const uint8_t* end, int64_t m, uint64_t f, uint32_t step,
                                       const Ramp& ramp, Sink sink) {
  constexpr int half = SB == 3 ? 4 : 8;  // target pels per half
  return eachVector<2 * half, Past>(m, f, step, [&](int64_t j, uint64_t fj) {
    const uint8_t* p0 = s + (fj >> 16) * SB;
    const uint8_t* p1 = s + ((fj + half * uint64_t(step)) >> 16) * SB;
    if (end - p1 < 16) return false;
    __m256i ctrl;
    if constexpr (SB == 3) {
      const __m256i at = relative8(ramp, uint32_t(fj & 0xFFFF));
      const __m256i rel = _mm256_sub_epi32(at, _mm256_shuffle_epi32(at, 0));  // from each half's first pel
      // Bytes 3 * rel + 0, 1, 2 and 0xFF (a zero byte 3).
      ctrl = _mm256_add_epi32(_mm256_mullo_epi32(rel, _mm256_set1_epi32(0x030303)),
                              _mm256_set1_epi32(int32_t(0xFF020100u)));
    } else {
      const __m256i firstWord = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1,  //
                                                 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1);
      const __m256i at = relative16(ramp, uint32_t(fj & 0xFFFF));
      const __m256i rel = _mm256_sub_epi16(at, _mm256_shuffle_epi8(at, firstWord));
      // Bytes 2 * rel and 2 * rel + 1.
      ctrl = _mm256_add_epi16(_mm256_mullo_epi16(rel, _mm256_set1_epi16(0x0202)), _mm256_set1_epi16(0x0100));
    }
    sink(j, _mm256_shuffle_epi8(wide::loadHalves(p0, p1), ctrl));
    return true;
  });
}

// Bytes (alpha bytes): sink(j, 16 bytes) from at most 16 source bytes.
template <bool Past = false, class Sink>
BLIT_ALPHA_INLINE int64_t expand8(const uint8_t* a, const uint8_t* end, int64_t m, uint64_t f, uint32_t step,
                                  const Ramp& ramp, Sink sink) {
  return eachVector<16, Past>(m, f, step, [&](int64_t j, uint64_t fj) {
    const uint8_t* p = a + (fj >> 16);
    if (end - p < 16) return false;
    const __m256i at = relative16(ramp, uint32_t(fj & 0xFFFF));
    const __m128i rel = _mm_packus_epi16(_mm256_castsi256_si128(at), _mm256_extracti128_si256(at, 1));
    sink(j, _mm_shuffle_epi8(wide::load<16>(p), rel));
    return true;
  });
}

// The enlarging gathers of this level: every step up to 65536.
class Expand {
 public:
  BLIT_ALPHA_INLINE explicit Expand(uint32_t step) : step_(step), ramp_(step) {}

  // n colours from s into `out` (which has room for 16 more) as the
  // widened steps read them: 3-byte colours as 4 bytes, others as they are.
  template <int SB>
  BLIT_ALPHA_INLINE void colors(uint8_t* out, const uint8_t* s, const uint8_t* end, int64_t n, uint64_t f) const {
    constexpr int OB = SB == 2 ? 2 : 4;
    const int64_t j = gather<SB, true>(s, end, n, f, [&](int64_t i, __m256i v) { wide::store256(out + i * OB, v); });
    f += uint64_t(j) * step_;
    for (int64_t i = j; i < n; ++i, f += step_) {
      const uint8_t* p = s + (f >> 16) * SB;
      if constexpr (SB == 2) std::memcpy(out + i * 2, p, 2);
      else st32(out + i * 4, SB == 4 ? ld32(p) : ld24(p));
    }
  }
  // n alpha bytes, likewise.
  BLIT_ALPHA_INLINE void alphas(uint8_t* out, const uint8_t* a, const uint8_t* end, int64_t n, uint64_t f) const {
    int64_t j = expand8<true>(a, end, n, f, step_, ramp_, [&](int64_t i, __m128i v) { wide::store<16>(out + i, v); });
    for (f += uint64_t(j) * step_; j < n; ++j, f += step_) out[j] = a[f >> 16];
  }
  // Opaque pels straight into the target: the colour words as they are
  // (DB 2), or 3- and 4-byte colours as X8R8G8B8 pels with byte 3 255.
  // Returns the pels drawn, the first ones of the m.
  template <int DB, int SB>
  BLIT_ALPHA_INLINE int64_t direct(uint8_t* d, const uint8_t* s, const uint8_t* end, int64_t m, uint64_t f) const {
    if constexpr (DB == 2) {
      return gather<SB, false>(s, end, m, f, [&](int64_t i, __m256i v) { wide::store256(d + i * 2, v); });
    } else {
      const __m256i opaque = _mm256_set1_epi32(int32_t(0xFF000000u));
      return gather<SB, false>(s, end, m, f,
                               [&](int64_t i, __m256i v) { wide::store256(d + i * 4, _mm256_or_si256(v, opaque)); });
    }
  }

 private:
  template <int SB, bool Past, class Sink>
  BLIT_ALPHA_INLINE int64_t gather(const uint8_t* s, const uint8_t* end, int64_t n, uint64_t f, Sink sink) const {
    if constexpr (SB == 4) return expand32<Past>(s, end, n, f, step_, ramp_, sink);
    else return expandHalves<SB, Past>(s, end, n, f, step_, ramp_, sink);
  }

  uint32_t step_;
  Ramp ramp_;
};

}  // namespace scaled
}  // namespace BLIT_ALPHA_ISA
}  // namespace blit::alpha
