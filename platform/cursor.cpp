// Cursor display counter; the real cursor follows it once SDL's video runs.
#include "platform/cursor.h"

#include <atomic>

#include "platform/sdl_internal.h"

namespace plat {
namespace {
std::atomic<int> g_count{0};

int apply(int n) {
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(n >= 0 ? SDL_ENABLE : SDL_DISABLE);
  return n;
}
}  // namespace

int show_cursor(bool show) { return apply(show ? ++g_count : --g_count); }
int cursor_count() { return g_count.load(); }
bool cursor_visible() { return g_count.load() >= 0; }
void set_cursor_count(int count) { apply(g_count = count); }

}  // namespace plat
