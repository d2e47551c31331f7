/*
 * Checks CPU pinning, thread priority and the fault trap. run_trapping_faults runs a callable and
 * returns true if it finished and false if it hit a trapped fault such as __builtin_trap, on any
 * thread and on every call. After a fault the floating-point environment is put back, an exception
 * passes through to the caller, and a fault outside any guard still ends the process.
 */
#include <gtest/gtest.h>

#include <cfenv>
#include <stdexcept>
#include <thread>

#include "platform/fault_trap.h"
#include "platform/thread.h"

namespace {

// Runs f on a fresh thread so the test's own thread keeps its placement.
template <class F>
void onOwnThread(F f) {
  // Joins before returning, so the lambda's captured references stay valid.
  std::thread t(f);
  t.join();
}

}  // namespace

TEST(Thread, PinToTheCurrentProcessorAndRefuseOthers) {
  EXPECT_GE(plat::cpu_count(), 1);
  onOwnThread([] {
    EXPECT_FALSE(plat::pin_current_thread_to_cpu(-1));
    // 1 << 20 is taken as beyond any processor number and must be refused like -1.
    EXPECT_FALSE(plat::pin_current_thread_to_cpu(1 << 20));
    const int cpu = plat::current_cpu();
    ASSERT_GE(cpu, 0);
    ASSERT_TRUE(plat::pin_current_thread_to_cpu(cpu));
    // Yielding invites a migration, so a weak pin would show a different processor.
    for (int i = 0; i < 100; ++i) {
      std::this_thread::yield();
      EXPECT_EQ(plat::current_cpu(), cpu);
    }
  });
}

TEST(Thread, RaisingPriorityIsBestEffort) {
  // Whether the system grants it or not, the thread carries on.
  bool ran = false;
  onOwnThread([&] {
    (void)plat::raise_current_thread_priority();
    ran = true;
  });
  EXPECT_TRUE(ran);
}

TEST(FaultTrap, NormalCodeCompletes) {
  int value = 0;
  EXPECT_TRUE(plat::run_trapping_faults([&] { value = 42; }));
  EXPECT_EQ(value, 42);
}

TEST(FaultTrap, IllegalInstructionIsTrappedEveryTime) {
  for (int i = 0; i < 3; ++i) {
    int reached = 0;
    EXPECT_FALSE(plat::run_trapping_faults([&] {
      reached = 1;
      // Setting reached first shows the guard ran the code up to the fault, not that it skipped
      // it.
      __builtin_trap();
    }));
    EXPECT_EQ(reached, 1);
  }
}

TEST(FaultTrap, TrapsOnOtherThreadsToo) {
  bool completed = true;
  onOwnThread([&] { completed = plat::run_trapping_faults([] { __builtin_trap(); }); });
  EXPECT_FALSE(completed);
}

TEST(FaultTrap, FaultPutsTheFloatingPointEnvironmentBack) {
  const int mode = std::fegetround();
  // Rounding toward minus infinity is set before the guard so the fault's own change to upward can
  // be told apart.
  ASSERT_EQ(std::fesetround(FE_DOWNWARD), 0);
  EXPECT_FALSE(plat::run_trapping_faults([] {
    std::fesetround(FE_UPWARD);
    __builtin_trap();
  }));
  EXPECT_EQ(std::fegetround(), FE_DOWNWARD);
  // Restores the starting mode for later tests.
  std::fesetround(mode);
}

TEST(FaultTrap, ThrowingCodeLeavesNoHandlerBehind) {
  // The exception leaves run_trapping_faults unchanged, and the guard is still usable afterwards.
  EXPECT_THROW(plat::run_trapping_faults([] { throw std::runtime_error("x"); }), std::runtime_error);
  // The guard is free again and still traps.
  EXPECT_FALSE(plat::run_trapping_faults([] { __builtin_trap(); }));
}

TEST(FaultTrapDeathTest, FaultOutsideAGuardStillKills) {
  // The threadsafe style re-runs the test binary for the death check instead of forking the
  // current process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_TRUE(plat::run_trapping_faults([] {}));
  EXPECT_DEATH(__builtin_trap(), "");
}
