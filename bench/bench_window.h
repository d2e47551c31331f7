// A shown 800x600 window on SDL's dummy video driver, made once per
// benchmark binary, for the benchmarks that present to a window.
#pragma once
#include <cstdlib>
#include <string>

#include "platform/window.h"

namespace benchwin {

constexpr int kW = 800, kH = 600;

inline plat::Hwnd window(const char* window_class) {
  static plat::Hwnd h = [window_class] {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    plat::WindowParams p;
    p.window_class = window_class;
    p.caption = window_class;
    p.width = kW;
    p.height = kH;
    plat::Hwnd w = plat::create_window(p);
    plat::show_window(w, plat::SW_SHOW);
    return w;
  }();
  return h;
}

}  // namespace benchwin
