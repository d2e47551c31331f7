// Rectangle fill loops by pixel size and the fill's first visit.
#include "img/fill.h"

#include <cstring>

#include "img/image.h"

namespace orvik::g {
namespace {

// rect limited to the image's bounds.
Rect inside(const Image& image, const Rect& rect) {
  Rect r = rect;
  r.intersect(Rect{0, 0, image.width, image.height});
  return r;
}

// Runs row(start, width) for each row of rect under a read-write lock.
template <class RowFn>
void fill_rows(Image& destination, const Rect& rect, RowFn row) {
  const Rect r = inside(destination, rect);
  if (r.empty()) return;
  Image::Lock lock(destination, &r, lock_read_write);
  if (!lock.bits) return;
  for (std::int32_t y = 0; y < r.height(); ++y) row(lock.row(y), r.width());
}

}  // namespace

void fill_rect_32(Image& destination, const Rect& rect, std::uint32_t colour) {
  fill_rows(destination, rect, [colour](std::uint8_t* p, std::int32_t w) {
    for (std::int32_t x = 0; x < w; ++x, p += 4) std::memcpy(p, &colour, 4);
  });
}

void fill_rect_24(Image& destination, const Rect& rect, std::uint32_t colour) {
  fill_rows(destination, rect, [colour](std::uint8_t* p, std::int32_t w) {
    p[0] = static_cast<std::uint8_t>(colour);
    p[1] = static_cast<std::uint8_t>(colour >> 8);
    p[2] = static_cast<std::uint8_t>(colour >> 16);
    // Each byte from the one three places before it repeats the pixel.
    for (std::int32_t i = 3; i < 3 * w; ++i) p[i] = p[i - 3];
  });
}

void fill_rect_16(Image& destination, const Rect& rect, std::uint32_t colour) {
  const std::uint16_t pel = static_cast<std::uint16_t>(colour);
  const std::uint32_t pair = pel | std::uint32_t(pel) << 16;
  fill_rows(destination, rect, [pel, pair](std::uint8_t* p, std::int32_t w) {
    for (std::int32_t x = 0; x < w / 2; ++x, p += 4) std::memcpy(p, &pair, 4);
    if (w & 1) std::memcpy(p, &pel, 2);
  });
}

#define ORVIK_G_FILL_VISIT(F)                            \
  void UOpFillStd::visit_##F(F) {                        \
    UOpFillStdImplementation<F> implementation(*this);   \
    dst->apply(implementation);                  \
  }
ORVIK_G_CHANNEL_FORMATS(ORVIK_G_FILL_VISIT)
#undef ORVIK_G_FILL_VISIT

}  // namespace orvik::g
