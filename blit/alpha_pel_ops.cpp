// The table of the named alpha-run pel operations.
#include "blit/alpha_pel_ops.h"

namespace blit {
// Expand to the entry's opaque and translucent pointers in that order, so each operation fills its
// own class and leaves the other null.
#define BLIT_PEL_RUN_FN_Opaque(name) &::name, nullptr
#define BLIT_PEL_RUN_FN_Translucent(name) nullptr, &::name
// The target kind comes from the step's D type.
#define BLIT_PEL_RUN_ENTRY_(name, cls, D, kind, group, premul) \
  {#name, alpha::kTargetKindOf<alpha::D>, kind, AlphaGroup::group, premul, BLIT_PEL_RUN_FN_##cls(name)},
const PelRunOpEntry kPelRunOps[] = {BLIT_PEL_RUN_OPS(BLIT_PEL_RUN_ENTRY_)};
#undef BLIT_PEL_RUN_ENTRY_
#undef BLIT_PEL_RUN_FN_Translucent
#undef BLIT_PEL_RUN_FN_Opaque
const int kPelRunOpCount = int(sizeof(kPelRunOps) / sizeof(kPelRunOps[0]));
}  // namespace blit
