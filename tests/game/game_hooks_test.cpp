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
#include "game/placement.h"
#include "gfx/img_row.h"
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

TEST_F(GameHooksTest, HugePlacementsAreComputedWideAndHeldOffTheScreen) {
  // Origins and cell sizes at the ends of the int range: the places of the
  // cells are computed exactly, and those beyond the placement limit are
  // held there, far off the screen.
  board("3 2\n1 1 1\n1 1 1\n");
  keys("n_colors = 2\nstart_n_punktes = 5\n"
       "board_x = 2147483647\nboard_y = -2147483648\ncell_size_x = -2147483648\ncell_size_y = 2147483647\n"
       "score_x = -2147483648\nhighscore_x = 2147483647\nbut_exit_x = 2147483647\nbut_exit_y = -2147483648\n"
       "game_over_y = -2147483648\ncursor_x = 2147483647\n");
  start();
  const int far = gamePLACE_LIMIT;
  struct Place {
    int slot, x, y;
  } places[] = {
      {0, far, -far},       // x 2147483647, y -2147483648
      {1, -1, -far},        // x 2147483647 - 2147483648
      {2, -far, -far},      // x 2147483647 - 2 x 2147483648
      {50 + 1, -1, -1},     // y -2147483648 + 2147483647
      {50 + 2, -far, -1},
  };
  for (const Place& p : places) {
    ASSERT_TRUE(gCellPictures[p.slot]);
    EXPECT_EQ(gCellPictures[p.slot]->sprite.x, p.x) << p.slot;
    EXPECT_EQ(gCellPictures[p.slot]->sprite.y, p.y) << p.slot;
  }
  EXPECT_EQ(gScoreDisplay.x, -far);
  EXPECT_EQ(gHighscoreDisplay.x, far);
  EXPECT_EQ(gExitButton.sprite.x, far);
  EXPECT_EQ(gExitButton.sprite.y, -far);
  EXPECT_EQ(gGameOverPicture.sprite.y, -far);

  // Frames, clicks and a redraw run on these places; only cell (1, 1), at
  // (-1, -1), reaches the screen.
  mouse(400, 300, false);
  click(5, 5);
  click(25, 505);  // where the exit button would be
  EXPECT_EQ(app->quit, 0);
  imgRowCTy screen;
  const imgPelFmt fmt(pel_FMT_R8G8B8);
  screen.SetSize(800, 600, &fmt);
  screen.FillAll(0x010101);
  gSprites.Draw(&screen, 0, 0, nullptr);
  const uint32_t cell = 30u * uint32_t(gBoard.CellValue(1, 1));  // blue 30 x colour
  EXPECT_EQ(screen.PelAtXY(0, 0), cell);
  EXPECT_EQ(screen.PelAtXY(28, 28), cell);
  EXPECT_EQ(screen.PelAtXY(29, 28), 0u);  // the background
  EXPECT_EQ(screen.PelAtXY(28, 29), 0u);
}

TEST_F(GameHooksTest, DrawAlwaysLetsTheShellPresent) { EXPECT_EQ(GameDraw(), 1); }

}  // namespace
}  // namespace gametest

namespace gametest {
namespace {

// Reports reach the application's error box, answered Ignore.
class BoxedGameTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    errInitFiles();
    errSetFatalHandler(appFatalHandler);
    (void)plat::take_shown_boxes();
    plat::script_answers(std::vector<int>(40, plat::IDIGNORE));
  }
  void TearDown() override {
    plat::script_answers({});
    errSetFatalHandler(errDefaultFatal);
    GameTest::TearDown();
  }
  static std::vector<std::string> boxTexts() {
    std::vector<std::string> texts;
    for (const plat::ShownBox& b : plat::take_shown_boxes()) texts.push_back(b.text);
    return texts;
  }
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(BoxedGameTest, MissingFontAndButtonImageAreReportedByTheirLoaders) {
  standardData();
  keys(standardKeys());
  fs::remove(work / "DATA" / "big-digits.fda");
  fs::remove(work / "DATA" / "but_help1.bmp");
  fs::remove(work / "DATA" / "game_win.bmp");  // a missing picture is not reported
  board("1 1\n1\n");
  keys("n_colors = 1\nstart_n_punktes = 5\n");
  start();
  pass();
  const std::vector<std::string> texts = boxTexts();
  ASSERT_EQ(texts.size(), 4u);
  // One report per display that asks for the font, then the button image's
  // two reports of the BMP loader.
  EXPECT_TRUE(has(texts[0], "Font's file not found : DATA/big-digits.fda")) << texts[0];
  EXPECT_TRUE(has(texts[1], "Font's file not found : DATA/big-digits.fda")) << texts[1];
  EXPECT_TRUE(has(texts[2], "Can't open file 'DATA/but_help1.bmp'")) << texts[2];
  EXPECT_TRUE(has(texts[3], "Data error")) << texts[3];

  // After Ignore the game goes on: the displays have no font and cover
  // nothing, the button keeps its released image and an empty pressed one.
  for (sprDfStrCTy* d : {&gScoreDisplay, &gHighscoreDisplay}) {
    ASSERT_EQ(d->fonts.size(), 1u);
    EXPECT_EQ(d->fonts[0], nullptr);
    EXPECT_EQ(d->width, 0);
    EXPECT_EQ(d->set, &gSprites);
  }
  EXPECT_STREQ(gScoreDisplay.text, "5");
  EXPECT_EQ(gHelpButton.images[0].width, 20);
  EXPECT_EQ(gHelpButton.images[1].width, 0);
  EXPECT_EQ(gHelpButton.sprite.set, &gSprites);
  EXPECT_TRUE(gGameWinPicture.Empty());
  EXPECT_TRUE(gBoard.InGame());
}

// A board file that is short, empty or not a board at all starts a game
// without a report: the size not read stays 9 x 9 and the cells not read
// are holes.
struct BoardStart {
  const char* name;
  std::string text;
  int w, h;
  int playable;  // cells read as playable, the first ones in row order
};

void PrintTo(const BoardStart& c, std::ostream* os) { *os << c.name; }

class BoardFileStart : public BoxedGameTest, public ::testing::WithParamInterface<BoardStart> {};

TEST_P(BoardFileStart, StartsAGameWithHolesWhereTheFileEnds) {
  const BoardStart& c = GetParam();
  standardData();
  keys(standardKeys());
  board(c.text);
  keys("n_colors = 3\nstart_n_punktes = 5\n");
  start();
  pass();
  EXPECT_TRUE(boxTexts().empty());
  EXPECT_TRUE(gBoard.InGame());
  EXPECT_EQ(gBoard.Width(), c.w);
  EXPECT_EQ(gBoard.Height(), c.h);
  for (int i = 0; i < c.w * c.h; ++i) {
    const int x = i % c.w, y = i / c.w;
    const int32_t v = gBoard.CellValue(x, y);
    EXPECT_EQ(v != 0, i < c.playable) << x << "," << y;
    // Every cell has its picture slot; a hole's picture ("color0") has no
    // file and stays out of the set.
    ASSERT_TRUE(gCellPictures[y * 50 + x]) << x << "," << y;
    EXPECT_EQ(gCellPictures[y * 50 + x]->sprite.set != nullptr, v != 0);
  }
  // A board of holes only is won at the first state check.
  clockMs() += 1001;
  pass();
  if (c.playable == 0) EXPECT_EQ(gBoard.State(), boardWON);
  EXPECT_TRUE(boxTexts().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, BoardFileStart,
    ::testing::Values(BoardStart{"truncated", "3 2\n1 1 1\n1", 3, 2, 4},
                      BoardStart{"truncated_after_the_size", "4 3\n", 4, 3, 0},
                      BoardStart{"empty", "", 9, 9, 0},
                      BoardStart{"width_only", "5", 5, 9, 0},
                      BoardStart{"garbage", std::string("\x7f" "ELF\x02\x01\x01\0\0\0junk", 14), 9, 9, 0}),
    [](const ::testing::TestParamInfo<BoardStart>& info) { return std::string(info.param.name); });

TEST_F(BoxedGameTest, BoardSizeOutsideTheLimitsIsReportedAndNoGameStarts) {
  standardData();
  keys(standardKeys());
  board("51 2\n");
  keys("n_colors = 3\nstart_n_punktes = 5\n");
  start();
  const std::vector<std::string> texts = boxTexts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_TRUE(has(texts[0], "size 51 x 2 is outside")) << texts[0];
  EXPECT_TRUE(has(texts[1], "no board is loaded")) << texts[1];
  EXPECT_FALSE(gBoard.InGame());
  EXPECT_EQ(gBoard.Width(), 0);
}

}  // namespace
}  // namespace gametest
