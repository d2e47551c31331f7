// Choice of the vector span kernels: the widest instruction set the
// processor has (from the CPU detection), or a lower level asked for (tests
// and benchmarks compare the levels). A level takes each kernel from its
// own table, else from the nearest lower level that has one.
#include "blit/simd_rows.h"
#include "blit/span.h"
#include "orvik/cpu_info.h"

namespace blit {

RowFn gRowKernels[kRowSlotCount] = {};

namespace {
int gLevel = 0;

// The widest level the processor and the system run: SSE2 is part of
// x86-64; SSSE3 is leaf 1 ecx bit 9; AVX2 is leaf 7 ebx bit 5, with the
// system saving the 256-bit registers (OSXSAVE, and XCR0 bits 1 and 2).
int widestLevel() {
  const orvik::CpuidTable* t = orvik::cpuInfo().cpuid.get();
  const orvik::CpuidEntry* l1 = t ? t->Leaf(1) : nullptr;
  if (!l1) return 1;
  int level = (l1->ecx >> 9) & 1 ? 2 : 1;
  const orvik::CpuidEntry* l7 = t->Leaf(7);
  const bool osxsave = (l1->ecx >> 27) & 1, avx = (l1->ecx >> 28) & 1;
  if (level == 2 && l7 && ((l7->ebx >> 5) & 1) && osxsave && avx) {
    uint32_t lo, hi;
    __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    if ((lo & 6) == 6) level = 3;
  }
  return level;
}

const int gWidest = widestLevel();
const int gInitialLevel = simdSetLevel(3);
}  // namespace

int simdLevel() { return gLevel; }

int simdSetLevel(int level) {
  if (level < 0) level = 0;
  if (level > gWidest) level = gWidest;
  const std::array<RowFn, kRowSlotCount>* tables[] = {&kRowKernelsSse2, &kRowKernelsSsse3, &kRowKernelsAvx2};
  for (int i = 0; i < kRowSlotCount; ++i) {
    RowFn fn = nullptr;
    for (int l = level; l >= 1 && !fn; --l) fn = (*tables[l - 1])[size_t(i)];
    gRowKernels[i] = fn;
  }
  gLevel = level;
  return level;
}

}  // namespace blit
