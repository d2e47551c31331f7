// The cycle clock: a 64-bit tick counter read from the time-stamp counter
// when processor detection found it usable, else from the performance
// counter, else from the millisecond tick count.
#pragma once
#include <cstdint>

namespace orvik {

enum class CycleSource { TimeStamp, PerfCounter, TickCount };

struct CycleSourceChoice {
  CycleSource source;
  uint64_t frequency;  // ticks per second
};

// Picks the source from the processor flags (CpuInfo::kTsc), the measured
// time-stamp frequency and the performance counter's frequency (<= 0: no
// performance counter); the tick count runs at 1000 ticks per second.
CycleSourceChoice chooseCycleSource(uint8_t cpuFlags, uint64_t tscFrequency, int64_t perfFrequency);

// The process's choice, made once from cpuInfo().
CycleSourceChoice cycleSource();

// Current ticks of the cycle clock.
uint64_t cycleClock();
// Ticks per second of the cycle clock.
uint64_t cycleFrequency();

// ticks x 1000 / frequency, unsigned and without intermediate overflow;
// 0 for a frequency of 0.
uint64_t ticksToMs(uint64_t ticks, uint64_t frequency);
// The same at the cycle clock's frequency, read once per process.
uint64_t ticksToMs(uint64_t ticks);

// The cycle clock as a clock type for timers.
struct CycleClock {
  static uint64_t Now() { return cycleClock(); }
  static uint64_t ToMs(uint64_t ticks) { return ticksToMs(ticks); }
};

}  // namespace orvik
