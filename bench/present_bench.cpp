// Present: back buffer rectangles copied to the window through the display
// device (windowed 32-bit primary, full-screen 16-bit primary converted at
// present), against SDL_BlitSurface + SDL_UpdateWindowSurfaceRects of the
// same rectangles (present_sdl). Every compared case writes new pels into
// the presented rectangles before each present, the same way on both sides,
// so that neither side can skip a row. "_unchanged": the same pels every
// time, as a game frame often presents; ours only (it leaves rows that hold
// their pels already alone), not to be set beside SDL.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/bench_present.h"
#include "bench/bench_window.h"
#include "platform/display.h"
#include "platform/window.h"

namespace {
using benchwin::kW;
using benchwin::kH;

plat::Hwnd window() { return benchwin::window("PresentBench"); }

struct Device {
  std::unique_ptr<plat::DisplayDevice> dev;
  plat::Surface* prim = nullptr;
  plat::Surface* back = nullptr;
  plat::LockedPels pels;  // the back buffer's (system memory: they stay put)
  bool ok = false;
  explicit Device(int bits) {
    plat::Hwnd h = window();
    if (!h || plat::DisplayDevice::create(dev) != plat::DD_OK) return;
    if (bits == 16) {
      if (dev->set_cooperative_level(h, plat::DDSCL_FULLSCREEN | plat::DDSCL_EXCLUSIVE) != plat::DD_OK) return;
      if (dev->set_display_mode(kW, kH, 16) != plat::DD_OK) return;
    } else if (dev->set_cooperative_level(h, plat::DDSCL_NORMAL) != plat::DD_OK) {
      return;
    }
    plat::SurfaceDesc d;
    d.caps = plat::DDSCAPS_PRIMARYSURFACE;
    if (dev->create_surface(d, &prim) != plat::DD_OK) return;
    d = {};
    d.caps = plat::DDSCAPS_OFFSCREENPLAIN | plat::DDSCAPS_SYSTEMMEMORY;
    d.width = kW;
    d.height = kH;
    if (dev->create_surface(d, &back) != plat::DD_OK) return;
    back->color_fill(nullptr, 0x1234);
    if (back->lock(pels) != plat::DD_OK) return;
    back->unlock();
    ok = pels.bits && pels.pel_kind == benchpresent::pel_kind_of(bits);
  }
  ~Device() {
    if (back) back->release();
    if (prim) prim->release();
  }
};

void present_device(benchmark::State& st, int bits, bool full, bool batched, bool changing) {
  Device d(bits);
  if (!d.ok) {
    st.SkipWithError("no device");
    return;
  }
  const auto rects = benchpresent::rects_for(full);
  plat::Point o{0, 0};
  if (bits != 16) plat::client_to_screen(window(), o);
  d.dev->set_auto_present(!batched);
  const int bytes = bits / 8;
  uint32_t n = 0;
  for (auto _ : st) {
    if (changing) benchpresent::paint(d.pels.bits, d.pels.pitch, bytes, rects, benchpresent::frame_value(++n, bytes));
    for (const SDL_Rect& r : rects) {
      const plat::Rect src{r.x, r.y, r.x + r.w, r.y + r.h};
      const plat::Rect dst{src.left + o.x, src.top + o.y, src.right + o.x, src.bottom + o.y};
      d.prim->blt(&dst, d.back, &src, 0);
    }
    if (batched) d.dev->present();
  }
  if (changing && !benchpresent::shows(benchpresent::bench_window_surface(), rects, bits, n))
    st.SkipWithError("the window does not show the last pels");
  st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(rects.size()));
}

void present_sdl(benchmark::State& st, int bits, bool full) {
  if (!window()) {
    st.SkipWithError("no window");
    return;
  }
  const auto rects = benchpresent::rects_for(full);
  benchpresent::run_sdl(st, bits, rects);
  st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(rects.size()));
}
// The writing alone that both sides do before each present, into a frame
// of its own (the part of every compared figure that is not presenting).
void present_paint(benchmark::State& st, int bits, bool full) {
  const auto rects = benchpresent::rects_for(full);
  const int bytes = bits / 8;
  std::vector<uint8_t> frame(static_cast<size_t>(kW) * kH * bytes);
  uint32_t n = 0;
  for (auto _ : st) {
    benchpresent::paint(frame.data(), kW * bytes, bytes, rects, benchpresent::frame_value(++n, bytes));
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(rects.size()));
}
}  // namespace

// bits, whole screen, one present for all rectangles, new pels every time.
BENCHMARK_CAPTURE(present_device, windowed32_full, 32, true, false, true);
BENCHMARK_CAPTURE(present_device, windowed32_cells, 32, false, false, true);
BENCHMARK_CAPTURE(present_device, windowed32_cells_batched, 32, false, true, true);
BENCHMARK_CAPTURE(present_device, fullscreen16_full, 16, true, false, true);
BENCHMARK_CAPTURE(present_device, fullscreen16_cells, 16, false, false, true);
BENCHMARK_CAPTURE(present_device, fullscreen16_cells_batched, 16, false, true, true);
BENCHMARK_CAPTURE(present_device, fullscreen16_full_unchanged, 16, true, false, false);
BENCHMARK_CAPTURE(present_device, fullscreen16_cells_batched_unchanged, 16, false, true, false);
BENCHMARK_CAPTURE(present_sdl, sdl32_full, 32, true);
BENCHMARK_CAPTURE(present_sdl, sdl32_cells, 32, false);
BENCHMARK_CAPTURE(present_sdl, sdl16_full, 16, true);
BENCHMARK_CAPTURE(present_sdl, sdl16_cells, 16, false);
BENCHMARK_CAPTURE(present_paint, paint32_full, 32, true);
BENCHMARK_CAPTURE(present_paint, paint32_cells, 32, false);
BENCHMARK_CAPTURE(present_paint, paint16_full, 16, true);
BENCHMARK_CAPTURE(present_paint, paint16_cells, 16, false);

BENCHMARK_MAIN();
