// Operation objects. An operation is applied to an image, whose apply()
// calls the visit of the image's pixel format with that format's tag; a
// concrete operation answers by running code compiled for the format (and,
// for a copy, by a second dispatch on the source's format). Op's visits do
// nothing.
#pragma once
#include <cstdint>

#include "img/pixel_format.h"
#include "img/rect.h"

namespace orvik::g {

class Image;

// The visits with a tag argument, in the order of the visit table.
#define ORVIK_G_VISIT_TAGS(X) \
  X(Pel8) X(Pel16) X(Pel32) X(Rgbx4444) X(Rgba4444) X(Rgbx5551) X(Rgba5551) X(Rgb565) X(Rgb888) X(Rgba8888) X(Rgbx8888)

class Op {
 public:
  Op() = default;
  Op(const Op&) = default;
  Op& operator=(const Op&) = default;
  virtual ~Op() = default;

  // Images whose format has a palette.
  virtual void visit_indexed() {}
#define ORVIK_G_EMPTY_VISIT(F) \
  virtual void visit_##F(F) {}
  ORVIK_G_VISIT_TAGS(ORVIK_G_EMPTY_VISIT)
#undef ORVIK_G_EMPTY_VISIT

  // The rectangle operated on; null means the whole image. apply() points
  // it at the effective (clipped) rectangle while the visit runs.
  const Rect* rect = nullptr;
  Image* dst = nullptr;  // the destination image
};

// An operation on its destination only.
class UOp : public Op {};

// An operation from a source image onto the destination.
class BOp : public Op {
 public:
  Image* src = nullptr;  // the source image
  const Rect* src_rect = nullptr;  // the source rectangle; null: the whole source
};

// Throws orvik::Exception "NOT IMPLEMENTED"; the tag only selects the
// overload.
[[noreturn]] void throw_not_implemented();
template <class Tag>
[[noreturn]] void not_implemented(Tag) {
  throw_not_implemented();
}

// Overrides of the Pel visits that throw "NOT IMPLEMENTED", for the class
// body of an operation that handles no Pel format.
#define ORVIK_G_REFUSE_PEL_VISITS                                  \
  void visit_Pel8(Pel8 tag) override { not_implemented(tag); }   \
  void visit_Pel16(Pel16 tag) override { not_implemented(tag); } \
  void visit_Pel32(Pel32 tag) override { not_implemented(tag); }

}  // namespace orvik::g
