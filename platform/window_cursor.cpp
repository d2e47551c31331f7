// The cursor's display counter: visible while it is 0 or more.
#include <atomic>

#include "platform/sdl_internal.h"

namespace plat {
namespace {
std::atomic<int> g_count{0};
}

int show_cursor_count(bool show) {
  const int n = show ? ++g_count : --g_count;
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(n >= 0 ? SDL_ENABLE : SDL_DISABLE);
  return n;
}

}  // namespace plat
