// The area a two-image operation works on: a source rectangle copied to a
// point of the destination, cut to the parts that lie inside the source and
// inside a writable area of the destination, then walked row by row under
// a read-write lock of the destination and a read lock of the source.
// The copy, the alpha draw and the constant-weight blend all walk this way.
#pragma once
#include <climits>
#include <cstdint>

#include "img/image.h"

namespace orvik::g {

// Limits the copy of source_rect to (x, y) to the parts inside the source
// and inside area (destination coordinates), moving x, y and the source
// rect together. An empty result becomes a copy of nothing at the origins.
void clip_copy(const Rect& area, std::int32_t& x, std::int32_t& y, const Image& source, Rect& source_rect);

// The destination's pixels an operation may write: the whole image, cut to
// its clip rect when clipping is on.
Rect writable_area(const Image& destination);

// Clips the copy, locks the destination over the clipped area and then the
// source over the clipped source rect (both are locked, and unlocked in
// reverse order, also when nothing is left), and calls row(d, s, w) once
// per row with the first pixel of each and the row's width. Rows that
// follow each other without a gap in two different images are handed over
// as one long row (every row function treats its pixels one by one).
template <class Row>
void walk_copy(Image& destination, std::int32_t x, std::int32_t y, Image& source, Rect source_rect,
               const Rect& area, Row&& row) {
  clip_copy(area, x, y, source, source_rect);
  const std::int32_t w = source_rect.width(), h = source_rect.height();
  const Rect dr{x, y, x + w, y + h};
  Image::Lock dl(destination, &dr, lock_read_write);
  Image::Lock sl(source, &source_rect, lock_read);
  if (!dl.bits || !sl.bits) return;
  if (h > 1 && &destination != &source && std::int64_t(w) * h <= INT32_MAX &&
      dl.pitch == std::int64_t(w) * pel_bytes(destination.format.id) &&
      sl.pitch == std::int64_t(w) * pel_bytes(source.format.id)) {
    row(dl.row(0), sl.row(0), w * h);
    return;
  }
  for (std::int32_t r = 0; r < h; ++r) row(dl.row(r), sl.row(r), w);
}

}  // namespace orvik::g
