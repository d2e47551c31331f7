// The blend rows in 128-bit SSE2 lanes.
#include <emmintrin.h>

#include "img/blend_simd_kernels.h"

namespace orvik::g::blend::simd {
namespace {

struct V128 {
  using Reg = __m128i;
  static constexpr int kBytes = 16;
  ORVIK_G_VECTOR_OPS(_mm, si128)
  static Reg packs32(Reg a, Reg b) { return _mm_packs_epi32(a, b); }
};

}  // namespace

const Kernels kernels_sse2 = make_kernels<V128>();

}  // namespace orvik::g::blend::simd
