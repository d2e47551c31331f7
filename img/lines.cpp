// The line operations: both dispatch steps and the drawing routines of the
// horizontal and vertical lines (integer clipping, one pattern bit per
// pixel) and of the general line (float clipping and stepping).
#include "img/lines.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <utility>

#include "img/line_clip.h"
#include "img/pixel_format.h"

namespace orvik::g {
namespace {

// n pixels from p, step bytes apart; bit 0 of bits says whether the first
// is written, and the bits rotate one place per pixel.
template <int Bytes>
void put_run(std::uint8_t* p, std::ptrdiff_t step, std::int64_t n, std::uint32_t colour, std::uint32_t bits) {
  using P = PelStorage<Bytes>;
  if (bits == ~0u && step == Bytes) {
    for (std::int64_t i = 0; i < n; ++i) P::store(p + i * Bytes, colour);
    return;
  }
  for (std::int64_t i = 0; i < n; ++i, p += step) {
    if (bits & 1) P::store(p, colour);
    bits = std::rotr(bits, 1);
  }
}

template <int N, bool Vertical>
void draw_axis_line(Image& dst, const Rect& clip_rect, std::uint32_t colour, Point start, std::int32_t length,
                    std::uint32_t pattern) {
  Rect whole, clip;
  clip_rect.intersection(dst.get_rect(whole), clip);
  if (clip.empty()) return;
  const std::int32_t origin = Vertical ? start.y : start.x;
  const std::int32_t far = saturate_int32(std::int64_t(origin) + length);  // beyond the int range is outside
  const Segment segment = Vertical ? Segment{start.x, start.y, start.x, far} : Segment{start.x, start.y, far, start.y};
  Segment part;
  if (!clip_segment(segment, clip, part)) return;
  const Rect bounds = segment_bounds(part);
  Image::Lock lock(dst, &bounds, lock_read_write);
  if (!lock.bits) return;
  const std::int64_t first = Vertical ? bounds.top : bounds.left;
  const std::int64_t n = Vertical ? bounds.height() : bounds.width();
  const std::uint32_t bits = std::rotr(pattern, int((first - origin) & 31));
  put_run<N / 8>(lock.bits, Vertical ? lock.pitch : N / 8, n, colour, bits);
}

// Writes the pixels of a general line into a locked area: a pixel outside
// the area, or whose pattern bit is clear, is left alone.
template <int N>
struct Plotter {
  const Image::Lock& lock;
  Rect area;            // the locked rect
  std::uint32_t colour, pattern;
  bool along_x;         // the pattern counts along x, else along y
  std::int64_t phase;   // the pattern's origin on that axis, modulo 32

  void put(std::int64_t x, std::int64_t y) const {
    if (x < area.left || x >= area.right || y < area.top || y >= area.bottom) return;
    if (!((pattern >> (((along_x ? x : y) - phase) & 31)) & 1)) return;
    PelStorage<N / 8>::store(lock.bits + (y - area.top) * lock.pitch + (x - area.left) * (N / 8), colour);
  }
};

// Steps a clipped segment along x (or, swap, along y with the axes
// exchanged in the names below): the first end's pixel, then one pixel per
// column from ceil(x0) to ceil(x1) at row t + floor(yr), yr starting at
// ((ceil(x0) - x0) * m + y0) - t and growing by the slope m, in floats; t
// is the top of the segment's bounds.
template <int N>
void step_line(const Plotter<N>& plot, double x0, double y0, double x1, double y1, std::int64_t t, bool swap) {
  if (x0 > x1) std::swap(x0, x1), std::swap(y0, y1);
  auto put = [&](std::int64_t major, std::int64_t minor) { swap ? plot.put(minor, major) : plot.put(major, minor); };
  put(std::int64_t(x0), std::int64_t(y0));
  if (x1 == x0) return;  // no finite slope: the first pixel only
  const std::int64_t last = std::min<std::int64_t>(std::int64_t(std::ceil(x1)),
                                                   (swap ? plot.area.bottom : plot.area.right) - 1);
  const std::int64_t lo = swap ? plot.area.left : plot.area.top, hi = swap ? plot.area.right : plot.area.bottom;
  const float m = float((y1 - y0) / (x1 - x0));
  float rel = float(((std::ceil(x0) - x0) * m + y0) - double(t));
  for (std::int64_t x = std::int64_t(std::ceil(x0)); x <= last; ++x) {
    const double minor = std::floor(double(rel));
    if (minor >= double(lo - t) && minor < double(hi - t)) put(x, t + std::int64_t(minor));  // false for NaN too
    rel = float(double(rel) + m);
  }
}

std::int32_t trunc_int(float v) { return saturate_int32(std::int64_t(v)); }

}  // namespace

template <int N>
void draw_hline(Image& destination, const Rect& clip, std::uint32_t colour, Point start, std::int32_t length,
                std::uint32_t pattern) {
  draw_axis_line<N, false>(destination, clip, colour, start, length, pattern);
}

template <int N>
void draw_vline(Image& destination, const Rect& clip, std::uint32_t colour, Point start, std::int32_t length,
                std::uint32_t pattern) {
  draw_axis_line<N, true>(destination, clip, colour, start, length, pattern);
}

template <int N>
void draw_line(Image& destination, const Rect& clip_rect, std::uint32_t colour, const SegmentF& segment,
               std::uint32_t pattern) {
  Rect whole, clip;
  clip_rect.intersection(destination.get_rect(whole), clip);
  if (clip.empty()) return;
  SegmentF c;
  if (!clip_segment_f(segment, float(clip.left), float(clip.top), float(clip.right), float(clip.bottom), c)) return;
  const double x0 = c.x0, y0 = c.y0, x1 = c.x1, y1 = c.y1;
  const bool step_x = std::int64_t(std::abs(x1 - x0)) >= std::int64_t(std::abs(y1 - y0));
  // Lock the columns (rows) of the segment's bounds, one more for the last
  // step, and every row (column) of the clipping rect: the minor
  // coordinate is kept to the clipping rect pixel by pixel.
  const RectF b = segment_bounds_f(c);
  const std::int32_t l = trunc_int(b.left), t = trunc_int(b.top);
  Rect area = step_x ? Rect{l, clip.top, saturate_int32(std::int64_t(trunc_int(b.right)) + 1), clip.bottom}
                     : Rect{clip.left, t, clip.right, saturate_int32(std::int64_t(trunc_int(b.bottom)) + 1)};
  area.intersect(clip);
  if (area.empty()) return;
  Image::Lock lock(destination, &area, lock_read_write);
  if (!lock.bits) return;
  const bool along_x = std::abs(double(segment.x1) - segment.x0) >= std::abs(double(segment.y1) - segment.y0);
  const double first = std::floor(double(along_x ? segment.x0 : segment.y0));
  const std::int64_t phase = std::isfinite(first) ? std::int64_t(std::fmod(first, 32.0)) : 0;
  const Plotter<N> plot{lock, area, colour, pattern, along_x, phase};
  if (step_x)
    step_line(plot, x0, y0, x1, y1, t, false);
  else
    step_line(plot, y0, x0, y1, x1, l, true);
}

#define ORVIK_G_INSTANTIATE_LINE_ROUTINES(N)                                                           \
  template void draw_hline<N>(Image&, const Rect&, std::uint32_t, Point, std::int32_t, std::uint32_t); \
  template void draw_vline<N>(Image&, const Rect&, std::uint32_t, Point, std::int32_t, std::uint32_t); \
  template void draw_line<N>(Image&, const Rect&, std::uint32_t, const SegmentF&, std::uint32_t);
ORVIK_G_LINE_WIDTHS(ORVIK_G_INSTANTIATE_LINE_ROUTINES)
#undef ORVIK_G_INSTANTIATE_LINE_ROUTINES

namespace {

template <int N>
void run_line(const UOpHLineStd& op) {
  draw_hline<N>(*op.dst, *op.rect, op.colour, op.start, op.length, op.pattern);
}
template <int N>
void run_line(const UOpVLineStd& op) {
  draw_vline<N>(*op.dst, *op.rect, op.colour, op.start, op.length, op.pattern);
}
template <int N>
void run_line(const UOpLineStd& op) {
  draw_line<N>(*op.dst, *op.rect, op.colour, op.segment, op.pattern);
}

}  // namespace

#define ORVIK_G_LINE_VISIT(F)                                                        \
  template <class Self>                                                              \
  void LineOp<Self>::visit_##F(F) {                                                  \
    if (!this->dst) return;                                                  \
    LineImplementation<Self, F> implementation(static_cast<const Self&>(*this));     \
    this->dst->apply(implementation);                                       \
  }
ORVIK_G_CHANNEL_FORMATS(ORVIK_G_LINE_VISIT)
#undef ORVIK_G_LINE_VISIT

#define ORVIK_G_LINE_IMPL_VISIT(G)                          \
  template <class Line, class F>                            \
  void LineImplementation<Line, F>::visit_##G(G) {          \
    run_line<PelTraits<G>::bytes * 8>(*this);               \
  }
ORVIK_G_CHANNEL_FORMATS(ORVIK_G_LINE_IMPL_VISIT)
#undef ORVIK_G_LINE_IMPL_VISIT

#define ORVIK_G_INSTANTIATE_LINE_OP(L) template class LineOp<L>;
ORVIK_G_LINES(ORVIK_G_INSTANTIATE_LINE_OP)
#undef ORVIK_G_INSTANTIATE_LINE_OP

}  // namespace orvik::g
