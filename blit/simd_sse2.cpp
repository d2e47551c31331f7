// The row kernels in 128-bit SSE2 lanes.
#include <emmintrin.h>

#include "blit/simd_rows.h"
#include "blit/simd_kernels.h"

namespace blit {
namespace {
struct V128 {
  using Reg = __m128i;
  static constexpr int kBytes = 16;
  static Reg load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void store(uint8_t* p, Reg v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static Reg zero() { return _mm_setzero_si128(); }
  static Reg set32(uint32_t v) { return _mm_set1_epi32(int(v)); }
  static Reg set16(int16_t v) { return _mm_set1_epi16(v); }
  static Reg and_(Reg a, Reg b) { return _mm_and_si128(a, b); }
  static Reg or_(Reg a, Reg b) { return _mm_or_si128(a, b); }
  static Reg andnot(Reg m, Reg a) { return _mm_andnot_si128(m, a); }
  static Reg addsU8(Reg a, Reg b) { return _mm_adds_epu8(a, b); }
  static Reg add16(Reg a, Reg b) { return _mm_add_epi16(a, b); }
  static Reg mullo16(Reg a, Reg b) { return _mm_mullo_epi16(a, b); }
  static Reg min16(Reg a, Reg b) { return _mm_min_epi16(a, b); }
  static Reg srli16(Reg a, int n) { return _mm_srli_epi16(a, n); }
  static Reg slli16(Reg a, int n) { return _mm_slli_epi16(a, n); }
  static Reg srli32(Reg a, int n) { return _mm_srli_epi32(a, n); }
  static Reg slli32(Reg a, int n) { return _mm_slli_epi32(a, n); }
  static Reg srai32(Reg a, int n) { return _mm_srai_epi32(a, n); }
  static Reg cmpeq32(Reg a, Reg b) { return _mm_cmpeq_epi32(a, b); }
  static Reg cmpeq16(Reg a, Reg b) { return _mm_cmpeq_epi16(a, b); }
  static Reg unpacklo8(Reg a, Reg b) { return _mm_unpacklo_epi8(a, b); }
  static Reg unpackhi8(Reg a, Reg b) { return _mm_unpackhi_epi8(a, b); }
  static Reg packus16(Reg a, Reg b) { return _mm_packus_epi16(a, b); }
  static Reg packs32ordered(Reg a, Reg b) { return _mm_packs_epi32(a, b); }
};
}  // namespace

const RowFn kRowKernelsSse2[rkCount] = {
    Kernels<V128>::table[0], Kernels<V128>::table[1], Kernels<V128>::table[2], Kernels<V128>::table[3],
    Kernels<V128>::table[4], Kernels<V128>::table[5], Kernels<V128>::table[6], Kernels<V128>::table[7],
    Kernels<V128>::table[8], Kernels<V128>::table[9], Kernels<V128>::table[10],
};
}  // namespace blit
