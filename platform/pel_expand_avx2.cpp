// The closed-form pel conversion in 256-bit AVX2 lanes (this file is built
// with -mavx2 and only run where the processor reports AVX2).
#if defined(__x86_64__)
#include <immintrin.h>

#include "platform/pel_expand_kernel.h"

namespace plat::detail {
namespace {
struct V256 {
  using Reg = __m256i;
  static constexpr int kPels = 16;
  static Reg load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static Reg set1(uint16_t v) { return _mm256_set1_epi16(short(v)); }
  static Reg and_(Reg a, Reg b) { return _mm256_and_si256(a, b); }
  static Reg or_(Reg a, Reg b) { return _mm256_or_si256(a, b); }
  static Reg add(Reg a, Reg b) { return _mm256_add_epi16(a, b); }
  static Reg srl(Reg a, __m128i n) { return _mm256_srl_epi16(a, n); }
  static Reg sll(Reg a, __m128i n) { return _mm256_sll_epi16(a, n); }
  static Reg mullo(Reg a, Reg b) { return _mm256_mullo_epi16(a, b); }
  static Reg mulhi(Reg a, Reg b) { return _mm256_mulhi_epu16(a, b); }
  template <int N>
  static Reg srli(Reg a) { return _mm256_srli_epi16(a, N); }
  template <int N>
  static Reg slli(Reg a) { return _mm256_slli_epi16(a, N); }
  // The interleave works in each 128-bit lane: pels 0-3 and 8-11, 4-7 and
  // 12-15; the lanes are stored apart (no lane crossing, which some
  // processors run slowly).
  static void store(uint8_t* p, Reg lo, Reg hi) {
    const Reg a = _mm256_unpacklo_epi16(lo, hi), b = _mm256_unpackhi_epi16(lo, hi);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(a));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), _mm256_castsi256_si128(b));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 32), _mm256_extracti128_si256(a, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 48), _mm256_extracti128_si256(b, 1));
  }
};
}  // namespace

PelExpandRows pel_expand_rows_avx2(const PelExpansion& e) { return pel_expand_rows_for<V256>(e); }

}  // namespace plat::detail
#endif
