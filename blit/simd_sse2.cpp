// The span kernels in 128-bit SSE2 lanes (none for 3-byte pels, which need
// the byte shuffle).
#include "blit/simd_v128.h"
#include "blit/simd_kernels.h"

namespace blit {
const std::array<RowFn, kRowSlotCount> kRowKernelsSse2 = kernelTable<V128<false>>();
}  // namespace blit
