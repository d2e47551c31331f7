// Span loops from 32-bit (X8R8G8B8 and A8R8G8B8) sources onto every direct-colour target.
#include "blit/span_loops.h"

namespace blit {
const SpanFn* blockFns32(DstWord d) { return directBlockFns<sw32>(d); }
}  // namespace blit
