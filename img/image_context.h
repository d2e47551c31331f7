// The factory of every operation on images. One stateless instance exists;
// each image's context() returns it. Callers create an operation, set its
// rectangle, destination (and source), apply it and release it.
#pragma once
#include <cstdint>

#include "img/point.h"

namespace orvik::g {

class Op;
class UOpFillStd;
class UOpHLineStd;
class UOpVLineStd;
class UOpLineStd;
class OpAssignStd;
class OpDrawStd;
class BOpAlphaK;

class ImageContext {
 public:
  // The one instance.
  static ImageContext& instance();

  virtual ~ImageContext() = default;

  // Returns its argument.
  virtual void* identity(void* p);
  // Takes two arguments and does nothing.
  virtual void reserved(void* a, void* b);
  // Fill with a native colour of the destination's format.
  virtual UOpFillStd* new_fill(std::uint32_t colour);
  // Patterned lines; colour is a native value of the destination's format.
  virtual UOpHLineStd* new_hline(std::uint32_t colour, const Point& start, std::int32_t length, std::uint32_t pattern);
  virtual UOpVLineStd* new_vline(std::uint32_t colour, const Point& start, std::int32_t length, std::uint32_t pattern);
  virtual UOpLineStd* new_line(std::uint32_t colour, const SegmentF& segment, std::uint32_t pattern);
  // Format-converting copy.
  virtual OpAssignStd* new_assign();
  // Draw by source alpha.
  virtual OpDrawStd* new_draw();
  // Blend with the constant weight k.
  virtual BOpAlphaK* new_alpha_k(std::int32_t k);

  // Deletes the operation; null is ignored.
  void release(Op* op);

 protected:
  constexpr ImageContext() = default;
};

}  // namespace orvik::g
