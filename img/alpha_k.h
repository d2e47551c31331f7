// The constant-weight blend. BOpAlphaK blends its source rectangle into the
// destination at the destination point (the left and top of its rectangle)
// with one weight k out of 256 for every pixel: each colour field becomes
// ((t * k) >> 8) + ((d * (256 - k)) >> 8), t being the source converted to
// the destination's format (the library's converters, so a 16-bit
// destination blends in its own field widths after the converters'
// rounding). The source's alpha plays no part in the weight. k 0 leaves the
// destination, k 255 writes the converted copy, and the destination's alpha
// and spare bits are kept otherwise; two same-format pairs differ: Rgbx8888
// from Rgbx8888 blends at every k, and Rgb565 from Rgb565 moves each field
// by ((s - d) * k) >> 8. An indexed source takes its palette entries,
// converted to the destination's format, through the destination's
// same-format rule. k outside 0 to 256 is held to that range. A keyed
// source leaves the destination alone where the source equals its key.
//
// Every one of the eight formats takes every one of them and indexed
// images as source; Pel formats and indexed destinations throw
// orvik::Exception "NOT IMPLEMENTED". The blended area is cut to the source
// and to the destination (and its clip rect when clipping is on).
#pragma once
#include <cstdint>

#include "img/assign.h"
#include "img/blend_pel.h"
#include "img/image.h"
#include "img/op.h"

namespace orvik::g {

class BOpAlphaK : public BOp {
 public:
  void visit_indexed() override { throw_not_implemented(); }
  ORVIK_G_REFUSE_PEL_VISITS
#define ORVIK_G_ALPHAK_DST_VISIT(D) void visit_##D(D) override;
  ORVIK_G_CHANNEL_FORMATS(ORVIK_G_ALPHAK_DST_VISIT)
#undef ORVIK_G_ALPHAK_DST_VISIT

  std::int32_t k = 0;
};

// The source-side visits for destination Dst: the row loops of every source
// format and of indexed sources; Pel sources throw.
template <class Dst>
class BOpAlphaKImplementation : public BOpAlphaK {
 public:
  explicit BOpAlphaKImplementation(const BOpAlphaK& op) : BOpAlphaK(op) {}

  void visit_indexed() override;
  ORVIK_G_REFUSE_PEL_VISITS
#define ORVIK_G_ALPHAK_SRC_VISIT(S) void visit_##S(S) override;
  ORVIK_G_CHANNEL_FORMATS(ORVIK_G_ALPHAK_SRC_VISIT)
#undef ORVIK_G_ALPHAK_SRC_VISIT
};

#define ORVIK_G_EXTERN_ALPHAK_IMPL(D) extern template class BOpAlphaKImplementation<D>;
ORVIK_G_CHANNEL_FORMATS(ORVIK_G_EXTERN_ALPHAK_IMPL)
#undef ORVIK_G_EXTERN_ALPHAK_IMPL

// Blends source_rect of source into (x, y) of destination with weight k:
// X(Dst, Src) over the cells of the copy matrix, Src `indexed` for
// palette sources.
#define ORVIK_G_DECLARE_ALPHAK_LOOPS(D, S)                                                                 \
  void alphak_keyed_##D##_from_##S(Image& destination, std::int32_t x, std::int32_t y, Image& source,    \
                                   const Rect& source_rect, std::int32_t k);                             \
  void alphak_unkeyed_##D##_from_##S(Image& destination, std::int32_t x, std::int32_t y, Image& source,  \
                                     const Rect& source_rect, std::int32_t k);
ORVIK_G_COPY_CELLS(ORVIK_G_DECLARE_ALPHAK_LOOPS)
#undef ORVIK_G_DECLARE_ALPHAK_LOOPS

// The per-pixel rules, one per pair of the eight formats (an indexed source
// uses its destination's same-format rule); k 0 to 256.
#define ORVIK_G_ALPHAK_PEL_SOURCES(X, D) \
  X(D, Rgbx8888) X(D, Rgba8888) X(D, Rgb888) X(D, Rgb565) X(D, Rgba5551) X(D, Rgbx5551) X(D, Rgba4444) X(D, Rgbx4444)
#define ORVIK_G_DEFINE_ALPHAK_PEL(D, S)                                                                    \
  inline void alphak_pel_##D##_from_##S(D& destination, const S& source, std::int32_t k) {               \
    PelTraits<D>::store(&destination, blend::alphak_value<D, S>(PelTraits<D>::load(&destination),        \
                                                                PelTraits<S>::load(&source),             \
                                                                blend::clamp_weight(k)));                \
  }
#define ORVIK_G_ALPHAK_PEL_ROWS(D) ORVIK_G_ALPHAK_PEL_SOURCES(ORVIK_G_DEFINE_ALPHAK_PEL, D)
ORVIK_G_CHANNEL_FORMATS(ORVIK_G_ALPHAK_PEL_ROWS)
#undef ORVIK_G_ALPHAK_PEL_ROWS
#undef ORVIK_G_DEFINE_ALPHAK_PEL

}  // namespace orvik::g
