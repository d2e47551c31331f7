// Points and segments given to the line operations: integer points and
// segments, and segments with floating-point end points.
#pragma once
#include <cstdint>

namespace orvik::g {

struct Point {
  std::int32_t x = 0, y = 0;
};

struct Segment {
  std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct SegmentF {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

}  // namespace orvik::g
