// The image context: the one factory of operations.
#include "img/image_context.h"

#include "img/assign.h"
#include "img/alpha_k.h"
#include "img/draw.h"
#include "img/fill.h"
#include "img/lines.h"

namespace orvik::g {
namespace {

// ImageContext's constructor is protected; this subclass exists so that one instance can be built.
class StaticContext : public ImageContext {
 public:
  constexpr StaticContext() = default;
};
// Constant-initialized through the constexpr constructor, so instance() already returns a ready
// object during other units' static initialization.
constinit StaticContext static_context;

}  // namespace

ImageContext& ImageContext::instance() { return static_context; }

void* ImageContext::identity(void* p) { return p; }

void ImageContext::reserved(void*, void*) {}

UOpFillStd* ImageContext::new_fill(std::uint32_t colour) {
  return new UOpFillStd(colour);
}

namespace {

// Shared by new_hline and new_vline: copies colour, start, length and pattern into a new line
// operation of type Line.
template <class Line>
Line* new_axis_line(std::uint32_t colour, const Point& start, std::int32_t length, std::uint32_t pattern) {
  auto* op = new Line;
  if (op) {
    op->colour = colour;
    op->start = start;
    op->length = length;
    op->pattern = pattern;
  }
  return op;
}

}  // namespace

UOpHLineStd* ImageContext::new_hline(std::uint32_t colour, const Point& start, std::int32_t length,
                                     std::uint32_t pattern) {
  return new_axis_line<UOpHLineStd>(colour, start, length, pattern);
}

UOpVLineStd* ImageContext::new_vline(std::uint32_t colour, const Point& start, std::int32_t length,
                                     std::uint32_t pattern) {
  return new_axis_line<UOpVLineStd>(colour, start, length, pattern);
}

// The SegmentF argument is assigned to the operation's segment field.
UOpLineStd* ImageContext::new_line(std::uint32_t colour, const SegmentF& segment, std::uint32_t pattern) {
  auto* op = new UOpLineStd;
  if (op) {
    op->colour = colour;
    op->segment = segment;
    op->pattern = pattern;
  }
  return op;
}

OpAssignStd* ImageContext::new_assign() { return new OpAssignStd; }

OpDrawStd* ImageContext::new_draw() { return new OpDrawStd; }

BOpAlphaK* ImageContext::new_alpha_k(std::int32_t k) {
  auto* op = new BOpAlphaK;
  if (op) op->k = k;
  return op;
}

// Deleting a null pointer does nothing, which is why a null op is harmless here.
void ImageContext::release(Op* op) { delete op; }

}  // namespace orvik::g
