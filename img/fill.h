// Rectangle fill: UOpFillStd fills its rectangle (clipped to the image)
// with a native colour of the destination's format. Indexed and Pel
// formats throw orvik::Exception "NOT IMPLEMENTED".
#pragma once
#include <cstdint>

#include "img/image.h"
#include "img/op.h"

namespace orvik::g {

class UOpFillStd : public UOp {
 public:
  explicit UOpFillStd(std::uint32_t colour = 0) : colour(colour) {}

  void visit_indexed() override { throw_not_implemented(); }
  ORVIK_G_REFUSE_PEL_VISITS
#define ORVIK_G_FILL_VISIT(F) void visit_##F(F) override;
  ORVIK_G_CHANNEL_FORMATS(ORVIK_G_FILL_VISIT)
#undef ORVIK_G_FILL_VISIT

  std::uint32_t colour;  // native value of the destination's format
};

// The fill for destination format F, applied to the destination again so
// that its visit runs the loop of F's pixel size.
template <class F>
class UOpFillStdImplementation : public UOpFillStd {
 public:
  explicit UOpFillStdImplementation(const UOpFillStd& op) : UOpFillStd(op) {}

  void visit_indexed() override { throw_not_implemented(); }
  ORVIK_G_REFUSE_PEL_VISITS
#define ORVIK_G_FILL_IMPL_VISIT(G) \
  void visit_##G(G) override { fill_by_size<PelTraits<G>::bytes>(); }
  ORVIK_G_CHANNEL_FORMATS(ORVIK_G_FILL_IMPL_VISIT)
#undef ORVIK_G_FILL_IMPL_VISIT

 private:
  template <int Bytes>
  void fill_by_size();
};

// Fill loops by pixel size; the rectangle is clipped to the image.
void fill_rect_16(Image& destination, const Rect& rect, std::uint32_t colour);
void fill_rect_24(Image& destination, const Rect& rect, std::uint32_t colour);
void fill_rect_32(Image& destination, const Rect& rect, std::uint32_t colour);

template <class F>
template <int Bytes>
void UOpFillStdImplementation<F>::fill_by_size() {
  if constexpr (Bytes == 2)
    fill_rect_16(*dst, *rect, colour);
  else if constexpr (Bytes == 3)
    fill_rect_24(*dst, *rect, colour);
  else
    fill_rect_32(*dst, *rect, colour);
}

}  // namespace orvik::g
