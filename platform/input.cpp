// Key and mouse state by virtual-key code, fed by the event watch.
#include "platform/input.h"

#include <mutex>

#include "platform/sdl_internal.h"

namespace plat {
namespace {
std::mutex g_lock;
// g_down says whether each virtual-key code is held. g_latch records a press since
// get_async_key_state last read that code.
bool g_down[256] = {};
bool g_latch[256] = {};
bool g_have_pos = false;
int g_x = 0, g_y = 0;

void set_key(int vk, bool down) {
  // Codes outside 1 to 255 are ignored, including 0 for an unmapped key or button.
  if (vk <= 0 || vk > 255) return;
  // The latch is set only on a change from up to down, so a repeated down while held does not set
  // it again.
  if (down && !g_down[vk]) g_latch[vk] = true;
  g_down[vk] = down;
}

// The generic shift, control and menu codes follow their left and right keys.
void update_generic(int generic, int left, int right) {
  // Example: left shift down, then right shift down, then left shift up keeps VK_SHIFT down until
  // right shift is also up.
  set_key(generic, g_down[left] || g_down[right]);
}

void key_event_locked(int vk, bool down) {
  set_key(vk, down);
  switch (vk) {
    case VK_LSHIFT: case VK_RSHIFT: update_generic(VK_SHIFT, VK_LSHIFT, VK_RSHIFT); break;
    case VK_LCONTROL: case VK_RCONTROL: update_generic(VK_CONTROL, VK_LCONTROL, VK_RCONTROL); break;
    case VK_LMENU: case VK_RMENU: update_generic(VK_MENU, VK_LMENU, VK_RMENU); break;
    default: break;
  }
}

int vk_of_button(uint8_t button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return VK_LBUTTON;
    case SDL_BUTTON_RIGHT: return VK_RBUTTON;
    case SDL_BUTTON_MIDDLE: return VK_MBUTTON;
    case SDL_BUTTON_X1: return 0x05;
    case SDL_BUTTON_X2: return 0x06;
    default: return 0;
  }
}
}  // namespace

int16_t get_async_key_state(int vk) {
  if (vk < 0 || vk > 255) return 0;
  std::lock_guard<std::mutex> g(g_lock);
  // Gives 0x8000 while held, plus bit 0 when a press happened since the last call for this code.
  // Reading clears the latch, so a press and release between two calls gives 1 once.
  int r = g_down[vk] ? 0x8000 : 0;
  if (g_latch[vk]) r |= 1;
  g_latch[vk] = false;
  return static_cast<int16_t>(r);
}

bool key_down(int vk) {
  if (vk < 0 || vk > 255) return false;
  std::lock_guard<std::mutex> g(g_lock);
  return g_down[vk];
}

bool get_cursor_pos(int& x, int& y) {
  std::lock_guard<std::mutex> g(g_lock);
  if (!g_have_pos) return false;
  x = g_x;
  y = g_y;
  return true;
}

void input_key_event(int vk, bool down) {
  std::lock_guard<std::mutex> g(g_lock);
  key_event_locked(vk, down);
}

void input_mouse_move(int x, int y) {
  std::lock_guard<std::mutex> g(g_lock);
  g_have_pos = true;
  g_x = x;
  g_y = y;
}

// Clears all held keys and latches and forgets the cursor, so get_cursor_pos fails until the next
// mouse event.
void input_reset() {
  std::lock_guard<std::mutex> g(g_lock);
  for (int i = 0; i < 256; ++i) g_down[i] = g_latch[i] = false;
  g_have_pos = false;
  g_x = g_y = 0;
}

namespace detail {
void input_on_event(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      input_key_event(vk_from_sdl(e.key.keysym.sym), e.type == SDL_KEYDOWN);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // Buttons go through the same key table and also set the cursor position from the click
      // point, all under one lock.
      std::lock_guard<std::mutex> g(g_lock);
      key_event_locked(vk_of_button(e.button.button), e.type == SDL_MOUSEBUTTONDOWN);
      g_have_pos = true;
      g_x = e.button.x;
      g_y = e.button.y;
      break;
    }
    case SDL_MOUSEMOTION:
      input_mouse_move(e.motion.x, e.motion.y);
      break;
    default:
      break;
  }
}
}  // namespace detail

}  // namespace plat
