// Span loops from R5G6B5 sources onto every direct-colour target.
#include "blit/span_loops.h"

namespace blit {
const SpanFn* blockFns565(DstWord d) { return directBlockFns<sw565>(d); }
}  // namespace blit
