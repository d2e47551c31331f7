// Window records shared by the window, queue and display code of the
// platform layer. The records are touched by the thread that owns the
// windows only; post() checks a handle through the locked set of live ids.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/sdl_internal.h"
#include "platform/window.h"

namespace plat::detail {

struct WindowRec {
  uintptr_t id = 0;
  SDL_Window* win = nullptr;
  std::string window_class, caption;
  WindowStyle style = WindowStyle::Captioned;
  WndProc proc;
  bool double_clicks = false;
  bool visible = false;
  bool minimized = false;
  bool active = false;
  Rect restored;  // outer rectangle in the normal state
  bool has_update = false;
  Rect update;    // client coordinates
  bool tracking = false;
  bool mouse_inside = false;
};

Hwnd to_hwnd(const WindowRec* r);
WindowRec* find_rec(Hwnd hwnd);
WindowRec* find_rec_by_sdl_id(uint32_t id);
std::vector<WindowRec*> all_recs();
bool live_id(uintptr_t id);
// Whether any window exists; callable from any thread.
bool any_window();

// Activation change with its WM_ACTIVATEAPP (posted once per change).
void set_active(WindowRec& r, bool active);
// Keeps the restored rectangle current while the window is in its normal state.
void note_placement(WindowRec& r);
// Queue helpers.
void drop_messages_of(Hwnd hwnd);
void post_internal(Hwnd hwnd, uint32_t msg, uintptr_t wparam, intptr_t lparam);

}  // namespace plat::detail
