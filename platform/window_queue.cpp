// The message queue: posted messages, system events turned into window
// messages, WM_PAINT for windows with an update area, signals as WM_CLOSE,
// dispatch to the window procedures and the test hooks that push events.
#include <atomic>
#include <csignal>
#include <deque>
#include <mutex>

#include "platform/input.h"
#include "platform/window_internal.h"

namespace plat {
namespace detail {
namespace {
// g_queue_lock guards only g_queue, because post_message may run on any thread; window records are
// not under it.
std::mutex g_queue_lock;
std::deque<Msg> g_queue;
std::atomic<bool> g_close_signal{false};
std::once_flag g_signals_once;

// The handler only sets the flag; pump later turns it into WM_CLOSE on the window thread.
extern "C" void on_close_signal(int) { g_close_signal.store(true); }

// Win32 sends the generic code for either shift, control or alt key.
int message_vk(int vk) {
  // Every code other than the left and right variants passes through unchanged.
  switch (vk) {
    case VK_LSHIFT: case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL: case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU: case VK_RMENU: return VK_MENU;
    default: return vk;
  }
}

// The flags come from the current key state in the input layer, not from the SDL event.
uintptr_t mouse_flags() {
  uintptr_t f = 0;
  if (key_down(VK_LBUTTON)) f |= MK_LBUTTON;
  if (key_down(VK_RBUTTON)) f |= MK_RBUTTON;
  if (key_down(VK_MBUTTON)) f |= MK_MBUTTON;
  if (key_down(VK_SHIFT)) f |= MK_SHIFT;
  if (key_down(VK_CONTROL)) f |= MK_CONTROL;
  return f;
}

// g_recs appends on creation, so this is the oldest surviving window.
WindowRec* first_window() {
  auto v = all_recs();
  return v.empty() ? nullptr : v.front();
}

// The window an input event belongs to: its own, else the active one.
WindowRec* target_of(uint32_t window_id) {
  // Key and wheel events with an unknown window id fall back to the active window; with none
  // active they are dropped.
  if (WindowRec* r = find_rec_by_sdl_id(window_id)) return r;
  for (WindowRec* r : all_recs())
    if (r->active) return r;
  return nullptr;
}

void translate_window_event(const SDL_WindowEvent& w) {
  WindowRec* r = find_rec_by_sdl_id(w.windowID);
  if (!r) return;
  Hwnd h = to_hwnd(r);
  switch (w.event) {
    case SDL_WINDOWEVENT_SHOWN: r->visible = true; break;
    case SDL_WINDOWEVENT_HIDDEN: r->visible = false; break;
    case SDL_WINDOWEVENT_EXPOSED: invalidate_rect(h, nullptr); break;
    case SDL_WINDOWEVENT_MINIMIZED: r->minimized = true; break;
    // Leaving the minimised state invalidates the whole client area so it is repainted; maximising
    // counts the same.
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      if (r->minimized) invalidate_rect(h, nullptr);
      r->minimized = false;
      break;
    case SDL_WINDOWEVENT_MOVED:
    // Moves and resizes refresh the restored rectangle, which note_placement skips while minimised
    // or full screen.
    case SDL_WINDOWEVENT_SIZE_CHANGED: note_placement(*r); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: set_active(*r, true); break;
    case SDL_WINDOWEVENT_FOCUS_LOST: set_active(*r, false); break;
    case SDL_WINDOWEVENT_ENTER: r->mouse_inside = true; break;
    case SDL_WINDOWEVENT_LEAVE:
      r->mouse_inside = false;
      // Only a tracked leave posts WM_MOUSELEAVE, and tracking is cleared, so each
      // track_mouse_leave yields at most one message.
      if (r->tracking) {
        r->tracking = false;
        post_internal(h, WM_MOUSELEAVE, 0, 0);
      }
      break;
    case SDL_WINDOWEVENT_CLOSE: post_internal(h, WM_CLOSE, 0, 0); break;
    default: break;
  }
}

void translate(const SDL_Event& e) {
  switch (e.type) {
    case SDL_WINDOWEVENT:
      translate_window_event(e.window);
      break;
    case SDL_QUIT:
      // A quit request becomes WM_CLOSE for the first window, or nothing when there is none.
      if (WindowRec* r = first_window()) post_internal(to_hwnd(r), WM_CLOSE, 0, 0);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      WindowRec* r = target_of(e.key.windowID);
      const int vk = vk_from_sdl(e.key.keysym.sym);
      if (!r || vk == 0) break;
      const bool down = e.type == SDL_KEYDOWN;
      const bool alt_key = vk == VK_LMENU || vk == VK_RMENU;
      // Pressing an Alt key counts as alt itself, so that press carries KEY_LP_ALT even if the
      // modifier state does not show it yet.
      const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0 || (alt_key && down);
      // Alt combinations, both Alt keys (down or up) and F10 use the WM_SYS messages.
      const bool sys = alt || alt_key || vk == VK_F10;
      // The repeat count is 1; a plain release gives 1 | KEY_LP_PREVIOUS | KEY_LP_UP = 0xC0000001,
      // and an auto-repeated press also sets KEY_LP_PREVIOUS.
      uint32_t lp = 1;
      if (alt) lp |= KEY_LP_ALT;
      if (!down) lp |= KEY_LP_PREVIOUS | KEY_LP_UP;
      else if (e.key.repeat) lp |= KEY_LP_PREVIOUS;
      const uint32_t msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
      post_internal(to_hwnd(r), msg, static_cast<uintptr_t>(message_vk(vk)), static_cast<intptr_t>(lp));
      break;
    }
    case SDL_MOUSEMOTION: {
      // Motion and buttons need one of our windows, with no active-window fallback; motion also
      // marks the pointer as inside even without an enter event.
      WindowRec* r = find_rec_by_sdl_id(e.motion.windowID);
      if (!r) break;
      r->mouse_inside = true;
      post_internal(to_hwnd(r), WM_MOUSEMOVE, mouse_flags(), make_lparam(e.motion.x, e.motion.y));
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      WindowRec* r = find_rec_by_sdl_id(e.button.windowID);
      if (!r) break;
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      uint32_t msg = 0;
      switch (e.button.button) {
        case SDL_BUTTON_LEFT:
          // A double click is reported only for windows made with double_clicks and only when
          // clicks is exactly 2; a third click is a plain down.
          msg = down ? (r->double_clicks && e.button.clicks == 2 ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP;
          break;
        case SDL_BUTTON_RIGHT: msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
        case SDL_BUTTON_MIDDLE: msg = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
        default: break;
      }
      if (msg) post_internal(to_hwnd(r), msg, mouse_flags(), make_lparam(e.button.x, e.button.y));
      break;
    }
    case SDL_MOUSEWHEEL: {
      WindowRec* r = target_of(e.wheel.windowID);
      if (!r || e.wheel.y == 0) break;
      // One notch becomes 120 in the high 16 bits of wParam; y -1 gives 0xFF88 there. lParam takes
      // the cursor position converted to screen coordinates.
      const auto delta = static_cast<uint16_t>(static_cast<int16_t>(e.wheel.y * 120));
      int x = 0, y = 0;
      get_cursor_pos(x, y);
      Point p{x, y};
      client_to_screen(to_hwnd(r), p);
      post_internal(to_hwnd(r), WM_MOUSEWHEEL, (static_cast<uintptr_t>(delta) << 16) | mouse_flags(),
                    make_lparam(p.x, p.y));
      break;
    }
    default:
      break;
  }
}

// Collects the system's events and a pending close signal into the queue.
void pump() {
  // exchange clears the flag; with no window it is stored again so a later window or
  // take_close_signal can still take it.
  if (g_close_signal.exchange(false)) {
    if (WindowRec* r = first_window())
      post_internal(to_hwnd(r), WM_CLOSE, 0, 0);
    else
      g_close_signal.store(true);  // keep it for the first window
  }
  // Before video starts there are no SDL events, so only the signal is handled.
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  SDL_PumpEvents();
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) translate(e);
}
}  // namespace

void post_internal(Hwnd hwnd, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  std::lock_guard<std::mutex> g(g_queue_lock);
  g_queue.push_back({hwnd, msg, wparam, lparam});
}

// Every queued message for the handle goes, so none is dispatched to a destroyed window.
void drop_messages_of(Hwnd hwnd) {
  std::lock_guard<std::mutex> g(g_queue_lock);
  std::erase_if(g_queue, [&](const Msg& m) { return m.hwnd == hwnd; });
}
}  // namespace detail

void install_close_signals() {
  // call_once installs the handlers only once however many windows are created; SA_RESTART resumes
  // interrupted system calls.
  std::call_once(detail::g_signals_once, [] {
    struct sigaction sa {};
    sa.sa_handler = detail::on_close_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
  });
}

bool take_close_signal() {
  // While any window exists the flag is left for pump, so one signal is not consumed twice.
  if (!detail::all_recs().empty()) return false;  // the next peek makes it WM_CLOSE
  return detail::g_close_signal.exchange(false);
}

bool post_message(Hwnd hwnd, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  // A null handle is a thread message; any other handle must be in the locked set of live ids,
  // since this may run off the window thread.
  if (hwnd && !detail::live_id(reinterpret_cast<uintptr_t>(hwnd))) return false;
  detail::post_internal(hwnd, msg, wparam, lparam);
  return true;
}

// Order: collect events, then the first queued message matching hwnd in posting order, then a
// made-up WM_PAINT. PM_NOREMOVE leaves the message to be returned again.
bool peek_message(Msg& out, Hwnd hwnd, unsigned remove) {
  detail::pump();
  {
    std::lock_guard<std::mutex> g(detail::g_queue_lock);
    for (auto it = detail::g_queue.begin(); it != detail::g_queue.end(); ++it) {
      if (hwnd && it->hwnd != hwnd) continue;
      out = *it;
      // The function returns right after erase, so the invalidated iterator is never used again.
      if (remove & PM_REMOVE) detail::g_queue.erase(it);
      return true;
    }
  }
  // Nothing queued: a window with an update area gets WM_PAINT, which stays
  // until the area is validated.
  for (detail::WindowRec* r : detail::all_recs()) {
    if (hwnd && detail::to_hwnd(r) != hwnd) continue;
    // This WM_PAINT is never queued, so it comes back on every peek until begin_paint or
    // def_window_proc clears has_update.
    if (r->visible && !r->minimized && r->has_update) {
      out = {detail::to_hwnd(r), WM_PAINT, 0, 0};
      return true;
    }
  }
  return false;
}

intptr_t send_message(Hwnd hwnd, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  detail::WindowRec* r = detail::find_rec(hwnd);
  if (!r) return 0;
  // A window without a procedure gets the default handling.
  if (!r->proc) return def_window_proc(hwnd, msg, wparam, lparam);
  WndProc proc = r->proc;  // the procedure may destroy its window
  return proc(hwnd, msg, wparam, lparam);
}

intptr_t dispatch_message(const Msg& m) {
  // Thread messages, with a null hwnd, are not dispatched.
  if (!m.hwnd) return 0;
  return send_message(m.hwnd, m.message, m.wparam, m.lparam);
}

intptr_t def_window_proc(Hwnd hwnd, uint32_t msg, uintptr_t, intptr_t) {
  switch (msg) {
    case WM_PAINT:
      // A WM_PAINT handled without begin_paint still validates, so peek_message stops producing
      // it.
      if (detail::WindowRec* r = detail::find_rec(hwnd)) r->has_update = false;
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_CLOSE:
      // By default WM_CLOSE destroys the window, which sends WM_DESTROY first.
      destroy_window(hwnd);
      return 0;
    default:
      return 0;
  }
}

// Test hooks.
namespace {
// An unknown handle gives id 0, which matches none of our windows, so key and wheel events fall
// back to the active window and mouse events are dropped.
Uint32 sdl_id(Hwnd hwnd) {
  SDL_Window* w = detail::sdl_window(hwnd);
  return w ? SDL_GetWindowID(w) : 0;
}
}  // namespace

void test_push_key(Hwnd hwnd, int vk, bool down, bool alt, bool repeat) {
  if (!detail::sdl_video_init()) return;
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = sdl_id(hwnd);
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat ? 1 : 0;
  // Only the keysym is read by translate; the scancode is derived from it.
  e.key.keysym.sym = detail::sdl_from_vk(vk);
  e.key.keysym.scancode = SDL_GetScancodeFromKey(e.key.keysym.sym);
  e.key.keysym.mod = alt ? KMOD_LALT : KMOD_NONE;
  SDL_PushEvent(&e);
}

void test_push_mouse_move(Hwnd hwnd, int x, int y) {
  if (!detail::sdl_video_init()) return;
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = sdl_id(hwnd);
  e.motion.x = x;
  e.motion.y = y;
  SDL_PushEvent(&e);
}

void test_push_mouse_button(Hwnd hwnd, int vk, bool down, int x, int y, int clicks) {
  if (!detail::sdl_video_init()) return;
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = sdl_id(hwnd);
  // Any code other than the right or middle button pushes a left-button event.
  e.button.button = vk == VK_RBUTTON ? SDL_BUTTON_RIGHT : vk == VK_MBUTTON ? SDL_BUTTON_MIDDLE : SDL_BUTTON_LEFT;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = static_cast<Uint8>(clicks);
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
}

void test_push_window_event(Hwnd hwnd, TestWindowEvent ev) {
  if (!detail::sdl_video_init()) return;
  SDL_Event e{};
  if (ev == TestWindowEvent::Quit) {
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    return;
  }
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = sdl_id(hwnd);
  switch (ev) {
    case TestWindowEvent::Exposed: e.window.event = SDL_WINDOWEVENT_EXPOSED; break;
    case TestWindowEvent::FocusGained: e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED; break;
    case TestWindowEvent::FocusLost: e.window.event = SDL_WINDOWEVENT_FOCUS_LOST; break;
    case TestWindowEvent::Enter: e.window.event = SDL_WINDOWEVENT_ENTER; break;
    case TestWindowEvent::Leave: e.window.event = SDL_WINDOWEVENT_LEAVE; break;
    case TestWindowEvent::Close: e.window.event = SDL_WINDOWEVENT_CLOSE; break;
    case TestWindowEvent::Minimized: e.window.event = SDL_WINDOWEVENT_MINIMIZED; break;
    case TestWindowEvent::Restored: e.window.event = SDL_WINDOWEVENT_RESTORED; break;
    // Quit was handled above; any other value pushes nothing.
    default: return;
  }
  SDL_PushEvent(&e);
}

}  // namespace plat
