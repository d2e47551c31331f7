// The alpha-weighted draw. OpDrawStd draws its source rectangle at the
// destination point (the left and top of its rectangle). A source with
// alpha (Rgba8888, Rgba5551, Rgba4444) is laid over the destination pixel
// by pixel with its own alpha as the weight: alpha 0 leaves the pixel,
// alpha 255 writes the source converted as the copy converts it, any other
// alpha blends the converted source into the destination's colour fields,
// keeping its alpha and spare bits. Every other source is copied converted
// exactly as OpAssignStd copies it. A keyed source leaves the destination
// alone where the source equals its key.
//
// Dispatch is double, as for the copy: the destination's apply picks
// OpDrawStd::visit_<Dst>, which applies an OpDrawStdImplementation<Dst> to
// the source, whose format picks the row loop of the pair. The drawn area
// is cut to the source and to the destination (and its clip rect when
// clipping is on), so a draw never writes outside them.
#pragma once
#include <cstdint>

#include "img/blend_pel.h"
#include "img/image.h"
#include "img/op.h"

namespace orvik::g {

class OpDrawStd : public BOp {
 public:
  // Indexed and 8-bit destinations: OpAssignStd's byte copy from an 8-bit
  // source; other sources, and Pel16 and Pel32 destinations, nothing.
  void visit_indexed() override;
  void visit_Pel8(Pel8) override;
#define ORVIK_G_DRAW_DST_VISIT(D) void visit_##D(D) override;
  ORVIK_G_CHANNEL_FORMATS(ORVIK_G_DRAW_DST_VISIT)
#undef ORVIK_G_DRAW_DST_VISIT
};

// The source-side visits for destination Dst: the draw loops for sources
// with alpha, OpAssignStd's copy for the others and for indexed sources;
// Pel sources throw orvik::Exception "NOT IMPLEMENTED".
template <class Dst>
class OpDrawStdImplementation : public OpDrawStd {
 public:
  explicit OpDrawStdImplementation(const OpDrawStd& op) : OpDrawStd(op) {}

  void visit_indexed() override;
  ORVIK_G_REFUSE_PEL_VISITS
#define ORVIK_G_DRAW_SRC_VISIT(S) void visit_##S(S) override;
  ORVIK_G_CHANNEL_FORMATS(ORVIK_G_DRAW_SRC_VISIT)
#undef ORVIK_G_DRAW_SRC_VISIT
};

#define ORVIK_G_EXTERN_DRAW_IMPL(D) extern template class OpDrawStdImplementation<D>;
ORVIK_G_CHANNEL_FORMATS(ORVIK_G_EXTERN_DRAW_IMPL)
#undef ORVIK_G_EXTERN_DRAW_IMPL

// The draw loops and rules: X(Dst, Src) for the sources with alpha.
#define ORVIK_G_DRAW_SOURCES(X, D) X(D, Rgba8888) X(D, Rgba5551) X(D, Rgba4444)
#define ORVIK_G_DRAW_CELLS(X)                                                                             \
  ORVIK_G_DRAW_SOURCES(X, Rgbx8888) ORVIK_G_DRAW_SOURCES(X, Rgba8888) ORVIK_G_DRAW_SOURCES(X, Rgb888)  \
  ORVIK_G_DRAW_SOURCES(X, Rgb565) ORVIK_G_DRAW_SOURCES(X, Rgba5551) ORVIK_G_DRAW_SOURCES(X, Rgbx5551)  \
  ORVIK_G_DRAW_SOURCES(X, Rgba4444) ORVIK_G_DRAW_SOURCES(X, Rgbx4444)

// Draws source_rect of source at (x, y) of destination.
#define ORVIK_G_DECLARE_DRAW_LOOPS(D, S)                                                                    \
  void draw_keyed_##D##_from_##S(Image& destination, std::int32_t x, std::int32_t y, Image& source,       \
                                 const Rect& source_rect);                                                \
  void draw_unkeyed_##D##_from_##S(Image& destination, std::int32_t x, std::int32_t y, Image& source,     \
                                   const Rect& source_rect);                                              \
  inline void draw_pel_##D##_from_##S(D& destination, const S& source) {                                  \
    PelTraits<D>::store(&destination,                                                                     \
                        blend::draw_value<D, S>(PelTraits<D>::load(&destination), PelTraits<S>::load(&source))); \
  }
ORVIK_G_DRAW_CELLS(ORVIK_G_DECLARE_DRAW_LOOPS)
#undef ORVIK_G_DECLARE_DRAW_LOOPS

}  // namespace orvik::g
