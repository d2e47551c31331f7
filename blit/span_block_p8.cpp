// Span loops from palettised sources (table entries in the target's kind),
// onto 24-bit, 32-bit, R5G6B5 and 5-5-5 targets.
#include "blit/span_loops.h"

namespace blit {
const SpanFn* blockFnsP8(DstWord d) {
  static const BlockFns<swP8, dw24> b24;
  static const BlockFns<swP8, dw32> b32;
  static const BlockFns<swP8, dw565> b565;
  static const BlockFns<swP8, dw555> b555;
  switch (d) {
    case dw24: return b24.fn;
    case dw32: return b32.fn;
    case dw565: return b565.fn;
    case dw555: return b555.fn;
    default: return nullptr;
  }
}
}  // namespace blit
