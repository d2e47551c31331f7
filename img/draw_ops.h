// Operations made by the image context whose drawing is not part of this
// library yet: patterned lines, the copy blended by source alpha and the
// blend with a constant weight. They carry their parameters; applying one
// to an image of any format throws orvik::Exception "NOT IMPLEMENTED".
#pragma once
#include <cstdint>

#include "img/op.h"
#include "img/point.h"

namespace orvik::g {

class UOpHLineStd : public UOp {
 public:
  ORVIK_G_NOT_IMPLEMENTED_VISITS
  std::uint32_t colour = 0;
  std::int32_t x = 0, y = 0, length = 0;
  std::uint32_t pattern = 0;
};

class UOpVLineStd : public UOp {
 public:
  ORVIK_G_NOT_IMPLEMENTED_VISITS
  std::uint32_t colour = 0;
  std::int32_t x = 0, y = 0, length = 0;
  std::uint32_t pattern = 0;
};

class UOpLineStd : public UOp {
 public:
  ORVIK_G_NOT_IMPLEMENTED_VISITS
  std::uint32_t colour = 0;
  Segment segment;
  std::uint32_t pattern = 0;
};

class OpDrawStd : public BOp {
 public:
  ORVIK_G_NOT_IMPLEMENTED_VISITS
};

class BOpAlphaK : public BOp {
 public:
  ORVIK_G_NOT_IMPLEMENTED_VISITS
  std::int32_t k = 0;
};

}  // namespace orvik::g
