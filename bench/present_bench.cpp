// Present: back buffer rectangles copied to the window through the display
// device (windowed 32-bit primary, full-screen 16-bit primary converted at
// present), against SDL_BlitSurface + SDL_UpdateWindowSurfaceRects of the
// same rectangles.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/display.h"
#include "bench/bench_window.h"
#include "platform/window.h"

namespace {
using benchwin::kW;
using benchwin::kH;

plat::Hwnd window() { return benchwin::window("PresentBench"); }

std::vector<plat::Rect> rects_for(bool full) {
  if (full) return {{0, 0, kW, kH}};
  std::vector<plat::Rect> v;
  for (int i = 0; i < 8; ++i) v.push_back({32 * (3 * i + 1), 24 * (2 * i + 1), 32 * (3 * i + 2), 24 * (2 * i + 2)});
  return v;
}

struct Device {
  std::unique_ptr<plat::DisplayDevice> dev;
  plat::Surface* prim = nullptr;
  plat::Surface* back = nullptr;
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
    ok = true;
  }
  ~Device() {
    if (back) back->release();
    if (prim) prim->release();
  }
};

void present_device(benchmark::State& st, int bits, bool full, bool batched) {
  Device d(bits);
  if (!d.ok) {
    st.SkipWithError("no device");
    return;
  }
  const auto rects = rects_for(full);
  plat::Point o{0, 0};
  if (bits != 16) plat::client_to_screen(window(), o);
  d.dev->set_auto_present(!batched);
  for (auto _ : st) {
    for (const plat::Rect& r : rects) {
      const plat::Rect dst{r.left + o.x, r.top + o.y, r.right + o.x, r.bottom + o.y};
      d.prim->blt(&dst, d.back, &r, 0);
    }
    if (batched) d.dev->present();
  }
  st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(rects.size()));
}

void present_sdl(benchmark::State& st, int bits, bool full) {
  if (!window()) {
    st.SkipWithError("no window");
    return;
  }
  SDL_Window* win = nullptr;  // the one window the bench made
  for (Uint32 id = 1; id < 64 && !win; ++id) win = SDL_GetWindowFromID(id);
  SDL_Surface* ws = win ? SDL_GetWindowSurface(win) : nullptr;
  if (!ws) {
    st.SkipWithError("no window surface");
    return;
  }
  SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, bits, bits == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888);
  SDL_FillRect(src, nullptr, 0x1234);
  std::vector<SDL_Rect> rects;
  for (const plat::Rect& r : rects_for(full)) rects.push_back({r.left, r.top, r.width(), r.height()});
  for (auto _ : st) {
    for (SDL_Rect r : rects) {
      SDL_Rect dst = r;
      SDL_BlitSurface(src, &r, ws, &dst);
    }
    SDL_UpdateWindowSurfaceRects(win, rects.data(), static_cast<int>(rects.size()));
  }
  SDL_FreeSurface(src);
  st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(rects.size()));
}
}  // namespace

BENCHMARK_CAPTURE(present_device, windowed32_full, 32, true, false);
BENCHMARK_CAPTURE(present_device, windowed32_cells, 32, false, false);
BENCHMARK_CAPTURE(present_device, windowed32_cells_batched, 32, false, true);
BENCHMARK_CAPTURE(present_device, fullscreen16_full, 16, true, false);
BENCHMARK_CAPTURE(present_device, fullscreen16_cells, 16, false, false);
BENCHMARK_CAPTURE(present_device, fullscreen16_cells_batched, 16, false, true);
BENCHMARK_CAPTURE(present_sdl, sdl32_full, 32, true);
BENCHMARK_CAPTURE(present_sdl, sdl32_cells, 32, false);
BENCHMARK_CAPTURE(present_sdl, sdl16_full, 16, true);
BENCHMARK_CAPTURE(present_sdl, sdl16_cells, 16, false);

BENCHMARK_MAIN();
