// Span loops from R5G6B5 sources onto every direct-colour target.
#include "blit/span_loops.h"

namespace blit {
const SpanFn* blockFns565(DstWord d) {
  static const BlockFns<sw565, dw24> b24;
  static const BlockFns<sw565, dw32> b32;
  static const BlockFns<sw565, dw565> b565;
  static const BlockFns<sw565, dw555> b555;
  static const BlockFns<sw565, dw1555> b1555;
  switch (d) {
    case dw24: return b24.fn;
    case dw32: return b32.fn;
    case dw565: return b565.fn;
    case dw555: return b555.fn;
    case dw1555: return b1555.fn;
    default: return nullptr;
  }
}
}  // namespace blit
