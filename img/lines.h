// Patterned lines in one colour: UOpHLineStd and UOpVLineStd from a start
// point over length + 1 pixels (a negative length runs left or up), and
// UOpLineStd between two floating-point end points. colour is a native
// value of the destination's format, written unchanged; pattern bit i
// says whether a pixel is written, where i is the pixel's distance from
// the start along the line modulo 32 (taken 0 to 31, so the phase does not
// depend on clipping or direction): 0xFFFFFFFF draws a solid line, 0
// nothing. A general line counts its distance along its longer axis from
// its first end point (from 0 when that end is not finite). Lines are
// clipped to the operation's rectangle (the destination, cut to its clip
// rect by apply) and to the destination; they neither blend nor look at a
// colour key.
//
// Dispatch: the destination's apply picks the line's visit for its format,
// which applies the line's implementation for that format to the
// destination again; its visit runs the drawing routine of the format's
// pixel size. Indexed and Pel destinations throw orvik::Exception
// "NOT IMPLEMENTED".
#pragma once
#include <cstdint>

#include "img/image.h"
#include "img/op.h"
#include "img/point.h"

namespace orvik::g {

// The first dispatch step of a line operation Self.
template <class Self>
class LineOp : public UOp {
 public:
  void visit_indexed() override { throw_not_implemented(); }
  ORVIK_G_REFUSE_PEL_VISITS
#define ORVIK_G_LINE_VISIT(F) void visit_##F(F) override;
  ORVIK_G_CHANNEL_FORMATS(ORVIK_G_LINE_VISIT)
#undef ORVIK_G_LINE_VISIT
};

// The members of the horizontal and the vertical line.
template <class Self>
class AxisLineOp : public LineOp<Self> {
 public:
  std::uint32_t colour = 0;
  Point start;
  std::int32_t length = 0;
  std::uint32_t pattern = 0;
};

class UOpHLineStd : public AxisLineOp<UOpHLineStd> {};
class UOpVLineStd : public AxisLineOp<UOpVLineStd> {};

class UOpLineStd : public LineOp<UOpLineStd> {
 public:
  std::uint32_t colour = 0;
  SegmentF segment;
  std::uint32_t pattern = 0;
};

// The second step for destination format F: its visits of the eight
// formats draw with the routine of the pixel size.
template <class Line, class F>
class LineImplementation : public Line {
 public:
  explicit LineImplementation(const Line& op) : Line(op) {}

  void visit_indexed() override { throw_not_implemented(); }
  ORVIK_G_REFUSE_PEL_VISITS
#define ORVIK_G_LINE_IMPL_VISIT(G) void visit_##G(G) override;
  ORVIK_G_CHANNEL_FORMATS(ORVIK_G_LINE_IMPL_VISIT)
#undef ORVIK_G_LINE_IMPL_VISIT
};

template <class F>
using UOpHLineStdImplementation = LineImplementation<UOpHLineStd, F>;
template <class F>
using UOpVLineStdImplementation = LineImplementation<UOpVLineStd, F>;
template <class F>
using UOpLineStdImplementation = LineImplementation<UOpLineStd, F>;

#define ORVIK_G_LINES(X) X(UOpHLineStd) X(UOpVLineStd) X(UOpLineStd)
#define ORVIK_G_EXTERN_LINE_OP(L) extern template class LineOp<L>;
ORVIK_G_LINES(ORVIK_G_EXTERN_LINE_OP)
#undef ORVIK_G_EXTERN_LINE_OP

// The drawing routines by bits per pixel N (16, 24, 32): clip is the
// rectangle to clip to.
template <int N>
void draw_hline(Image& destination, const Rect& clip, std::uint32_t colour, Point start, std::int32_t length,
                std::uint32_t pattern);
template <int N>
void draw_vline(Image& destination, const Rect& clip, std::uint32_t colour, Point start, std::int32_t length,
                std::uint32_t pattern);
// The general line: stepped along its longer axis from its clipped first
// end, the other coordinate kept as a float relative to the locked area's
// origin and advanced by the slope each step (the last step reaches the
// column or row of the far end rounded up). Pixels that would leave the
// clipping rect are not written; a clipped segment shorter than a pixel on
// both axes writes its first pixel. End points that are not finite are
// clipped like any other: the part the clipping finds, when there is one,
// has finite ends and is drawn.
template <int N>
void draw_line(Image& destination, const Rect& clip, std::uint32_t colour, const SegmentF& segment,
               std::uint32_t pattern);

#define ORVIK_G_LINE_WIDTHS(X) X(16) X(24) X(32)
#define ORVIK_G_EXTERN_LINE_ROUTINES(N)                                                                       \
  extern template void draw_hline<N>(Image&, const Rect&, std::uint32_t, Point, std::int32_t, std::uint32_t); \
  extern template void draw_vline<N>(Image&, const Rect&, std::uint32_t, Point, std::int32_t, std::uint32_t); \
  extern template void draw_line<N>(Image&, const Rect&, std::uint32_t, const SegmentF&, std::uint32_t);
ORVIK_G_LINE_WIDTHS(ORVIK_G_EXTERN_LINE_ROUTINES)
#undef ORVIK_G_EXTERN_LINE_ROUTINES

}  // namespace orvik::g
