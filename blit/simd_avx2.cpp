// The span kernels in 256-bit AVX2 lanes (this file is built with -mavx2 and
// only run where the processor reports AVX2).
#include <immintrin.h>

#include "blit/simd_v128.h"
#include "blit/simd_kernels.h"

namespace blit {
namespace {
struct V256 {
  using Reg = __m256i;
  using Half = V128<true>;
  static constexpr int kBytes = 32;
  static constexpr bool kShuffle = true;

  static Reg load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  // Lane 0 from p0, lane 1 from p1.
  static Reg load2(const uint8_t* p0, const uint8_t* p1) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(Half::load(p0)), Half::load(p1), 1);
  }
  static void store(uint8_t* p, Reg v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  // 16 + 8 bytes of 3-byte pels from each lane.
  static void storeLanes24(uint8_t* p, Reg lo, Reg hi) {
    Half::storeLanes24(p, _mm256_castsi256_si128(lo), _mm256_castsi256_si128(hi));
    Half::storeLanes24(p + 24, _mm256_extracti128_si256(lo, 1), _mm256_extracti128_si256(hi, 1));
  }
  static Reg lanes(const int8_t* m0, const int8_t* m1) {
    return load2(reinterpret_cast<const uint8_t*>(m0), reinterpret_cast<const uint8_t*>(m1));
  }
  // Eight words zero-extended to 32-bit lanes.
  static Reg widen16(const uint8_t* p) { return _mm256_cvtepu16_epi32(Half::load(p)); }
  static Reg gather16(const uint8_t* t, const uint8_t* i) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(Half::gather16(t, i)), Half::gather16(t, i + 8), 1);
  }
  // The table entries of indices i0[0..3] into lane 0 and of i1[0..3] into
  // lane 1, as 32-bit pels. By loads: the 8-entry gather took twice as long
  // in the span benchmarks (AMD EPYC).
  template <int Bytes>
  static Reg lookup(const uint8_t* t, const uint8_t* i0, const uint8_t* i1) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(Half::template lookup<Bytes>(t, i0, i0)),
                                   Half::template lookup<Bytes>(t, i1, i1), 1);
  }
  static bool none(Reg m) { return _mm256_movemask_epi8(m) == 0; }
  static bool all(Reg m) { return _mm256_movemask_epi8(m) == -1; }

  static Reg zero() { return _mm256_setzero_si256(); }
  static Reg set32(uint32_t v) { return _mm256_set1_epi32(int(v)); }
  static Reg set16(int16_t v) { return _mm256_set1_epi16(v); }
  static Reg and_(Reg a, Reg b) { return _mm256_and_si256(a, b); }
  static Reg or_(Reg a, Reg b) { return _mm256_or_si256(a, b); }
  static Reg andnot(Reg m, Reg a) { return _mm256_andnot_si256(m, a); }
  // Where m is all ones a, else b.
  static Reg select(Reg m, Reg a, Reg b) { return _mm256_blendv_epi8(b, a, m); }
  static Reg addsU8(Reg a, Reg b) { return _mm256_adds_epu8(a, b); }
  static Reg subsU8(Reg a, Reg b) { return _mm256_subs_epu8(a, b); }
  static Reg subsU16(Reg a, Reg b) { return _mm256_subs_epu16(a, b); }
  static Reg add16(Reg a, Reg b) { return _mm256_add_epi16(a, b); }
  static Reg sub16(Reg a, Reg b) { return _mm256_sub_epi16(a, b); }
  static Reg mullo16(Reg a, Reg b) { return _mm256_mullo_epi16(a, b); }
  static Reg min16(Reg a, Reg b) { return _mm256_min_epi16(a, b); }
  static Reg max16(Reg a, Reg b) { return _mm256_max_epi16(a, b); }
  static Reg srli16(Reg a, int n) { return _mm256_srli_epi16(a, n); }
  static Reg slli16(Reg a, int n) { return _mm256_slli_epi16(a, n); }
  static Reg srli32(Reg a, int n) { return _mm256_srli_epi32(a, n); }
  static Reg slli32(Reg a, int n) { return _mm256_slli_epi32(a, n); }
  static Reg srai32(Reg a, int n) { return _mm256_srai_epi32(a, n); }
  static Reg cmpeq32(Reg a, Reg b) { return _mm256_cmpeq_epi32(a, b); }
  static Reg cmpeq16(Reg a, Reg b) { return _mm256_cmpeq_epi16(a, b); }
  // Unpacks, packs and shuffles work within each 128-bit lane.
  static Reg unpacklo8(Reg a, Reg b) { return _mm256_unpacklo_epi8(a, b); }
  static Reg unpackhi8(Reg a, Reg b) { return _mm256_unpackhi_epi8(a, b); }
  static Reg unpacklo16(Reg a, Reg b) { return _mm256_unpacklo_epi16(a, b); }
  static Reg unpackhi16(Reg a, Reg b) { return _mm256_unpackhi_epi16(a, b); }
  static Reg unpacklo32(Reg a, Reg b) { return _mm256_unpacklo_epi32(a, b); }
  static Reg unpackhi32(Reg a, Reg b) { return _mm256_unpackhi_epi32(a, b); }
  static Reg unpacklo64(Reg a, Reg b) { return _mm256_unpacklo_epi64(a, b); }
  static Reg unpackhi64(Reg a, Reg b) { return _mm256_unpackhi_epi64(a, b); }
  static Reg packus16(Reg a, Reg b) { return _mm256_packus_epi16(a, b); }
  static Reg packs32(Reg a, Reg b) { return _mm256_packs_epi32(a, b); }
  static Reg shuffle8(Reg a, Reg m) { return _mm256_shuffle_epi8(a, m); }
};
}  // namespace

const std::array<RowFn, kRowSlotCount> kRowKernelsAvx2 = kernelTable<V256>();
}  // namespace blit
