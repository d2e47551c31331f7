#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <string>

#include "platform/display.h"
#include "platform/first_frame.h"
#include "platform/window.h"

using namespace plat;

namespace {
void drain_messages() {
  Msg m;
  while (peek_message(m, nullptr, PM_REMOVE))
    if (m.message == WM_PAINT) def_window_proc(m.hwnd, WM_PAINT, 0, 0);
}

uint32_t pel_at(const LockedPels& lp, int x, int y) {
  const int bpp = pel_kind_bytes(lp.pel_kind);
  const uint8_t* p = lp.bits + static_cast<size_t>(y) * lp.pitch + static_cast<size_t>(x) * bpp;
  uint32_t v = 0;
  for (int i = 0; i < bpp; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
  return v;
}

uint32_t read_pel(Surface* s, int x, int y) {
  LockedPels lp;
  if (s->lock(lp) != DD_OK) return 0xDEADBEEF;
  const uint32_t v = pel_at(lp, x, y);
  s->unlock();
  return v;
}

// A colour (0x00RRGGBB) as a pel of a kind.
uint32_t pack(int kind, uint32_t rgb) {
  const uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  switch (kind) {
    case PEL_R5G6B5: return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    case PEL_X1R5G5B5: return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    default: return rgb;
  }
}

class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WindowParams p;
    p.window_class = "DisplayTestClass";
    p.caption = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    p.width = 160;
    p.height = 120;
    hwnd = create_window(p);
    ASSERT_NE(hwnd, nullptr);
    show_window(hwnd, SW_SHOWNORMAL);
    drain_messages();
    ASSERT_EQ(DisplayDevice::create(dev), DD_OK);
  }
  void TearDown() override {
    for (Surface* s : made) s->release();
    dev.reset();
    destroy_window(hwnd);
    drain_messages();
  }
  Surface* make(int w, int h, int kind, unsigned caps = DDSCAPS_SYSTEMMEMORY) {
    SurfaceDesc d;
    d.caps = DDSCAPS_OFFSCREENPLAIN | caps;
    d.width = w;
    d.height = h;
    d.pel_kind = kind;
    Surface* s = nullptr;
    EXPECT_EQ(dev->create_surface(d, &s), DD_OK);
    if (s) made.push_back(s);
    return s;
  }
  void drop(Surface* s) {
    std::erase(made, s);
    s->release();
  }
  // The primary of a windowed device.
  Surface* windowed_primary() {
    EXPECT_EQ(dev->set_cooperative_level(hwnd, DDSCL_NORMAL), DD_OK);
    SurfaceDesc d;
    d.caps = DDSCAPS_PRIMARYSURFACE;
    Surface* prim = nullptr;
    EXPECT_EQ(dev->create_surface(d, &prim), DD_OK);
    if (prim) made.push_back(prim);
    return prim;
  }
  Hwnd hwnd = nullptr;
  std::unique_ptr<DisplayDevice> dev;
  std::vector<Surface*> made;
};

class SurfaceKindTest : public DisplayTest, public ::testing::WithParamInterface<int> {};
}  // namespace

TEST_P(SurfaceKindTest, LockFillBlitKeyAndStretch) {
  const int kind = GetParam();
  ASSERT_EQ(dev->set_cooperative_level(hwnd, DDSCL_NORMAL), DD_OK);
  const uint32_t A = pack(kind, 0x102030), B = pack(kind, 0xFF0000), C = pack(kind, 0x00FF00),
                 K = pack(kind, 0xFF00FF);
  Surface* s = make(13, 7, kind);
  ASSERT_NE(s, nullptr);
  LockedPels lp;
  ASSERT_EQ(s->lock(lp), DD_OK);
  EXPECT_EQ(lp.pel_kind, kind);
  EXPECT_EQ(lp.width, 13);
  EXPECT_EQ(lp.height, 7);
  EXPECT_EQ(lp.pitch, (13 * pel_kind_bytes(kind) + 3) & ~3);
  LockedPels again;
  EXPECT_EQ(s->lock(again), DDERR_SURFACEBUSY);
  EXPECT_EQ(s->color_fill(nullptr, A), DDERR_SURFACEBUSY);
  ASSERT_EQ(s->unlock(), DD_OK);
  EXPECT_EQ(s->unlock(), DDERR_NOTLOCKED);

  // Fill: whole, then a rectangle partly outside (clipped).
  ASSERT_EQ(s->color_fill(nullptr, A), DD_OK);
  Rect fr{10, 5, 20, 20};
  ASSERT_EQ(s->color_fill(&fr, B), DD_OK);
  EXPECT_EQ(read_pel(s, 9, 6), A);
  EXPECT_EQ(read_pel(s, 10, 5), B);
  EXPECT_EQ(read_pel(s, 12, 6), B);
  EXPECT_EQ(read_pel(s, 12, 4), A);

  // Plain blit of a rectangle.
  Surface* t = make(13, 7, kind);
  ASSERT_EQ(t->color_fill(nullptr, C), DD_OK);
  Rect sr{9, 4, 12, 6}, dr{0, 0, 3, 2};
  ASSERT_EQ(t->blt(&dr, s, &sr, 0), DD_OK);
  EXPECT_EQ(read_pel(t, 0, 0), A);
  EXPECT_EQ(read_pel(t, 1, 1), B);
  EXPECT_EQ(read_pel(t, 3, 0), C);
  EXPECT_EQ(read_pel(t, 0, 2), C);

  // Keyed blit: key-coloured source pels leave the target.
  Surface* k = make(4, 1, kind);
  ASSERT_EQ(k->color_fill(nullptr, K), DD_OK);
  Rect one{1, 0, 2, 1};
  ASSERT_EQ(k->color_fill(&one, B), DD_OK);
  Rect kd{0, 3, 4, 4};
  EXPECT_EQ(t->blt(&kd, k, nullptr, DDBLT_KEYSRC), DDERR_NOCOLORKEY);
  ASSERT_EQ(k->set_color_key(K, K), DD_OK);
  ASSERT_EQ(t->blt(&kd, k, nullptr, DDBLT_KEYSRC), DD_OK);
  EXPECT_EQ(read_pel(t, 0, 3), C);
  EXPECT_EQ(read_pel(t, 1, 3), B);
  EXPECT_EQ(read_pel(t, 2, 3), C);
  ASSERT_EQ(t->blt(&kd, k, nullptr, 0), DD_OK);  // without the flag the key is ignored
  EXPECT_EQ(read_pel(t, 0, 3), K);

  // Stretch 2x1 -> 4x2: each source pel covers a 2x2 block.
  Surface* two = make(2, 1, kind);
  Rect left{0, 0, 1, 1};
  ASSERT_EQ(two->color_fill(nullptr, C), DD_OK);
  ASSERT_EQ(two->color_fill(&left, B), DD_OK);
  Rect big{5, 0, 9, 2};
  ASSERT_EQ(t->blt(&big, two, nullptr, 0), DD_OK);
  EXPECT_EQ(read_pel(t, 5, 0), B);
  EXPECT_EQ(read_pel(t, 6, 1), B);
  EXPECT_EQ(read_pel(t, 7, 0), C);
  EXPECT_EQ(read_pel(t, 8, 1), C);
  dev->test_set_stretch(false);
  EXPECT_EQ(t->blt(&big, two, nullptr, 0), DDERR_NOSTRETCHHW);
  DeviceCaps caps;
  dev->get_caps(caps);
  EXPECT_FALSE(caps.stretch);
  dev->test_set_stretch(true);

  // Refusals.
  Rect bad{0, 0, 14, 1};
  EXPECT_EQ(t->blt(nullptr, s, &bad, 0), DDERR_INVALIDRECT);
  Rect inverted{3, 0, 1, 1};
  EXPECT_EQ(t->blt(&inverted, s, nullptr, 0), DDERR_INVALIDRECT);
  EXPECT_EQ(t->blt(nullptr, nullptr, nullptr, 0), DDERR_INVALIDPARAMS);
  Surface* other = make(13, 7, kind == PEL_X8R8G8B8 ? PEL_R5G6B5 : PEL_X8R8G8B8);
  EXPECT_EQ(t->blt(nullptr, other, nullptr, 0), E_NOTIMPL);
  Rect far{100, 100, 103, 102};
  EXPECT_EQ(t->blt(&far, s, &sr, 0), DD_OK);  // wholly outside: nothing to do

  // Overlapping blit within one surface reads the source before writing.
  Surface* row = make(4, 1, kind);
  for (int x = 0; x < 4; ++x) {
    Rect px{x, 0, x + 1, 1};
    row->color_fill(&px, pack(kind, 0x080808u * static_cast<uint32_t>(x + 1)));
  }
  const uint32_t p0 = read_pel(row, 0, 0), p1 = read_pel(row, 1, 0), p2 = read_pel(row, 2, 0);
  Rect src3{0, 0, 3, 1}, dst3{1, 0, 4, 1};
  ASSERT_EQ(row->blt(&dst3, row, &src3, 0), DD_OK);
  EXPECT_EQ(read_pel(row, 1, 0), p0);
  EXPECT_EQ(read_pel(row, 2, 0), p1);
  EXPECT_EQ(read_pel(row, 3, 0), p2);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SurfaceKindTest,
                         ::testing::Values(PEL_R8G8B8, PEL_X8R8G8B8, PEL_R5G6B5, PEL_X1R5G5B5),
                         [](const auto& info) { return "kind" + std::to_string(info.param); });

TEST_F(DisplayTest, CreationNeedsALevelAndValidSizes) {
  SurfaceDesc d;
  d.caps = DDSCAPS_OFFSCREENPLAIN;
  d.width = d.height = 8;
  Surface* s = nullptr;
  EXPECT_EQ(dev->create_surface(d, &s), DDERR_NOCOOPERATIVELEVELSET);
  ASSERT_EQ(dev->set_cooperative_level(hwnd, DDSCL_NORMAL), DD_OK);
  EXPECT_EQ(dev->set_display_mode(640, 480, 16), DDERR_NOEXCLUSIVEMODE);
  for (auto [w, h] : {std::pair{0, 8}, {8, -1}, {20000, 8}}) {
    d.width = w;
    d.height = h;
    EXPECT_EQ(dev->create_surface(d, &s), DDERR_INVALIDPARAMS);
    EXPECT_EQ(s, nullptr);
  }
  d.width = d.height = 8;
  d.pel_kind = 3;
  EXPECT_EQ(dev->create_surface(d, &s), DDERR_INVALIDPARAMS);
  d.pel_kind = PEL_NONE;
  d.caps |= DDSCAPS_VIDEOMEMORY | DDSCAPS_SYSTEMMEMORY;
  EXPECT_EQ(dev->create_surface(d, &s), DDERR_INVALIDCAPS);
  // A flip chain needs exclusive full screen.
  SurfaceDesc p;
  p.caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
  p.back_buffer_count = 1;
  EXPECT_EQ(dev->create_surface(p, &s), DDERR_NOEXCLUSIVEMODE);
  // Off-screen surfaces take the window's format by default.
  Surface* o = make(4, 4, PEL_NONE);
  PixelFormat pf;
  o->get_pixel_format(pf);
  EXPECT_EQ(pf.kind, dev->display_pel_kind());
  EXPECT_NE(pf.kind, PEL_NONE);
}

TEST_F(DisplayTest, VideoMemoryIsCountedAndFallsBack) {
  ASSERT_EQ(dev->set_cooperative_level(hwnd, DDSCL_NORMAL), DD_OK);
  dev->test_set_video_memory(100 * 100 * 4, 0);
  DeviceCaps caps;
  dev->get_caps(caps);
  EXPECT_EQ(caps.vid_mem_free, 40000u);
  Surface* a = make(100, 100, PEL_X8R8G8B8, DDSCAPS_VIDEOMEMORY);
  ASSERT_NE(a, nullptr);
  dev->get_caps(caps);
  EXPECT_EQ(caps.vid_mem_total, 40000u);
  EXPECT_EQ(caps.vid_mem_free, 0u);
  SurfaceDesc d;
  d.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY;
  d.width = d.height = 10;
  Surface* s = nullptr;
  EXPECT_EQ(dev->create_surface(d, &s), DDERR_OUTOFVIDEOMEMORY);
  d.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY | DDSCAPS_NONLOCALVIDMEM;
  EXPECT_EQ(dev->create_surface(d, &s), DDERR_OUTOFVIDEOMEMORY);
  // Without a memory kind asked for, a surface goes to system memory when video memory is full.
  Surface* b = make(10, 10, PEL_X8R8G8B8, 0);
  SurfaceDesc got;
  b->get_desc(got);
  EXPECT_TRUE(got.caps & DDSCAPS_SYSTEMMEMORY);
  drop(a);
  dev->get_caps(caps);
  EXPECT_EQ(caps.vid_mem_free, 40000u);

  dev->test_fail_creates(1);
  d.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
  EXPECT_EQ(dev->create_surface(d, &s), DDERR_OUTOFVIDEOMEMORY);
  ASSERT_EQ(dev->create_surface(d, &s), DD_OK);
  s->release();
}

TEST_F(DisplayTest, LostSurfacesRefuseUntilRestored) {
  ASSERT_EQ(dev->set_cooperative_level(hwnd, DDSCL_NORMAL), DD_OK);
  dev->test_set_video_memory(64 * 64 * 4, 0);
  Surface* v = make(64, 64, PEL_X8R8G8B8, DDSCAPS_VIDEOMEMORY);
  Surface* sys = make(8, 8, PEL_X8R8G8B8, DDSCAPS_SYSTEMMEMORY);
  ASSERT_EQ(v->color_fill(nullptr, 0x123456), DD_OK);

  v->test_force_lost();
  LockedPels lp;
  EXPECT_EQ(v->is_lost(), DDERR_SURFACELOST);
  EXPECT_EQ(v->lock(lp), DDERR_SURFACELOST);
  EXPECT_EQ(lp.bits, nullptr);
  EXPECT_EQ(v->color_fill(nullptr, 0), DDERR_SURFACELOST);
  EXPECT_EQ(sys->blt(nullptr, v, nullptr, 0), DDERR_SURFACELOST);
  EXPECT_EQ(v->blt(nullptr, sys, nullptr, 0), DDERR_SURFACELOST);
  TextDC* dc = nullptr;
  EXPECT_EQ(v->get_dc(&dc), DDERR_SURFACELOST);
  EXPECT_EQ(v->restore(), DD_OK);
  EXPECT_EQ(v->is_lost(), DD_OK);
  EXPECT_EQ(read_pel(v, 3, 3), 0x123456u);

  // Its video memory was taken while it was lost: restore cannot get it back.
  v->test_force_lost();
  Surface* thief = make(64, 64, PEL_X8R8G8B8, DDSCAPS_VIDEOMEMORY);
  ASSERT_NE(thief, nullptr);
  EXPECT_EQ(v->restore(), DDERR_OUTOFVIDEOMEMORY);
  drop(thief);
  EXPECT_EQ(v->restore(), DD_OK);

  // Losing everything spares system memory.
  dev->test_lose_all();
  EXPECT_EQ(v->is_lost(), DDERR_SURFACELOST);
  EXPECT_EQ(sys->is_lost(), DD_OK);
  EXPECT_EQ(v->restore(), DD_OK);

  // Still drawing: answered once, then the call goes through.
  dev->test_still_drawing(1);
  EXPECT_EQ(v->color_fill(nullptr, 1), DDERR_WASSTILLDRAWING);
  EXPECT_EQ(v->color_fill(nullptr, 1), DD_OK);
}

TEST_F(DisplayTest, FlipChainAndModeChanges) {
  ASSERT_EQ(dev->set_cooperative_level(hwnd, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_ALLOWMODEX), DD_OK);
  ASSERT_EQ(dev->set_display_mode(64, 48, 16), DD_OK);
  EXPECT_EQ(dev->display_pel_kind(), PEL_R5G6B5);
  EXPECT_EQ(dev->set_display_mode(64, 48, 8), DDERR_INVALIDMODE);
  DisplayMode mode;
  dev->get_display_mode(mode);
  EXPECT_EQ(mode.width, 64);
  EXPECT_EQ(mode.bits, 16);

  SurfaceDesc d;
  d.caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
  d.back_buffer_count = 2;
  Surface* prim = nullptr;
  ASSERT_EQ(dev->create_surface(d, &prim), DD_OK);
  made.push_back(prim);
  Surface* second = nullptr;
  EXPECT_EQ(dev->create_surface(d, &second), DDERR_PRIMARYSURFACEALREADYEXISTS);
  Surface* back = nullptr;
  ASSERT_EQ(prim->attached_surface(&back), DD_OK);
  ASSERT_NE(back, nullptr);
  SurfaceDesc got;
  prim->get_desc(got);
  EXPECT_EQ(got.width, 64);
  EXPECT_EQ(got.back_buffer_count, 2);
  EXPECT_EQ(back->flip(), DDERR_NOTFLIPPABLE);

  // Three buffers go round: what is drawn into the back buffer is shown by the next flip.
  const uint32_t colours[3] = {0xF800, 0x07E0, 0x001F};
  for (uint32_t c : colours) {
    ASSERT_EQ(back->color_fill(nullptr, c), DD_OK);
    ASSERT_EQ(prim->flip(), DD_OK);
    EXPECT_EQ(read_pel(prim, 10, 10), c);
  }
  // The old fronts come round in order.
  EXPECT_EQ(read_pel(back, 0, 0), colours[0]);
  ASSERT_EQ(prim->flip(), DD_OK);
  EXPECT_EQ(read_pel(prim, 0, 0), colours[0]);
  EXPECT_EQ(read_pel(back, 0, 0), colours[1]);
  back->release();  // belongs to the chain: nothing happens
  EXPECT_EQ(back->color_fill(nullptr, 0), DD_OK);

  // A lost chain is restored through its primary.
  Surface* off = make(16, 16, PEL_NONE, DDSCAPS_VIDEOMEMORY);
  prim->test_force_lost();
  EXPECT_EQ(back->is_lost(), DDERR_SURFACELOST);
  EXPECT_EQ(back->restore(), DDERR_IMPLICITLYCREATED);
  EXPECT_EQ(prim->restore(), DD_OK);
  EXPECT_EQ(back->is_lost(), DD_OK);

  // Another mode loses video surfaces; those of the old format answer wrong mode.
  ASSERT_EQ(dev->set_display_mode(64, 48, 32), DD_OK);
  EXPECT_EQ(off->is_lost(), DDERR_SURFACELOST);
  EXPECT_EQ(off->restore(), DDERR_WRONGMODE);
  EXPECT_EQ(prim->restore(), DDERR_WRONGMODE);
  // Back to 16 bits of the same size: they restore.
  ASSERT_EQ(dev->set_display_mode(64, 48, 16), DD_OK);
  EXPECT_EQ(off->restore(), DD_OK);
  EXPECT_EQ(prim->restore(), DD_OK);

  // Leaving the front loses an exclusive device's surfaces; restore waits for the return.
  test_push_window_event(hwnd, TestWindowEvent::FocusLost);
  drain_messages();
  EXPECT_EQ(off->is_lost(), DDERR_SURFACELOST);
  EXPECT_EQ(off->restore(), DDERR_WRONGMODE);
  test_push_window_event(hwnd, TestWindowEvent::FocusGained);
  drain_messages();
  EXPECT_EQ(off->restore(), DD_OK);
  ASSERT_EQ(dev->restore_display_mode(), DD_OK);
  EXPECT_EQ(prim->restore(), DDERR_WRONGMODE);
}

// Full-screen formats are converted to the window's format when shown.
TEST_F(DisplayTest, PresentConvertsEachFullScreenFormat) {
  const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0xFFFF00, 0x808080};
  for (int bits : {15, 16, 24, 32}) {
    SCOPED_TRACE(bits);
    ASSERT_EQ(dev->set_cooperative_level(hwnd, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
    ASSERT_EQ(dev->set_display_mode(70, 10, bits), DD_OK);
    const int kind = dev->display_pel_kind();
    SurfaceDesc d;
    d.caps = DDSCAPS_PRIMARYSURFACE;
    Surface* prim = nullptr;
    ASSERT_EQ(dev->create_surface(d, &prim), DD_OK);
    Surface* back = make(70, 10, PEL_NONE);
    for (int i = 0; i < 7; ++i) {
      Rect r{i * 10, 0, i * 10 + 10, 10};
      ASSERT_EQ(back->color_fill(&r, pack(kind, colours[i])), DD_OK);
    }
    test_clear_window(hwnd, 0x123456);
    Rect part{0, 0, 60, 10};
    ASSERT_EQ(prim->blt(&part, back, &part, 0), DD_OK);
    for (int i = 0; i < 7; ++i) {
      uint32_t got = 0;
      ASSERT_TRUE(test_read_window_pel(hwnd, i * 10 + 5, 5, got));
      if (i == 6) {
        EXPECT_EQ(got, 0x123456u) << "outside the blit";
        continue;
      }
      for (int sh : {0, 8, 16}) {
        const int want = (colours[i] >> sh) & 0xFF, have = (got >> sh) & 0xFF;
        EXPECT_NEAR(have, want, 8) << std::hex << colours[i] << " -> " << got;
      }
    }
    prim->release();
    drop(back);
    ASSERT_EQ(dev->restore_display_mode(), DD_OK);
  }
}

// A windowed primary is addressed in screen coordinates and clipped to the client area.
TEST_F(DisplayTest, WindowedPrimaryShowsBlitsAtTheirClientPlace) {
  ASSERT_TRUE(move_window(hwnd, 30, 20));
  Surface* prim = windowed_primary();
  ASSERT_NE(prim, nullptr);
  SurfaceDesc got;
  prim->get_desc(got);
  EXPECT_EQ(got.width, 160);
  EXPECT_EQ(got.height, 120);
  const int kind = dev->display_pel_kind();
  Surface* back = make(160, 120, PEL_NONE);
  ASSERT_EQ(back->color_fill(nullptr, pack(kind, 0x0000FF)), DD_OK);
  test_clear_window(hwnd, 0);

  // Source {16, 24, 32, 24} drawn at (100, 50): pels (116, 74) to (147, 97).
  Point o{0, 0};
  ASSERT_TRUE(client_to_screen(hwnd, o));
  const Rect sr{16, 24, 48, 48};
  const Rect dr{o.x + 100 + 16, o.y + 50 + 24, o.x + 100 + 48, o.y + 50 + 48};
  ASSERT_EQ(prim->blt(&dr, back, &sr, 0), DD_OK);
  uint32_t px = 0;
  for (auto [x, y, want] : {std::tuple{116, 74, 0xFFu}, {147, 97, 0xFFu}, {115, 74, 0u}, {148, 97, 0u},
                            {116, 73, 0u}, {147, 98, 0u}}) {
    ASSERT_TRUE(test_read_window_pel(hwnd, x, y, px));
    EXPECT_EQ(px, want) << x << "," << y;
  }
  // Partly outside the client area: the rest is clipped away.
  const Rect edge{o.x + 150, o.y + 110, o.x + 182, o.y + 134};
  ASSERT_EQ(prim->blt(&edge, back, &sr, 0), DD_OK);
  ASSERT_TRUE(test_read_window_pel(hwnd, 159, 119, px));
  EXPECT_EQ(px, 0xFFu);
}

namespace {

// Work that waits for the first shown frame: it waits while a window has
// shown nothing (up to its limit, or until cancelled), and not at all once
// a present has put pels in a window.
TEST_F(DisplayTest, TheFirstShownFrameReleasesItsWaiters) {
  using namespace std::chrono;
  std::atomic<bool> cancel{false};
  if (!detail::frame_shown()) {
    auto t0 = steady_clock::now();
    detail::wait_first_frame(milliseconds(60), cancel);
    EXPECT_GE(duration_cast<milliseconds>(steady_clock::now() - t0).count(), 55);
    cancel = true;
    t0 = steady_clock::now();
    detail::wait_first_frame(seconds(30), cancel);
    EXPECT_LT(duration_cast<milliseconds>(steady_clock::now() - t0).count(), 1000);
    cancel = false;
  }
  Surface* primary = windowed_primary();
  ASSERT_NE(primary, nullptr);
  Point o{0, 0};
  client_to_screen(hwnd, o);
  const Rect at{o.x, o.y, o.x + 8, o.y + 8};
  ASSERT_EQ(primary->color_fill(&at, 0x123456), DD_OK);  // shown at once (auto present)
  EXPECT_TRUE(detail::frame_shown());
  const auto t0 = steady_clock::now();
  detail::wait_first_frame(seconds(30), cancel);
  EXPECT_LT(duration_cast<milliseconds>(steady_clock::now() - t0).count(), 1000);
}

}  // namespace

namespace {

// A full-screen 16-bit primary converted at present: after blits of the
// same and of changed pels, fills, locked writes and text, the window shows
// what a conversion of the whole primary shows.
TEST_F(DisplayTest, PresentOfChangedRowsShowsTheWholePrimary) {
  ASSERT_EQ(dev->set_cooperative_level(hwnd, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
  ASSERT_EQ(dev->set_display_mode(40, 30, 16), DD_OK);
  SurfaceDesc d;
  d.caps = DDSCAPS_PRIMARYSURFACE;
  Surface* prim = nullptr;
  ASSERT_EQ(dev->create_surface(d, &prim), DD_OK);
  made.push_back(prim);
  Surface* back = make(40, 30, PEL_NONE);
  auto window = [&] {
    std::vector<uint32_t> v;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) {
        uint32_t p = 0;
        EXPECT_TRUE(test_read_window_pel(hwnd, x, y, p));
        v.push_back(p);
      }
    return v;
  };
  // The window as a conversion of the whole primary makes it; afterwards
  // the device knows the window's rows again, so that the next present
  // converts only what changed.
  auto whole = [&] {
    test_clear_window(hwnd, 0x123456);
    LockedPels lp;
    EXPECT_EQ(prim->lock(lp), DD_OK);
    prim->unlock();  // marks the whole primary
    return window();
  };
  const Rect all{0, 0, 40, 30};
  for (int i = 0; i < 6; ++i) {
    const Rect band{0, i * 5, 40, i * 5 + 5};
    ASSERT_EQ(back->color_fill(&band, 0x1111u * uint32_t(i + 1)), DD_OK);
  }
  ASSERT_EQ(prim->blt(&all, back, &all, 0), DD_OK);
  auto shown = window();
  EXPECT_EQ(shown, whole());
  ASSERT_EQ(prim->blt(&all, back, &all, 0), DD_OK);  // the same pels again
  shown = window();
  EXPECT_EQ(shown, whole());
  const Rect spot{3, 7, 9, 8};
  ASSERT_EQ(back->color_fill(&spot, 0xF81F), DD_OK);
  ASSERT_EQ(prim->blt(&all, back, &all, 0), DD_OK);  // one row changed
  shown = window();
  EXPECT_NE(shown[7 * 40 + 5], shown[6 * 40 + 5]);
  EXPECT_EQ(shown, whole());
  const Rect cell{16, 12, 24, 20};
  ASSERT_EQ(prim->color_fill(&cell, 0x07E0), DD_OK);
  shown = window();
  EXPECT_EQ(shown, whole());
  LockedPels lp;
  ASSERT_EQ(prim->lock(lp), DD_OK);
  lp.bits[size_t(25) * lp.pitch + 2 * 30] ^= 0xFF;
  ASSERT_EQ(prim->unlock(), DD_OK);
  shown = window();
  EXPECT_EQ(shown, whole());
  const Rect part{8, 4, 32, 26};
  ASSERT_EQ(prim->blt(&part, back, &part, 0), DD_OK);  // a part back as it was
  shown = window();
  EXPECT_EQ(shown, whole());
}

// Random changes and presents on full-screen primaries converted at present:
// rectangles with edges anywhere (the right edge of the screen among them),
// rows wider than one word of the device's change marks, several
// rectangles to a present, and windows cleared behind the device's back.
// After every step each pel shown since the last clear is the conversion of
// the primary's pel.
TEST_F(DisplayTest, PresentAfterRandomChangesShowsThePrimary) {
  struct Case {
    int w, h, bits;
  };
  const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808040};
  constexpr int kColours = 6, kCleared = -1;
  constexpr uint32_t kClear = 0x123456;
  for (const Case c : {Case{203, 37, 16}, Case{1100, 9, 16}, Case{203, 37, 32}, Case{61, 5, 15}}) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " x " + std::to_string(c.bits));
    ASSERT_EQ(dev->set_cooperative_level(hwnd, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
    ASSERT_EQ(dev->set_display_mode(c.w, c.h, c.bits), DD_OK);
    const int kind = dev->display_pel_kind();
    SurfaceDesc d;
    d.caps = DDSCAPS_PRIMARYSURFACE;
    Surface* prim = nullptr;
    ASSERT_EQ(dev->create_surface(d, &prim), DD_OK);
    Surface* back = make(c.w, c.h, PEL_NONE);
    const Rect all{0, 0, c.w, c.h};
    const size_t n = size_t(c.w) * c.h;
    // Colour indexes of the back buffer, the primary and the window, in
    // columns of each colour at first; what each colour shows as is read
    // from there.
    std::vector<int> back_model(n), primary, window;
    for (int i = 0; i < kColours; ++i) {
      const Rect band{i * c.w / kColours, 0, (i + 1) * c.w / kColours, c.h};
      ASSERT_EQ(back->color_fill(&band, pack(kind, colours[i])), DD_OK);
      for (int y = 0; y < c.h; ++y)
        for (int x = band.left; x < band.right; ++x) back_model[size_t(y) * c.w + x] = i;
    }
    test_clear_window(hwnd, kClear);
    ASSERT_EQ(prim->blt(&all, back, &all, 0), DD_OK);
    primary = window = back_model;
    uint32_t shows[kColours];
    for (int i = 0; i < kColours; ++i) ASSERT_TRUE(test_read_window_pel(hwnd, i * c.w / kColours, 0, shows[i]));
    auto check = [&](int step) {
      int wrong = 0;
      for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
          uint32_t p = 0;
          EXPECT_TRUE(test_read_window_pel(hwnd, x, y, p));
          const int i = window[size_t(y) * c.w + x];
          if (p != (i == kCleared ? kClear : shows[i]) && ++wrong == 1)
            ADD_FAILURE() << "step " << step << ": pel " << x << ", " << y << " shows " << std::hex << p;
        }
      return wrong == 0;
    };
    auto copy = [&](const std::vector<int>& from, std::vector<int>& to, const Rect& r) {
      for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) to[size_t(y) * c.w + x] = from[size_t(y) * c.w + x];
    };
    ASSERT_TRUE(check(0));
    std::mt19937 rng(uint32_t(c.w * 131 + c.bits));
    auto pick = [&](int k) { return int(rng() % uint32_t(k)); };
    auto span = [&](int k, int& lo, int& hi) {  // a quarter of them reach the end
      lo = pick(k);
      hi = pick(4) == 0 ? k : lo + 1 + pick(k - lo);
    };
    for (int step = 1; step <= 200; ++step) {
      if (pick(8) == 0) {
        test_clear_window(hwnd, kClear);
        std::fill(window.begin(), window.end(), kCleared);
      }
      const int ops = pick(3) == 0 ? 2 + pick(3) : 1;  // more than one: presented together
      if (ops > 1) dev->set_auto_present(false);
      std::vector<Rect> shown;
      for (int op = 0; op < ops; ++op) {
        Rect r;
        span(c.w, r.left, r.right);
        span(c.h, r.top, r.bottom);
        if (pick(4) == 0) {  // a fill of the primary itself
          const int colour = pick(kColours);
          ASSERT_EQ(prim->color_fill(&r, pack(kind, colours[colour])), DD_OK);
          for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) primary[size_t(y) * c.w + x] = colour;
        } else {  // a few pels of the back buffer anywhere, then a blit of a rectangle
          for (int k = pick(6); k > 0; --k) {
            const int x = pick(c.w), y = pick(c.h), i = pick(kColours);
            const Rect one{x, y, x + 1, y + 1};
            ASSERT_EQ(back->color_fill(&one, pack(kind, colours[i])), DD_OK);
            back_model[size_t(y) * c.w + x] = i;
          }
          ASSERT_EQ(prim->blt(&r, back, &r, 0), DD_OK);
          copy(back_model, primary, r);
        }
        shown.push_back(r);
      }
      if (ops > 1) dev->set_auto_present(true);
      for (const Rect& r : shown) copy(primary, window, r);
      ASSERT_TRUE(check(step));
    }
    prim->release();
    drop(back);
    ASSERT_EQ(dev->restore_display_mode(), DD_OK);
  }
}

}  // namespace

namespace {

// Full screen with a mode smaller than the display's only one (the dummy
// display's 1024 x 768): the window covers the display, shows the picture
// at its top-left corner and black beside and below it, and a return to
// the window brings back the place and size it had, after a change of mode
// in full screen too. Twice, as Alt+Enter does.
TEST_F(DisplayTest, FullScreenCoversTheDisplayAndTheWindowComesBack) {
  ASSERT_TRUE(move_window(hwnd, 30, 20));
  drain_messages();
  Point windowed{0, 0};
  ASSERT_TRUE(client_to_screen(hwnd, windowed));
  const Rect screen = work_area();
  ASSERT_GT(screen.width(), 64);
  ASSERT_GT(screen.height(), 48);
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(dev->set_cooperative_level(hwnd, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
    ASSERT_EQ(dev->set_display_mode(64, 48, 16), DD_OK);
    ASSERT_EQ(dev->set_display_mode(64, 48, 32), DD_OK);
    drain_messages();
    int w = 0, h = 0;
    ASSERT_TRUE(get_client_size(hwnd, w, h));
    EXPECT_EQ(w, screen.width());
    EXPECT_EQ(h, screen.height());
    Point corner{0, 0};
    ASSERT_TRUE(client_to_screen(hwnd, corner));
    EXPECT_EQ(corner.x, screen.left);
    EXPECT_EQ(corner.y, screen.top);

    SurfaceDesc d;
    d.caps = DDSCAPS_PRIMARYSURFACE;
    Surface* prim = nullptr;
    ASSERT_EQ(dev->create_surface(d, &prim), DD_OK);
    test_clear_window(hwnd, 0x123456);
    ASSERT_EQ(prim->color_fill(nullptr, 0x00FF00), DD_OK);
    const struct {
      int x, y;
      uint32_t rgb;
    } pels[] = {{0, 0, 0x00FF00}, {63, 47, 0x00FF00}, {64, 0, 0}, {0, 48, 0}, {w - 1, h - 1, 0}};
    for (const auto& p : pels) {
      uint32_t got = 0xDEADBEEF;
      EXPECT_TRUE(test_read_window_pel(hwnd, p.x, p.y, got));
      EXPECT_EQ(got, p.rgb) << "at " << p.x << ", " << p.y;
    }
    prim->release();

    ASSERT_EQ(dev->restore_display_mode(), DD_OK);
    ASSERT_EQ(dev->set_cooperative_level(hwnd, DDSCL_NORMAL), DD_OK);
    drain_messages();
    ASSERT_TRUE(get_client_size(hwnd, w, h));
    EXPECT_EQ(w, 160);
    EXPECT_EQ(h, 120);
    Point back{0, 0};
    ASSERT_TRUE(client_to_screen(hwnd, back));
    EXPECT_EQ(back.x, windowed.x);
    EXPECT_EQ(back.y, windowed.y);
  }
}

}  // namespace
