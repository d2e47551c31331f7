// The screen's dirty grid, the application's present and the frame-rate
// line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device_fixture.h"
#include "gfx/screen.h"
#include "platform/clock.h"
#include "platform/surface_text.h"

namespace {

// Rectangles have no equality of their own; this one compares all four fields for the checks
// below.
bool operator==(const imgRect& a, const imgRect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

// Lists are compared as text so that a mismatch prints both lists in full.
std::string show(const std::vector<imgRect>& v) {
  std::string s;
  for (const imgRect& r : v)
    s += "{" + std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.w) + "," + std::to_string(r.h) + "}";
  return s;
}

// Cells are 32 x 24 pels, and any strip left over past whole cells is not covered. A mark snaps
// outward to cells, and one ending exactly on a boundary also takes the next cell. For example,
// {40, 30, 10, 10} lies in column 40/32=1 and row 30/24=1, which gives {32, 24, 32, 24}. Adjacent
// cells in a row join into one rectangle, and rows that are full join with the full rows below
// them.
TEST(DirtyGrid, MarkedCellsMergeIntoRectangles) {
  struct Case {
    const char* name;
    int w, h;
    std::vector<imgRect> marks;
    std::vector<imgRect> want;
  } cases[] = {
      {"whole screen is one rectangle", 640, 480, {{0, 0, 640, 480}}, {{0, 0, 640, 480}}},
      {"one cell", 640, 480, {{40, 30, 10, 10}}, {{32, 24, 32, 24}}},
      {"ending on a boundary marks the next cells", 640, 480, {{0, 0, 32, 24}}, {{0, 0, 64, 24}, {0, 24, 64, 24}}},
      {"a gap makes two rectangles", 640, 480, {{0, 0, 1, 1}, {64, 0, 1, 1}}, {{0, 0, 32, 24}, {64, 0, 32, 24}}},
      {"full row below a partial row starts anew",
       640, 480,
       {{0, 0, 10, 10}, {0, 24, 639, 47}},
       {{0, 0, 32, 24}, {0, 24, 640, 48}}},
      {"full rows then a partial row", 640, 480, {{0, 0, 640, 47}, {0, 48, 10, 1}}, {{0, 0, 640, 48}, {0, 48, 32, 24}}},
      {"outside the screen marks nothing", 640, 480, {{700, 10, 50, 50}, {-100, -100, 50, 50}}, {}},
      {"partly outside is held to the screen", 640, 480, {{600, 460, 100, 100}}, {{576, 456, 64, 24}}},
      {"the strip past the last column belongs to no cell", 650, 490, {{630, 470, 20, 20}}, {{608, 456, 32, 24}}},
      {"no screen: inactive", 0, 0, {{0, 0, 10, 10}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screenWidth = c.w;
    screenHeight = c.h;
    // dirtySetup returns 1 even for a 0 x 0 screen, which leaves a grid of no cells.
    EXPECT_EQ(dirtySetup(), 1);
    EXPECT_EQ(dirtyColumns, c.w / 32);
    EXPECT_EQ(dirtyRows, c.h / 24);
    for (const imgRect& m : c.marks) dirtyAddXYWH(m.x, m.y, m.w, m.h);
    dirtyBuildRects();
    EXPECT_EQ(show(dirtyRects), show(c.want));
    // Taken cells are clean: the next build finds nothing new.
    dirtyRects.clear();
    dirtyBuildRects();
    EXPECT_TRUE(dirtyRects.empty());
  }
  // The screen size is global and is read by other tests, so it is put back to zero here.
  dirtyShutdown();
  EXPECT_EQ(dirtyArea, 0);
  screenWidth = screenHeight = 0;
}

// 1600 x 1200 gives 50 columns and 50 rows. Marking every other column leaves 25 separate cells
// per row, so 50 x 25 = 1250 rectangles, none of which merge.
TEST(DirtyGrid, EveryOtherCellOfALargeScreenFitsTheTable) {
  screenWidth = 1600;
  screenHeight = 1200;
  dirtySetup();
  for (int j = 0; j < dirtyRows; ++j)
    for (int c = 0; c < dirtyColumns; c += 2) dirtyAddXYWH(c * 32 + 1, j * 24 + 1, 1, 1);
  dirtyBuildRects();
  EXPECT_EQ(dirtyRects.size(), size_t(50 * 25));
  dirtyShutdown();
  screenWidth = screenHeight = 0;
}

// With a flipping full-screen device, a build gives the whole screen whatever was marked. gDevice
// is cleared right after the build so later tests run with no device.
TEST(DirtyGrid, FlipModePresentsTheWholeScreen) {
  screenWidth = 640;
  screenHeight = 480;
  dirtySetup();
  gDDCTy flipper;
  flipper.flags = grFLAG_FLIP | grFLAG_FULL_SCREEN;
  gDevice = &flipper;
  dirtyAddXYWH(40, 30, 10, 10);
  dirtyBuildRects();
  gDevice = nullptr;
  ASSERT_EQ(dirtyRects.size(), 1u);
  EXPECT_TRUE(dirtyRects[0] == (imgRect{0, 0, 640, 480}));
  dirtyShutdown();
  screenWidth = screenHeight = 0;
}

// The node covers its position plus its offset: {100, 24, 100, 50}. Only {96, 24, 32, 24} meets
// it, giving {100, 24, 28, 24}, which draw receives relative to the node's corner.
TEST(DirtyGrid, NodesRedrawOverTheUpdateRectangles) {
  screenWidth = 640;
  screenHeight = 480;
  dirtySetup();
  struct Call {
    int x, y;
    imgRect r;
  };
  // The vector is static because draw takes a lambda with no captures, which is what lets it
  // convert to a plain function pointer.
  static std::vector<Call> calls;
  calls.clear();
  static const int offset[2] = {5, 6};
  dirtyNode node;
  node.flags = 1;
  node.x = 95;
  node.y = 18;
  node.w = 100;
  node.h = 50;
  node.offset = offset;
  node.clip = {0, 0, 640, 480};
  node.draw = [](dirtyNode*, int, int x, int y, const imgRect* r, gSurfDxdCTy*) { calls.push_back({x, y, *r}); };
  dirtyAddNode(&node);
  dirtyAddXYWH(40, 30, 10, 10);    // {32, 24, 32, 24}: outside the node
  dirtyAddXYWH(100, 30, 10, 10);   // {96, 24, 32, 24}
  dirtyBuildRects();
  dirtyRedrawNodes(nullptr);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].x, 100);
  EXPECT_EQ(calls[0].y, 24);
  EXPECT_TRUE(calls[0].r == (imgRect{0, 0, 28, 24}));  // {100, 24, 28, 24} in node coordinates
  // Redraw-all: the whole clipped node once.
  calls.clear();
  node.redrawAll = 1;
  // The clip ends at x 150, so the node from x 100 is drawn 50 wide and its full 50 high.
  node.clip = {0, 0, 150, 480};
  node.frame = 1;  // recomputes the rectangle
  dirtyRedrawNodes(nullptr);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(calls[0].r == (imgRect{0, 0, 50, 50}));
  EXPECT_EQ(node.redrawAll, 0);
  dirtyShutdown();
  calls.clear();
  dirtyRedrawNodes(nullptr);  // the list went with the grid
  EXPECT_TRUE(calls.empty());
  screenWidth = screenHeight = 0;
}

// Every test starts with the frame-rate line switched off and its counters reset. TearDown removes
// the clock hook and the grid so that no state reaches the next test.
class Present : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    fpsSwitch = 0;
    grFpsReset();
  }
  void TearDown() override {
    plat::set_clock_hook(nullptr);
    dirtyShutdown();
    fpsSwitch = 0;
    DeviceFixture::TearDown();
  }
  // Returns the window pel as 0xRRGGBB. The starting value makes a failed read visible in the
  // result.
  uint32_t WindowPel(int x, int y) {
    uint32_t rgb = 0xDEADBEEF;
    EXPECT_TRUE(plat::test_read_window_pel(hwnd, x, y, rgb));
    return rgb;
  }
};

// The mark {40, 30, 10, 10} becomes the cell {32, 24, 32, 24}, so only pels 32..63 x 24..47 turn
// red. The second present has no marks, so the green back buffer does not reach the window.
TEST_F(Present, CopiesOnlyTheDirtyRectanglesToTheWindow) {
  grInit(hwnd, 0, 320, 240, 0);
  dirtyInit();
  plat::test_clear_window(hwnd, 0x0000FF);
  const uint8_t red[4] = {0, 0, 255, 255};
  gDevice->backBuffer->FillRGB(red, nullptr);
  dirtyAddXYWH(40, 30, 10, 10);
  appPresent();
  EXPECT_EQ(WindowPel(32, 24), 0xFF0000u);
  EXPECT_EQ(WindowPel(63, 47), 0xFF0000u);
  EXPECT_EQ(WindowPel(64, 24), 0x0000FFu);
  EXPECT_EQ(WindowPel(31, 24), 0x0000FFu);
  EXPECT_EQ(WindowPel(32, 48), 0x0000FFu);
  EXPECT_EQ(WindowPel(10, 10), 0x0000FFu);  // no frame-rate line
  EXPECT_TRUE(dirtyRects.empty());
  // Presented marks are gone.
  const uint8_t green[4] = {0, 255, 0, 255};
  gDevice->backBuffer->FillRGB(green, nullptr);
  appPresent();
  EXPECT_EQ(WindowPel(40, 30), 0xFF0000u);
  // A lost back buffer is restored before the copy.
  gDevice->backBuffer->surface->test_force_lost();
  dirtyAddXYWH(0, 0, 320, 240);
  appPresent();
  EXPECT_EQ(gDevice->backBuffer->surface->is_lost(), plat::DD_OK);
  EXPECT_EQ(WindowPel(319, 239), 0x00FF00u);
  EXPECT_TRUE(reports.Take().empty());
}

// Without a display device appPresent does not take the marks, so a later build still finds the
// one cell.
TEST_F(Present, NothingWithoutADisplayDevice) {
  screenWidth = 320;
  screenHeight = 240;
  dirtySetup();
  dirtyAddXYWH(0, 0, 10, 10);
  appPresent();  // no device: the marks stay
  dirtyBuildRects();
  EXPECT_EQ(dirtyRects.size(), 1u);
  screenWidth = screenHeight = 0;
}

// The fake clock counts 1000000 per millisecond, as the 220 ms step below shows. testClock is
// installed through the clock hook.
int64_t g_now = 0;
int64_t testClock() { return g_now; }

// While no time passes, the text stays empty through the first 11 frames. The twelfth call, after
// 220 ms, gives 11 frames in 0.22 s, which is 50.0 frames per second. The text must be drawn only
// in white and black, and must not touch the pels just left of or above (10, 10).
TEST_F(Present, FrameRateLineIsRenewedEveryElevenFrames) {
  grInit(hwnd, grFLAG_VIDEO_MEMORY, 320, 240, 0);
  plat::set_clock_hook(testClock);
  g_now = 1000 * 1000000LL;
  gSurfDxdCTy* back = gDevice->backBuffer;
  for (int i = 0; i < 11; ++i) grDrawFps(10, 10);
  EXPECT_STREQ(grFpsText(), "");
  g_now += 220 * 1000000LL;  // 11 frames in 220 ms: 50 frames per second
  back->FillAll(0x00123456);
  grDrawFps(10, 10);
  const uint32_t inUse = 320 * 240 * 4;  // the back buffer in video memory
  EXPECT_EQ(std::string(grFpsText()), "  22    50.0  V_M = " + std::to_string(inUse));
  // Drawn at the point, white on black.
  const int len = int(std::string(grFpsText()).size());
  int white = 0;
  for (int y = 10; y < 10 + plat::kFontCellHeight; ++y)
    for (int x = 10; x < 10 + plat::text_width(len); ++x) {
      const uint32_t p = pelAt(back, x, y) & 0xFFFFFF;
      ASSERT_TRUE(p == 0xFFFFFF || p == 0) << x << "," << y;
      white += p == 0xFFFFFF;
    }
  EXPECT_GT(white, 0);
  EXPECT_EQ(pelAt(back, 9, 10), 0x00123456u);
  EXPECT_EQ(pelAt(back, 10, 9), 0x00123456u);
  // No time passed over the next 11 frames: the text stays.
  for (int i = 0; i < 11; ++i) grDrawFps(10, 10);
  EXPECT_EQ(std::string(grFpsText()).substr(0, 12), "  22    50.0");
  EXPECT_TRUE(reports.Take().empty());
}

// With fpsSwitch set, appPresent draws the line and marks its cells. After twelve presents and one
// second, rows 0..47 of the window show the grey back buffer, row 48 is still blue, and some white
// text pels appear.
TEST_F(Present, FrameRateSwitchMarksAndDrawsTheLine) {
  grInit(hwnd, 0, 320, 240, 0);
  dirtyInit();
  plat::set_clock_hook(testClock);
  g_now = 5000 * 1000000LL;
  fpsSwitch = 1;
  plat::test_clear_window(hwnd, 0x0000FF);
  const uint8_t grey[4] = {0x40, 0x40, 0x40, 255};
  gDevice->backBuffer->FillRGB(grey, nullptr);
  for (int i = 0; i < 11; ++i) appPresent();
  g_now += 1000 * 1000000LL;
  appPresent();
  EXPECT_NE(std::string(grFpsText()), "");
  // The line's cells reach the window: {0, 0, 416, 48} held to 320 x 240.
  EXPECT_EQ(WindowPel(5, 40), 0x404040u);
  EXPECT_EQ(WindowPel(319, 47), 0x404040u);
  EXPECT_EQ(WindowPel(5, 48), 0x0000FFu);
  int white = 0;
  for (int y = 10; y < 20; ++y)
    for (int x = 10; x < 100; ++x) white += WindowPel(x, y) == 0xFFFFFFu;
  EXPECT_GT(white, 0);
  EXPECT_TRUE(reports.Take().empty());
}

}  // namespace
