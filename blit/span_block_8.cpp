// The palette-index copies between two palettised images: plain (row
// copies) and scaled.
#include "blit/span_loops.h"

namespace blit {
const SpanFn* blockFns8(DstWord d) {
  using namespace loops;
  static const SpanFn fns[kCellCount] = {
      nullptr, &spanScaled<Src8, D8, OpCopy<Src8, D8>, Fac::None, false>, nullptr, nullptr, nullptr, nullptr, nullptr,
      &spanPlain<Src8, D8, OpCopy<Src8, D8>, Fac::None, false, false>};
  return d == dw8 ? fns : nullptr;
}
}  // namespace blit
