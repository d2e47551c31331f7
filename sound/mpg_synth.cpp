// Synthesis filter bank and PCM output (ISO/IEC 11172-3 clause 2.4.3.2.2,
// Annex A): per row a fast N-point DCT (Lee's factorisation) of the lowest
// N = 32 >> reduction subbands into a ring of 16 time slots per output
// channel, then a 16-tap windowing of the ring into N samples, truncated
// toward zero and clipped to 16 bits (or 8-bit unsigned). The stages and
// the output routines are in mpg_synth.h; this file builds the cosines,
// resets the rings and picks the routines of the widest instruction set the
// processor has, once.
#include <atomic>
#include <cmath>
#include <cstring>

#include "orvik/cpu_info.h"
#include "sound/mpg_internal.h"

namespace mpgSynthPlain {
extern const mpgOutL12Fn kOutL12[30];
extern const mpgOutL3Fn kOutL3[12];
}  // namespace mpgSynthPlain
namespace mpgSynthSse2 {
extern const mpgOutL12Fn kOutL12[30];
extern const mpgOutL3Fn kOutL3[12];
}  // namespace mpgSynthSse2
namespace mpgSynthAvx2 {
extern const mpgOutL12Fn kOutL12[30];
extern const mpgOutL3Fn kOutL3[12];
}  // namespace mpgSynthAvx2

namespace {

// AVX2 from the CPUID table (leaf 7 EBX bit 5), with the operating system
// saving the wide registers (leaf 1 ECX bits 27 OSXSAVE and 28 AVX).
bool hasAvx2() {
  const orvik::CpuInfo info(-1, orvik::CpuInfo::kOptCpuid);
  if (!info.cpuid) return false;
  const orvik::CpuidEntry* l1 = info.cpuid->Leaf(1);
  const orvik::CpuidEntry* l7 = info.cpuid->Leaf(7);
  if (!l1 || !l7) return false;
  const bool osAvx = (l1->ecx >> 27 & 1) && (l1->ecx >> 28 & 1);
  return osAvx && (l7->ebx >> 5 & 1) && __builtin_cpu_supports("avx2");
}

std::atomic<int> g_level{-1};

int currentLevel() {
  int level = g_level.load(std::memory_order_relaxed);
  if (level < 0) {
    level = hasAvx2() ? 2 : 1;
    g_level.store(level, std::memory_order_relaxed);
  }
  return level;
}

}  // namespace

int mpgSimdLevel() { return currentLevel(); }

int mpgSetSimdLevel(int level) {
  if (level >= 2 && !hasAvx2()) level = 1;
  level = level < 0 ? 0 : level > 2 ? 2 : level;
  g_level.store(level, std::memory_order_relaxed);
  return level;
}

void mpgSynthReset(mpgDecoder* d) {
  auto& sy = d->synth;
  if (!sy.tablesBuilt) {
    const long double pi = 4 * std::atan(1.0L);
    int i = 0;
    for (int n = 16; n >= 1; n /= 2)
      for (int k = 0; k < n; ++k) sy.cosines[i++] = float(0.5L / std::cos(pi * (2 * k + 1) / (4 * n)));
    sy.tablesBuilt = 1;
  }
  std::memset(sy.ringA, 0, sizeof sy.ringA);
  std::memset(sy.ringB, 0, sizeof sy.ringB);
  sy.pos[0] = sy.pos[1] = 0;
}

void mpgSelectOutput(mpgDecoder* d) {
  const int b = d->eightBit ? 1 : 0;
  const int w = d->streamChannels == 1 ? 0 : d->selection + 1;
  const int level = currentLevel();
  const mpgOutL12Fn* l12 = level == 2 ? mpgSynthAvx2::kOutL12 : level == 1 ? mpgSynthSse2::kOutL12 : mpgSynthPlain::kOutL12;
  const mpgOutL3Fn* l3 = level == 2 ? mpgSynthAvx2::kOutL3 : level == 1 ? mpgSynthSse2::kOutL3 : mpgSynthPlain::kOutL3;
  d->outL12 = l12[15 * b + 5 * d->reduction + w];
  d->outL3 = l3[6 * b + 2 * d->reduction + (d->info.channels - 1)];
}
