// The game's hooks over the shell: settings and board at start-up, the new
// game and its sounds, the best result at a win, and the cursor on
// activation.
#include "game/game_hooks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/sound_hooks.h"
#include "base/cfg.h"
#include "base/msclock.h"
#include "game/board.h"
#include "platform/clock.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string>& calls() {
  static std::vector<std::string> c;
  return c;
}
int gPlayer = 0;
void* midiCreate(plat::Hwnd) { calls().push_back("midi.create"); return &gPlayer; }
int midiPlay(void*, const char* f) { calls().push_back(std::string("midi.play ") + f); return 0; }
void midiMessage(void*, uint32_t m) {
  if (m == appMSG_MUSIC_END) calls().push_back("midi.restart");
}
void midiDestroy(void*) { calls().push_back("midi.destroy"); }
void setVolume(int v) { calls().push_back("volume " + std::to_string(v)); }
void playFile(const char* f) { calls().push_back(std::string("play ") + f); }

int64_t& ticks() {
  static int64_t t = 0;
  return t;
}
int64_t fakeClock() { return ticks(); }
int64_t perMs() { return 1000; }

int cursorCount() {
  const int c = plat::show_cursor_count(true);
  plat::show_cursor_count(false);
  return c - 1;
}

class GameHooks : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    root = fs::temp_directory_path() / ("game_hooks_" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(root / "DATA");
    saved = plat::current_dir();
    plat::set_current_dir(root.string());
    AppSoundHooks s;
    s.midiCreate = midiCreate;
    s.midiPlay = midiPlay;
    s.midiOnMessage = midiMessage;
    s.midiDestroy = midiDestroy;
    s.setVolume = setVolume;
    s.playFile = playFile;
    appSetSoundHooks(&s);
    calls().clear();
    tmShutdown();
    tmSetFrequencyHook(perMs);
    plat::set_clock_hook(fakeClock);
    ticks() = 5000;
    app = new gaCTy;
    app->appName = (root / "game").string();  // where the shutdown saves
    gApp = app;
  }
  void TearDown() override {
    GameExit();
    delete app;
    gApp = nullptr;
    appSetSoundHooks(nullptr);
    plat::set_clock_hook(nullptr);
    tmSetFrequencyHook(nullptr);
    tmShutdown();
    plat::set_current_dir(saved);
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  void board(const std::string& text) { std::ofstream(root / "DATA" / "board.txt") << text; }
  void keys(const char* text) {
    std::ofstream(root / "game.cfg") << text;
    app->cfg->Load((root / "game.cfg").string().c_str());
  }

  fs::path root;
  std::string saved;
  gaCTy* app = nullptr;
};

TEST_F(GameHooks, StartUpReadsTheKeysLoadsTheBoardAndStartsAGame) {
  board("3 2\n1 1 1\n1 0 1\n");
  keys("n_colors = 4\nstart_n_punktes = 12\nstart_x = 2\nstart_y = 1\ncell_size_x = 0\ncell_size_y = 25\n"
       "music = 1\nsnd_volume = 70\nboard_x = 130\nboard_y = 40\n");
  GameInit();
  EXPECT_EQ(gGameSettings.nColors, 4);
  EXPECT_EQ(gGameSettings.boardWidth, 3);
  EXPECT_EQ(gGameConfig.cellSizeX, 30);  // 0 means 30
  EXPECT_EQ(gGameConfig.cellSizeY, 25);
  EXPECT_TRUE(gBoard.Loaded());
  GameLoad();
  EXPECT_EQ(gGameConfig.boardX, 130);
  EXPECT_EQ(gGameConfig.boardY, 40);
  EXPECT_TRUE(gBoard.InGame());
  EXPECT_EQ(gBoard.MovesLeft(), 12);
  EXPECT_EQ(calls(), (std::vector<std::string>{"midi.create", "midi.play DATA/music.mid", "volume 70",
                                               "play DATA/start.wav"}));
  calls().clear();
  EXPECT_EQ(GameOnMessage(nullptr, appMSG_MUSIC_END, 0, 0), 0);
  EXPECT_EQ(calls(), (std::vector<std::string>{"midi.restart"}));
  // Reading keys creates none.
  EXPECT_EQ(app->cfg->Find("best_result"), nullptr);
}

TEST_F(GameHooks, NoMusicWithoutTheKey) {
  board("1 1\n1\n");
  keys("n_colors = 1\nstart_n_punktes = 5\n");
  GameInit();
  GameLoad();
  EXPECT_EQ(calls().front(), "midi.create");
  EXPECT_EQ(calls()[1], "volume 0");
}

TEST_F(GameHooks, BestResultIsWrittenOnlyWhenAWinBeatsIt) {
  struct Case {
    const char* best;  // "" : no key
    int moves;
    const char* after;  // "" : still no key
  };
  const Case cases[] = {{"", 5, "5"}, {"3", 5, "5"}, {"5", 5, "5"}, {"9", 5, "9"}, {"3", 0, "3"}};
  board("2 1\n1 1\n");
  for (const Case& c : cases) {
    delete app;
    app = new gaCTy;
    app->appName = (root / "game").string();
    gApp = app;
    std::string text = "n_colors = 1\nstart_n_punktes = " + std::to_string(c.moves) + "\n";
    if (*c.best) text += std::string("best_result = ") + c.best + "\n";
    keys(text.c_str());
    GameInit();
    GameLoad();  // one colour: the board is uniform at once
    GameFrame();
    ticks() += 1001;  // the state is checked once a second, or when no moves are left
    GameFrame();
    GameFrame();
    EXPECT_EQ(gBoard.State(), boardWON) << c.best << " " << c.moves;
    EXPECT_STREQ(app->cfg->GetStr("best_result"), c.after) << c.best << " " << c.moves;
  }
}

TEST_F(GameHooks, CursorHiddenOnActivationOnly) {
  const int before = cursorCount();
  app->active = 0;
  GameOnActivate();
  EXPECT_EQ(cursorCount(), before);
  app->active = 1;
  GameOnActivate();
  EXPECT_EQ(cursorCount(), before - 1);
  plat::show_cursor_count(true);
}

TEST_F(GameHooks, DrawAlwaysLetsTheShellPresent) { EXPECT_EQ(GameDraw(), 1); }

}  // namespace
