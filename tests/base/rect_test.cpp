// The image code's rectangle intersection: overlaps, the empty result
// {x, y, 0, 0} with the larger near edges, and far edges past the int range.
#include "base/rect.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(ImgRectIntersect, Cases) {
  struct C {
    const char* name;
    imgRect a, b, want;
  } cases[] = {
      {"overlap", {0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}},
      {"inside", {0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}},
      {"order does not matter", {2, 3, 4, 5}, {0, 0, 10, 10}, {2, 3, 4, 5}},
      {"touching at the right edge", {0, 0, 10, 10}, {10, 0, 5, 5}, {10, 0, 0, 0}},
      {"touching at the bottom edge", {0, 0, 10, 10}, {0, 10, 5, 5}, {0, 10, 0, 0}},
      {"apart to the left and above", {0, 0, 10, 10}, {-5, -5, 3, 3}, {0, 0, 0, 0}},
      {"far apart", {-100, 7, 10, 10}, {50, -3, 4, 4}, {50, 7, 0, 0}},
      {"zero width", {3, 4, 0, 10}, {0, 0, 10, 10}, {3, 4, 0, 0}},
      {"negative height", {0, 0, 10, -4}, {0, 0, 10, 10}, {0, 0, 0, 0}},
      {"far edges past INT_MAX", {0x7FFFFFF0, 0, INT_MAX, 5}, {0x7FFFFFF8, 0, 100, 5}, {0x7FFFFFF8, 0, 100, 5}},
      {"near edges at INT_MIN", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {-10, -20, 15, 25}, {-10, -20, 9, 19}},
      {"a whole int range", {INT_MIN, 0, INT_MAX, 1}, {INT_MAX, 0, INT_MAX, 1}, {INT_MAX, 0, 0, 0}},
  };
  for (const C& c : cases) {
    SCOPED_TRACE(c.name);
    const imgRect r = imgRect::Intersect(c.a, c.b);
    EXPECT_EQ(r.x, c.want.x);
    EXPECT_EQ(r.y, c.want.y);
    EXPECT_EQ(r.w, c.want.w);
    EXPECT_EQ(r.h, c.want.h);
    EXPECT_EQ(r.Empty(), c.want.w == 0);
    // The base library's intersection agrees on what is empty and, when
    // not, on the result.
    imgRect b{};
    EXPECT_EQ(rectIntersect(&b, c.a, c.b) != 0, !r.Empty());
    if (!r.Empty()) EXPECT_TRUE(b.x == r.x && b.y == r.y && b.w == r.w && b.h == r.h);
  }
}

}  // namespace
