// The main loop: which of input polling, the game's frame, its draw and the
// present run in each window state, and the frame-rate limit over a fake
// clock.
#include "app_support.h"

namespace apptest {
namespace {

enum class State { InFront, Inactive, Minimised, OtherInFront };

struct LoopCase {
  const char* name;
  State state;
  const char* cfg;
  int drawResult;
  bool minimiseInDraw;
  bool polled;
  int draws, presents;
};

class Loop : public ShellTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(Loop, OnePassRunsWhatTheWindowStateAllows) {
  const LoopCase& c = GetParam();
  writeCfg(c.cfg);
  start();
  pump();  // showing and activation
  ASSERT_EQ(plat::foreground_window(), app->hwnd);
  // The flag stays as set here, whatever the window system says.
  script().swallowActivate = true;
  plat::Hwnd other = nullptr;
  switch (c.state) {
    case State::InFront: break;
    case State::Inactive: app->active = 0; break;
    case State::Minimised: plat::show_window(app->hwnd, plat::SW_MINIMIZE); break;
    case State::OtherInFront: {
      plat::WindowParams p;
      p.window_class = "OtherClass";
      p.caption = "Other";
      p.proc = plat::def_window_proc;
      other = plat::create_window(p);
      ASSERT_NE(other, nullptr);
      plat::show_window(other, plat::SW_SHOW);
      plat::set_foreground_window(other);
      ASSERT_EQ(plat::foreground_window(), other);
      break;
    }
  }
  script().drawResult = c.drawResult;
  script().minimiseInDraw = c.minimiseInDraw;
  plat::input_key_event('A', true);

  app->Run();

  EXPECT_EQ(script().frames, 1);
  EXPECT_EQ(inKeyDown('A'), c.polled ? 1 : 0);
  EXPECT_EQ(script().draws, c.draws);
  EXPECT_EQ(app->presents, c.presents);
  if (other) plat::destroy_window(other);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Loop,
    ::testing::Values(LoopCase{"inFront", State::InFront, "", 1, false, true, 1, 1},
                      LoopCase{"inactive", State::Inactive, "", 1, false, false, 0, 0},
                      LoopCase{"minimised", State::Minimised, "", 1, false, false, 0, 0},
                      LoopCase{"otherInFront", State::OtherInFront, "", 1, false, false, 0, 0},
                      LoopCase{"noGraphics", State::InFront, "USE_GFX = 0\n", 1, false, true, 0, 0},
                      LoopCase{"drawSaysNo", State::InFront, "", 0, false, true, 1, 0},
                      LoopCase{"minimisedWhileDrawing", State::InFront, "", 1, true, true, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoopInput, NotPolledWhileInactiveSoTheSnapshotWaits) {
  // Covered per state above; here the snapshot taken before a pause is
  // what the first poll after it compares with.
  inState = InputState{};
  plat::input_reset();
  plat::input_key_event('B', true);
  inUpdate();
  EXPECT_EQ(inKeyPressed('B'), 1);
  plat::input_key_event('B', false);  // released while no poll runs
  inUpdate();
  EXPECT_EQ(inKeyReleased('B'), 1);
  plat::input_reset();
  inState = InputState{};
}

// The limiter: the pass's cost comes from the fake clock, which the frame
// hook advances.
std::vector<uint32_t>& sleeps() {
  static std::vector<uint32_t> s;
  return s;
}
void recordSleep(uint32_t ms) { sleeps().push_back(ms); }
int64_t fakeClock() { return fakeTicks(); }
int64_t thousandPerSecond() { return 1000; }

struct LimitCase {
  const char* name;
  int limit;
  int64_t startMs;
  uint32_t costMs;
  std::vector<uint32_t> sleeps;
};

class Limiter : public ShellTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(Limiter, SleepsTheRestOfThePass) {
  const LimitCase& c = GetParam();
  writeCfg("FPS_LIMIT = " + std::to_string(c.limit) + "\n");
  tmShutdown();
  tmSetFrequencyHook(thousandPerSecond);
  plat::set_clock_hook(fakeClock);
  start();
  pump();
  sleeps().clear();
  appSetSleepHook(recordSleep);
  fakeTicks() = c.startMs;
  script().frameCostMs = c.costMs;
  script().passes = 2;
  app->Run();
  EXPECT_EQ(sleeps(), c.sleeps);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Limiter,
    ::testing::Values(LimitCase{"shortPass", 20, 1000, 5, {15, 15}}, LimitCase{"longPass", 20, 1000, 25, {}},
                      LimitCase{"exactPass", 20, 1000, 20, {}}, LimitCase{"noLimit", 0, 1000, 0, {}},
                      LimitCase{"clockWraps", 20, 0xFFFFFFFELL, 5, {15, 15}},
                      LimitCase{"freePass", 30, 1000, 0, {30, 30}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace apptest
