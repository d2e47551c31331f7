// The main loop: which of input polling, the game's frame, its draw and the
// present run in each window state, and the frame-rate limit over a fake
// clock.
#include <csignal>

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

// The left mouse button as the frame hook reads it, pass by pass, with the
// events pushed through the window system's queue before each pass. One
// snapshot per pass: a click inside one pass reads as pressed, then as
// released; nothing given while the window is not in front is taken, then
// or later.
enum Ev { None, Down, Up, Click, FocusLost, FocusGained, LostThenClick };
struct InputStep {
  Ev ev;
  const char* seen;  // what the frame hook reads in this pass
};
struct InputCase {
  const char* name;
  std::vector<InputStep> steps;
};

class PassInput : public ShellTest, public ::testing::WithParamInterface<InputCase> {};

TEST_P(PassInput, OneSnapshotPerPassWhileInFront) {
  start();
  pump();
  ASSERT_EQ(plat::foreground_window(), app->hwnd);
  const int x = 40, y = 30;
  plat::test_push_mouse_move(app->hwnd, x, y);
  runPass();
  script().leftButton.clear();
  std::vector<std::string> expected;
  for (const InputStep& s : GetParam().steps) {
    auto button = [&](bool down) { plat::test_push_mouse_button(app->hwnd, plat::VK_LBUTTON, down, x, y); };
    switch (s.ev) {
      case Down: button(true); break;
      case Up: button(false); break;
      case Click: button(true); button(false); break;
      case FocusLost: plat::test_push_window_event(app->hwnd, plat::TestWindowEvent::FocusLost); break;
      case FocusGained: plat::test_push_window_event(app->hwnd, plat::TestWindowEvent::FocusGained); break;
      case LostThenClick:
        plat::test_push_window_event(app->hwnd, plat::TestWindowEvent::FocusLost);
        button(true);
        button(false);
        break;
      default: break;
    }
    runPass();
    expected.push_back(s.seen);
  }
  EXPECT_EQ(script().leftButton, expected);
  EXPECT_EQ(inMouseX(), x);
  EXPECT_EQ(inMouseY(), y);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PassInput,
    ::testing::Values(
        InputCase{"quickClick", {{Click, "DP-"}, {None, "--R"}, {None, "---"}}},
        InputCase{"slowClick", {{Down, "DP-"}, {None, "D--"}, {Up, "--R"}, {None, "---"}}},
        InputCase{"twoQuickClicks", {{Click, "DP-"}, {None, "--R"}, {Click, "DP-"}, {None, "--R"}}},
        InputCase{"clickWhileInactive",
                  {{LostThenClick, "---"}, {None, "---"}, {FocusGained, "---"}, {None, "---"}}},
        // The release read just before the window lost the focus is read once.
        InputCase{"focusLostAfterAClick",
                  {{Click, "DP-"}, {None, "--R"}, {FocusLost, "---"}, {None, "---"}, {FocusGained, "---"}}},
        // Held (or read as held) while the focus went and came back: the
        // first poll after the pause compares with the last snapshot before it.
        InputCase{"clickSplitByAFocusLoss",
                  {{Click, "DP-"}, {FocusLost, "D--"}, {None, "D--"}, {FocusGained, "--R"}, {None, "---"}}},
        InputCase{"releasedWhileInactive",
                  {{Down, "DP-"}, {FocusLost, "D--"}, {Up, "D--"}, {FocusGained, "--R"}, {None, "---"}}}),
    [](const auto& info) { return std::string(info.param.name); });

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
  const char* limit;
  int64_t startMs;
  uint32_t costMs;
  std::vector<uint32_t> sleeps;
};

class Limiter : public ShellTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(Limiter, SleepsTheRestOfThePass) {
  const LimitCase& c = GetParam();
  writeCfg(std::string("FPS_LIMIT = ") + c.limit + "\n");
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
    ::testing::Values(LimitCase{"shortPass", "20", 1000, 5, {15, 15}}, LimitCase{"longPass", "20", 1000, 25, {}},
                      LimitCase{"exactPass", "20", 1000, 20, {}}, LimitCase{"noLimit", "0", 1000, 0, {}},
                      LimitCase{"clockWraps", "20", 0xFFFFFFFELL, 5, {15, 15}},
                      LimitCase{"freePass", "30", 1000, 0, {30, 30}},
                      // A long rest is slept in slices, with messages served between
                      // them; the last pass (its frame ended the loop) stops after a slice.
                      LimitCase{"slicedRest", "250", 1000, 20, {100, 100, 30, 100}},
                      LimitCase{"sliceEdge", "201", 1000, 1, {100, 100, 100}},
                      // At or below zero, or no number: no limit.
                      LimitCase{"minusOne", "-1", 1000, 5, {}}, LimitCase{"minusTwenty", "-20", 1000, 5, {}},
                      LimitCase{"belowTheIntRange", "-4000000000", 1000, 5, {}},
                      LimitCase{"notANumber", "fast", 1000, 5, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// However long the limit, a close request or a signal that comes while
// the loop sleeps ends it at the next slice: the loop never sleeps more
// than a slice without looking.
struct WakeCase {
  const char* name;
  const char* cfg;  // besides the limit
  enum { Close, Term, Int } by;
  bool window;
};

class LimiterWakes : public ShellTest, public ::testing::WithParamInterface<WakeCase> {};

int gWakeBy = WakeCase::Close;

void closeOnThirdSlice(uint32_t ms) {
  recordSleep(ms);
  if (sleeps().size() != 3) return;
  switch (gWakeBy) {
    case WakeCase::Close: plat::post_message(gApp->hwnd, plat::WM_CLOSE, 0, 0); break;
    case WakeCase::Term: std::raise(SIGTERM); break;
    default: std::raise(SIGINT); break;
  }
}

TEST_P(LimiterWakes, CloseOrSignalEndsALongSleepAtTheNextSlice) {
  const WakeCase& c = GetParam();
  writeCfg(std::string("FPS_LIMIT = 4000000000\n") + c.cfg);  // read as the largest int
  plat::install_close_signals();
  if (!c.window) plat::script_answers({plat::IDIGNORE});
  start();
  ASSERT_EQ(app->hwnd != nullptr, c.window);
  EXPECT_EQ(app->frameTimeLimit, 2147483647u);
  pump();
  sleeps().clear();
  appSetSleepHook(closeOnThirdSlice);
  gWakeBy = c.by;
  script().passes = 1000;
  app->Run();
  EXPECT_EQ(script().frames, 1);
  EXPECT_EQ(sleeps(), (std::vector<uint32_t>{100, 100, 100}));
  EXPECT_EQ(app->quit, 1);
  if (c.window) EXPECT_FALSE(plat::is_visible(app->hwnd));
  EXPECT_FALSE(plat::take_close_signal());  // taken by the loop
  stop();
  EXPECT_TRUE(tree.exists("app_tests.cfg"));  // saved as at every end
}

INSTANTIATE_TEST_SUITE_P(Cases, LimiterWakes,
                         ::testing::Values(WakeCase{"closeMessage", "", WakeCase::Close, true},
                                           WakeCase{"sigterm", "", WakeCase::Term, true},
                                           WakeCase{"sigintWithoutAWindow", "SCR_LX = 0\n", WakeCase::Int, false},
                                           WakeCase{"sigtermWithoutAWindow", "SCR_LY = garbage\n", WakeCase::Term,
                                                    false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a window (it could not be made and the box was answered Ignore)
// the loop runs on until SIGTERM or SIGINT, which end it after the pass.
using Windowless = ShellTest;

TEST_F(Windowless, ASignalEndsTheLoopAfterThePass) {
  writeCfg("SCR_LX = -5\n");
  plat::install_close_signals();
  plat::script_answers({plat::IDIGNORE});
  start();
  ASSERT_EQ(app->hwnd, nullptr);
  for (int sig : {SIGTERM, SIGINT}) {
    app->quit = 0;
    script().frames = 0;
    script().passes = 1000;
    std::raise(sig);
    app->Run();
    EXPECT_EQ(script().frames, 1) << sig;
  }
}

}  // namespace
}  // namespace apptest
