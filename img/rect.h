// Rectangles of the imaging library: left, top, right, bottom with right and
// bottom exclusive.
#pragma once
#include <algorithm>
#include <cstdint>
#include <limits>

namespace orvik::g {

struct Rect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;

  // Width and height (saturated to the int range).
  constexpr std::int32_t width() const { return span(left, right); }
  constexpr std::int32_t height() const { return span(top, bottom); }
  // A width or height of 0 or less.
  constexpr bool empty() const { return right <= left || bottom <= top; }

  // Clips this rect to other in place; an empty result has a width or height
  // of 0, never an inverted one.
  constexpr void intersect(const Rect& other) {
    left = std::max(left, other.left);
    right = std::min(right, other.right);
    top = std::max(top, other.top);
    bottom = std::min(bottom, other.bottom);
    right = std::max(right, left);
    bottom = std::max(bottom, top);
  }
  // The intersection of this rect and other, written into out.
  constexpr Rect& intersection(const Rect& other, Rect& out) const {
    out = *this;
    out.intersect(other);
    return out;
  }

  // The int-saturated difference to - from.
  static constexpr std::int32_t span(std::int32_t from, std::int32_t to) {
    const std::int64_t d = std::int64_t(to) - from;
    return d > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max() : d < std::numeric_limits<std::int32_t>::min() ? std::numeric_limits<std::int32_t>::min() : static_cast<std::int32_t>(d);
  }

  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace orvik::g

namespace orvik::g {

// v limited to the int range.
constexpr std::int32_t saturate_int32(std::int64_t v) {
  return v > std::numeric_limits<std::int32_t>::max()   ? std::numeric_limits<std::int32_t>::max()
         : v < std::numeric_limits<std::int32_t>::min() ? std::numeric_limits<std::int32_t>::min()
                                                        : static_cast<std::int32_t>(v);
}

}  // namespace orvik::g
