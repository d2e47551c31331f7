// Millisecond clock through an injected counter and frequency.
#include "base/msclock.h"

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace {

int64_t g_counter = 0;
int64_t g_frequency = 0;
int g_frequencyReads = 0;

int64_t fakeCounter() { return g_counter; }
int64_t fakeFrequency() {
  ++g_frequencyReads;
  return g_frequency;
}

class MsClock : public ::testing::Test {
 protected:
  void SetUp() override {
    tmShutdown();
    g_counter = 0;
    g_frequencyReads = 0;
    plat::set_clock_hook(fakeCounter);
    tmSetFrequencyHook(fakeFrequency);
  }
  void TearDown() override {
    tmShutdown();
    tmSetFrequencyHook(nullptr);
    plat::set_clock_hook(nullptr);
  }
};

TEST_F(MsClock, DividesByTruncatedTicksPerMillisecond) {
  g_frequency = 3579545;  // 3,579 ticks per millisecond
  g_counter = 3579 * 1000;
  const int64_t first = tmMilliseconds();
  EXPECT_EQ(first, 1000);
  g_counter += 3579;
  EXPECT_EQ(tmMilliseconds(), first + 1);
  g_counter += 3578;
  EXPECT_EQ(tmMilliseconds(), first + 1);
  g_counter += 1;
  EXPECT_EQ(tmMilliseconds(), first + 2);
}

TEST_F(MsClock, CalibratesOnceUntilShutdown) {
  g_frequency = 1000000;
  tmCalibrate();
  tmCalibrate();
  g_counter = 5000000;
  EXPECT_EQ(tmMilliseconds(), 5000);
  EXPECT_EQ(g_frequencyReads, 1);

  // A new frequency is only seen after the calibration was dropped.
  g_frequency = 2000000;
  EXPECT_EQ(tmMilliseconds(), 5000);
  tmShutdown();
  EXPECT_EQ(tmMilliseconds(), 2500);
  EXPECT_EQ(g_frequencyReads, 2);
}

TEST_F(MsClock, SlowCounterIsScaledByItsFrequency) {
  g_frequency = 500;  // below 1 kHz: 0 ticks per millisecond
  g_counter = 1250;
  EXPECT_EQ(tmMilliseconds(), 2500);
  g_counter = 1251;
  EXPECT_EQ(tmMilliseconds(), 2502);
  // Large counts do not overflow in the scaling.
  g_counter = INT64_MAX / 2;
  EXPECT_EQ(tmMilliseconds(), INT64_MAX / 2 / 500 * 1000 + (INT64_MAX / 2) % 500 * 2);
}

TEST_F(MsClock, NoCounterFallsBackToTickCount) {
  g_frequency = 0;
  g_counter = 7000000000LL;  // the platform's tick count follows the counter
  EXPECT_EQ(tmMilliseconds(), static_cast<int64_t>(plat::tick_count()));
}

}  // namespace
