/*
 * Draws text through a surface's text DC and compares pels against the font's glyph bits. A
 * fixture creates a display device and one system-memory surface per case. Each test fills the
 * surface, takes the DC with get_dc, sets colours, mode and origin, calls text_out, and releases
 * the DC before reading pels back. The surface cannot be locked while a DC is out, so pel() may
 * only run after release_dc.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/display.h"
#include "platform/surface_text.h"

using namespace plat;

namespace {
// Holds one device and at most one surface; tests that loop must release the old surface before
// calling make again.
class SurfaceTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(DisplayDevice::create(dev), DD_OK);
    ASSERT_EQ(dev->set_cooperative_level(nullptr, DDSCL_NORMAL), DD_OK);
  }
  void TearDown() override {
    // Releasing here covers tests that stop early on a failed assertion.
    if (surf) surf->release();
  }
  // Defaults to a 40 x 12 surface; a failed create_surface ends the calling test through
  // ASSERT_EQ.
  void make(int kind, int w = 40, int h = 12) {
    SurfaceDesc d;
    d.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    d.width = w;
    d.height = h;
    d.pel_kind = kind;
    ASSERT_EQ(dev->create_surface(d, &surf), DD_OK);
  }
  // Locks the surface for each pel read, so a held DC makes this fail.
  uint32_t pel(int x, int y) {
    LockedPels lp;
    EXPECT_EQ(surf->lock(lp), DD_OK);
    const int bpp = pel_kind_bytes(lp.pel_kind);
    uint32_t v = 0;
    // Copies only the pel's own byte count into a zeroed word, so 2- and 3-byte kinds come back
    // without neighbouring bytes.
    std::memcpy(&v, lp.bits + y * lp.pitch + x * bpp, static_cast<size_t>(bpp));
    surf->unlock();
    return v;
  }
  std::unique_ptr<DisplayDevice> dev;
  Surface* surf = nullptr;
};
}  // namespace

// Opaque white on black, as the frame-rate line draws: every pel of the text's
// cells follows the glyph bits, one blank row above them.
TEST_F(SurfaceTextTest, OpaqueTextFollowsTheGlyphs) {
  make(PEL_X8R8G8B8);
  ASSERT_EQ(surf->color_fill(nullptr, 0x00ABCDEF), DD_OK);
  TextDC* dc = nullptr;
  ASSERT_EQ(surf->get_dc(&dc), DD_OK);
  TextDC* dc2 = nullptr;
  // Only one DC may be out per surface at a time.
  EXPECT_EQ(surf->get_dc(&dc2), DDERR_DCALREADYCREATED);
  LockedPels lp;
  // Locking is refused while the DC is held.
  EXPECT_EQ(surf->lock(lp), DDERR_SURFACEBUSY);
  set_text_color(dc, 0x00FFFFFF);
  set_bk_color(dc, 0);
  EXPECT_EQ(set_bk_mode(dc, OPAQUE), OPAQUE);
  ASSERT_TRUE(text_out(dc, 2, 1, "1A", 2));
  ASSERT_EQ(surf->release_dc(dc), DD_OK);
  // A DC already released is not accepted again.
  EXPECT_EQ(surf->release_dc(dc), DDERR_INVALIDPARAMS);

  for (int i = 0; i < 2; ++i) {
    const uint8_t* g = font_glyph(static_cast<unsigned char>("1A"[i]));
    for (int cy = 0; cy < kFontCellHeight; ++cy)
      for (int cx = 0; cx < kFontCellWidth; ++cx) {
        // Row 0 of each cell is blank, so glyph row 0 sits one pel lower.
        const int row = cy - 1;
        // A glyph row uses 5 bits with the leftmost column at bit 4; columns 5 and beyond in a
        // cell and rows past 8 are background.
        const bool ink = row >= 0 && row < 8 && cx < 5 && ((g[row] >> (4 - cx)) & 1);
        EXPECT_EQ(pel(2 + i * kFontCellWidth + cx, 1 + cy), ink ? 0x00FFFFFFu : 0u) << i << " " << cx << "," << cy;
      }
  }
  EXPECT_EQ(pel(1, 1), 0x00ABCDEFu);   // left of the text
  // The two cells start at x = 2, so with cells 6 pels wide, as text_width(5) == 30 suggests, they
  // cover x = 2 to 13 and x = 14 is untouched.
  EXPECT_EQ(pel(14, 1), 0x00ABCDEFu);  // right of it
  EXPECT_EQ(pel(2, 0), 0x00ABCDEFu);   // above it
}

TEST_F(SurfaceTextTest, ColoursPackIntoEachKindAndTransparentKeepsTheBackground) {
  struct Case {
    int kind;
    uint32_t red, blue;
  };
  // Each kind packs full red and full blue into its own layout, for example 0xF800 and 0x001F in
  // 5-6-5.
  for (const Case& c : {Case{PEL_R5G6B5, 0xF800, 0x001F}, Case{PEL_X1R5G5B5, 0x7C00, 0x001F},
                        Case{PEL_R8G8B8, 0xFF0000, 0x0000FF}, Case{PEL_X8R8G8B8, 0xFF0000, 0x0000FF}}) {
    SCOPED_TRACE(c.kind);
    if (surf) surf->release();
    make(c.kind);
    ASSERT_EQ(surf->color_fill(nullptr, 0), DD_OK);
    TextDC* dc = nullptr;
    ASSERT_EQ(surf->get_dc(&dc), DD_OK);
    // Colours are given with red in the low byte and blue in the third, so they must be reordered
    // for every kind.
    set_text_color(dc, 0x000000FF);  // red in the low byte
    set_bk_color(dc, 0x00FF0000);    // blue
    ASSERT_TRUE(text_out(dc, 0, 0, "|", 1));
    set_bk_mode(dc, TRANSPARENT);
    ASSERT_TRUE(text_out(dc, 6, 0, "|", 1));
    surf->release_dc(dc);
    EXPECT_EQ(pel(2, 1), c.red);  // the bar of '|'
    // The blank top row of an opaque cell takes the background colour.
    EXPECT_EQ(pel(0, 0), c.blue);
    EXPECT_EQ(pel(8, 1), c.red);
    // In transparent mode the second '|' leaves its background pels at the fill value 0.
    EXPECT_EQ(pel(6, 0), 0u);  // transparent background
  }
}

TEST_F(SurfaceTextTest, ClippedAndBadInputIsSafe) {
  // A 7 x 5 surface is smaller than most texts below, so nearly every call is clipped.
  make(PEL_R8G8B8, 7, 5);
  TextDC* dc = nullptr;
  ASSERT_EQ(surf->get_dc(&dc), DD_OK);
  set_text_color(dc, 0x00FFFFFF);
  EXPECT_TRUE(text_out(dc, -4, -3, "WWWW", 4));
  EXPECT_TRUE(text_out(dc, 5, 4, "\x01\xFF", 2));  // boxes, mostly outside
  // Coordinates far outside the surface, including near the int limits, still return true and draw
  // nothing visible.
  EXPECT_TRUE(text_out(dc, 1000000000, 0, "x", 1));
  EXPECT_TRUE(text_out(dc, -2000000000, -2000000000, "x", 1));
  EXPECT_TRUE(text_out(dc, 0, 0, "", 0));
  // A null string with a nonzero length, a negative length or a null DC is refused with false.
  EXPECT_FALSE(text_out(dc, 0, 0, nullptr, 3));
  EXPECT_FALSE(text_out(dc, 0, 0, "abc", -1));
  EXPECT_FALSE(text_out(nullptr, 0, 0, "abc", 3));
  EXPECT_EQ(set_text_color(nullptr, 0), CLR_INVALID);
  // An unknown background mode yields 0 and does not replace the current one.
  EXPECT_EQ(set_bk_mode(dc, 7), 0);
  surf->release_dc(dc);

  // The origin moves the text: '.' at (0, 0) lands at (2, 0).
  ASSERT_EQ(surf->color_fill(nullptr, 0x123456), DD_OK);
  ASSERT_EQ(surf->get_dc(&dc), DD_OK);
  set_text_color(dc, 0x00FFFFFF);
  set_bk_color(dc, 0);
  // The viewport origin is added to every text position.
  ASSERT_TRUE(set_viewport_org(dc, 2, 0));
  EXPECT_TRUE(text_out(dc, 0, 0, ".", 1));
  surf->release_dc(dc);
  EXPECT_EQ(pel(1, 0), 0x123456u);
  EXPECT_EQ(pel(2, 0), 0x000000u);  // the cell's blank top row
  // With the origin at x = 2, pel (4, 4) is column 2, row 4 of the '.' cell, which is glyph row 3.
  EXPECT_EQ(pel(4, 4), 0x000000u);  // row 3 of the glyph: empty
  // Five cells are 30 pels wide.
  EXPECT_EQ(text_width(5), 30);
}

namespace {

// Every pel of a text clipped at any side, on each pel kind, opaque or
// transparent, against the per-pel rule of the glyph cells.
TEST_F(SurfaceTextTest, EveryPelOfClippedTextOnEveryKind) {
  // The places put the text partly off each edge as well as fully inside.
  struct At {
    int x, y;
  } const places[] = {{0, 0}, {-7, 1}, {-13, -3}, {20, 5}, {33, -1}, {5, 3}};
  const char text[] = "Vantrel 0.9%";
  const int len = int(sizeof text - 1);
  for (int kind : {PEL_X8R8G8B8, PEL_R8G8B8, PEL_R5G6B5, PEL_X1R5G5B5})
    for (int mode : {OPAQUE, TRANSPARENT})
      for (const At& at : places) {
        SCOPED_TRACE(::testing::Message() << "kind " << kind << " mode " << mode << " at " << at.x << "," << at.y);
        if (surf) surf->release();
        // Cleared so TearDown does not release this surface again if make fails before it assigns
        // a new one.
        surf = nullptr;
        make(kind, 40, 12);
        // The fill value has to fit the pel size, so 2-byte kinds get a 16-bit value.
        const uint32_t back = kind == PEL_X8R8G8B8 || kind == PEL_R8G8B8 ? 0x00123456u : 0x2345u;
        ASSERT_EQ(surf->color_fill(nullptr, back), DD_OK);
        // White in the 2-byte kinds is 0x7FFF for 1-5-5-5; 5-6-5 is handled below.
        const uint32_t fg = pel_kind_bytes(kind) == 2 ? 0x7FFFu : 0xFFFFFFu;  // white
        TextDC* dc = nullptr;
        ASSERT_EQ(surf->get_dc(&dc), DD_OK);
        set_text_color(dc, 0x00FFFFFF);
        set_bk_color(dc, 0);
        set_bk_mode(dc, mode);
        ASSERT_TRUE(text_out(dc, at.x, at.y, text, len));
        ASSERT_EQ(surf->release_dc(dc), DD_OK);
        for (int y = 0; y < 12; ++y)
          for (int x = 0; x < 40; ++x) {
            const int cx = x - at.x, cy = y - at.y;
            uint32_t want = back;
            // Only pels inside the text's cells can change; the rest must keep the fill.
            if (cx >= 0 && cy >= 0 && cx < len * kFontCellWidth && cy < kFontCellHeight) {
              const uint8_t* g = font_glyph(static_cast<unsigned char>(text[cx / kFontCellWidth]));
              const int row = cy - 1, col = cx % kFontCellWidth;
              const bool ink = row >= 0 && row < 8 && col < 5 && ((g[row] >> (4 - col)) & 1);
              if (ink)
                want = kind == PEL_R5G6B5 ? 0xFFFFu : fg;
              else if (mode == OPAQUE)
                want = 0;
            }
            ASSERT_EQ(pel(x, y), want) << x << "," << y;
          }
      }
}

}  // namespace
