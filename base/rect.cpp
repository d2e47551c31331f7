// Rectangle intersection; edges are computed in 64 bits so that rectangles
// near the int range do not overflow.
#include "base/rect.h"

#include <algorithm>
#include <cstdint>

int rectIntersect(imgRect* result, const imgRect& a, const imgRect& b) {
  // Near edges are the larger x, far edges the smaller x + w, both in 64 bits: a = {0,0,10,10} and
  // b = {5,5,10,10} give {5,5,5,5}. Touching rectangles (left == right) count as empty.
  const int64_t left = std::max<int64_t>(a.x, b.x);
  const int64_t right = std::min<int64_t>(int64_t{a.x} + a.w, int64_t{b.x} + b.w);
  if (left >= right) return 0;
  result->x = static_cast<int>(left);
  result->w = static_cast<int>(right - left);
  const int64_t top = std::max<int64_t>(a.y, b.y);
  const int64_t bottom = std::min<int64_t>(int64_t{a.y} + a.h, int64_t{b.y} + b.h);
  if (top >= bottom) return 0;
  result->y = static_cast<int>(top);
  result->h = static_cast<int>(bottom - top);
  return 1;
}

// Unlike rectIntersect, this always returns a rectangle: when there is no overlap it keeps the
// near corner with zero size, which Empty then reports.
imgRect imgRect::Intersect(const imgRect& a, const imgRect& b) {
  const int x = std::max(a.x, b.x);
  const int y = std::max(a.y, b.y);
  const int64_t w = std::min(int64_t{a.x} + a.w, int64_t{b.x} + b.w) - x;
  const int64_t h = std::min(int64_t{a.y} + a.h, int64_t{b.y} + b.h) - y;
  if (w <= 0 || h <= 0) return {x, y, 0, 0};
  return {x, y, static_cast<int>(w), static_cast<int>(h)};
}
