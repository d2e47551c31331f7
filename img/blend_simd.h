// Vector rows of the two blends, in 128-bit SSE2 and 256-bit AVX2 lanes,
// chosen at run time. Each row converts whole blocks of pixels from the
// row's start and returns how many it did; the caller finishes the row
// with the per-pixel rule, which the rows equal bit for bit (the tests
// compare every level with it). A row reads a block of source pixels
// before it stores any, so the caller gives it no row that shares memory
// with its source.
//
// The pairs with vector rows, each unkeyed and keyed:
//   constant weight: 32-bit onto 32-bit, Rgb888 onto Rgb888 (unkeyed
//   only), each 16-bit format onto itself, and Rgbx8888 / Rgba8888 onto
//   every 16-bit format;
//   alpha draw: Rgba8888 onto the 32-bit and the 16-bit formats.
#pragma once
#include <cstdint>

#include "img/pixel_format.h"

namespace orvik::g::blend::simd {

// (d, s, width, k 1 to 256, key) -> pixels done.
using AlphaKRow = std::int32_t (*)(std::uint8_t* d, const std::uint8_t* s, std::int32_t w, std::uint32_t k,
                                   std::uint32_t key);
// (d, s, width, key) -> pixels done.
using DrawRow = std::int32_t (*)(std::uint8_t* d, const std::uint8_t* s, std::int32_t w, std::uint32_t key);

#define ORVIK_G_ALPHAK_VECTOR_PAIRS(X)                                                                      \
  X(Rgbx8888, Rgbx8888) X(Rgbx8888, Rgba8888) X(Rgba8888, Rgbx8888) X(Rgba8888, Rgba8888) X(Rgb888, Rgb888) \
  X(Rgb565, Rgb565) X(Rgbx5551, Rgbx5551) X(Rgba5551, Rgba5551) X(Rgbx4444, Rgbx4444) X(Rgba4444, Rgba4444) \
  X(Rgb565, Rgbx8888) X(Rgb565, Rgba8888) X(Rgbx5551, Rgbx8888) X(Rgbx5551, Rgba8888) X(Rgba5551, Rgbx8888)  \
  X(Rgba5551, Rgba8888) X(Rgbx4444, Rgbx8888) X(Rgbx4444, Rgba8888) X(Rgba4444, Rgbx8888) X(Rgba4444, Rgba8888)
// Destinations of the alpha draw from Rgba8888 with vector rows.
#define ORVIK_G_DRAW_VECTOR_DESTS(X) \
  X(Rgbx8888) X(Rgba8888) X(Rgb565) X(Rgbx5551) X(Rgba5551) X(Rgbx4444) X(Rgba4444)

// One instruction set's rows; [0] unkeyed, [1] keyed; null: none.
struct Kernels {
#define ORVIK_G_ALPHAK_SLOT(D, S) AlphaKRow alphak_##D##_from_##S[2];
  ORVIK_G_ALPHAK_VECTOR_PAIRS(ORVIK_G_ALPHAK_SLOT)
#undef ORVIK_G_ALPHAK_SLOT
#define ORVIK_G_DRAW_SLOT(D) DrawRow draw_##D##_from_Rgba8888[2];
  ORVIK_G_DRAW_VECTOR_DESTS(ORVIK_G_DRAW_SLOT)
#undef ORVIK_G_DRAW_SLOT
};

extern const Kernels kernels_sse2;
extern const Kernels kernels_avx2;

// The rows in use: AVX2 when the processor has it, else SSE2; null at
// level 0 (per-pixel rules only).
const Kernels* kernels();
// 0 per-pixel, 1 SSE2, 2 AVX2 (1 when the processor lacks it); returns the
// level now in use. For tests and benchmarks.
int set_level(int level);
int level();

// The slot of a pair, when it has one.
template <class D, class S>
struct AlphaKSlot {
  static constexpr bool has = false;
};
#define ORVIK_G_ALPHAK_BIND(D, S)                                   \
  template <>                                                       \
  struct AlphaKSlot<D, S> {                                         \
    static constexpr bool has = true;                               \
    static constexpr auto member = &Kernels::alphak_##D##_from_##S; \
  };
ORVIK_G_ALPHAK_VECTOR_PAIRS(ORVIK_G_ALPHAK_BIND)
#undef ORVIK_G_ALPHAK_BIND

template <class D, class S>
struct DrawSlot {
  static constexpr bool has = false;
};
#define ORVIK_G_DRAW_BIND(D)                                          \
  template <>                                                         \
  struct DrawSlot<D, Rgba8888> {                                      \
    static constexpr bool has = true;                                 \
    static constexpr auto member = &Kernels::draw_##D##_from_Rgba8888; \
  };
ORVIK_G_DRAW_VECTOR_DESTS(ORVIK_G_DRAW_BIND)
#undef ORVIK_G_DRAW_BIND

}  // namespace orvik::g::blend::simd
