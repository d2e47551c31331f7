// Millisecond clock: counter ticks divided by the calibrated ticks per
// millisecond. A counter slower than 1 kHz (or none at all) would give 0
// ticks per millisecond; such counters are scaled by their frequency instead,
// and without any counter the platform's tick count is used.
#include "base/msclock.h"

#include <atomic>
#include <cstdlib>

#include "platform/clock.h"

namespace {

std::atomic<bool> g_calibrated{false};
std::atomic<int64_t> g_ticksPerMs{0};
std::atomic<int64_t> g_frequency{0};
std::atomic<TmFrequencyHook> g_frequencyHook{nullptr};
std::atomic<bool> g_exitRegistered{false};

int64_t counterFrequency() {
  TmFrequencyHook hook = g_frequencyHook.load();
  return hook ? hook() : plat::perf_frequency();
}

}  // namespace

void tmCalibrate() {
  if (g_calibrated.load()) return;
  const int64_t frequency = counterFrequency();
  g_frequency.store(frequency);
  g_ticksPerMs.store(frequency / 1000);
  if (!g_exitRegistered.exchange(true)) std::atexit(tmShutdown);
  g_calibrated.store(true);
}

int64_t tmMilliseconds() {
  if (!g_calibrated.load()) tmCalibrate();
  const int64_t ticksPerMs = g_ticksPerMs.load();
  if (ticksPerMs > 0) return plat::perf_counter() / ticksPerMs;
  const int64_t frequency = g_frequency.load();
  if (frequency > 0) {
    // Slow counter: whole seconds and the remainder apart, so that the
    // multiplication by 1000 cannot overflow.
    const int64_t counter = plat::perf_counter();
    return counter / frequency * 1000 + counter % frequency * 1000 / frequency;
  }
  return static_cast<int64_t>(plat::tick_count());
}

void tmShutdown() { g_calibrated.store(false); }

void tmSetFrequencyHook(TmFrequencyHook hook) { g_frequencyHook.store(hook); }
