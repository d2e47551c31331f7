// The SDL window's way into and out of a full-screen display mode, placed
// so that the window system and SDL agree on where the window is.
#pragma once
#include "platform/sdl_internal.h"

namespace plat::detail {

// Where the window goes for a full-screen mode of width x height: the
// display's top-left corner, at the size of the display mode SDL picks for
// the request (the closest it has, which may be larger). False when the
// display has no such mode; the window then stays a window.
bool full_screen_place(SDL_Window* win, int width, int height, SDL_Rect& place);

// Switches the window to full screen for a mode of width x height. `windowed`
// takes the window's client rectangle before the switch when `save` is set
// (a change of mode while in full screen keeps the first one). False when the
// display cannot go full screen; the window then shows the mode's size.
bool enter_full_screen(SDL_Window* win, int width, int height, SDL_Rect& windowed, bool save);

// Back to a window at the client rectangle `windowed`, with a border and
// caption when `bordered` (SDL passes over a change of border made while the
// window is full screen).
void leave_full_screen(SDL_Window* win, const SDL_Rect& windowed, bool bordered);

}  // namespace plat::detail
