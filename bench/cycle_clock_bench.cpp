// Cost of one read of the cycle clock against the platform performance
// counter, and of converting ticks to milliseconds.
#include <benchmark/benchmark.h>

#include "orvik/cycle_clock.h"
#include "orvik/timer.h"
#include "platform/clock.h"

static void BM_CycleClock(benchmark::State& state) {
  (void)orvik::cycleClock();  // detection happens before timing
  for (auto _ : state) benchmark::DoNotOptimize(orvik::cycleClock());
}
BENCHMARK(BM_CycleClock);

static void BM_PerfCounter(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(plat::perf_counter());
}
BENCHMARK(BM_PerfCounter);

static void BM_TimerElapsedMs(benchmark::State& state) {
  orvik::Timer t;
  t.Start();
  for (auto _ : state) benchmark::DoNotOptimize(t.ElapsedMs());
}
BENCHMARK(BM_TimerElapsedMs);

BENCHMARK_MAIN();
