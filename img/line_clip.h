// Clipping of line segments to a rectangle. A point is inside when
// left <= x < right and top <= y < bottom; the rectangle's edges are the
// closed segments on its outermost pixel rows and columns (x = left,
// x = right - 1, y = top, y = bottom - 1). With its ends ordered by x, a
// segment keeps an end that lies inside and otherwise takes its crossings
// with the edges on that end's side: the top (or, for a segment that does
// not go down, the bottom) edge and then the left edge for the first end,
// the bottom (top) edge and then the right edge for the last end; a later
// crossing replaces an earlier one. The integer form divides with
// truncation; it gives exactly the inside part of horizontal and vertical
// segments, the only ones the lines give it. The float form does the same
// in 32-bit floats, so its clipped ends may be fractional.
#pragma once
#include "img/point.h"
#include "img/rect.h"

namespace orvik::g {

struct RectF {
  float left = 0, top = 0, right = 0, bottom = 0;
};

// True when a part of segment lies in rect; that part is written to out.
// An empty rect gives false.
bool clip_segment(const Segment& segment, const Rect& rect, Segment& out);
bool clip_segment_f(const SegmentF& segment, float left, float top, float right, float bottom, SegmentF& out);

// {min x, min y, min x + |x1 - x0| + 1, min y + |y1 - y0| + 1} (the integer
// form saturated to the int range).
Rect segment_bounds(const Segment& segment);
RectF segment_bounds_f(const SegmentF& segment);

}  // namespace orvik::g
