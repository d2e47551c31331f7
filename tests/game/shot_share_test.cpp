// Screenshots on F5 and F9, and the shared-image hook against the
// stand-in library placed where the game's fixed path finds it.
#include <cstring>
#include <fstream>
#include <string>

#include "app/app.h"
#include "base/cfg.h"
#include "base/err.h"
#include "game/board.h"
#include "game/game_hooks.h"
#include "game/game_objects.h"
#include "game/screenshot.h"
#include "game/shared_image.h"
#include "game_support.h"
#include "platform/dynlib.h"
#include "platform/input.h"
#include "platform/msgbox.h"

namespace gametest {
namespace {

class ShotTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    standardData();
    keys(standardKeys());
    board("2 1\n1 1\n");
  }
};

TEST_F(ShotTest, SafeCaptionReplacesWhatCannotStandInAFileName) {
  EXPECT_EQ(shotSafeCaption("Vantrel Game"), "Vantrel Game");
  EXPECT_EQ(shotSafeCaption("a/b\\c:d*e?f\"g<h>i|j\tk"), "a_b_c_d_e_f_g_h_i_j_k");
  EXPECT_EQ(shotSafeCaption(""), "_");
}

// F5 takes the lowest free index, 0. The file _1 already exists, so F9 skips to 2 and leaves the
// old file's text as it was. The check for _3 then shows that F6 wrote nothing.
TEST_F(ShotTest, F5AndF9WriteNumberedShotsFillingGapsAndOverwritingNothing) {
  keys("n_colors = 1\nstart_n_punktes = 5\n");
  start();
  pass();
  // Writing _1 before any key leaves a gap at 0 and a taken slot at 1, which is what the numbering
  // has to step around.
  std::ofstream(work / "Vantrel Game_1.bmp") << "keep";
  // The function keys are consecutive codes, so VK_F1 + 4 is F5 and VK_F1 + 8 is F9.
  key(plat::VK_F1 + 4);  // F5
  EXPECT_STREQ(GameLastScreenshot(), "Vantrel Game_0.bmp");
  key(plat::VK_F1 + 8);  // F9
  EXPECT_STREQ(GameLastScreenshot(), "Vantrel Game_2.bmp");
  std::ifstream kept(work / "Vantrel Game_1.bmp");
  std::string text;
  kept >> text;
  EXPECT_EQ(text, "keep");
  // The frame: cell (0, 0) is the colour-1 picture (blue 30) at (100, 50);
  // its corner pel is the key and shows the black background.
  const Rgb cell = bmpPel(work / "Vantrel Game_0.bmp", 110, 60);
  EXPECT_EQ(cell.b, 30);
  EXPECT_EQ(cell.r, 0);
  const Rgb corner = bmpPel(work / "Vantrel Game_0.bmp", 100, 50);
  EXPECT_EQ(corner.b + corner.g + corner.r, 0);
  // Other keys take no shot.
  key(plat::VK_F1 + 5);
  // After 0, 1 and 2 the next free index would be 3, so the absence of _3 is what shows that no
  // shot was written.
  EXPECT_FALSE(fs::exists(work / "Vantrel Game_3.bmp"));
}

// "Floods: 1/2" loses ':' and '/' to '_' while its space stays, giving "Floods_ 1_2", and the shot
// suffix "_0.bmp" is added after it.
TEST_F(ShotTest, CaptionIsMadeSafeForTheFileName) {
  keys("n_colors = 1\nstart_n_punktes = 5\nWND_NAME = Floods: 1/2\n");
  start();
  key(plat::VK_F1 + 4);
  EXPECT_STREQ(GameLastScreenshot(), "Floods_ 1_2_0.bmp");
  EXPECT_TRUE(fs::exists(work / "Floods_ 1_2_0.bmp"));
}

// ---- shared image -----------------------------------------------------------

template <class F>
F lookUp(const char* name) {
  // Loads the library at shareLIBRARY_PATH and resolves one export by name. The result is nullptr
  // when the library does not load.
  plat::Library lib = plat::load_library(shareLIBRARY_PATH);
  return lib ? reinterpret_cast<F>(plat::find_export(lib, name)) : nullptr;
}

class ShareTest : public ShotTest {
 protected:
  // Overwriting is needed because each test places a build under the same name, and a copy from an
  // earlier test may still be there.
  void place(const char* built) { fs::copy_file(built, base / "SharedImage.dll", fs::copy_options::overwrite_existing); }
};

TEST_F(ShareTest, FramesGoIntoTheLibrarysBufferAsR5G6B5RowsTopRowFirst) {
  place(GAME_TEST_SHARED_IMAGE);
  auto reset = lookUp<void (*)(int)>("shared_image_reset");
  auto log = lookUp<const char* (*)()>("shared_image_log");
  auto last = lookUp<const uint8_t* (*)()>("shared_image_last_frame");
  auto frames = lookUp<int (*)()>("shared_image_frames");
  auto nullFrames = lookUp<void (*)(int)>("shared_image_null_frames");
  // Stops here if any export was not found, so that no null function pointer is called below.
  ASSERT_TRUE(reset && log && last && frames && nullFrames);
  // Reset starts the library from an empty log, which the exact log strings checked below depend
  // on.
  reset(0xAB);

  // share_image = 1 turns sharing on. start() opens the writer, which is the "writer 1;" entry in
  // the log.
  keys("n_colors = 1\nstart_n_punktes = 5\nshare_image = 1\n");
  start();
  EXPECT_STREQ(log(), "writer 1;");
  // With sharing on, the background picture is kept in R5G6B5, the same layout as the shared rows.
  EXPECT_EQ(gBkgPicture.Image()->pelFmt.kind, pel_FMT_R5G6B5);
  pass();
  EXPECT_STREQ(log(), "writer 1;begin;end;");
  ASSERT_EQ(frames(), 1);
  const uint8_t* frame = last();
  // Reads the little-endian 16-bit pel at column x of row y. Rows are shareROW_BYTES apart and
  // each pel takes 2 bytes.
  auto pel = [&](int x, int y) {
    const uint8_t* p = frame + size_t(y) * shareROW_BYTES + size_t(x) * 2;
    return uint16_t(p[0] | (p[1] << 8));
  };
  // Background black; cell (0, 0) (blue 30) at (100..129, 50..79); the
  // corner pel of the cell is its key.
  EXPECT_EQ(pel(20, 20), 0);  // (0, 0) lies under the cursor picture
  EXPECT_EQ(pel(0, 599), 0);
  EXPECT_EQ(pel(110, 49), 0);
  // Blue 30 keeps its top five bits in the low field of R5G6B5: 30 >> 3 = 3.
  EXPECT_EQ(pel(110, 60), 30 >> 3);
  EXPECT_EQ(pel(129, 79), 30 >> 3);
  EXPECT_EQ(pel(100, 50), 0);
  // Cell (1, 0) starts at x 130, right after the 30-pel cell (0, 0), and shows the same blue.
  EXPECT_EQ(pel(130, 60), 30 >> 3);  // cell (1, 0)
  EXPECT_EQ(pel(799, 599), 0);
  // The screen is left alone while sharing.
  EXPECT_EQ(GameDraw(), 1);

  // A null frame draws nothing but still ends the frame.
  nullFrames(1);
  pass();
  EXPECT_STREQ(log(), "writer 1;begin;end;begin;end;");
  EXPECT_EQ(frames(), 1);

  // Screenshots come from the shared frame.
  key(plat::VK_F1 + 4);
  // The 5-bit field read back and widened by a shift of three gives (30 >> 3) << 3 = 24. The low
  // bits are lost in the shared frame.
  EXPECT_EQ(bmpPel(work / "Vantrel Game_0.bmp", 110, 60).b, (30 >> 3) << 3);

  GameExit();
  // GameExit closes the writer, so the log's last nine characters are "writer 0;".
  EXPECT_EQ(std::string(log()).substr(std::string(log()).size() - 9), "writer 0;");
}

// The first round has no library file at all, because the empty string skips place(). The second
// round places a build without its end export. Each round must show exactly one box, leave sharing
// off and draw to the screen.
TEST_F(ShareTest, MissingLibraryOrExportIsReportedAndSharingSwitchedOff) {
  // The application's error box, answered Ignore below.
  errInitFiles();
  // With the application's fatal handler installed, the report shows as a box. The default handler
  // is put back at the end.
  errSetFatalHandler(appFatalHandler);
  for (const char* built : {"", GAME_TEST_SHARED_IMAGE_NO_END}) {
    shareResetForTests();
    std::error_code ec;
    // The error_code overload keeps the removal of an absent file from throwing.
    fs::remove(base / "SharedImage.dll", ec);
    if (*built) place(built);
    // Clearing the keys means this round's keys do not pile onto the last round's, so the standard
    // keys are added back here.
    cfgText.clear();
    keys(standardKeys() + "n_colors = 1\nstart_n_punktes = 5\nshare_image = 1\n");
    plat::script_answers({plat::IDIGNORE});
    (void)plat::take_shown_boxes();
    start();
    const std::vector<plat::ShownBox> boxes = plat::take_shown_boxes();
    ASSERT_EQ(boxes.size(), 1u) << built;
    EXPECT_NE(boxes[0].text.find("Shared image is switched off"), std::string::npos) << boxes[0].text;
    if (*built) EXPECT_NE(boxes[0].text.find("end_write_img"), std::string::npos) << boxes[0].text;
    EXPECT_FALSE(shareActive(*app->cfg));
    EXPECT_EQ(shareBeginFrame(), nullptr);
    pass();
    pass();
    EXPECT_TRUE(plat::take_shown_boxes().empty());  // reported once
    EXPECT_EQ(GameDraw(), 1);
    // Frees the game and its objects so that the next round starts from nothing.
    GameFree();
    resetGameObjects();
  }
  errSetFatalHandler(errDefaultFatal);
}

// Without the share_image key the game never loads the library, so the log that reset(0) emptied
// stays empty through a start, a pass and an exit.
TEST_F(ShareTest, LibraryIsNotLoadedWithoutTheKey) {
  place(GAME_TEST_SHARED_IMAGE);
  auto reset = lookUp<void (*)(int)>("shared_image_reset");
  auto log = lookUp<const char* (*)()>("shared_image_log");
  ASSERT_TRUE(reset && log);
  reset(0);
  keys("n_colors = 1\nstart_n_punktes = 5\n");
  start();
  pass();
  GameExit();
  EXPECT_STREQ(log(), "");
}

}  // namespace
}  // namespace gametest
