// Opaque-bounds scanners: one pass over the pixels keeping the smallest and
// largest column and row of a pixel that differs from the key.
#include "img/opaque_bounds.h"

#include <algorithm>
#include <cstddef>

namespace orvik::g {
namespace {

// Keeps, per row, the first and last column whose masked value differs from the masked key, and
// folds those into the running bounds. For example, if the only differing pixels are (1, 1) and
// (2, 1), the result is Rect{1, 1, 3, 2}.
template <class F>
void scan(const std::uint8_t* bits, std::int32_t pitch, std::int32_t width, std::int32_t height,
          std::uint32_t key, Rect& out) {
  using T = PelTraits<F>;
  // out is reset before the loop, so an image with no differing pixel, or with zero width or
  // height, leaves {0, 0, 0, 0}.
  out = Rect{};
  std::int32_t left = width, right = -1, top = -1, bottom = -1;
  // The key and every pixel are masked alike, so spare bits in either never count as a difference.
  const std::uint32_t k = key & T::key_mask;
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint8_t* p = bits + std::ptrdiff_t(y) * pitch;
    std::int32_t first = -1, last = -1;
    for (std::int32_t x = 0; x < width; ++x) {
      if ((T::load(p + std::ptrdiff_t(x) * T::bytes) & T::key_mask) != k) {
        if (first < 0) first = x;
        last = x;
      }
    }
    if (first < 0) continue;
    if (top < 0) top = y;
    bottom = y;
    left = std::min(left, first);
    right = std::max(right, last);
  }
  // top stays -1 only when no row had a differing pixel.
  if (top < 0) return;
  // right and bottom are inclusive until here; the rectangle takes them plus one.
  out = Rect{left, top, right + 1, bottom + 1};
}

}  // namespace

#define ORVIK_G_DEFINE_SCANNER(F)                                                                     \
  void opaque_bounds_##F(const std::uint8_t* bits, std::int32_t pitch, std::int32_t width, std::int32_t height, \
                         std::uint32_t key, Rect& out) {                                              \
    scan<F>(bits, pitch, width, height, key, out);                                                    \
  }
ORVIK_G_OPAQUE_SCANNERS(ORVIK_G_DEFINE_SCANNER)
#undef ORVIK_G_DEFINE_SCANNER

}  // namespace orvik::g
