// The real processor probes: EFLAGS toggling, the Cyrix division test,
// CPUID, FNINIT, RDTSC and the SSE probes, in x86-64 inline assembly.
// On other processors every probe reports the feature absent.
#include "orvik/cpu_info.h"
#include "platform/clock.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <x86intrin.h>
#endif

namespace orvik {
namespace {

#if defined(__x86_64__)

// The stack pushes below step over the 128-byte red zone first, so nothing
// the compiler keeps there is overwritten. Every push stays 8-byte aligned,
// which matters while the alignment-check bit is set.
bool nativeCanToggleFlag(unsigned bit) {
  const uint64_t mask = uint64_t{1} << bit;
  uint64_t before, after;
  asm volatile(
      "lea -128(%%rsp), %%rsp\n\t"
      "pushfq\n\t"
      "pop %%rcx\n\t"
      "mov %%rcx, %%rax\n\t"
      "xor %[mask], %%rax\n\t"
      "push %%rax\n\t"
      "popfq\n\t"
      "pushfq\n\t"
      "pop %%rax\n\t"
      "push %%rcx\n\t"
      "popfq\n\t"
      "lea 128(%%rsp), %%rsp"
      : "=&a"(after), "=&c"(before)
      : [mask] "r"(mask)
      : "cc", "memory");
  return ((after ^ before) & mask) != 0;
}

// Clears the arithmetic flags of the low flags byte, divides 5 by 2 with an
// 8-bit division and reads the low flags byte back.
bool nativeCyrixDivision() {
  uint64_t flags;
  asm volatile(
      "lea -128(%%rsp), %%rsp\n\t"
      "pushfq\n\t"
      "pop %%rax\n\t"
      "and $~0xD5, %%rax\n\t"
      "push %%rax\n\t"
      "popfq\n\t"
      "mov $5, %%ax\n\t"
      "mov $2, %%cl\n\t"
      "div %%cl\n\t"
      "pushfq\n\t"
      "pop %%rax\n\t"
      "lea 128(%%rsp), %%rsp"
      : "=&a"(flags)
      :
      : "rcx", "cc", "memory");
  return (flags & 0xFF) == 2;
}

CpuidEntry nativeCpuid(uint32_t leaf) {
  unsigned a, b, c, d;
  __cpuid_count(leaf, 0, a, b, c, d);
  return CpuidEntry{a, b, d, c};
}

// FNINIT, then a working FPU shows a clear status byte and the default
// control word; the caller's control word is put back.
bool nativeFpuAfterInit() {
  uint16_t saved, status, control;
  asm volatile(
      "fnstcw %[saved]\n\t"
      "fninit\n\t"
      "fnstsw %[status]\n\t"
      "fnstcw %[control]\n\t"
      "fldcw %[saved]"
      : [saved] "=m"(saved), [status] "=m"(status), [control] "=m"(control)
      :
      : "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
  return (status & 0xFF) == 0 && (control & 0x103F) == 0x3F;
}

uint64_t nativeReadTsc() { return __rdtsc(); }

void nativeSseAdd() {
  asm volatile(
      "xorps %%xmm0, %%xmm0\n\t"
      "addps %%xmm0, %%xmm0"
      :
      :
      : "xmm0");
}

// Unmasks the divide-by-zero exception (MXCSR bit 9) with the status bits
// cleared, divides four 1.0 by four 0.0 and puts MXCSR back. Where the
// system delivers the exception this faults before the restore; the fault
// trap puts the floating-point environment back then.
void nativeSseDivideByZeroUnmasked() {
  const float ones[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  const float zeros[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  uint32_t saved;
  asm volatile("stmxcsr %0" : "=m"(saved));
  const uint32_t probe = saved & ~(0x200u | 0x3Fu);
  asm volatile(
      "ldmxcsr %[probe]\n\t"
      "movups %[one], %%xmm0\n\t"
      "movups %[zero], %%xmm1\n\t"
      "divps %%xmm1, %%xmm0\n\t"
      "ldmxcsr %[saved]"
      :
      : [probe] "m"(probe), [saved] "m"(saved), [one] "m"(ones), [zero] "m"(zeros)
      : "xmm0", "xmm1", "memory");
}

#else  // not x86-64: no probe finds anything

bool nativeCanToggleFlag(unsigned) { return false; }
bool nativeCyrixDivision() { return false; }
CpuidEntry nativeCpuid(uint32_t) { return {}; }
bool nativeFpuAfterInit() { return false; }
uint64_t nativeReadTsc() { return 0; }
void nativeSseAdd() {}
void nativeSseDivideByZeroUnmasked() {}

#endif

}  // namespace

const CpuProbes& CpuProbes::Native() {
  static const CpuProbes probes{
      nativeCanToggleFlag, nativeCyrixDivision, nativeCpuid,
      nativeFpuAfterInit,  nativeReadTsc,       nativeSseAdd,
      nativeSseDivideByZeroUnmasked, plat::perf_counter, plat::perf_frequency,
  };
  return probes;
}

}  // namespace orvik
