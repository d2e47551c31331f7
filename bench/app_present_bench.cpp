// The application's present: dirty cells of an 800 x 600 screen merged into
// rectangles and copied from the back buffer to the window (windowed 32-bit,
// full-screen 16-bit converted at present), for the whole screen dirty and
// for a few dirty cells, against SDL_BlitSurface + SDL_UpdateWindowSurfaceRects
// of the same rectangles (sdl_present). Every compared case writes new pels
// into the rectangles before each present, the same way on both sides, so
// that neither side can skip a row. "_unchanged": the same pels every time,
// as a game frame often presents; ours only, not to be set beside SDL.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "bench/bench_present.h"
#include "bench/bench_window.h"
#include "gfx/device.h"
#include "gfx/screen.h"
#include "platform/display.h"
#include "platform/window.h"

namespace {
plat::Hwnd window() { return benchwin::window("AppPresentBench"); }

// The marks of one frame: the whole screen, or a small mark inside each of
// the cells that the grid makes into the rectangles of rects_for(full).
std::vector<imgRect> marks_for(const benchpresent::Rects& rects) {
  std::vector<imgRect> v;
  for (const SDL_Rect& r : rects) v.push_back(r.w == benchwin::kW ? imgRect{r.x, r.y, r.w, r.h} : imgRect{r.x + 4, r.y + 4, 8, 8});
  return v;
}

void app_present(benchmark::State& st, int bits, bool full, bool changing) {
  plat::Hwnd h = window();
  if (!h) {
    st.SkipWithError("no window");
    return;
  }
  grInit(h, bits == 16 ? grFLAG_FULL_SCREEN : 0, benchwin::kW, benchwin::kH, bits);
  plat::LockedPels pels;  // the back buffer's (system memory: they stay put)
  plat::Surface* back = gDevice && gDevice->backBuffer ? gDevice->backBuffer->surface : nullptr;
  if (!back || back->lock(pels) != plat::DD_OK || back->unlock() != plat::DD_OK || pels.pel_kind != benchpresent::pel_kind_of(bits)) {
    st.SkipWithError("no device");
    grShutdown();
    return;
  }
  dirtySetup();
  fpsSwitch = 0;
  gDevice->backBuffer->FillAll(0x1234);
  const auto rects = benchpresent::rects_for(full);
  const auto marks = marks_for(rects);
  const int bytes = bits / 8;
  size_t shown = 0;
  uint32_t n = 0;
  for (auto _ : st) {
    if (changing) benchpresent::paint(pels.bits, pels.pitch, bytes, rects, benchpresent::frame_value(++n, bytes));
    for (const imgRect& m : marks) dirtyAddXYWH(m.x, m.y, m.w, m.h);
    dirtyBuildRects();
    shown = dirtyRects.size();
    dirtyRestoreSurfaces();
    dirtyFlush();
  }
  if (changing && !benchpresent::shows(benchpresent::bench_window_surface(), rects, bits, n))
    st.SkipWithError("the window does not show the last pels");
  st.counters["rects"] = double(shown);
  dirtyShutdown();
  grShutdown();
}

void sdl_present(benchmark::State& st, int bits, bool full) {
  if (!window()) {
    st.SkipWithError("no window");
    return;
  }
  const auto rects = benchpresent::rects_for(full);
  benchpresent::run_sdl(st, bits, rects);
  st.counters["rects"] = double(rects.size());
}
}  // namespace

// bits, whole screen, new pels every time.
BENCHMARK_CAPTURE(app_present, windowed32_full, 32, true, true);
BENCHMARK_CAPTURE(app_present, windowed32_cells, 32, false, true);
BENCHMARK_CAPTURE(app_present, fullscreen16_full, 16, true, true);
BENCHMARK_CAPTURE(app_present, fullscreen16_cells, 16, false, true);
BENCHMARK_CAPTURE(app_present, fullscreen16_full_unchanged, 16, true, false);
BENCHMARK_CAPTURE(app_present, fullscreen16_cells_unchanged, 16, false, false);
BENCHMARK_CAPTURE(sdl_present, sdl32_full, 32, true);
BENCHMARK_CAPTURE(sdl_present, sdl32_cells, 32, false);
BENCHMARK_CAPTURE(sdl_present, sdl16_full, 16, true);
BENCHMARK_CAPTURE(sdl_present, sdl16_cells, 16, false);

BENCHMARK_MAIN();
