// Full screen for the SDL window. A request for full screen on X11 goes to
// the window manager, and SDL takes the window at once for the size of the
// full-screen mode at the display's corner. Without a window manager nobody
// answers the request: the server keeps the window where and as large as it
// was, while SDL's window surface has the mode's size, and the picture shows
// shifted or cut off. So the window is first moved and sized to where full
// screen puts it, as a window, which the server does whoever manages it (or
// nobody), and is brought back to its own rectangle as a window afterwards.
#include "platform/full_screen_window.h"

namespace plat::detail {

bool full_screen_place(SDL_Window* win, int width, int height, SDL_Rect& place) {
  SDL_DisplayMode want{};
  want.w = width;
  want.h = height;
  if (SDL_SetWindowDisplayMode(win, &want) != 0) return false;
  SDL_DisplayMode got{};
  const int display = SDL_GetWindowDisplayIndex(win);
  if (display < 0 || SDL_GetWindowDisplayMode(win, &got) != 0 || got.w <= 0 || got.h <= 0) return false;
  SDL_Rect bounds{};
  if (SDL_GetDisplayBounds(display, &bounds) != 0) return false;
  place = {bounds.x, bounds.y, got.w, got.h};
  return true;
}

bool enter_full_screen(SDL_Window* win, int width, int height, SDL_Rect& windowed, bool save) {
  const bool was_full = SDL_GetWindowFlags(win) & SDL_WINDOW_FULLSCREEN;
  if (save) {
    SDL_GetWindowPosition(win, &windowed.x, &windowed.y);
    SDL_GetWindowSize(win, &windowed.w, &windowed.h);
  }
  SDL_Rect place{};
  if (!full_screen_place(win, width, height, place)) {
    if (!was_full) SDL_SetWindowSize(win, width, height);
    return false;
  }
  if (!was_full) {
    SDL_SetWindowPosition(win, place.x, place.y);
    SDL_SetWindowSize(win, place.w, place.h);
    SDL_PumpEvents();  // the server's answers, so that SDL holds what it did
  }
  if (SDL_SetWindowFullscreen(win, SDL_WINDOW_FULLSCREEN) != 0) return false;
  SDL_PumpEvents();
  return true;
}

void leave_full_screen(SDL_Window* win, const SDL_Rect& windowed, bool bordered) {
  SDL_SetWindowFullscreen(win, 0);
  SDL_SetWindowBordered(win, bordered ? SDL_TRUE : SDL_FALSE);
  SDL_PumpEvents();
  if (windowed.w > 0 && windowed.h > 0) {
    SDL_SetWindowSize(win, windowed.w, windowed.h);
    SDL_SetWindowPosition(win, windowed.x, windowed.y);
    SDL_PumpEvents();
  }
}

}  // namespace plat::detail
