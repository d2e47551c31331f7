// Shared inside the platform layer only: SDL start-up, the SDL window behind
// a handle, and the key-code tables. Never included above platform/.
#pragma once
#include <SDL.h>

#include "platform/window.h"

namespace plat::detail {

// Starts SDL's video (and events) once; false when it cannot start.
bool sdl_video_init();
// True when the video driver has no display (dummy or offscreen).
bool sdl_headless();

SDL_Window* sdl_window(Hwnd hwnd);
Hwnd hwnd_from_sdl_id(uint32_t window_id);

// Key tables: SDL key code -> virtual key (0 when unknown) and back.
int vk_from_sdl(SDL_Keycode key);
SDL_Keycode sdl_from_vk(int vk);

// Called by the event watch for every event, on the thread that delivers it.
void input_on_event(const SDL_Event& e);

}  // namespace plat::detail
