// Instruction-set features read from the processor's CPUID table, for the
// code that picks its widest vector kernels once per process.
#include "orvik/cpu_info.h"

namespace orvik {
namespace {

uint64_t readXcr0Native() {
#if defined(__x86_64__) || defined(__i386__)
  uint32_t lo = 0, hi = 0;
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  return uint64_t(hi) << 32 | lo;
#else
  return 0;
#endif
}

}  // namespace

bool cpuidHasAvx2(const CpuidTable& table, uint64_t (*readXcr0)()) {
  const CpuidEntry* one = table.Leaf(1);
  const CpuidEntry* seven = table.Leaf(7);
  if (!one || !seven) return false;
  const bool osxsave = (one->ecx & (1u << 27)) != 0, avx = (one->ecx & (1u << 28)) != 0;
  if (!osxsave || !avx || (seven->ebx & (1u << 5)) == 0) return false;
  return (readXcr0() & 0x6) == 0x6;
}

bool cpuHasAvx2() {
  static const bool has = [] {
    const CpuInfo& cpu = cpuInfo();
    return cpu.cpuid && cpuidHasAvx2(*cpu.cpuid, readXcr0Native);
  }();
  return has;
}

}  // namespace orvik
