// The table of the named per-pixel operators.
#include "blit/pel_ops.h"

namespace blit {
#define BLIT_OP_ENTRY_(name, mode, SF, TF) {#name, &::name},
const PelOpEntry kPelOps[] = {BLIT_PEL_OPS(BLIT_OP_ENTRY_)};
#undef BLIT_OP_ENTRY_
const int kPelOpCount = int(sizeof(kPelOps) / sizeof(kPelOps[0]));
}  // namespace blit
