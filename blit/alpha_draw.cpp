// Selection and running of the alpha-run kernels: the kernel names made
// from the grid's keys, the two mode tables, the selection chain (target
// kind, premultiplied flag, scaled test, mode table, colour kind) and the
// runs hook of imgAlpha::DrawEx, which blitInstall puts in place.
#include <algorithm>
#include <array>

#include "blit/alpha_draw.h"
#include "blit/alpha_kernels.h"
#include "gfx/img_alpha_draw.h"

namespace blit {
namespace {

using namespace alpha;

// Kernel names, built at compile time from the grid's name parts.
struct Name {
  char text[48] = {};
};

constexpr void append(Name& n, int& len, const char* part) {
  while (*part) n.text[len++] = *part++;
}

constexpr std::array<Name, kKernelCount> makeNames() {
  std::array<Name, kKernelCount> names{};
  for (int t = 0; t < kTargetCount; ++t)
    for (int s = 0; s < kSourceCount; ++s)
      for (int g = 0; g < kGroupCount; ++g)
        for (int p = 0; p < 2; ++p)
          for (int sc = 0; sc < 2; ++sc) {
            Name& n = names[gridIndex(t, s, g, p, sc)];
            int len = 0;
            append(n, len, "drawAlphaRuns");
            append(n, len, kSources[s].name);
            append(n, len, "To");
            append(n, len, kTargets[t].name);
            append(n, len, kGroupNames[g]);
            if (p) append(n, len, "Premul");
            if (sc) append(n, len, "Scaled");
          }
  return names;
}
constexpr std::array<Name, kKernelCount> kNames = makeNames();

// The kernels the draws select: those of the level in effect, each cell
// falling back to level 1 where the level has no kernel of its own.
std::array<AlphaKernel, kKernelCount> gKernels{};

const std::array<AlphaKernel, kKernelCount>& kernels() {
  static const bool chosen = (alphaSimdLevel(), true);
  (void)chosen;
  return gKernels;
}

// Mode tables: the group of each draw mode 0..15. Unscaled: 0 Copy, 1 Add,
// 2 Alpha, 3 AlphaK, 4 none. Scaled: 0 Copy, 1 Add, 2 dm_STRETCH (the Alpha
// kernels), 3 Alpha, 4 AlphaK, 5 none.
constexpr uint8_t kUnscaledModes[16] = {0, 4, 4, 4, 4, 4, 4, 1, 4, 4, 4, 4, 4, 4, 2, 3};
constexpr uint8_t kScaledModes[16] = {0, 5, 5, 5, 5, 5, 5, 1, 5, 5, 5, 5, 5, 2, 3, 4};
constexpr int kUnscaledGroup[5] = {0, 1, 2, 3, -1};
constexpr int kScaledGroup[6] = {0, 1, 2, 2, 3, -1};

int targetIndex(int kind) {
  for (int t = 0; t < kTargetCount; ++t)
    if (kTargets[t].kind == kind) return t;
  return -1;
}

int sourceIndex(int kind) {
  for (int s = 0; s < kSourceCount; ++s)
    if (kSources[s].kind == kind) return s;
  return -1;
}

}  // namespace

int alphaModeGroup(int mode, bool scaled) {
  if (mode < 0 || mode > 15) return -1;
  return scaled ? kScaledGroup[kScaledModes[mode]] : kUnscaledGroup[kUnscaledModes[mode]];
}

const AlphaKernel* alphaKernelSelect(int targetKind, int premultiplied, int stretch, int mode, int colorKind) {
  const int t = targetIndex(targetKind);
  if (t < 0) return nullptr;
  const bool premul = premultiplied != 0;
  const bool scaled = stretch != 0 || mode == dm_STRETCH;
  const int g = alphaModeGroup(mode, scaled);
  if (g < 0) return nullptr;
  const int s = sourceIndex(colorKind);
  if (s < 0) return nullptr;
  return &kernels()[gridIndex(t, s, g, premul, scaled)];
}

namespace alpha {

void useLevel(int level) {
  const TargetLevel* own = levelTables(level);
  const TargetLevel* base = levelTables(1);
  for (int i = 0; i < kKernelCount; ++i) {
    const int t = i / kPerTarget;
    AlphaKernelFn fn = own && own[t].kernels ? (*own[t].kernels)[i % kPerTarget] : nullptr;
    if (!fn) fn = (*base[t].kernels)[i % kPerTarget];
    gKernels[i] = {kNames[i].text, fn};
  }
}

}  // namespace alpha

int alphaKernelCount() { return kKernelCount; }

const AlphaKernel* alphaKernelAt(int index) {
  return index >= 0 && index < kKernelCount ? &kernels()[index] : nullptr;
}

void blitAlphaRunsDraw(const imgAlpha* image, imgCTy* target, const imgRect* rect, const imgDrawPrm* prm) {
  if (!image || !target || !rect || !prm || !target->data) return;
  const AlphaKernel* k =
      alphaKernelSelect(target->pelFmt.kind, image->premultiplied, prm->stretch, prm->mode, image->colorKind);
  if (!k || !image->runs) return;
  alphaRunOp opaqueOp, translucentOp;
  if (alphaModeGroup(prm->mode, imgAlphaDrawScaled(*prm)) == int(AlphaGroup::AlphaK))
    opaqueOp.k = translucentOp.k = std::clamp(prm->k, 0, 256);
  k->fn(image, target, rect, prm->sx, prm->sy, &opaqueOp, &translucentOp);
}

}  // namespace blit
