// Segment clipping in integers (computed wide, so no coordinate overflows)
// and in floats, from one set of steps.
#include "img/line_clip.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace orvik::g {
namespace {

template <class W>
bool same_side(W a, W b) {
  return (a > 0 && b > 0) || (a < 0 && b < 0);
}

// a * b into out; false when it does not fit (integers only).
bool times(float a, float b, float& out) {
  out = a * b;
  return true;
}
bool times(std::int64_t a, std::int64_t b, std::int64_t& out) { return !__builtin_mul_overflow(a, b, &out); }

// A segment with x0 <= x1 and the edges of a rectangle, in the arithmetic
// type W.
template <class W>
struct Clipper {
  W x0, y0, x1, y1;
  W left, top, right, bottom;

  bool inside(W x, W y) const { return left <= x && x < right && top <= y && y < bottom; }

  // Crossing with the horizontal edge y = e that spans x from a to b.
  bool cross_h(W e, W a, W b, W& px, W& py) const {
    if (x0 == x1) {
      if (!(a <= x0 && x0 <= b && std::min(y0, y1) <= e && e <= std::max(y0, y1))) return false;
      px = x0, py = e;
      return true;
    }
    if (same_side(e - y1, e - y0)) return false;
    const W k = (y1 - y0) / (x1 - x0);
    if (k == 0) return false;
    const W x = x0 + (e - y0) / k;
    if (!(a <= x && x <= b)) return false;
    px = x, py = e;
    return true;
  }

  // Crossing with the vertical edge x = e that spans y from a to b.
  bool cross_v(W e, W a, W b, W& px, W& py) const {
    if (x0 == x1 || same_side(e - x0, e - x1)) return false;
    W rise;  // a product beyond 64 bits puts y far outside the edge
    if (!times((y1 - y0) / (x1 - x0), e - x0, rise)) return false;
    const W y = y0 + rise;
    if (!(a <= y && y <= b)) return false;
    px = e, py = y;
    return true;
  }

  // out: x0, y0, x1, y1 of the part inside. An empty rect has no inside
  // (its edges would cross a segment the wrong way round).
  bool clip(W out[4]) const {
    if (!(left < right && top < bottom)) return false;
    const bool in0 = inside(x0, y0), in1 = inside(x1, y1);
    if (in0) out[0] = x0, out[1] = y0;
    if (in1) out[2] = x1, out[3] = y1;
    if (in0 && in1) return true;
    const W xl = left, xr = right - 1, yt = top, yb = bottom - 1;
    const bool down = y0 < y1;
    bool found0 = in0, found1 = in1;
    found0 |= cross_h(down ? yt : yb, xl, xr, out[0], out[1]);
    found0 |= cross_v(xl, yt, yb, out[0], out[1]);
    found1 |= cross_h(down ? yb : yt, xl, xr, out[2], out[3]);
    found1 |= cross_v(xr, yt, yb, out[2], out[3]);
    return found0 && found1;
  }
};

template <class W, class In>
Clipper<W> ordered(In x0, In y0, In x1, In y1, In left, In top, In right, In bottom) {
  Clipper<W> c{W(x0), W(y0), W(x1), W(y1), W(left), W(top), W(right), W(bottom)};
  if (c.x0 > c.x1) std::swap(c.x0, c.x1), std::swap(c.y0, c.y1);
  return c;
}

}  // namespace

bool clip_segment(const Segment& s, const Rect& rect, Segment& out) {
  // 64 bits hold every difference and quotient of 32-bit values.
  using W = std::int64_t;
  W o[4] = {};
  if (!ordered<W>(s.x0, s.y0, s.x1, s.y1, rect.left, rect.top, rect.right, rect.bottom).clip(o)) return false;
  // Inside points and edge crossings lie within the rect: they fit.
  out = Segment{std::int32_t(o[0]), std::int32_t(o[1]), std::int32_t(o[2]), std::int32_t(o[3])};
  return true;
}

bool clip_segment_f(const SegmentF& s, float left, float top, float right, float bottom, SegmentF& out) {
  float o[4] = {};
  if (!ordered<float>(s.x0, s.y0, s.x1, s.y1, left, top, right, bottom).clip(o)) return false;
  out = SegmentF{o[0], o[1], o[2], o[3]};
  return true;
}

Rect segment_bounds(const Segment& s) {
  const std::int64_t x = std::min(s.x0, s.x1), y = std::min(s.y0, s.y1);
  return Rect{std::int32_t(x), std::int32_t(y), saturate_int32(x + std::abs(std::int64_t(s.x1) - s.x0) + 1),
              saturate_int32(y + std::abs(std::int64_t(s.y1) - s.y0) + 1)};
}

RectF segment_bounds_f(const SegmentF& s) {
  const float x = std::min(s.x0, s.x1), y = std::min(s.y0, s.y1);
  return RectF{x, y, x + std::abs(s.x1 - s.x0) + 1, y + std::abs(s.y1 - s.y0) + 1};
}

}  // namespace orvik::g
