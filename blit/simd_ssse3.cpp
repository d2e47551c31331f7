// The span kernels in 128-bit SSSE3 lanes (this file is built with -mssse3
// and only run where the processor reports SSSE3).
#include "blit/simd_v128.h"
#include "blit/simd_kernels.h"

namespace blit {
const std::array<RowFn, kRowSlotCount> kRowKernelsSsse3 = kernelTable<V128<true>>();
}  // namespace blit
