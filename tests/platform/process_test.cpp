/*
 * Checks the process helpers and the clock: the executable path, temp directory and debugger
 * query, exit_now skipping atexit handlers, and a clock hook that overrides the counter until it
 * is reset to nullptr.
 */
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/process.h"

TEST(Process, ExePathAndTempDir) {
  EXPECT_NE(plat::exe_path().find("platform_tests"), std::string::npos);
  std::string t = plat::temp_dir();
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t.back(), '/');
  EXPECT_FALSE(plat::debugger_present());
}

// The exit status keeps only the low 8 bits, so -17 is seen as 239; the "^$" pattern demands empty
// stderr, so the atexit text was never printed.
TEST(Process, ExitNowSkipsAtexit) {
  EXPECT_EXIT(
      {
        std::atexit([] { std::fputs("atexit ran", stderr); });
        plat::exit_now(-17);
      },
      ::testing::ExitedWithCode(239), "^$");
}

namespace {
int64_t g_fake = 0;
int64_t fake_clock() { return g_fake; }
}  // namespace

TEST(Clock, HookReplacesCounter) {
  plat::set_clock_hook(fake_clock);
  g_fake = 5'000'000'000LL;
  EXPECT_EQ(plat::perf_counter(), 5'000'000'000LL);
  // 5'000'000'000 ticks at the 1'000'000'000-per-second frequency checked below give 5000 ms.
  EXPECT_EQ(plat::time_ms(), 5000u);
  plat::set_clock_hook(nullptr);
  int64_t a = plat::perf_counter(), b = plat::perf_counter();
  EXPECT_LE(a, b);
  EXPECT_EQ(plat::perf_frequency(), 1000000000LL);
}
