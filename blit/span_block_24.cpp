// Span loops from R8G8B8 sources onto every direct-colour target.
#include "blit/span_loops.h"

namespace blit {
const SpanFn* blockFns24(DstWord d) { return directBlockFns<sw24>(d); }
}  // namespace blit
