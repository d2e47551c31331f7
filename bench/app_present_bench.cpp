// The application's present: dirty cells of an 800 x 600 screen merged into
// rectangles and copied from the back buffer to the window (windowed 32-bit,
// full-screen 16-bit converted at present), for the whole screen dirty and
// for a few dirty cells, against SDL_BlitSurface + SDL_UpdateWindowSurfaceRects
// of the same rectangles; "_changing": the cells get new pels (a fill of
// another colour, the same on both sides) before every present, so that a
// 16-bit screen converts them every time.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "gfx/device.h"
#include "gfx/screen.h"
#include "bench/bench_window.h"
#include "platform/window.h"

namespace {
using benchwin::kW;
using benchwin::kH;

plat::Hwnd window() { return benchwin::window("AppPresentBench"); }

// The marks of one frame: the whole screen, or eight scattered cells.
std::vector<imgRect> marks_for(bool full) {
  if (full) return {{0, 0, kW, kH}};
  std::vector<imgRect> v;
  for (int i = 0; i < 8; ++i) v.push_back({32 * (3 * i + 1) + 4, 24 * (2 * i + 1) + 4, 8, 8});
  return v;
}

void app_present(benchmark::State& st, int bits, bool full, bool changing = false) {
  plat::Hwnd h = window();
  if (!h) {
    st.SkipWithError("no window");
    return;
  }
  grInit(h, bits == 16 ? grFLAG_FULL_SCREEN : 0, kW, kH, bits);
  if (!gDevice || !gDevice->backBuffer || !gDevice->backBuffer->surface) {
    st.SkipWithError("no device");
    grShutdown();
    return;
  }
  dirtySetup();
  fpsSwitch = 0;
  gDevice->backBuffer->FillAll(0x1234);
  const auto marks = marks_for(full);
  size_t rects = 0;
  uint32_t colour = 0;
  for (auto _ : st) {
    if (changing)
      for (const imgRect& m : marks) {
        const imgRect cell{m.x / 32 * 32, m.y / 24 * 24, 32, 24};
        gDevice->backBuffer->Fill(++colour & 0xFFFF, &cell);
      }
    for (const imgRect& m : marks) dirtyAddXYWH(m.x, m.y, m.w, m.h);
    dirtyBuildRects();
    rects = dirtyRects.size();
    dirtyRestoreSurfaces();
    dirtyFlush();
  }
  st.counters["rects"] = double(rects);
  dirtyShutdown();
  grShutdown();
}

// The same rectangles the grid makes of the marks.
std::vector<SDL_Rect> rects_for(bool full) {
  if (full) return {{0, 0, kW, kH}};
  std::vector<SDL_Rect> v;
  for (int i = 0; i < 8; ++i) v.push_back({32 * (3 * i + 1), 24 * (2 * i + 1), 32, 24});
  return v;
}

void sdl_present(benchmark::State& st, int bits, bool full, bool changing = false) {
  if (!window()) {
    st.SkipWithError("no window");
    return;
  }
  SDL_Window* win = nullptr;
  for (Uint32 id = 1; id < 64 && !win; ++id) win = SDL_GetWindowFromID(id);
  SDL_Surface* ws = win ? SDL_GetWindowSurface(win) : nullptr;
  if (!ws) {
    st.SkipWithError("no window surface");
    return;
  }
  SDL_Surface* src =
      SDL_CreateRGBSurfaceWithFormat(0, kW, kH, bits, bits == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888);
  SDL_FillRect(src, nullptr, 0x1234);
  const auto rects = rects_for(full);
  uint32_t colour = 0;
  for (auto _ : st) {
    if (changing)
      for (SDL_Rect r : rects) SDL_FillRect(src, &r, ++colour & 0xFFFF);
    for (SDL_Rect r : rects) {
      SDL_Rect dst = r;
      SDL_BlitSurface(src, &r, ws, &dst);
    }
    SDL_UpdateWindowSurfaceRects(win, rects.data(), static_cast<int>(rects.size()));
  }
  st.counters["rects"] = double(rects.size());
  SDL_FreeSurface(src);
}
}  // namespace

BENCHMARK_CAPTURE(app_present, windowed32_full, 32, true);
BENCHMARK_CAPTURE(app_present, windowed32_cells, 32, false);
BENCHMARK_CAPTURE(app_present, fullscreen16_full, 16, true);
BENCHMARK_CAPTURE(app_present, fullscreen16_cells, 16, false);
BENCHMARK_CAPTURE(app_present, fullscreen16_cells_changing, 16, false, true);
BENCHMARK_CAPTURE(sdl_present, sdl32_full, 32, true);
BENCHMARK_CAPTURE(sdl_present, sdl32_cells, 32, false);
BENCHMARK_CAPTURE(sdl_present, sdl16_full, 16, true);
BENCHMARK_CAPTURE(sdl_present, sdl16_cells, 16, false);
BENCHMARK_CAPTURE(sdl_present, sdl16_cells_changing, 16, false, true);

BENCHMARK_MAIN();
