// Choice of the instruction-set level of the alpha-run kernels: the
// processor's CPUID as orvik::cpuInfo() read it, and the register state the
// system saves (XGETBV), decide whether the AVX2 kernels may run.
#include "blit/alpha_levels.h"

#include <algorithm>

#include "blit/alpha_kernels.h"
#include "orvik/cpu_info.h"

namespace blit {
namespace {

using namespace alpha;

// AVX2 needs the instructions (leaf 7, EBX bit 5), AVX (leaf 1, ECX bit 28)
// and a system that saves the SSE and AVX register halves (leaf 1, ECX bit
// 27 OSXSAVE; XCR0 bits 1 and 2).
bool runsAvx2() {
  const orvik::CpuInfo& cpu = orvik::cpuInfo();
  if (!cpu.cpuid) return false;
  const orvik::CpuidEntry* one = cpu.cpuid->Leaf(1);
  const orvik::CpuidEntry* seven = cpu.cpuid->Leaf(7);
  if (!one || !seven) return false;
  if (!(one->ecx & (1u << 27)) || !(one->ecx & (1u << 28)) || !(seven->ebx & (1u << 5))) return false;
#if defined(__x86_64__) || defined(__i386__)
  uint32_t lo, hi;
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  return (lo & 6u) == 6u;
#else
  return false;
#endif
}

const TargetLevel kLevel1[kTargetCount] = {{&kKernels24, &kPieces24},   {&kKernels32, &kPieces32},
                                           {&kKernels32A, &kPieces32A}, {&kKernels565, &kPieces565},
                                           {&kKernels555, &kPieces555}, {&kKernels1555, &kPieces1555}};
const TargetLevel kLevel2[kTargetCount] = {{nullptr, nullptr},
                                           {&kKernels32Avx2, &kPieces32Avx2},
                                           {nullptr, nullptr},
                                           {&kKernels565Avx2, &kPieces565Avx2},
                                           {&kKernels555Avx2, &kPieces555Avx2},
                                           {nullptr, nullptr}};

int gLevel = 0;  // 0 until the first choice

int indexOf(const auto& keys, int kind) {
  for (int i = 0; i < int(std::size(keys)); ++i)
    if (keys[i].kind == kind) return i;
  return -1;
}

}  // namespace

namespace alpha {
const TargetLevel* levelTables(int level) { return level == 1 ? kLevel1 : level == 2 ? kLevel2 : nullptr; }
}  // namespace alpha

int alphaSimdLevelMax() {
  static const int max = runsAvx2() ? 2 : 1;
  return max;
}

int alphaSimdLevel() {
  static const bool chosen = (gLevel == 0 && alphaSetSimdLevel(alphaSimdLevelMax()), true);
  (void)chosen;
  return gLevel;
}

int alphaSetSimdLevel(int level) {
  level = std::clamp(level, 1, alphaSimdLevelMax());
  useLevel(level);
  gLevel = level;
  return level;
}

const AlphaPieces* alphaPieces(int level, int targetKind, int colorKind, AlphaGroup group, bool premul) {
  const TargetLevel* tables = levelTables(level);
  const int t = indexOf(kTargets, targetKind), s = indexOf(kSources, colorKind);
  const int g = int(group);
  if (!tables || t < 0 || s < 0 || g < 0 || g >= kGroupCount || !tables[t].pieces) return nullptr;
  const AlphaPieces& p = (*tables[t].pieces)[(s * kGroupCount + g) * 2 + int(premul)];
  return p.opaque ? &p : nullptr;
}

}  // namespace blit
