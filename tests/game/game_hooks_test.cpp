// The game's hooks over a small board: start-up, music, the state check,
// win, loss and the last-move win, the best result, the number displays,
// activation and shutdown.
#include "game/game_hooks.h"

#include "app/sound_hooks.h"
#include "base/cfg.h"
#include "base/err.h"
#include "platform/msgbox.h"
#include "game/board.h"
#include "game/cells.h"
#include "game/game_objects.h"
#include "game_support.h"
#include "platform/cursor.h"

namespace gametest {
namespace {

int cursorCount() {
  const int c = plat::show_cursor_count(true);
  plat::show_cursor_count(false);
  return c - 1;
}

int count(const std::string& call) {
  int n = 0;
  for (const std::string& c : soundCalls()) n += c == call;
  return n;
}

class GameHooksTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    standardData();
    keys(standardKeys());
  }
  // Sets the board's cells (row by row) and brings pictures and buttons
  // in line, as a new game with these colours would.
  void colours(std::initializer_list<int> values) {
    int i = 0;
    for (int v : values) {
      *gBoard.Cell(i % gBoard.Width(), i / gBoard.Width()) = v;
      ++i;
    }
    RefreshCells();
    for (ColorButton* b : gColorButtons) b->SetPressed(b->colour == gBoard.StartColor());
  }
  void clickColour(int c) { click(100 + 40 * c + 5, 505); }
};

TEST_F(GameHooksTest, StartUpReadsTheKeysPlacesEverythingAndStartsAGame) {
  board("3 2\n1 1 1\n1 0 1\n");
  keys("n_colors = 4\nstart_n_punktes = 12\nstart_x = 2\nstart_y = 1\ncell_size_x = 0\ncell_size_y = 25\n"
       "music = 1\nsnd_volume = 70\n");
  start();
  EXPECT_EQ(gGameSettings.nColors, 4);
  EXPECT_EQ(gGameConfig.cellSizeX, 30);  // 0 means 30
  EXPECT_EQ(gGameConfig.cellSizeY, 25);
  EXPECT_EQ(gOffscreen.width, 800);
  EXPECT_EQ(gOffscreen.pelFmt.kind, pel_FMT_R5G6B5);
  EXPECT_TRUE(gBoard.InGame());
  EXPECT_EQ(gBoard.MovesLeft(), 12);
  EXPECT_EQ(soundCalls(), (std::vector<std::string>{"midi.create", "midi.play DATA/music.mid", "volume 70",
                                                    "play DATA/start.wav"}));
  // Depths and visibility as loaded.
  struct Expect {
    sprCTy* sprite;
    int z;
    bool visible;
  };
  const Expect expect[] = {
      {&gBkgPicture.sprite, 100000, true},    {&gHighscoreDisplay, -1, true},
      {&gScoreDisplay, -1, true},             {&gGameOverPicture.sprite, -4000, false},
      {&gGameWinPicture.sprite, -4000, false}, {&gCursorPicture.sprite, -100000, true},
      {&gExitButton.sprite, -5, true},        {&gNewGameButton.sprite, -5, true},
      {&gColorButtonObjects[6].sprite, -5, true}, {&gHelpButton.sprite, -5, true},
      {&gCloseButton.sprite, -5001, false},   {&gRulesPicture.sprite, -5000, false},
  };
  for (const Expect& e : expect) {
    EXPECT_EQ(e.sprite->set, &gSprites);
    EXPECT_EQ(e.sprite->z, e.z);
    EXPECT_EQ(e.sprite->IsVisible() != 0, e.visible) << e.z;
  }
  // Cell pictures at board origin + cell size x column, row; the hole has
  // no picture file ("color0") and stays out of the set.
  ASSERT_TRUE(gCellPictures[0]);
  EXPECT_EQ(gCellPictures[0]->sprite.x, 100);
  EXPECT_EQ(gCellPictures[0]->sprite.y, 50);
  EXPECT_EQ(gCellPictures[50 + 2]->sprite.x, 160);
  EXPECT_EQ(gCellPictures[50 + 2]->sprite.y, 75);
  EXPECT_EQ(gCellPictures[50 + 1]->name, "color0");
  EXPECT_EQ(gCellPictures[50 + 1]->sprite.set, nullptr);
  // The start cell's colour button is pressed, the others not.
  for (ColorButton& b : gColorButtonObjects) EXPECT_EQ(b.pressed, b.colour == gBoard.StartColor());
  // Music restarts on its end message; shutdown stops it.
  soundCalls().clear();
  EXPECT_EQ(GameOnMessage(nullptr, appMSG_MUSIC_END, 0, 0), 0);
  GameFree();
  EXPECT_EQ(soundCalls(), (std::vector<std::string>{"midi.restart", "midi.destroy"}));
  EXPECT_EQ(gBkgPicture.sprite.set, nullptr);
  EXPECT_FALSE(gCellPictures[0]);
  EXPECT_EQ(app->cfg->Find("best_result"), nullptr);  // reading keys creates none
}

TEST_F(GameHooksTest, NoMusicWithoutTheKeyButAPlayerAnyway) {
  board("1 1\n1\n");
  keys("n_colors = 1\nstart_n_punktes = 5\n");
  start();
  EXPECT_EQ(soundCalls()[0], "midi.create");
  EXPECT_EQ(soundCalls()[1], "volume 0");
}

TEST_F(GameHooksTest, UniformBoardIsWonAtTheNextCheckAndTheWinShowsOnce) {
  board("2 2\n1 1\n1 1\n");
  keys("n_colors = 2\nstart_n_punktes = 6\n");
  start();
  colours({1, 2, 2, 2});
  clickColour(2);  // uniform, 5 moves left
  EXPECT_EQ(gBoard.State(), boardPLAYING);  // checked once a second only
  clockMs() += 1001;
  pass();
  EXPECT_EQ(gBoard.State(), boardWON);
  EXPECT_TRUE(gGameWinPicture.IsVisible());
  EXPECT_FALSE(gGameOverPicture.IsVisible());
  EXPECT_STREQ(app->cfg->GetStr("best_result"), "5");
  EXPECT_STREQ(gScoreDisplay.text, "5");
  EXPECT_STREQ(gHighscoreDisplay.text, "5");
  // Decided: colour buttons no longer react; the win sound played once.
  clickColour(1);
  clockMs() += 5000;
  pass();
  EXPECT_EQ(gBoard.MovesLeft(), 5);
  EXPECT_EQ(count("play DATA/gamewin.wav"), 1);
  // The new-game button starts over: pictures hidden at the next frame.
  click(65, 505);
  EXPECT_EQ(gBoard.State(), boardPLAYING);
  EXPECT_FALSE(gGameWinPicture.IsVisible());
}

TEST_F(GameHooksTest, MovesUsedUpWithoutAUniformBoardLose) {
  // The hole keeps cell 2 out of the start cell's region.
  board("3 1\n1 0 1\n");
  keys("n_colors = 3\nstart_n_punktes = 1\n");
  start();
  colours({1, 0, 2});
  clickColour(3);
  EXPECT_EQ(gBoard.MovesLeft(), 0);
  EXPECT_EQ(gBoard.State(), boardPLAYING);  // the move came after this frame's check
  pass();
  EXPECT_EQ(gBoard.State(), boardLOST);  // no moves left: checked every frame
  EXPECT_TRUE(gGameOverPicture.IsVisible());
  EXPECT_FALSE(gGameWinPicture.IsVisible());
  EXPECT_EQ(count("play DATA/gameover.wav"), 1);
  pass();
  pass();
  EXPECT_EQ(count("play DATA/gameover.wav"), 1);
  EXPECT_EQ(app->cfg->Find("best_result"), nullptr);
}

TEST_F(GameHooksTest, TheLastMoveMayStillWin) {
  board("2 1\n1 1\n");
  keys("n_colors = 2\nstart_n_punktes = 1\nbest_result = 0\n");
  start();
  colours({1, 2});
  clickColour(2);
  EXPECT_EQ(gBoard.MovesLeft(), 0);
  pass();
  EXPECT_EQ(gBoard.State(), boardWON);
  EXPECT_TRUE(gGameWinPicture.IsVisible());
  EXPECT_STREQ(app->cfg->GetStr("best_result"), "0");  // a result of 0 beats nothing
}

TEST_F(GameHooksTest, BestResultIsWrittenOnlyWhenAWinBeatsIt) {
  struct Case {
    const char* best;  // "" : no key
    int moves;
    const char* after;  // "" : still no key
  };
  const Case cases[] = {{"", 5, "5"}, {"3", 5, "5"}, {"5", 5, "5"}, {"9", 5, "9"}, {"3", 0, "3"}};
  board("2 1\n1 1\n");
  for (const Case& c : cases) {
    GameFree();
    resetGameObjects();
    delete app;
    app = new gaCTy;
    app->appName = (work / "game").string();
    gApp = app;
    cfgText.clear();
    std::string text = standardKeys() + "n_colors = 1\nstart_n_punktes = " + std::to_string(c.moves) + "\n";
    if (*c.best) text += std::string("best_result = ") + c.best + "\n";
    keys(text);
    start();  // one colour: the board is uniform at once
    pass();
    clockMs() += 1001;
    pass();
    pass();
    EXPECT_EQ(gBoard.State(), boardWON) << c.best << " " << c.moves;
    EXPECT_STREQ(app->cfg->GetStr("best_result"), c.after) << c.best << " " << c.moves;
  }
}

TEST_F(GameHooksTest, ActivationRedrawsEverythingAndHidesTheCursorOnlyWhenActive) {
  board("1 1\n1\n");
  keys("n_colors = 1\nstart_n_punktes = 5\n");
  start();
  pass();
  gSprites.MergeDirtyCells();
  gSprites.MergeDirtyCells();
  gSprites.MergeDirtyCells();
  gSprites.MergeDirtyCells();
  gSprites.spanCount = 0;
  EXPECT_EQ(gSprites.CellCount(0, 0), 0);
  const int before = cursorCount();
  app->active = 0;
  GameOnActivate();
  EXPECT_EQ(cursorCount(), before);
  for (int r = 0; r < 20; ++r)
    for (int c = 0; c < 16; ++c) EXPECT_EQ(gSprites.CellCount(c, r), 3);
  app->active = 1;
  GameOnActivate();
  EXPECT_EQ(cursorCount(), before - 1);
  plat::show_cursor_count(true);
}

TEST_F(GameHooksTest, CursorPictureFollowsTheMouseByItsAnchor) {
  board("1 1\n1\n");
  keys("n_colors = 1\nstart_n_punktes = 5\n");
  start();
  mouse(321, 123, false);
  EXPECT_EQ(gCursorPicture.sprite.x, 320);
  EXPECT_EQ(gCursorPicture.sprite.y, 122);
}

TEST_F(GameHooksTest, DrawAlwaysLetsTheShellPresent) { EXPECT_EQ(GameDraw(), 1); }

}  // namespace
}  // namespace gametest

namespace gametest {
namespace {

TEST_F(GameTest, MissingFontAndButtonImagesAreLeftOutWithoutABox) {
  errInitFiles();
  errSetFatalHandler(appFatalHandler);
  plat::script_answers({plat::IDIGNORE, plat::IDIGNORE});  // only if a box came
  (void)plat::take_shown_boxes();
  board("1 1\n1\n");
  keys("n_colors = 1\nstart_n_punktes = 5\n");
  start();  // no font, no button images, no pictures
  pass();
  EXPECT_TRUE(plat::take_shown_boxes().empty());
  plat::script_answers({});
  errSetFatalHandler(errDefaultFatal);
  EXPECT_EQ(gExitButton.images[0].width, 0);
  EXPECT_EQ(gExitButton.sprite.set, &gSprites);
  EXPECT_TRUE(gScoreDisplay.fonts.empty());
  EXPECT_STREQ(gScoreDisplay.text, "5");
  EXPECT_EQ(gScoreDisplay.width, 0);
  EXPECT_EQ(gScoreDisplay.set, &gSprites);
}

}  // namespace
}  // namespace gametest
