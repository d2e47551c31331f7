// The blend rows in 256-bit AVX2 lanes (this file is built with -mavx2 and
// runs only on processors that have it).
#include <immintrin.h>

#include "img/blend_simd_kernels.h"

namespace orvik::g::blend::simd {
namespace {

struct V256 {
  using Reg = __m256i;
  static constexpr int kBytes = 32;
  static Reg load(const std::uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void store(std::uint8_t* p, Reg v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  static Reg zero() { return _mm256_setzero_si256(); }
  static Reg set16(std::int16_t v) { return _mm256_set1_epi16(v); }
  static Reg set32(std::uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
  static Reg and_(Reg a, Reg b) { return _mm256_and_si256(a, b); }
  static Reg or_(Reg a, Reg b) { return _mm256_or_si256(a, b); }
  static Reg andnot(Reg m, Reg a) { return _mm256_andnot_si256(m, a); }
  static Reg add16(Reg a, Reg b) { return _mm256_add_epi16(a, b); }
  static Reg sub16(Reg a, Reg b) { return _mm256_sub_epi16(a, b); }
  static Reg mullo16(Reg a, Reg b) { return _mm256_mullo_epi16(a, b); }
  static Reg srli16(Reg a, int n) { return _mm256_srli_epi16(a, n); }
  static Reg slli16(Reg a, int n) { return _mm256_slli_epi16(a, n); }
  static Reg srai16(Reg a, int n) { return _mm256_srai_epi16(a, n); }
  static Reg srli32(Reg a, int n) { return _mm256_srli_epi32(a, n); }
  static Reg sub32(Reg a, Reg b) { return _mm256_sub_epi32(a, b); }
  static Reg mulhi16(Reg a, Reg b) { return _mm256_mulhi_epu16(a, b); }
  static Reg slli32(Reg a, int n) { return _mm256_slli_epi32(a, n); }
  static Reg unpacklo32(Reg a, Reg b) { return _mm256_unpacklo_epi32(a, b); }
  static Reg unpackhi32(Reg a, Reg b) { return _mm256_unpackhi_epi32(a, b); }
  static int movemask8(Reg a) { return _mm256_movemask_epi8(a); }
  static Reg cmpeq8(Reg a, Reg b) { return _mm256_cmpeq_epi8(a, b); }
  static Reg srai32(Reg a, int n) { return _mm256_srai_epi32(a, n); }
  static Reg cmpeq16(Reg a, Reg b) { return _mm256_cmpeq_epi16(a, b); }
  static Reg cmpeq32(Reg a, Reg b) { return _mm256_cmpeq_epi32(a, b); }
  // Unpacks and packs work within each 128-bit half; a pack of two unpacks
  // of the same halves restores the order.
  static Reg unpacklo8(Reg a, Reg b) { return _mm256_unpacklo_epi8(a, b); }
  static Reg unpackhi8(Reg a, Reg b) { return _mm256_unpackhi_epi8(a, b); }
  static Reg packus16(Reg a, Reg b) { return _mm256_packus_epi16(a, b); }
  // Signed 32-bit lanes of a then b narrowed to 16 bits, in order (the
  // per-half pack followed by a swap of the middle quarters).
  static Reg packs32(Reg a, Reg b) { return _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8); }
  static Reg dup_alpha16(Reg a) { return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(a, 0xFF), 0xFF); }
};

}  // namespace

const Kernels kernels_avx2 = make_kernels<V256>();

}  // namespace orvik::g::blend::simd
