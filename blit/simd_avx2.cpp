// The row kernels in 256-bit AVX2 lanes (this file is built with -mavx2 and
// only run where the processor reports AVX2).
#include <immintrin.h>

#include "blit/simd_rows.h"
#include "blit/simd_kernels.h"

namespace blit {
namespace {
struct V256 {
  using Reg = __m256i;
  static constexpr int kBytes = 32;
  static Reg load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void store(uint8_t* p, Reg v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  static Reg zero() { return _mm256_setzero_si256(); }
  static Reg set32(uint32_t v) { return _mm256_set1_epi32(int(v)); }
  static Reg set16(int16_t v) { return _mm256_set1_epi16(v); }
  static Reg and_(Reg a, Reg b) { return _mm256_and_si256(a, b); }
  static Reg or_(Reg a, Reg b) { return _mm256_or_si256(a, b); }
  static Reg andnot(Reg m, Reg a) { return _mm256_andnot_si256(m, a); }
  static Reg addsU8(Reg a, Reg b) { return _mm256_adds_epu8(a, b); }
  static Reg add16(Reg a, Reg b) { return _mm256_add_epi16(a, b); }
  static Reg mullo16(Reg a, Reg b) { return _mm256_mullo_epi16(a, b); }
  static Reg min16(Reg a, Reg b) { return _mm256_min_epi16(a, b); }
  static Reg srli16(Reg a, int n) { return _mm256_srli_epi16(a, n); }
  static Reg slli16(Reg a, int n) { return _mm256_slli_epi16(a, n); }
  static Reg srli32(Reg a, int n) { return _mm256_srli_epi32(a, n); }
  static Reg slli32(Reg a, int n) { return _mm256_slli_epi32(a, n); }
  static Reg srai32(Reg a, int n) { return _mm256_srai_epi32(a, n); }
  static Reg cmpeq32(Reg a, Reg b) { return _mm256_cmpeq_epi32(a, b); }
  static Reg cmpeq16(Reg a, Reg b) { return _mm256_cmpeq_epi16(a, b); }
  static Reg unpacklo8(Reg a, Reg b) { return _mm256_unpacklo_epi8(a, b); }
  static Reg unpackhi8(Reg a, Reg b) { return _mm256_unpackhi_epi8(a, b); }
  // Unpack and pack work within each 128-bit half, so they undo each other.
  static Reg packus16(Reg a, Reg b) { return _mm256_packus_epi16(a, b); }
  // The signed pack interleaves the halves; put the quarters back in order.
  static Reg packs32ordered(Reg a, Reg b) { return _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8); }
};
}  // namespace

const RowFn kRowKernelsAvx2[rkCount] = {
    Kernels<V256>::table[0], Kernels<V256>::table[1], Kernels<V256>::table[2], Kernels<V256>::table[3],
    Kernels<V256>::table[4], Kernels<V256>::table[5], Kernels<V256>::table[6], Kernels<V256>::table[7],
    Kernels<V256>::table[8], Kernels<V256>::table[9], Kernels<V256>::table[10],
};
}  // namespace blit
