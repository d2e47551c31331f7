// The blend rows in 256-bit AVX2 lanes (this file is built with -mavx2 and
// runs only on processors that have it).
#include <immintrin.h>

#include "img/blend_simd_kernels.h"

namespace orvik::g::blend::simd {
namespace {

struct V256 {
  using Reg = __m256i;
  static constexpr int kBytes = 32;
  ORVIK_G_VECTOR_OPS(_mm256, si256)
  // The per-half pack, then the middle quarters swapped.
  static Reg packs32(Reg a, Reg b) { return _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8); }
};

}  // namespace

const Kernels kernels_avx2 = make_kernels<V256>();

}  // namespace orvik::g::blend::simd
