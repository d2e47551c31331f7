// Geometry of the area-average scalers: the steps and the path they choose,
// the footprints of the target pixels along an axis (16.16 source
// intervals that tile the source) and the samples each footprint takes.
#pragma once
#include <cstdint>

#include "img/resample_names.h"

namespace orvik::g::area {

// Widths and heights the scalers accept: S * 65536 fits a 32-bit int.
inline constexpr std::int32_t max_side = 32767;
inline constexpr std::int32_t one = 65536;

constexpr bool side_ok(std::int32_t n) { return n >= 1 && n <= max_side; }
constexpr bool sizes_ok(std::int32_t tw, std::int32_t th, std::int32_t sw, std::int32_t sh) {
  return side_ok(tw) && side_ok(th) && side_ok(sw) && side_ok(sh);
}

// Width of one target pixel in 16.16 source pixels.
constexpr std::int32_t step_of(std::int32_t source, std::int32_t target) { return (source << 16) / target; }

struct Geometry {
  std::int32_t step_x, step_y;
  // Whole blocks of source pixels: both steps whole and both source sizes
  // above 1.
  bool box;
  // The source length the footprints of each axis are laid over: S, or
  // S - 1 on a clamped axis of the sample path that is not reduced.
  std::int32_t extent_x, extent_y;
};

template <class Edge>
constexpr Geometry geometry_of(std::int32_t tw, std::int32_t th, std::int32_t sw, std::int32_t sh) {
  Geometry g{};
  g.step_x = step_of(sw, tw);
  g.step_y = step_of(sh, th);
  g.box = (g.step_x & 0xFFFF) == 0 && (g.step_y & 0xFFFF) == 0 && sw > 1 && sh > 1;
  g.extent_x = !g.box && !Edge::wrap_x && g.step_x <= one ? sw - 1 : sw;
  g.extent_y = !g.box && !Edge::wrap_y && g.step_y <= one ? sh - 1 : sh;
  return g;
}

// The footprints [start, end) of count target pixels over extent source
// pixels: end(i) = ((i + 1) * extent * 65536) / count, walked in order with
// a running quotient and remainder.
class Footprints {
 public:
  Footprints(std::int32_t extent, std::int32_t count)
      : count_(std::uint32_t(count)),
        quotient_((std::uint32_t(extent) << 16) / count_),
        remainder_((std::uint32_t(extent) << 16) % count_) {}

  // Moves to the next footprint (the first after construction).
  [[gnu::always_inline]] void next() {
    start = end;
    end += quotient_;
    carry_ += remainder_;
    if (carry_ >= count_) {
      carry_ -= count_;
      ++end;
    }
  }

  std::uint32_t start = 0, end = 0;

 private:
  std::uint32_t count_, quotient_, remainder_, carry_ = 0;
};

// The samples of a footprint along one axis: its start, at index with the
// fraction frac towards partner, then the whole coordinates first..last
// strictly inside it (none when last < first).
struct Span {
  std::int32_t index, partner;
  std::uint32_t frac;
  std::int32_t first, last;

  std::int32_t wholes() const { return last >= first ? last - first + 1 : 0; }
};

template <bool Wrap>
[[gnu::always_inline]] constexpr Span span_of(std::uint32_t start, std::uint32_t end, std::int32_t size) {
  Span s{};
  s.index = std::int32_t(start >> 16);
  s.frac = start & 0xFFFF;
  s.partner = partner<Wrap>(s.index, size);
  s.first = std::int32_t((start + one) >> 16);
  s.last = std::int32_t(end - 1) >> 16;  // -1 for an empty footprint at 0
  return s;
}

}  // namespace orvik::g::area
