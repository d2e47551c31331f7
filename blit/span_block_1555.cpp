// Span loops from A1R5G5B5 sources onto every direct-colour target.
#include "blit/span_loops.h"

namespace blit {
const SpanFn* blockFns1555(DstWord d) { return directBlockFns<sw1555>(d); }
}  // namespace blit
