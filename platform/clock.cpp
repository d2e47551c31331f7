// Clocks over clock_gettime(CLOCK_MONOTONIC).
#include "platform/clock.h"

#include <atomic>
#include <time.h>

namespace plat {
namespace {
// Atomic, so a hook stored by one thread is seen by readers on others.
std::atomic<ClockHook> g_hook{nullptr};

int64_t real_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Nanoseconds, matching the frequency of 10^9 returned by perf_frequency.
  return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}
}  // namespace

int64_t perf_counter() {
  ClockHook h = g_hook.load(std::memory_order_relaxed);
  return h ? h() : real_ns();
}

int64_t perf_frequency() { return 1000000000LL; }

uint32_t time_ms() { return static_cast<uint32_t>(perf_counter() / 1000000LL); }

uint32_t tick_count() { return time_ms(); }

void set_clock_hook(ClockHook hook) { g_hook.store(hook); }

}  // namespace plat
