// Format-converting copy. OpAssignStd copies its source rectangle to the
// destination point (the left and top of its rectangle), converting each
// pixel from the source's format to the destination's and, when the source
// has a colour key, leaving the destination unchanged where the source
// pixel equals the key. Dispatch is double: the destination's apply picks
// the destination format, an OpAssignStdImplementation<Dst> applied to the
// source picks the source format, and the pair's row loop runs.
//
// Both rectangles are clipped to their images before anything is locked, so
// a copy never reaches outside either image; indexed sources look their
// indices up in a table of 256 converted entries.
#pragma once
#include <cstdint>

#include "img/image.h"
#include "img/op.h"

namespace orvik::g {

class OpAssignStd : public BOp {
 public:
  // 8-bit destinations: byte copy from an 8-bit source (palettes are not
  // looked at); other sources do nothing.
  void visit_indexed() override;
  void visit_Pel8(Pel8) override;
#define ORVIK_G_ASSIGN_DST_VISIT(D) void visit_##D(D) override;
  ORVIK_G_CHANNEL_FORMATS(ORVIK_G_ASSIGN_DST_VISIT)
#undef ORVIK_G_ASSIGN_DST_VISIT
};

// The source-side visits for destination Dst: each runs the keyed or the
// unkeyed row loop of (Dst, source format). Pel sources throw
// orvik::Exception "NOT IMPLEMENTED".
template <class Dst>
class OpAssignStdImplementation : public OpAssignStd {
 public:
  explicit OpAssignStdImplementation(const OpAssignStd& op) : OpAssignStd(op) {}

  void visit_indexed() override;
  ORVIK_G_REFUSE_PEL_VISITS
#define ORVIK_G_ASSIGN_SRC_VISIT(S) void visit_##S(S) override;
  ORVIK_G_CHANNEL_FORMATS(ORVIK_G_ASSIGN_SRC_VISIT)
#undef ORVIK_G_ASSIGN_SRC_VISIT
};

#define ORVIK_G_EXTERN_ASSIGN_IMPL(D) extern template class OpAssignStdImplementation<D>;
ORVIK_G_CHANNEL_FORMATS(ORVIK_G_EXTERN_ASSIGN_IMPL)
#undef ORVIK_G_EXTERN_ASSIGN_IMPL

// Row loops of the copy matrix: X(Dst, Src), Src `indexed` for palette
// sources.
#define ORVIK_G_COPY_SOURCES(X, D) \
  X(D, Rgbx8888) X(D, Rgba8888) X(D, Rgb888) X(D, Rgb565) X(D, Rgba5551) X(D, Rgbx5551) X(D, Rgba4444) X(D, Rgbx4444) X(D, indexed)
#define ORVIK_G_COPY_CELLS(X)                                                                                  \
  ORVIK_G_COPY_SOURCES(X, Rgbx8888) ORVIK_G_COPY_SOURCES(X, Rgba8888) ORVIK_G_COPY_SOURCES(X, Rgb888)     \
  ORVIK_G_COPY_SOURCES(X, Rgb565) ORVIK_G_COPY_SOURCES(X, Rgba5551) ORVIK_G_COPY_SOURCES(X, Rgbx5551)     \
  ORVIK_G_COPY_SOURCES(X, Rgba4444) ORVIK_G_COPY_SOURCES(X, Rgbx4444)

// The tag of each source name of the cells.
#define ORVIK_G_TAG_Rgbx8888 Rgbx8888
#define ORVIK_G_TAG_Rgba8888 Rgba8888
#define ORVIK_G_TAG_Rgb888 Rgb888
#define ORVIK_G_TAG_Rgb565 Rgb565
#define ORVIK_G_TAG_Rgba5551 Rgba5551
#define ORVIK_G_TAG_Rgbx5551 Rgbx5551
#define ORVIK_G_TAG_Rgba4444 Rgba4444
#define ORVIK_G_TAG_Rgbx4444 Rgbx4444
#define ORVIK_G_TAG_Pel8 Pel8
#define ORVIK_G_TAG_indexed Indexed

// Copies source_rect of source to (x, y) of destination.
#define ORVIK_G_DECLARE_COPY_LOOPS(D, S)                                                                        \
  void assign_keyed_##D##_from_##S(Image& destination, std::int32_t x, std::int32_t y, Image& source,         \
                                   const Rect& source_rect);                                                  \
  void assign_unkeyed_##D##_from_##S(Image& destination, std::int32_t x, std::int32_t y, Image& source,       \
                                     const Rect& source_rect);
ORVIK_G_COPY_CELLS(ORVIK_G_DECLARE_COPY_LOOPS)
ORVIK_G_DECLARE_COPY_LOOPS(Pel8, Pel8)
#undef ORVIK_G_DECLARE_COPY_LOOPS

}  // namespace orvik::g
