// Clipping of a copied area to the source and to the writable part of the
// destination.
#include "img/copy_area.h"

#include <algorithm>

namespace orvik::g {

// Works in 64 bits so that the sums and differences of 32-bit coordinates cannot overflow; the
// cuts go source origin first, then area origin, then the far edges.
void clip_copy(const Rect& area, std::int32_t& x, std::int32_t& y, const Image& source, Rect& source_rect) {
  std::int64_t sl = source_rect.left, st = source_rect.top, dx = x, dy = y;
  std::int64_t w = std::int64_t(source_rect.right) - source_rect.left;
  std::int64_t h = std::int64_t(source_rect.bottom) - source_rect.top;
  // A negative source origin moves the destination point the other way and narrows the copy: left
  // -3 with x 10 gives sl 0, dx 13 and w three smaller.
  if (sl < 0) dx -= sl, w += sl, sl = 0;
  if (st < 0) dy -= st, h += st, st = 0;
  if (dx < area.left) sl += area.left - dx, w -= area.left - dx, dx = area.left;
  if (dy < area.top) st += area.top - dy, h -= area.top - dy, dy = area.top;
  // The far edges are cut last, against the origins already moved.
  w = std::min({w, std::int64_t(source.width) - sl, std::int64_t(area.right) - dx});
  h = std::min({h, std::int64_t(source.height) - st, std::int64_t(area.bottom) - dy});
  if (w <= 0 || h <= 0) {
    x = y = 0;
    source_rect = Rect{};
    return;
  }
  x = static_cast<std::int32_t>(dx);
  y = static_cast<std::int32_t>(dy);
  source_rect = Rect{static_cast<std::int32_t>(sl), static_cast<std::int32_t>(st),
                     static_cast<std::int32_t>(sl + w), static_cast<std::int32_t>(st + h)};
}

Rect writable_area(const Image& destination) {
  Rect area{0, 0, destination.width, destination.height};
  // The clip rect only applies while clip_flag is set.
  if (destination.clip_flag) area.intersect(destination.clip_rect);
  return area;
}

}  // namespace orvik::g
