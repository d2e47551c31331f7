// The cycle clock over RDTSC, the platform performance counter or the tick
// count, as processor detection decided.
#include "orvik/cycle_clock.h"

#include "orvik/cpu_info.h"
#include "platform/clock.h"

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

namespace orvik {

// TimeStamp is chosen whenever the kTsc flag is set. Without it, a perfFrequency of 10000000 gives
// PerfCounter at 10000000 ticks per second, and a perfFrequency of 0 falls to the tick count.
CycleSourceChoice chooseCycleSource(uint8_t cpuFlags, uint64_t tscFrequency, int64_t perfFrequency) {
  if ((cpuFlags & CpuInfo::kTsc) != 0) return {CycleSource::TimeStamp, tscFrequency};
  if (perfFrequency > 0) return {CycleSource::PerfCounter, static_cast<uint64_t>(perfFrequency)};
  return {CycleSource::TickCount, 1000};
}

CycleSourceChoice cycleSource() {
  // The lambda runs once, under the thread-safe initialization of the function-local static, so
  // every later call returns the same choice.
  static const CycleSourceChoice choice = [] {
    const CpuInfo& cpu = cpuInfo();
    return chooseCycleSource(cpu.flags, cpu.tscFrequency, plat::perf_frequency());
  }();
  return choice;
}

uint64_t cycleClock() {
  switch (cycleSource().source) {
    case CycleSource::TimeStamp:
#if defined(__x86_64__)
      return __rdtsc();
#else
      // Off x86-64 __rdtsc is not available, so a TimeStamp choice reads the performance counter
      // instead.
      [[fallthrough]];
#endif
    case CycleSource::PerfCounter:
      return static_cast<uint64_t>(plat::perf_counter());
    case CycleSource::TickCount:
      break;
  }
  return plat::tick_count();
}

uint64_t cycleFrequency() { return cycleSource().frequency; }

uint64_t ticksToMs(uint64_t ticks, uint64_t frequency) {
  if (frequency == 0) return 0;
  // The 128-bit product keeps ticks near 2^63 times 1000 from overflowing. For example, 3000000
  // ticks at 3000000 Hz give 1000 ms.
  return static_cast<uint64_t>(static_cast<unsigned __int128>(ticks) * 1000u / frequency);
}

uint64_t ticksToMs(uint64_t ticks) {
  static const uint64_t frequency = cycleFrequency();
  return ticksToMs(ticks, frequency);
}

}  // namespace orvik
