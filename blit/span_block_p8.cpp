// Span loops from palettised sources (table entries in the target's kind),
// onto 24-bit, 32-bit, R5G6B5 and 5-5-5 targets.
#include "blit/span_loops.h"

namespace blit {
const SpanFn* blockFnsP8(DstWord d) { return directBlockFns<swP8>(d); }
}  // namespace blit
