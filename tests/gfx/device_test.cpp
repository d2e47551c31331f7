// The graphics device and its front: windowed and full-screen modes, mode
// switches, the back buffer's memory, the screen format and colour packing,
// and text onto the back buffer.
#include <gtest/gtest.h>

#include <string>

#include "device_fixture.h"
#include "platform/surface_text.h"

namespace {

using GraphicsFront = DeviceFixture;

// Flags 0 and bits 0 ask for a windowed device. The client area is sized to 320 x 200 and
// screenWidth and screenHeight follow it. Shutdown clears the device, the display object, the
// initialised flag and the owner window.
TEST_F(GraphicsFront, WindowedInitGivesWindowSizedSurfacesAndShutdownClearsEverything) {
  EXPECT_EQ(grInit(hwnd, 0, 320, 200, 0), 0);
  ASSERT_NE(gDevice, nullptr);
  ASSERT_NE(gDirectDraw, nullptr);
  EXPECT_EQ(grInitialised, 1);
  EXPECT_EQ(gDevice->hwnd, hwnd);
  EXPECT_EQ(grGetOwnerWindow(), static_cast<void*>(hwnd));
  int w = 0, h = 0;
  // The fixture made the window 320 x 240, so a client height of 200 shows that grInit resized it.
  ASSERT_TRUE(plat::get_client_size(hwnd, w, h));
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 200);
  EXPECT_EQ(screenWidth, 320);
  EXPECT_EQ(screenHeight, 200);
  ASSERT_NE(gDevice->primary, nullptr);
  ASSERT_NE(gDevice->backBuffer, nullptr);
  EXPECT_EQ(gDevice->primary->isPrimary, 1);
  EXPECT_EQ(gDevice->backBuffer->width, 320);
  EXPECT_EQ(gDevice->backBuffer->height, 200);
  // Windowed, the surfaces take the window's format, and bits 0 read it.
  const int kind = pelKindFromDDPixelFormat(plat::pixel_format_of_kind(gDirectDraw->display_pel_kind()));
  EXPECT_EQ(gDevice->primary->pelFmt.kind, kind);
  EXPECT_EQ(gDevice->backBuffer->pelFmt.kind, kind);
  EXPECT_EQ(screenFormat.bytesPerPel, pelBytes(kind));
  // The new back buffer is black.
  EXPECT_EQ(pelAt(gDevice->backBuffer, 319, 199), 0u);
  EXPECT_TRUE(reports.Take().empty());

  grShutdown();
  EXPECT_EQ(gDevice, nullptr);
  EXPECT_EQ(gDirectDraw, nullptr);
  EXPECT_EQ(grInitialised, 0);
  EXPECT_EQ(grGetOwnerWindow(), nullptr);
  grShutdown();  // a second shutdown does nothing
}

// Each depth maps to one kind and byte count: 16 to R5G6B5 with 2, 24 to R8G8B8 with 3, 32 to
// X8R8G8B8 with 4. The display mode follows the depth too. grShutdown ends each round so the next
// grInit starts clean.
TEST_F(GraphicsFront, FullScreenDepthsGiveTheirPelKinds) {
  struct Case {
    int bits, kind, bytes;
  } cases[] = {{16, pel_FMT_R5G6B5, 2}, {24, pel_FMT_R8G8B8, 3}, {32, pel_FMT_X8R8G8B8, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    grInit(hwnd, grFLAG_FULL_SCREEN, 320, 240, c.bits);
    ASSERT_NE(gDevice->primary, nullptr);
    EXPECT_EQ(gDevice->primary->pelFmt.kind, c.kind);
    EXPECT_EQ(gDevice->backBuffer->pelFmt.kind, c.kind);
    EXPECT_EQ(screenFormat.bitsPerPel, c.bits);
    EXPECT_EQ(screenFormat.bytesPerPel, c.bytes);
    plat::DisplayMode mode;
    gDirectDraw->get_display_mode(mode);
    EXPECT_EQ(mode.bits, c.bits);
    EXPECT_EQ(mode.width, 320);
    grShutdown();
  }
  EXPECT_TRUE(reports.Take().empty());
}

TEST_F(GraphicsFront, FlipImpliesFullScreenAndPresentFlipsTheBackBufferToTheFront) {
  grInit(hwnd, grFLAG_FLIP, 320, 240, 16);
  // Asking only for grFLAG_FLIP also sets grFLAG_FULL_SCREEN in the device's flags.
  EXPECT_EQ(gDevice->flags, grFLAG_FLIP | grFLAG_FULL_SCREEN);
  gSurfDxdCTy* back = gDevice->backBuffer;
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->ownsSurface, 0);
  EXPECT_EQ(back->pelFmt.kind, pel_FMT_R5G6B5);
  const imgRect r{10, 10, 20, 20};
  // 0xF800 is full red in 5-6-5. The rectangle covers 10..29 on both axes, so (15, 15) lies inside
  // it and (5, 5) outside.
  back->Fill(0xF800, &r);
  grPresent();
  EXPECT_EQ(pelAt(gDevice->primary, 15, 15), 0xF800u);
  EXPECT_EQ(pelAt(gDevice->primary, 5, 5), 0u);
  EXPECT_TRUE(reports.Take().empty());
}

TEST_F(GraphicsFront, WindowedPresentBlitsTheWholeBackBufferToTheClientArea) {
  grInit(hwnd, 0, 320, 240, 0);
  // The client area is first cleared to another colour, so any pel the blit did not reach would
  // fail the red check.
  plat::test_clear_window(hwnd, 0x0000FF);
  gSurfDxdCTy* back = gDevice->backBuffer;
  uint8_t red[4] = {0, 0, 255, 255};
  back->FillRGB(red, nullptr);
  grPresent();
  for (auto [x, y] : {std::pair{0, 0}, {319, 239}, {160, 120}}) {
    uint32_t rgb = 0;
    ASSERT_TRUE(plat::test_read_window_pel(hwnd, x, y, rgb));
    EXPECT_EQ(rgb, 0xFF0000u) << x << "," << y;
  }
}

TEST_F(GraphicsFront, ModeSwitchesRestoreTheDesktopModeAndMakeNewBlackSurfaces) {
  grInit(hwnd, grFLAG_FULL_SCREEN, 320, 240, 16);
  // White is filled here so that the black read after the switch shows a new surface, not the old
  // one.
  gDevice->backBuffer->FillAll(0xFFFF);
  // Full screen to full screen: the new mode holds at once.
  grSetMode(grFLAG_FULL_SCREEN, 320, 240, 24);
  plat::DisplayMode mode;
  gDirectDraw->get_display_mode(mode);
  EXPECT_EQ(mode.bits, 24);
  EXPECT_EQ(gDevice->backBuffer->pelFmt.kind, pel_FMT_R8G8B8);
  EXPECT_EQ(pelAt(gDevice->backBuffer, 0, 0), 0u);
  // Full screen to windowed: the desktop's mode is back and the surfaces
  // take the window's format.
  grSetMode(0, 256, 192, 0);
  gDirectDraw->get_display_mode(mode);
  EXPECT_EQ(mode.width, 256);
  EXPECT_EQ(mode.height, 192);
  EXPECT_EQ(gDevice->primary->pelFmt.kind, gDirectDraw->display_pel_kind());
  int w = 0, h = 0;
  plat::get_client_size(hwnd, w, h);
  EXPECT_EQ(w, 256);
  EXPECT_EQ(h, 192);
  // And back to full screen: the cooperative level follows.
  grSetMode(grFLAG_FULL_SCREEN, 320, 240, 16);
  EXPECT_EQ(gDevice->primary->pelFmt.kind, pel_FMT_R5G6B5);
  EXPECT_TRUE(reports.Take().empty());
}

TEST_F(GraphicsFront, BackBufferInVideoMemoryFallsBackToSystemMemoryWithoutAMessage) {
  grInit(hwnd, grFLAG_VIDEO_MEMORY, 320, 240, 0);
  plat::SurfaceDesc d;
  gDevice->backBuffer->surface->get_desc(d);
  EXPECT_TRUE(d.caps & plat::DDSCAPS_VIDEOMEMORY);
  // After the video-memory test setting, the next grSetMode places the back buffer in system
  // memory and records no report.
  gDirectDraw->test_set_video_memory(1000, 0);
  grSetMode(grFLAG_VIDEO_MEMORY, 320, 240, 0);
  ASSERT_NE(gDevice->backBuffer->surface, nullptr);
  gDevice->backBuffer->surface->get_desc(d);
  EXPECT_TRUE(d.caps & plat::DDSCAPS_SYSTEMMEMORY);
  EXPECT_TRUE(reports.Take().empty());
}

TEST_F(GraphicsFront, FailedDisplayModeIsReported) {
  // 12 bits is not a depth the device takes. The report carries DDERR_INVALIDMODE and its
  // registered text.
  grInit(hwnd, grFLAG_FULL_SCREEN, 320, 240, 12);
  auto got = reports.Take();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0].code, plat::DDERR_INVALIDMODE);
  EXPECT_EQ(got[0].text, "DirectDraw does not support the requested mode");
}

// COLORREF has red in the low byte. For 0x808080: in 5-6-5, red 0x80>>3=16 at bit 11 plus green
// 0x80>>2=32 at bit 5 plus blue 16 gives 0x8410. In 5-5-5, 16<<10 | 16<<5 | 16 gives 0x4210. For
// 0x070307 every channel falls below its step and packs to 0.
TEST_F(GraphicsFront, ScreenFormatAndColourPacking) {
  struct Case {
    uint32_t colorref, r565, r555;
  } cases[] = {
      {0x000000FF, 0xF800, 0x7C00},  // red in the low byte
      {0x0000FF00, 0x07E0, 0x03E0},
      {0x00FF0000, 0x001F, 0x001F},
      {0x00808080, 0x8410, 0x4210},
      {0x00070307, 0x0000, 0x0000},  // below each channel's step
      {0x00FFFFFF, 0xFFFF, 0x7FFF},
  };
  grInit(hwnd, grFLAG_FULL_SCREEN, 320, 240, 16);
  // Green keeps 6 of its 8 bits, hence a loss of 2 and a shift of 5.
  EXPECT_EQ(screenFormat.greenMask, 0x07E0u);
  EXPECT_EQ(screenFormat.greenShift, 5);
  EXPECT_EQ(screenFormat.greenLoss, 2);
  for (const Case& c : cases) EXPECT_EQ(grPackScreenColor(c.colorref), c.r565) << std::hex << c.colorref;

  // A 5-5-5 primary read through bits 0.
  grSetMode(grFLAG_FULL_SCREEN, 320, 240, 15);
  EXPECT_EQ(gDevice->primary->pelFmt.kind, pel_FMT_X1R5G5B5);
  EXPECT_EQ(screenFormat.bitsPerPel, 15);  // taken as given: the 16-bit layout stays
  EXPECT_EQ(grPackScreenColor(0xFF), 0xF800u);
  grSetScreenFormat(0);
  EXPECT_EQ(screenFormat.bitsPerPel, 16);
  EXPECT_EQ(screenFormat.redShift, 10);
  EXPECT_EQ(screenFormat.greenLoss, 3);
  for (const Case& c : cases) EXPECT_EQ(grPackScreenColor(c.colorref), c.r555) << std::hex << c.colorref;

  // Other depths keep the 16-bit layout for packing.
  grSetMode(grFLAG_FULL_SCREEN, 320, 240, 32);
  EXPECT_EQ(screenFormat.bitsPerPel, 32);
  EXPECT_EQ(screenFormat.bytesPerPel, 4);
  EXPECT_EQ(grPackScreenColor(0xFF), 0xF800u);
}

TEST_F(GraphicsFront, TextOutDrawsWhiteOnBlackAtThePointAndDropsLongTexts) {
  grInit(hwnd, grFLAG_FULL_SCREEN, 320, 240, 32);
  gSurfDxdCTy* back = gDevice->backBuffer;
  back->FillAll(0x00123456);
  // A 200-character text is dropped whole, so the sampled area around (20, 30) keeps its fill.
  const std::string longText(200, 'W');
  grTextOut(20, 30, "%s", longText.c_str());
  // The loop samples every seventh column of rows 25 to 44.
  for (int y = 25; y < 45; ++y)
    for (int x = 15; x < 320; x += 7) ASSERT_EQ(pelAt(back, x, y), 0x00123456u) << x << "," << y;

  // "%d%s" with 88 and "W" gives the three characters "88W". Every pel of that cell block is white
  // or black, and the pels just left of, above and right of it keep the fill.
  grTextOut(20, 30, "%d%s", 88, "W");
  int white = 0, black = 0;
  for (int y = 30; y < 30 + plat::kFontCellHeight; ++y)
    for (int x = 20; x < 20 + plat::text_width(3); ++x) {
      const uint32_t p = pelAt(back, x, y) & 0xFFFFFF;
      white += p == 0xFFFFFF;
      black += p == 0;
    }
  EXPECT_GT(white, 0);
  EXPECT_GT(black, 0);
  EXPECT_EQ(white + black, plat::text_width(3) * plat::kFontCellHeight);
  EXPECT_EQ(pelAt(back, 19, 30), 0x00123456u);
  EXPECT_EQ(pelAt(back, 20, 29), 0x00123456u);
  EXPECT_EQ(pelAt(back, 20 + plat::text_width(3), 30), 0x00123456u);
  EXPECT_TRUE(reports.Take().empty());
}

TEST_F(GraphicsFront, InitRegistersTheDisplayErrorTexts) {
  grInit(hwnd, 0, 320, 240, 0);
  // Once grInit has run, a surface-lost report gets a text that mentions "surface".
  errReportCode(plat::DDERR_SURFACELOST);
  auto got = reports.Take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NE(got[0].text.find("surface"), std::string::npos) << got[0].text;
}

}  // namespace
