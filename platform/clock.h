// Clocks: a monotonic high-resolution counter with its frequency, a 32-bit
// millisecond time and a tick count. Tests may replace the counter.
#pragma once
#include <cstdint>

namespace plat {

// Monotonic counter and its ticks per second (the performance counter).
int64_t perf_counter();
int64_t perf_frequency();
// Milliseconds since an arbitrary start, wrapping at 2^32.
uint32_t time_ms();
// Milliseconds since boot, wrapping at 2^32.
uint32_t tick_count();

// Test hook: when set, perf_counter() returns hook() instead of the real
// clock (time_ms and tick_count follow it). nullptr restores the real clock.
using ClockHook = int64_t (*)();
void set_clock_hook(ClockHook hook);

}  // namespace plat
