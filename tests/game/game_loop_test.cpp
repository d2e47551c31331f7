// The game on the shell's main loop, in a window with a display device:
// input comes as window-system events and is read through the one
// snapshot the loop takes per pass. Quick clicks (press and release inside
// one pass) make their moves, clicks while the window is not in front make
// none, and after Alt+Enter, either way, the whole board is drawn into the
// new back buffer.
#include <array>
#include <cstdlib>
#include <vector>

#include "app/app.h"
#include "app/gfx_front.h"
#include "app/input.h"
#include "app/shell_hooks.h"
#include "base/cfg.h"
#include "game/board.h"
#include "game/buttons.h"
#include "game/game_hooks.h"
#include "game/game_objects.h"
#include "game_support.h"
#include "platform/input.h"
#include "platform/window.h"

namespace gametest {
namespace {

// The frame limiter's sleep ends the loop: one Run, one pass.
void endThePass(uint32_t) { gApp->quit = 1; }

int cursorCount() {
  const int c = plat::show_cursor_count(true);
  plat::show_cursor_count(false);
  return c - 1;
}

class GameOnTheLoop : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    cursorBefore = cursorCount();
    standardData();
    keys(standardKeys() +
         "USE_GFX = 1\nENABLE_ALT_ENTER = 1\nFULL_SCREEN = 0\nUSE_VID_MEM = 1\nSCR_LX = 800\nSCR_LY = 600\nSCR_BPP = 16\n"
         "n_colors = 3\nstart_n_punktes = 20\n");
    board("4 2\n1 2 1 2\n2 1 2 1\n");
    GameInstallHooks();
    plat::WindowParams p;
    p.window_class = appWINDOW_CLASS;
    p.caption = "the game on the loop";
    p.width = 800;
    p.height = 600;
    p.proc = appWndProc;
    app->hwnd = plat::create_window(p);
    ASSERT_NE(app->hwnd, nullptr);
    plat::show_window(app->hwnd, plat::SW_SHOW);
    grInit(app->hwnd, appMODE_VID_MEM, 800, 600, 16);
    dirtyInit();
    start();
    appSetSleepHook(endThePass);
    app->frameTimeLimit = 1000000;
    runPass();  // activation
    ASSERT_TRUE(app->MayDraw());
    soundCalls().clear();
  }
  void TearDown() override {
    appSetSleepHook(nullptr);
    appSetGameHooks(nullptr);
    appSetResourceHooks(nullptr);
    while (cursorCount() < cursorBefore) plat::show_cursor_count(true);
    while (cursorCount() > cursorBefore) plat::show_cursor_count(false);
    GameTest::TearDown();
  }

  void runPass() {
    app->quit = 0;
    app->Run();
  }
  // Press and release at (x, y), both before the next pass.
  void quickClick(int x, int y) {
    plat::test_push_mouse_move(app->hwnd, x, y);
    plat::test_push_mouse_button(app->hwnd, plat::VK_LBUTTON, true, x, y);
    plat::test_push_mouse_button(app->hwnd, plat::VK_LBUTTON, false, x, y);
  }
  void quickClickColour(int c) { quickClick(100 + 40 * c + 10, 510); }
  void focus(bool gained) {
    plat::test_push_window_event(app->hwnd,
                                 gained ? plat::TestWindowEvent::FocusGained : plat::TestWindowEvent::FocusLost);
  }
  int plays(const std::string& file) {
    int n = 0;
    for (const std::string& c : soundCalls()) n += c == "play " + file;
    return n;
  }
  // A colour other than the start cell's, so a click on it is a move.
  int32_t otherColour() const { return gBoard.StartColor() % 3 + 1; }

  int cursorBefore = 0;
};

TEST_F(GameOnTheLoop, QuickClicksMakeTheirMovesAndLeaveNoButtonLookingPressed) {
  const int32_t moves = gBoard.MovesLeft();
  for (int i = 0; i < 8; ++i) {
    const int32_t c = otherColour();
    quickClickColour(c);
    runPass();
    runPass();
    EXPECT_EQ(gBoard.MovesLeft(), moves - i - 1) << "click " << i;
    EXPECT_EQ(gBoard.StartColor(), c);
    // The colour clicked is the one pressed; every other one looks released.
    for (ColorButton* b : gColorButtons) {
      EXPECT_EQ(b->pressed, b->colour == c ? 1 : 0) << "button " << b->colour;
      EXPECT_EQ(b->sprite.image, &b->images[b->colour == c ? 1 : 0]) << "button " << b->colour;
    }
  }
  EXPECT_EQ(plays("DATA/click.wav"), 8);
}

TEST_F(GameOnTheLoop, ClicksWhileTheWindowIsNotInFrontMakeNoMove) {
  const int32_t moves = gBoard.MovesLeft();
  focus(false);
  runPass();
  ASSERT_FALSE(app->MayDraw());
  quickClickColour(otherColour());
  runPass();
  runPass();
  focus(true);
  runPass();
  runPass();
  ASSERT_TRUE(app->MayDraw());
  EXPECT_EQ(gBoard.MovesLeft(), moves);
  EXPECT_EQ(plays("DATA/click.wav"), 0);
  // In front again, a click counts.
  quickClickColour(otherColour());
  runPass();
  runPass();
  EXPECT_EQ(gBoard.MovesLeft(), moves - 1);
}

// The pass that reads a release clicks once; the passes without input that
// follow while the window is not in front do not click again.
TEST_F(GameOnTheLoop, AClickRightBeforeTheFocusGoesCountsOnce) {
  quickClick(60 + 10, 510);  // the new-game button
  runPass();
  runPass();
  EXPECT_EQ(plays("DATA/start.wav"), 1);
  focus(false);
  for (int i = 0; i < 3; ++i) runPass();
  focus(true);
  runPass();
  EXPECT_EQ(plays("DATA/start.wav"), 1);
}

// Alt+Enter makes new, black surfaces; the next pass must draw the whole
// board and the buttons again, in full screen and back in the window.
TEST_F(GameOnTheLoop, AfterAltEnterTheWholeScreenIsDrawnAgain) {
  struct Probe {
    const char* what;
    int x, y;
  };
  const Probe probes[] = {{"cell (0, 0)", 115, 65}, {"cell (3, 1)", 205, 95}, {"exit button", 30, 510},
                          {"colour button 7", 390, 510}};
  auto colourAt = [](const Probe& p) {
    uint8_t bgra[4] = {};
    gDevice->backBuffer->GetColorAtXY(bgra, p.x, p.y);
    return std::array<int, 3>{bgra[0], bgra[1], bgra[2]};
  };
  // A change is drawn in three frames in a row; after them the set is clean.
  auto settle = [this] {
    for (int i = 0; i < 3; ++i) runPass();
  };
  settle();
  std::vector<std::array<int, 3>> before;
  for (const Probe& p : probes) {
    before.push_back(colourAt(p));
    EXPECT_NE(before.back(), (std::array<int, 3>{0, 0, 0})) << p.what << " is drawn at all";
  }
  for (int fullScreen : {1, 0}) {
    plat::test_push_key(app->hwnd, plat::VK_RETURN, true, true);
    plat::test_push_key(app->hwnd, plat::VK_RETURN, false, true);
    runPass();
    ASSERT_EQ(app->cfg->GetInt("FULL_SCREEN"), fullScreen);
    ASSERT_EQ((grDeviceFlags() & appMODE_FULL_SCREEN) != 0, fullScreen == 1);
    for (size_t i = 0; i < std::size(probes); ++i) {
      const auto now = colourAt(probes[i]);
      for (int ch = 0; ch < 3; ++ch)  // 16-bit pels keep the top 5 or 6 bits
        EXPECT_LE(std::abs(now[ch] - before[i][ch]), 8)
            << probes[i].what << " channel " << ch << (fullScreen ? " in full screen" : " back in the window");
    }
    settle();
  }
}

}  // namespace
}  // namespace gametest
