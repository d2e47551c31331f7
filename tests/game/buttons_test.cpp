// Buttons under injected mouse input: push buttons click on a release over
// them, toggle buttons stay pressed, colour buttons make the move of their
// colour, and the help page covers everything but the close button.
#include "game/buttons.h"

#include "app/input.h"
#include "platform/input.h"
#include "game/board.h"
#include "game/cells.h"
#include "game/game_hooks.h"
#include "game/game_objects.h"
#include "game_support.h"

namespace gametest {
namespace {

class CountingButton : public Button {
 public:
  void OnClick() override {
    ++clicks;
    soundCalls().push_back("clicked");
  }
  int clicks = 0;
};

class ButtonTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    standardData();
    keys(standardKeys());
  }
  // Mouse over (x, y) with the button down or up, one input poll (no frame).
  void poll(int x, int y, bool down) {
    plat::input_mouse_move(x, y);
    plat::input_key_event(plat::VK_LBUTTON, down);
    inPoll(&inState);
  }
  // Press and release over (x, y), each followed by the button's update.
  template <class Button>
  void pressAndRelease(Button& b, int x, int y) {
    poll(x, y, true);
    b.Update();
    poll(x, y, false);
    b.Update();
  }
  // The two pictures of a 20 x 20 button "probe" at (300, 300).
  void probeButtonFiles() {
    gSprites.SetupDirtyGrid(800, 600);
    writeBmp(work / "DATA" / "probe0.bmp", 20, 20, Rgb{1, 1, 1});
    writeBmp(work / "DATA" / "probe1.bmp", 20, 20, Rgb{2, 2, 2});
    keys("probe_x = 300\nprobe_y = 300\n");
  }
};

TEST_F(ButtonTest, PushButtonClicksOnAReleaseOverItThenPlaysTheClick) {
  probeButtonFiles();
  CountingButton b;
  b.Load("probe", -5);
  EXPECT_EQ(b.sprite.image, &b.images[0]);

  poll(310, 310, true);
  b.Update();
  EXPECT_EQ(b.sprite.image, &b.images[1]);  // held over it
  EXPECT_EQ(b.clicks, 0);
  poll(310, 310, false);
  b.Update();
  EXPECT_EQ(b.clicks, 1);
  EXPECT_EQ(b.sprite.image, &b.images[0]);
  EXPECT_EQ(soundCalls(), (std::vector<std::string>{"clicked", "play DATA/click.wav"}));

  // Pressed over it, moved off, released elsewhere: no click.
  poll(310, 310, true);
  b.Update();
  poll(100, 100, true);
  b.Update();
  EXPECT_EQ(b.sprite.image, &b.images[0]);  // image 0 as soon as the mouse leaves
  poll(100, 100, false);
  b.Update();
  EXPECT_EQ(b.clicks, 1);
  // Just outside its last column.
  pressAndRelease(b, 320, 310);
  EXPECT_EQ(b.clicks, 1);
}

// Only what the hit test can answer is under the mouse: a button outside
// the depths it looks at, or a hidden one, never clicks.
TEST_F(ButtonTest, ButtonOutsideTheHitDepthsOrHiddenNeverClicks) {
  probeButtonFiles();
  CountingButton b;
  b.Load("probe", buttonHIT_Z_TO + 1);
  for (int z : {int(buttonHIT_Z_TO) + 1, int(buttonHIT_Z_FROM) - 1, int(buttonHIT_Z_TO)}) {
    b.sprite.SetZ(z);
    if (z == buttonHIT_Z_TO) b.sprite.Hide();
    pressAndRelease(b, 310, 310);
    EXPECT_EQ(b.clicks, 0) << z;
  }
  b.sprite.Show();
  pressAndRelease(b, 310, 310);
  EXPECT_EQ(b.clicks, 1);
}

TEST_F(ButtonTest, NewGameButtonStartSoundComesBeforeTheClick) {
  board("2 2\n1 1\n1 1\n");
  keys("n_colors = 3\nstart_n_punktes = 9\n");
  start();
  soundCalls().clear();
  click(65, 505);
  EXPECT_EQ(soundCalls(), (std::vector<std::string>{"play DATA/start.wav", "play DATA/click.wav"}));
}

TEST_F(ButtonTest, ColourButtonMovesWithItsColourAndReleasesTheOthers) {
  board("3 1\n1 1 1\n");
  keys("n_colors = 7\nstart_n_punktes = 9\n");
  start();
  // Colours 1, 2, 3 from the start cell on; the start colour's button is pressed.
  *gBoard.Cell(0, 0) = 1;
  *gBoard.Cell(1, 0) = 2;
  *gBoard.Cell(2, 0) = 3;
  RefreshCells();
  for (ColorButton* b : gColorButtons) b->SetPressed(b->colour == 1);
  ASSERT_EQ(gColorButtons.size(), 7u);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(gColorButtons[i], &gColorButtonObjects[i]);

  // Clicking the pressed button (colour 1 at x 140) does nothing, silently.
  soundCalls().clear();
  click(145, 505);
  EXPECT_EQ(gBoard.MovesLeft(), 9);
  EXPECT_TRUE(soundCalls().empty());

  // Colour 2 (at x 180): one move, the start region floods with 2.
  click(185, 505);
  EXPECT_EQ(gBoard.MovesLeft(), 8);
  EXPECT_EQ(gBoard.CellValue(0, 0), 2);
  EXPECT_EQ(gBoard.CellValue(1, 0), 2);
  EXPECT_EQ(gBoard.CellValue(2, 0), 3);
  EXPECT_EQ(soundCalls(), (std::vector<std::string>{"play DATA/click.wav"}));
  for (ColorButton& b : gColorButtonObjects) {
    EXPECT_EQ(b.pressed, b.colour == 2 ? 1 : 0) << b.colour;
    EXPECT_EQ(b.sprite.image, &b.images[b.colour == 2 ? 1 : 0]) << b.colour;
  }
  // The cell pictures follow: cell 0 changed from "color1" to "color2".
  EXPECT_EQ(gCellPictures[0]->name, "color2");
  EXPECT_EQ(gCellPictures[1]->name, "color2");
  EXPECT_EQ(gCellPictures[2]->name, "color3");
  EXPECT_EQ(gCellPictures[0]->Image()->PelAtXY(5, 5), 60u);  // blue 60: the colour-2 picture
}

TEST_F(ButtonTest, HelpPageCoversTheButtonsUntilClosed) {
  board("2 1\n1 1\n");
  keys("n_colors = 7\nstart_n_punktes = 9\n");
  start();
  pass();
  EXPECT_FALSE(gRulesPicture.IsVisible());
  EXPECT_FALSE(gCloseButton.sprite.IsVisible());
  click(705, 505);  // help
  EXPECT_EQ(gHelpShown, 1);
  EXPECT_TRUE(gRulesPicture.IsVisible());
  EXPECT_TRUE(gCloseButton.sprite.IsVisible());

  // The colour buttons and the new-game button are covered: nothing happens.
  soundCalls().clear();
  for (int c = 1; c <= 7; ++c) click(100 + 40 * c + 5, 505);
  click(65, 505);
  EXPECT_EQ(gBoard.MovesLeft(), 9);
  EXPECT_TRUE(soundCalls().empty());

  click(745, 505);  // close
  EXPECT_EQ(gHelpShown, 0);
  pass();
  EXPECT_FALSE(gRulesPicture.IsVisible());
  EXPECT_FALSE(gCloseButton.sprite.IsVisible());
}

TEST_F(ButtonTest, ExitButtonEndsTheLoop) {
  board("1 1\n1\n");
  keys("n_colors = 1\nstart_n_punktes = 3\n");
  start();
  EXPECT_EQ(app->quit, 0);
  click(25, 505);
  EXPECT_EQ(app->quit, 1);
}

}  // namespace
}  // namespace gametest
