// Device surfaces as images: locks, fills, blits between surfaces (plain,
// keyed, stretched), the retry loop around lost and busy surfaces, restore
// and re-creation one memory kind lower, and the flip chain's back buffer.
#include <gtest/gtest.h>

#include <memory>

#include "device_fixture.h"
#include "gfx/img_drawex.h"

namespace {

// Stand-in for the software blitter: counts the draws handed to it and
// draws nothing, so a test can tell which path a draw took.
int gSoftwareDraws = 0;
void countSoftwareDraw(imgCTy*, imgCTy*, int, int, const imgRect*, const imgDrawPrm*) { ++gSoftwareDraws; }

// Each test installs the counting hook over the software blitter and zeroes its count, so a draw
// that reaches the software path leaves the target unchanged and only bumps gSoftwareDraws; every
// test runs on a 320 x 240, 32-bit full-screen device.
class Surfaces : public DeviceFixture {
 protected:
  // The base SetUp comes first because it supplies hwnd for grInit; the ASSERT ends the test
  // before any surface is made without a device.
  void SetUp() override {
    DeviceFixture::SetUp();
    savedDrawEx_ = imgGetDrawExHook();
    imgSetDrawExHook(countSoftwareDraw);
    gSoftwareDraws = 0;
    grInit(hwnd, grFLAG_FULL_SCREEN, 320, 240, 32);
    ASSERT_NE(gDirectDraw, nullptr);
  }
  // The saved hook is put back before the base teardown, so the next test starts from the previous
  // draw path.
  void TearDown() override {
    imgSetDrawExHook(savedDrawEx_);
    DeviceFixture::TearDown();
  }
  imgDrawExFn savedDrawEx_ = nullptr;
  // A nonzero video asks for video memory (a later test finds such a surface in local video
  // memory); creation is not checked here, so callers assert on surface themselves.
  std::unique_ptr<gSurfDxdCTy> Make(int w, int h, int video = 0) {
    auto s = std::make_unique<gSurfDxdCTy>();
    s->CreateOffscreen(w, h, video);
    return s;
  }
};

// The four known layouts map to their kinds; a 16-bit layout with 4-bit masks and an 8-bit layout
// with no masks both give pel_FMT_NONE. On a mismatch the case's bit depth is printed.
TEST(SurfaceFormat, PelKindFromPixelFormat) {
  struct Case {
    plat::PixelFormat f;
    int kind;
  } cases[] = {
      {plat::pixel_format_of_kind(plat::PEL_X8R8G8B8), pel_FMT_X8R8G8B8},
      {plat::pixel_format_of_kind(plat::PEL_R8G8B8), pel_FMT_R8G8B8},
      {plat::pixel_format_of_kind(plat::PEL_R5G6B5), pel_FMT_R5G6B5},
      {plat::pixel_format_of_kind(plat::PEL_X1R5G5B5), pel_FMT_X1R5G5B5},
      {{0, 16, 0xF00, 0x0F0, 0x00F}, pel_FMT_NONE},
      {{0, 8, 0, 0, 0}, pel_FMT_NONE},
  };
  for (const Case& c : cases) EXPECT_EQ(pelKindFromDDPixelFormat(c.f), c.kind) << c.f.bits;
}

TEST_F(Surfaces, NewSurfaceAndCreation) {
  gSurfDxdCTy fresh;
  EXPECT_EQ(fresh.storageKind, img_STORE_SURFACE);
  EXPECT_EQ(fresh.surface, nullptr);
  EXPECT_EQ(fresh.ownsSurface, 1);
  EXPECT_EQ(fresh.isPrimary, 0);

  // On the 32-bit display a surface in video memory takes the X8R8G8B8 kind.
  auto s = Make(40, 30, 1);
  ASSERT_NE(s->surface, nullptr);
  EXPECT_EQ(s->width, 40);
  EXPECT_EQ(s->pelFmt.kind, pel_FMT_X8R8G8B8);
  // SetSize: video memory, the kind from the surface whatever was asked.
  gSurfDxdCTy sized;
  // R5G6B5 is asked for, yet the surface still reports the display's X8R8G8B8.
  imgPelFmt fmt(pel_FMT_R5G6B5);
  sized.SetSize(8, 6, &fmt);
  ASSERT_NE(sized.surface, nullptr);
  plat::SurfaceDesc d;
  sized.surface->get_desc(d);
  EXPECT_TRUE(d.caps & plat::DDSCAPS_VIDEOMEMORY);
  EXPECT_EQ(sized.pelFmt.kind, pel_FMT_X8R8G8B8);
  EXPECT_TRUE(reports.Take().empty());

  // Sizes are checked; a failed creation is reported, then "not available".
  gSurfDxdCTy bad;
  // A zero width is refused before creation with exactly one BAD_ARGUMENT report.
  bad.CreateOffscreen(0, 10, 0);
  EXPECT_EQ(bad.surface, nullptr);
  auto got = reports.Take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, errCODE_BAD_ARGUMENT);
  // The next creation is made to fail with out-of-memory, which yields two reports in order: the
  // platform error, then "currently not available".
  gDirectDraw->test_fail_creates(1, plat::DDERR_OUTOFMEMORY);
  bad.CreateOffscreen(10, 10, 0);
  EXPECT_EQ(bad.surface, nullptr);
  got = reports.Take();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].code, plat::DDERR_OUTOFMEMORY);
  EXPECT_EQ(got[1].code, plat::DDERR_CURRENTLYNOTAVAIL);
}

TEST_F(Surfaces, LockPointsAtTheRectangleAndASecondLockChangesNothing) {
  auto s = Make(40, 30);
  const imgRect r{5, 7, 10, 4};
  s->Lock(&r, img_LOCK_RW);
  ASSERT_NE(s->data, nullptr);
  uint8_t* first = s->data;
  const int pitch = s->pitch;
  // The pitch is at least the width of 40.
  EXPECT_GE(pitch, 40);
  const imgRect other{0, 0, 2, 2};
  // A read lock over another rectangle while locked leaves the data pointer, rectangle and mode of
  // the first lock as they were.
  s->Lock(&other, img_LOCK_READ);
  EXPECT_EQ(s->data, first);
  EXPECT_EQ(s->lockRect.x, 5);
  EXPECT_EQ(s->lockMode, img_LOCK_RW);
  // Pel (1, 2) of the rectangle is pel (6, 9) of the surface.
  reinterpret_cast<uint32_t*>(s->data)[2 * pitch + 1] = 0x00ABCDEF;
  s->Unlock();
  EXPECT_EQ(s->data, nullptr);
  EXPECT_EQ(pelAt(s.get(), 6, 9), 0x00ABCDEFu);
  EXPECT_TRUE(reports.Take().empty());

  // A rectangle outside the pels is refused.
  const imgRect outside{35, 0, 10, 1};
  // The rectangle runs from x 35 to 45 on a 40-wide surface, so it is refused with BAD_RANGE.
  s->Lock(&outside, img_LOCK_RW);
  EXPECT_EQ(s->data, nullptr);
  auto got = reports.Take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, errCODE_BAD_RANGE);
  EXPECT_EQ(pelAt(s.get(), 6, 9), 0x00ABCDEFu);  // the surface is not left locked
}

TEST_F(Surfaces, FillIsHeldToTheSurface) {
  auto s = Make(40, 30);
  s->FillAll(0x111111);
  // The rectangle reaches (79, 69) but only (30, 20) to (39, 29) is filled; the pel just before it
  // keeps the first fill.
  const imgRect r{30, 20, 50, 50};
  s->Fill(0x222222, &r);
  EXPECT_EQ(pelAt(s.get(), 29, 19), 0x111111u);
  EXPECT_EQ(pelAt(s.get(), 30, 20), 0x222222u);
  EXPECT_EQ(pelAt(s.get(), 39, 29), 0x222222u);
  const imgRect away{100, 100, 5, 5};
  // A rectangle wholly off the surface fills nothing and is not reported.
  s->Fill(0x333333, &away);
  EXPECT_TRUE(reports.Take().empty());
}

TEST_F(Surfaces, DrawOntoASurfacePutsTheSourceRectangleAtItsOwnPlace) {
  auto src = Make(64, 48);
  auto dst = Make(200, 150);
  dst->FillAll(0);
  // Each source pel holds y << 8 | x, so a target pel tells which source pel landed on it.
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) setPel(src.get(), x, y, uint32_t(y << 8 | x));
  const imgRect r{16, 24, 32, 24};
  // Source pel (16, 24) goes to (116, 74), and the last pel (47, 47) to (147, 97); the next three
  // checks sit one pel left, right and below the copy.
  src->Draw(dst.get(), 100, 50, &r);
  EXPECT_EQ(pelAt(dst.get(), 116, 74), uint32_t(24 << 8 | 16));
  EXPECT_EQ(pelAt(dst.get(), 147, 97), uint32_t(47 << 8 | 47));
  EXPECT_EQ(pelAt(dst.get(), 115, 74), 0u);
  EXPECT_EQ(pelAt(dst.get(), 148, 97), 0u);
  EXPECT_EQ(pelAt(dst.get(), 116, 98), 0u);
  // A source rectangle reaching past the source is held to it; the target
  // clips the rest.
  const imgRect past{60, 40, 20, 20};
  // The source rectangle is held to x 60 to 63 and y 40 to 47; at (130, 105) the 150-high target
  // keeps rows up to 149, so (193, 149) shows source (63, 44) and x 194 is untouched.
  src->Draw(dst.get(), 130, 105, &past);
  EXPECT_EQ(pelAt(dst.get(), 190, 145), uint32_t(40 << 8 | 60));
  EXPECT_EQ(pelAt(dst.get(), 193, 149), uint32_t(44 << 8 | 63));
  EXPECT_EQ(pelAt(dst.get(), 194, 145), 0u);
  EXPECT_TRUE(reports.Take().empty());
}

TEST_F(Surfaces, KeyedDrawLeavesKeyPelsOfTheTarget) {
  auto src = Make(4, 1);
  auto dst = Make(4, 1);
  dst->FillAll(0x777777);
  const uint32_t pels[4] = {0x00FF00FF, 0x00112233, 0x00FF00FF, 0x00445566};
  for (int x = 0; x < 4; ++x) setPel(src.get(), x, 0, pels[x]);
  const uint8_t magenta[4] = {0xFF, 0x00, 0xFF, 0xFF};
  // The red, green, blue bytes become a key in the surface's pel form; pels 0 and 2 equal it and
  // leave the target's 0x777777.
  src->SetColorKeyRGB(magenta);
  EXPECT_EQ(src->keyPel & 0xFFFFFF, 0x00FF00FFu);
  src->Draw(dst.get(), 0, 0, nullptr);
  EXPECT_EQ(pelAt(dst.get(), 0, 0), 0x777777u);
  EXPECT_EQ(pelAt(dst.get(), 1, 0), 0x112233u);
  EXPECT_EQ(pelAt(dst.get(), 2, 0), 0x777777u);
  EXPECT_EQ(pelAt(dst.get(), 3, 0), 0x445566u);
  EXPECT_TRUE(reports.Take().empty());
}

TEST_F(Surfaces, StretchedDrawsUseTheDisplayOnlyForExactBoundsWithoutKey) {
  auto src = Make(2, 2);
  setPel(src.get(), 0, 0, 0x10);
  setPel(src.get(), 1, 0, 0x20);
  setPel(src.get(), 0, 1, 0x30);
  setPel(src.get(), 1, 1, 0x40);
  auto dst = Make(8, 8);
  imgDrawPrm prm;
  prm.mode = dm_STRETCH;
  prm.sx = 2.0f;
  prm.sy = 2.0f;
  // A 2 x 2 source at scale 2 spans 4 x 4, so {0, 0, 4, 4} is the exact bounds and {0, 0, 3, 4} is
  // not.
  struct Case {
    const char* name;
    bool exact, keyed;
    bool byDisplay;
  } cases[] = {{"exact bounds", true, false, true},
               {"other rectangle", false, false, false},
               {"keyed source", true, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dst->FillAll(0x99);
    // The key is cleared on every pass so only the keyed case carries one.
    src->hasColorKey = 0;
    if (c.keyed) src->SetColorKey(0x55);
    if (c.keyed) src->surface->clear_color_key();  // the key only decides the path here
    const imgRect exact{0, 0, 4, 4}, other{0, 0, 3, 4};
    src->DrawEx(dst.get(), 1, 1, c.exact ? &exact : &other, &prm);
    // The software path is the counting stand-in, so the target tells the path.
    EXPECT_EQ(pelAt(dst.get(), 1, 1), c.byDisplay ? 0x10u : 0x99u);
    EXPECT_EQ(pelAt(dst.get(), 4, 4), c.byDisplay ? 0x40u : 0x99u);
    EXPECT_EQ(pelAt(dst.get(), 2, 3), c.byDisplay ? 0x30u : 0x99u);
  }
  // No hardware stretch: handed to the software path without a report.
  gDirectDraw->test_set_stretch(false);
  dst->FillAll(0x99);
  src->hasColorKey = 0;
  src->DrawEx(dst.get(), 0, 0, nullptr, &prm);
  EXPECT_EQ(pelAt(dst.get(), 0, 0), 0x99u);
  // Scales that are not finite and positive refuse the draw.
  prm.sx = -1.0f;
  src->DrawEx(dst.get(), 0, 0, nullptr, &prm);
  auto got = reports.Take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, errCODE_BAD_ARGUMENT);
}

TEST_F(Surfaces, OtherModesAndOtherTargetsTakeTheSoftwarePath) {
  auto src = Make(4, 4);
  src->FillAll(0x10);
  auto dst = Make(4, 4);
  dst->FillAll(0x99);
  imgDrawPrm prm;
  prm.mode = dm_ADD;
  // Additive drawing is left to the software path: the target is unchanged and the count is 1.
  src->DrawEx(dst.get(), 0, 0, nullptr, &prm);
  EXPECT_EQ(pelAt(dst.get(), 0, 0), 0x99u);
  EXPECT_EQ(gSoftwareDraws, 1);
  prm.mode = dm_ALPHA;  // surfaces carry no alpha: a plain copy
  src->DrawEx(dst.get(), 0, 0, nullptr, &prm);
  EXPECT_EQ(pelAt(dst.get(), 0, 0), 0x10u);
  MemImage mem(4, 4, pel_FMT_X8R8G8B8);
  // A memory image as target also leaves the draw to the software path, so its pel stays 0.
  src->Draw(&mem, 0, 0, nullptr);
  EXPECT_EQ(pelAt(&mem, 0, 0), 0u);
  src->DrawMirrorH(dst.get(), 0, 0, nullptr);
  EXPECT_TRUE(reports.Take().empty());
}

TEST_F(Surfaces, RetryLoop) {
  enum Setup { StillDrawing, Lost, LostRestoreFails, Busy };
  struct Case {
    const char* name;
    Setup setup;
    bool filled;
    std::vector<int> codes;
  } cases[] = {
      {"still drawing once: called again", StillDrawing, true, {}},
      {"lost: restored and called again", Lost, true, {}},
      {"lost, restore fails: the operation ends", LostRestoreFails, false, {plat::DDERR_GENERIC}},
      {"other error: reported; nothing to restore, the operation ends", Busy, false, {plat::DDERR_SURFACEBUSY}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = Make(16, 16, 1);
    s->FillAll(0x01);
    // Only the Busy case takes a text context; holding it makes the next fill fail.
    plat::TextDC* dc = nullptr;
    switch (c.setup) {
      case StillDrawing:
        gDirectDraw->test_still_drawing(1);
        break;
      case Lost:
        s->surface->test_force_lost();
        break;
      case LostRestoreFails:
        // Video memory is gone and the re-creation fails.
        s->surface->test_force_lost();
        // Both video memory amounts are set to zero and the next creation fails, so the lost
        // surface cannot be brought back.
        gDirectDraw->test_set_video_memory(0, 0);
        gDirectDraw->test_fail_creates(1, plat::DDERR_GENERIC);
        break;
      case Busy:
        s->surface->get_dc(&dc);
        break;
    }
    s->FillAll(0x02);
    if (dc) s->surface->release_dc(dc);
    // Video memory is given back after each case, because all cases share one device.
    gDirectDraw->test_set_video_memory(64u << 20, 0);
    std::vector<int> codes;
    for (auto& r : reports.Take()) codes.push_back(r.code);
    EXPECT_EQ(codes, c.codes);
    if (c.filled) EXPECT_EQ(pelAt(s.get(), 3, 3), 0x02u);
    if (c.setup == Busy) EXPECT_EQ(pelAt(s.get(), 3, 3), 0x01u);
    // When restoring fails, the surface pointer is left null.
    if (c.setup == LostRestoreFails) EXPECT_EQ(s->surface, nullptr);
  }
}

TEST_F(Surfaces, LostSurfaceIsRecreatedOneMemoryKindLower) {
  auto s = Make(64, 64, 1);
  plat::SurfaceDesc d;
  s->surface->get_desc(d);
  ASSERT_TRUE(d.caps & plat::DDSCAPS_LOCALVIDMEM);
  // The display mode changes under the program: the next lock re-creates.
  gDirectDraw->test_lose_all();
  gDirectDraw->test_set_video_memory(0, 1u << 20);
  const imgRect r{1, 1, 2, 2};
  s->Lock(&r, img_LOCK_RW);
  EXPECT_NE(s->data, nullptr);
  s->Unlock();
  s->surface->get_desc(d);
  EXPECT_TRUE(d.caps & plat::DDSCAPS_NONLOCALVIDMEM);
  gDirectDraw->test_lose_all();
  // With no video memory left, the fill re-creates the surface in system memory, and the fill
  // still lands.
  gDirectDraw->test_set_video_memory(0, 0);
  s->FillAll(0x42);
  s->surface->get_desc(d);
  EXPECT_TRUE(d.caps & plat::DDSCAPS_SYSTEMMEMORY);
  EXPECT_EQ(pelAt(s.get(), 63, 63), 0x42u);
  EXPECT_TRUE(reports.Take().empty());
}

TEST_F(Surfaces, RestoreKeepsTheLockAndTheColourKey) {
  auto s = Make(8, 8, 1);
  s->FillAll(0x01);
  s->SetColorKey(0x00FF00FF);
  const imgRect r{2, 3, 4, 4};
  s->Lock(&r, img_LOCK_RW);
  ASSERT_NE(s->data, nullptr);
  // The surface is lost while locked over {2, 3, 4, 4}.
  s->surface->test_force_lost();
  EXPECT_EQ(s->Restore(), 1);
  ASSERT_NE(s->data, nullptr);  // locked again over the same rectangle
  EXPECT_EQ(s->lockRect.x, 2);
  EXPECT_EQ(s->lockRect.y, 3);
  s->Unlock();
  // The restored keyed surface is filled with its key and keyed again.
  EXPECT_EQ(pelAt(s.get(), 0, 0), 0x00FF00FFu);
  uint32_t lo = 0, hi = 0;
  EXPECT_TRUE(s->surface->color_key(lo, hi));
  EXPECT_EQ(lo, 0x00FF00FFu);
  EXPECT_EQ(s->Restore(), 1);  // not lost
  EXPECT_TRUE(reports.Take().empty());
}

TEST_F(Surfaces, FlipChainBackBufferIsRestoredThroughThePrimary) {
  // A 16-bit flip chain at 320 x 240 gives the device a primary and a back buffer.
  grSetMode(grFLAG_FLIP, 320, 240, 16);
  gSurfDxdCTy* back = gDevice->backBuffer;
  gDirectDraw->test_lose_all();
  EXPECT_EQ(back->surface->is_lost(), plat::DDERR_SURFACELOST);
  // Restoring the back buffer brings back the primary as well: both report DD_OK afterwards.
  EXPECT_EQ(back->Restore(), 1);
  EXPECT_EQ(back->surface->is_lost(), plat::DD_OK);
  EXPECT_EQ(gDevice->primary->surface->is_lost(), plat::DD_OK);
  EXPECT_TRUE(reports.Take().empty());
}

TEST_F(Surfaces, TextContextAndClone) {
  auto s = Make(8, 8);
  const imgRect r{0, 0, 1, 1};
  s->Lock(&r, img_LOCK_RW);
  // GetDC releases the lock, so data is null while the context is held.
  plat::TextDC* dc = s->GetDC();  // unlocks first
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(s->data, nullptr);
  s->ReleaseDC(dc);
  s->surface->test_force_lost();
  gDirectDraw->test_fail_creates(0);
  plat::TextDC* again = s->GetDC();  // restored first
  EXPECT_NE(again, nullptr);
  s->ReleaseDC(again);
  // After ReleaseDC the surface hands out a new context.
  EXPECT_EQ(s->surface->get_dc(&dc), plat::DD_OK);  // released: a new one can be had
  s->surface->release_dc(dc);
  // Cloning is refused; the last report is "currently not available" with its platform text.
  EXPECT_EQ(s->Clone(), nullptr);
  auto got = reports.Take();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().code, plat::DDERR_CURRENTLYNOTAVAIL);
  EXPECT_EQ(got.back().text, "Support is currently not available.");
}

}  // namespace
