// Choice of the vector row kernels: the widest instruction set the
// processor has, or a lower level asked for (tests compare the levels).
#include "blit/simd_rows.h"
#include "blit/span.h"

namespace blit {

RowFn gRowKernels[rkCount] = {};

namespace {
int gLevel = 0;

bool hasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

const int gInitialLevel = simdSetLevel(2);
}  // namespace

int simdLevel() { return gLevel; }

int simdSetLevel(int level) {
  if (level >= 2 && !hasAvx2()) level = 1;
  if (level < 0) level = 0;
  if (level > 2) level = 2;
  for (int i = 0; i < rkCount; ++i)
    gRowKernels[i] = level == 2 ? kRowKernelsAvx2[i] : level == 1 ? kRowKernelsSse2[i] : nullptr;
  gLevel = level;
  return level;
}

}  // namespace blit
