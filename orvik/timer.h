// Stopwatch over a tick clock: started with an offset, read in ticks or
// milliseconds, restarted to read a given value, paused and resumed.
#pragma once
#include <cstdint>

#include "orvik/cycle_clock.h"

namespace orvik {

// Clock: a type with static uint64_t Now() and static uint64_t
// ToMs(uint64_t ticks). Ticks are unsigned; differences wrap.
template <class Clock>
class BasicTimer {
 public:
  // start = now + offset; not paused.
  BasicTimer& Start(uint64_t offset = 0) {
    start_ = Clock::Now() + offset;
    paused_ = false;
    return *this;
  }
  // Ticks since the start, or the frozen value while paused.
  uint64_t Elapsed() const { return paused_ ? frozen_ : Clock::Now() - start_; }
  uint64_t ElapsedMs() const { return Clock::ToMs(paused_ ? frozen_ : Elapsed()); }
  // Makes the elapsed time read v at once (v = 0 restarts from now). When
  // the clock does not yet read more than v the start becomes 0. The
  // frozen value becomes v; the paused state is kept. Returns the start.
  uint64_t Restart(uint64_t v = 0) {
    if (Clock::Now() > v)
      start_ = Clock::Now() - v;
    else
      start_ = 0;
    frozen_ = v;
    return start_;
  }
  // Freezes the elapsed time; Resume carries on from the frozen value.
  void Pause() {
    if (paused_) return;
    frozen_ = Clock::Now() - start_;
    paused_ = true;
  }
  void Resume() {
    if (!paused_) return;
    start_ = Clock::Now() - frozen_;
    paused_ = false;
  }
  bool Paused() const { return paused_; }
  uint64_t StartTicks() const { return start_; }

 private:
  uint64_t start_ = 0;
  uint64_t frozen_ = 0;
  bool paused_ = false;
};

// The framework's stopwatch on the cycle clock.
using Timer = BasicTimer<CycleClock>;

}  // namespace orvik
