// Span loops from X1R5G5B5 sources onto every direct-colour target.
#include "blit/span_loops.h"

namespace blit {
const SpanFn* blockFns555(DstWord d) { return directBlockFns<sw555>(d); }
}  // namespace blit
