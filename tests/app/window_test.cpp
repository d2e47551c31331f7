// The window procedure's answers and effects, the cursor policy, the
// Alt+Enter switch, video-mode changes and the stored window place.
#include "app/gfx_front.h"
#include "app_support.h"

namespace apptest {
namespace {

using Window = ShellTest;

// Each message goes straight to the window procedure after start-up and its return value is
// compared: only WM_ERASEBKGND answers 1 (the background counts as erased), every other message
// here answers 0. WM_CLOSE comes last because it hides the window and sets quit, so any message
// after it would reach a closing window.
TEST_F(Window, ProcedureAnswersPerMessage) {
  struct Case {
    uint32_t msg;
    uintptr_t wParam;
    intptr_t result;
  };
  const Case cases[] = {
      {plat::WM_ERASEBKGND, 0, 1},         {plat::WM_SYSKEYUP, plat::VK_RETURN, 0},
      {plat::WM_SYSKEYUP, 'A', 0},         {plat::WM_SYSKEYDOWN, plat::VK_RETURN, 0},
      {plat::WM_KEYDOWN, 'A', 0},          {plat::WM_MOUSEMOVE, 0, 0},
      {plat::WM_MOUSELEAVE, 0, 0},         {plat::WM_PAINT, 0, 0},
      {plat::WM_ACTIVATEAPP, 1, 0},        {plat::WM_USER + 20, 0, 0},
      {plat::WM_CLOSE, 0, 0},
  };
  start();
  // The message number is printed in hex on failure, so a failing case can be told apart by its
  // message number.
  for (const Case& c : cases) EXPECT_EQ(send(c.msg, c.wParam), c.result) << std::hex << c.msg;
}

TEST_F(Window, CloseHidesTheWindowAndEndsTheLoopAfterThePass) {
  start();
  pump();
  ASSERT_TRUE(plat::is_visible(app->hwnd));
  // Closed during a pass: the pass ends, then the loop.
  plat::post_message(app->hwnd, plat::WM_CLOSE, 0, 0);
  // Up to 100 passes are allowed, yet the WM_CLOSE posted before Run lets only one frame run: the
  // current pass finishes, then the loop ends.
  script().passes = 100;
  app->Run();
  EXPECT_EQ(script().frames, 1);
  EXPECT_EQ(app->quit, 1);
  EXPECT_FALSE(plat::is_visible(app->hwnd));
  // WM_CLOSE only hides the window; destroying it is left to stop().
  EXPECT_TRUE(plat::is_window(app->hwnd));  // destroyed only by the shutdown
}

TEST_F(Window, GameMessageHookAboveZeroSkipsTheShellsHandling) {
  start();
  pump();
  // With swallowAll the game's message hook answers above zero, so the shell's own handling is
  // skipped for every message that follows.
  script().swallowAll = true;
  send(plat::WM_ACTIVATEAPP, 0);
  // The deactivation was swallowed, so the flag keeps its value and the game's activation count
  // stays at the one call made while the window was shown.
  EXPECT_EQ(app->active, 1);
  EXPECT_EQ(script().activations, 1);  // the first one, from showing the window
  send(plat::WM_MOUSEMOVE);
  // The swallowed move started no leave tracking.
  EXPECT_EQ(cursorTracking, 0);
  // WM_CLOSE goes to the default handling, which destroys the window.
  send(plat::WM_CLOSE);
  EXPECT_EQ(app->quit, 0);
  EXPECT_FALSE(plat::is_window(app->hwnd));
}

TEST_F(Window, ActivationSetsTheFlagAndCallsTheGameBothWays) {
  start();
  pump();
  // Showing the window has already called the game once, so the count is taken as a baseline.
  const int before = script().activations;
  send(plat::WM_ACTIVATEAPP, 0);
  EXPECT_EQ(app->active, 0);
  send(plat::WM_ACTIVATEAPP, 1);
  EXPECT_EQ(app->active, 1);
  EXPECT_EQ(script().activations, before + 2);
}

// The cursor counter over sequences of moves, leaves and activation
// changes: hidden by a move while active, shown by a leave or deactivation,
// never hidden by activation alone.
TEST_F(Window, CursorCounterFollowsMovesLeavesAndActivation) {
  struct Step {
    uint32_t msg;
    uintptr_t wParam;
    bool hidden;  // after the step
    int tracking;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const uint32_t MOVE = plat::WM_MOUSEMOVE, LEAVE = plat::WM_MOUSELEAVE, ACT = plat::WM_ACTIVATEAPP;
  const Case cases[] = {
      {"moveHidesOnce", {{MOVE, 0, true, 1}, {MOVE, 0, true, 1}, {LEAVE, 0, false, 0}, {MOVE, 0, true, 1}}},
      {"deactivateShows", {{MOVE, 0, true, 1}, {ACT, 0, false, 0}, {MOVE, 0, false, 0}, {LEAVE, 0, false, 0}}},
      {"activationAloneKeepsIt", {{ACT, 0, false, 0}, {ACT, 1, false, 0}, {MOVE, 0, true, 1}}},
      {"leaveWhileInactiveIsIgnored",
       {{MOVE, 0, true, 1}, {ACT, 0, false, 0}, {LEAVE, 0, false, 0}, {ACT, 1, false, 0}}},
      {"repeatedShowingStillHidesInOneMove",
       {{ACT, 0, false, 0}, {ACT, 0, false, 0}, {ACT, 0, false, 0}, {ACT, 1, false, 0}, {MOVE, 0, true, 1}}},
  };
  start();
  pump();
  // Every case starts from the same state: active, cursor counter reset, no tracking. Otherwise
  // one case's hidden cursor or tracking would leak into the next.
  for (const Case& c : cases) {
    send(ACT, 1);
    resetCursor();
    cursorTracking = 0;
    int i = 0;
    for (const Step& s : c.steps) {
      send(s.msg, s.wParam);
      // Hidden means the show-cursor counter is below zero. In repeatedShowingStillHidesInOneMove,
      // three deactivations must not push the counter so high that one move no longer brings it
      // below zero.
      EXPECT_EQ(cursorCount() < 0, s.hidden) << c.name << " step " << i << " count " << cursorCount();
      EXPECT_EQ(cursorTracking, s.tracking) << c.name << " step " << i;
      ++i;
    }
  }
}

TEST_F(Window, CursorComesBackFromDeepHiding) {
  start();
  pump();
  // Three more hides push the counter further below zero; one deactivation must still bring it
  // back to zero or above, not just raise it by one.
  for (int i = 0; i < 3; ++i) plat::show_cursor_count(false);
  send(plat::WM_ACTIVATEAPP, 0);
  EXPECT_GE(cursorCount(), 0);
}

struct AltEnterCase {
  const char* name;
  const char* cfg;
  uintptr_t key;
  // The FULL_SCREEN value read back from the configuration after the key.
  int fullScreenAfter;
  plat::WindowStyle styleAfter;
};

class AltEnter : public ShellTest, public ::testing::WithParamInterface<AltEnterCase> {};

TEST_P(AltEnter, SwitchFollowsTheSettings) {
  const AltEnterCase& c = GetParam();
  writeCfg(c.cfg);
  start();
  pump();
  // WM_SYSKEYUP answers 0 in every case; the setting flips only for VK_RETURN with
  // ENABLE_ALT_ENTER = 1.
  EXPECT_EQ(send(plat::WM_SYSKEYUP, c.key), 0);
  EXPECT_EQ(app->cfg->GetInt("FULL_SCREEN"), c.fullScreenAfter);
  EXPECT_EQ(plat::window_style(app->hwnd), c.styleAfter);
}

using WS = plat::WindowStyle;
INSTANTIATE_TEST_SUITE_P(
    Cases, AltEnter,
    ::testing::Values(
        AltEnterCase{"disabled", "ENABLE_ALT_ENTER = 0\n", plat::VK_RETURN, 0, WS::Captioned},
        AltEnterCase{"otherKey", "ENABLE_ALT_ENTER = 1\n", 'A', 0, WS::Captioned},
        AltEnterCase{"toFullScreenKeepsTheStyle", "ENABLE_ALT_ENTER = 1\n", plat::VK_RETURN, 1, WS::Captioned},
        AltEnterCase{"backGetsTheCaption", "ENABLE_ALT_ENTER = 1\nFULL_SCREEN = 1\n", plat::VK_RETURN, 0,
                     WS::Captioned},
        AltEnterCase{"backWithoutCaption", "ENABLE_ALT_ENTER = 1\nFULL_SCREEN = 1\nWINDOW_NO_CAPTION = 1\n",
                     plat::VK_RETURN, 0, WS::Borderless},
        AltEnterCase{"fullScreenStaysWhenDisabled", "FULL_SCREEN = 1\n", plat::VK_RETURN, 1, WS::FullScreen}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Window, AltEnterToFullScreenHidesTheCursorAndIsSaved) {
  writeCfg("ENABLE_ALT_ENTER = 1\n");
  start();
  pump();
  send(plat::WM_SYSKEYUP, plat::VK_RETURN);
  EXPECT_LT(cursorCount(), 0);
  stop();
  auto saved = parseCfg(tree.read("app_tests.cfg"));
  ASSERT_GE(saved.size(), 3u);
  // FULL_SCREEN is the third key of the framework defaults, so the switch to full screen is saved
  // at index 2.
  EXPECT_EQ(saved[2], (std::pair<std::string, std::string>{"FULL_SCREEN", "1"}));
}

TEST_F(Window, StylesFollowTheSettings) {
  struct Case {
    const char* cfg;
    WS style;
  };
  const Case cases[] = {
      {"", WS::Captioned},
      {"WINDOW_NO_CAPTION = 1\n", WS::Borderless},
      {"FULL_SCREEN = 1\n", WS::FullScreen},
      {"USE_GFX = 0\nFULL_SCREEN = 1\n", WS::Captioned},
  };
  for (const Case& c : cases) {
    writeCfg(c.cfg);
    start();
    EXPECT_EQ(plat::window_style(app->hwnd), c.style) << c.cfg;
    stop();
    // stop() saves the configuration, so the file is emptied to keep one case's settings out of
    // the next start.
    tree.write("app_tests.cfg", "");
  }
}

TEST_F(Window, ModeChangeToTheCurrentModeDoesNothing) {
  start();
  pump();
  const int before = cursorCount();
  app->ChangeVideoMode(grScreenWidth(), grScreenHeight(), grScreenBitsPerPel());
  EXPECT_EQ(cursorCount(), before);
  // A width 32 pixels larger counts as a real change, and the counter drops by one, so the cursor
  // is hidden once.
  app->ChangeVideoMode(grScreenWidth() + 32, grScreenHeight(), grScreenBitsPerPel());
  EXPECT_EQ(cursorCount(), before - 1);
  // The mode change leaves SCR_LX at its configured 640.
  EXPECT_EQ(app->cfg->GetInt("SCR_LX"), 640);  // the settings are not changed
}

// Every display-mode change makes new surfaces: the game is told to draw
// everything again and the whole screen is marked for the present.
TEST_F(Window, EveryModeChangeRedrawsTheWholeScreen) {
  struct Case {
    const char* name;
    const char* cfg;
    // Capture-less lambdas convert to this plain function pointer.
    void (*change)(gaCTy* app);
    int modeChanges;
  };
  auto altEnter = [](gaCTy* a) { plat::send_message(a->hwnd, plat::WM_SYSKEYUP, plat::VK_RETURN, 0); };
  const Case cases[] = {
      {"toFullScreen", "ENABLE_ALT_ENTER = 1\n", altEnter, 1},
      {"backToTheWindow", "ENABLE_ALT_ENTER = 1\nFULL_SCREEN = 1\n", altEnter, 1},
      {"withFlipChain", "ENABLE_ALT_ENTER = 1\nNEED_FLIP = 1\n", altEnter, 1},
      {"altEnterDisabled", "", altEnter, 0},
      {"otherSize", "", [](gaCTy* a) { a->ChangeVideoMode(grScreenWidth() + 64, grScreenHeight() + 48, 0); }, 1},
      {"sameMode", "",
       [](gaCTy* a) { a->ChangeVideoMode(grScreenWidth(), grScreenHeight(), grScreenBitsPerPel()); }, 0},
  };
  for (const Case& c : cases) {
    writeCfg(c.cfg);
    start();
    pump();
    // Called with no rectangles so every cell is clean. The grid sum below then counts only the
    // marks the change itself made.
    dirtyBuildRects();  // every cell clean
    dirtyRects.clear();
    // Start-up may already have counted a mode change, so the counter is reset right before the
    // change under test.
    script().modeChanges = 0;
    c.change(app);
    EXPECT_EQ(script().modeChanges, c.modeChanges) << c.name;
    ASSERT_TRUE(dirtyIsActive()) << c.name;
    int dirty = 0;
    for (int i = 0; i < dirtyColumns * dirtyRows; ++i) dirty += dirtyCells[i];
    // A change must mark the whole grid; the same mode or a disabled Alt+Enter must mark nothing.
    EXPECT_EQ(dirty, c.modeChanges ? dirtyColumns * dirtyRows : 0) << c.name;
    stop();
  }
}

// The stored window place: written from the restored rectangle when there
// is one, left as it was when there is no window to ask.
TEST_F(Window, PlaceIsStoredFromTheRestoredRectangle) {
  writeCfg("WINDOW_STORE_POSITION = 1\nWINDOW_X = 50\nWINDOW_Y = 60\n");
  start();
  pump();
  plat::Rect r;
  ASSERT_TRUE(plat::get_restored_rect(app->hwnd, r));
  EXPECT_EQ(r.left, 50);
  EXPECT_EQ(r.top, 60);
  plat::move_window(app->hwnd, 70, 80);
  // The window is moved to 70,80 and then minimised. The stored place comes from the restored
  // rectangle, so it is still 70,80.
  plat::show_window(app->hwnd, plat::SW_MINIMIZE);  // a minimised window keeps its normal place
  stop();
  auto saved = parseCfg(tree.read("app_tests.cfg"));
  ASSERT_GE(saved.size(), 8u);
  // Indices 6 and 7 hold WINDOW_X and WINDOW_Y in the defaults' order.
  EXPECT_EQ(saved[6].second, "70");
  EXPECT_EQ(saved[7].second, "80");
}

TEST_F(Window, PlaceIsKeptWhenThereIsNoWindow) {
  // A window of no size cannot be made: the report, then start-up goes on.
  writeCfg("SCR_LX = 0\nWINDOW_X = 33\nWINDOW_Y = 44\n");
  // The failed window creation shows a box; the scripted IDIGNORE answer lets start-up continue.
  plat::script_answers({plat::IDIGNORE});
  start();
  EXPECT_EQ(app->hwnd, nullptr);
  auto boxes = plat::take_shown_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("Can't create window"), std::string::npos);
  // Loading still runs, but without a window, so the event lacks "+window".
  EXPECT_EQ(events().back(), "load");
  stop();
  auto saved = parseCfg(tree.read("app_tests.cfg"));
  ASSERT_GE(saved.size(), 8u);
  // With no window to ask, the configured place is written back unchanged.
  EXPECT_EQ(saved[6].second, "33");
  EXPECT_EQ(saved[7].second, "44");
}

TEST_F(Window, CentredInTheWorkArea) {
  start();
  plat::Rect w, area = plat::work_area();
  ASSERT_TRUE(plat::get_window_rect(app->hwnd, w));
  // The window's left edge is the work area's centre minus half the window's width, but never left
  // of the area. For an area from 0 to 1920 and a width of 640, this gives 960 − 320 = 640.
  EXPECT_EQ(w.left, std::max(area.left, (area.left + area.right) / 2 - w.width() / 2));
  EXPECT_EQ(w.top, std::max(area.top, (area.top + area.bottom) / 2 - w.height() / 2));
}

}  // namespace
}  // namespace apptest
