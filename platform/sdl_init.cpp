// SDL start-up: the video subsystem once per process, with SDL's own signal
// handlers and quit-on-last-window-close turned off (the window layer turns
// signals and closes into messages itself), and an event watch that keeps
// the input state current.
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/sdl_internal.h"

namespace plat::detail {
namespace {
std::once_flag g_once;
bool g_ok = false;

int SDLCALL watch(void*, SDL_Event* e) {
  input_on_event(*e);
  return 1;
}
}  // namespace

bool sdl_video_init() {
  std::call_once(g_once, [] {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      std::fprintf(stderr, "video: SDL could not start: %s\n", SDL_GetError());
      return;
    }
    SDL_AddEventWatch(watch, nullptr);
    g_ok = true;
  });
  return g_ok;
}

bool sdl_headless() {
  if (!sdl_video_init()) return true;
  const char* d = SDL_GetCurrentVideoDriver();
  return !d || std::strcmp(d, "dummy") == 0 || std::strcmp(d, "offscreen") == 0;
}

}  // namespace plat::detail

namespace plat {
bool video_headless() { return detail::sdl_headless(); }
}  // namespace plat
