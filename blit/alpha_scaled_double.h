// Doubling gathers of the scaled alpha-run walk (included by
// alpha_scaled.h): the step of a scale of 2 (32768), where every source pel
// after the first target pel goes to two target pels side by side, so a
// vector of pels is half a vector of source pels unpacked with itself.
// Level 1 doubles onto every target; level 2, whose general enlarging is
// as fast onto X8R8G8B8, onto the 16-bit targets.
#pragma once
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "blit/alpha_wide.h"

namespace blit::alpha {
inline namespace BLIT_ALPHA_ISA {
namespace scaled {

// 16-byte vectors of doubled pels: 16 / OB target pels (OB-byte pels)
// from half as many source pels unpacked with themselves.
struct Doubled {
  using Reg = __m128i;
  static constexpr int kBytes = 16;
  static void store(uint8_t* p, Reg v) { wide::store<16>(p, v); }
  static Reg or32(Reg v, uint32_t high) { return _mm_or_si128(v, wide::set32(high)); }
  template <int SB>
  BLIT_ALPHA_INLINE static Reg pels(const uint8_t* p) {
    if constexpr (SB == 1) {
      const Reg v = wide::load<8>(p);
      return _mm_unpacklo_epi8(v, v);
    } else if constexpr (SB == 2) {
      const Reg v = wide::load<8>(p);
      return _mm_unpacklo_epi16(v, v);
    } else {
      const Reg v = wide::colours<SB == 3 ? 1 : 2, 2>(p);
      return _mm_unpacklo_epi32(v, v);
    }
  }
};

class Double {
 public:
  static constexpr uint32_t kStep = 0x8000;
  // Whether it serves targets of DB-byte pels at this level.
  template <int DB>
  static constexpr bool kOnto = !BLIT_ALPHA_AVX2 || DB == 2;

  // n colours from s into `out` as the widened steps read them: 3-byte
  // colours as 4 bytes, others as they are.
  template <int SB>
  BLIT_ALPHA_INLINE static void colors(uint8_t* out, const uint8_t* s, const uint8_t* end, int64_t n, uint64_t f) {
    run<SB, SB == 2 ? 2 : 4>(out, s, end, n, f, 0, true);
  }
  // n alpha bytes, likewise.
  BLIT_ALPHA_INLINE static void alphas(uint8_t* out, const uint8_t* a, const uint8_t* end, int64_t n, uint64_t f) {
    run<1, 1>(out, a, end, n, f, 0, true);
  }
  // Opaque pels straight into the target: the colour words as they are
  // (DB 2), or 3- and 4-byte colours as X8R8G8B8 pels with byte 3 255.
  // Returns the pels drawn, the first ones of the m.
  template <int DB, int SB>
  BLIT_ALPHA_INLINE static int64_t direct(uint8_t* d, const uint8_t* s, const uint8_t* end, int64_t m, uint64_t f) {
    return run<SB, DB>(d, s, end, m, f, DB == 4 ? 0xFF000000u : 0u, false);
  }

 private:
  // Doubles the SB-byte pels of s into vectors of OB-byte pels, 4-byte ones
  // with `high` set. With `rest` the pels after the last vector are
  // gathered one at a time; without, the count of pels done is returned.
  template <int SB, int OB>
  BLIT_ALPHA_INLINE static int64_t run(uint8_t* out, const uint8_t* s, const uint8_t* end, int64_t n, uint64_t f,
                                       uint32_t high, bool rest) {
    constexpr int per = Doubled::kBytes / OB;  // target pels per vector, from per / 2 source pels
    int64_t j = 0;
    const uint8_t* p = s + (f >> 16) * SB;
    if ((f >> 15) & 1) {  // the first target pel takes its source pel alone
      one<SB, OB>(out, p, high);
      ++j, p += SB;
    }
    for (; j + per <= n && end - p >= per / 2 * SB; j += per, p += per / 2 * SB) {
      typename Doubled::Reg v = Doubled::template pels<SB>(p);
      if constexpr (OB == 4) v = high ? Doubled::or32(v, high) : v;
      Doubled::store(out + j * OB, v);
    }
    if (!rest) return j;
    for (; j < n; ++j) one<SB, OB>(out + j * OB, s + ((f + uint64_t(j) * kStep) >> 16) * SB, high);
    return n;
  }
  template <int SB, int OB>
  static void one(uint8_t* o, const uint8_t* p, uint32_t high) {
    if constexpr (SB <= 2) std::memcpy(o, p, SB);
    else st32(o, (SB == 4 ? ld32(p) : ld24(p)) | high);
  }
};

}  // namespace scaled
}  // namespace BLIT_ALPHA_ISA
}  // namespace blit::alpha
