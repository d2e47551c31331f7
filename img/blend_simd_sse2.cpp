// The blend rows in 128-bit SSE2 lanes.
#include <emmintrin.h>

#include "img/blend_simd_kernels.h"

namespace orvik::g::blend::simd {
namespace {

struct V128 {
  using Reg = __m128i;
  static constexpr int kBytes = 16;
  static Reg load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void store(std::uint8_t* p, Reg v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static Reg zero() { return _mm_setzero_si128(); }
  static Reg set16(std::int16_t v) { return _mm_set1_epi16(v); }
  static Reg set32(std::uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }
  static Reg and_(Reg a, Reg b) { return _mm_and_si128(a, b); }
  static Reg or_(Reg a, Reg b) { return _mm_or_si128(a, b); }
  static Reg andnot(Reg m, Reg a) { return _mm_andnot_si128(m, a); }
  static Reg add16(Reg a, Reg b) { return _mm_add_epi16(a, b); }
  static Reg sub16(Reg a, Reg b) { return _mm_sub_epi16(a, b); }
  static Reg mullo16(Reg a, Reg b) { return _mm_mullo_epi16(a, b); }
  static Reg srli16(Reg a, int n) { return _mm_srli_epi16(a, n); }
  static Reg slli16(Reg a, int n) { return _mm_slli_epi16(a, n); }
  static Reg srai16(Reg a, int n) { return _mm_srai_epi16(a, n); }
  static Reg srli32(Reg a, int n) { return _mm_srli_epi32(a, n); }
  static Reg sub32(Reg a, Reg b) { return _mm_sub_epi32(a, b); }
  // The high halves of the unsigned 16-bit products.
  static Reg mulhi16(Reg a, Reg b) { return _mm_mulhi_epu16(a, b); }
  static Reg slli32(Reg a, int n) { return _mm_slli_epi32(a, n); }
  static Reg unpacklo32(Reg a, Reg b) { return _mm_unpacklo_epi32(a, b); }
  static Reg unpackhi32(Reg a, Reg b) { return _mm_unpackhi_epi32(a, b); }
  // One bit per byte, from its top bit.
  static int movemask8(Reg a) { return _mm_movemask_epi8(a); }
  static Reg cmpeq8(Reg a, Reg b) { return _mm_cmpeq_epi8(a, b); }
  static Reg srai32(Reg a, int n) { return _mm_srai_epi32(a, n); }
  static Reg cmpeq16(Reg a, Reg b) { return _mm_cmpeq_epi16(a, b); }
  static Reg cmpeq32(Reg a, Reg b) { return _mm_cmpeq_epi32(a, b); }
  static Reg unpacklo8(Reg a, Reg b) { return _mm_unpacklo_epi8(a, b); }
  static Reg unpackhi8(Reg a, Reg b) { return _mm_unpackhi_epi8(a, b); }
  static Reg packus16(Reg a, Reg b) { return _mm_packus_epi16(a, b); }
  // Signed 32-bit lanes of a then b narrowed to 16 bits, in order.
  static Reg packs32(Reg a, Reg b) { return _mm_packs_epi32(a, b); }
  // Lane 3 of each group of four 16-bit lanes copied to the group.
  static Reg dup_alpha16(Reg a) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, 0xFF), 0xFF); }
};

}  // namespace

const Kernels kernels_sse2 = make_kernels<V128>();

}  // namespace orvik::g::blend::simd
