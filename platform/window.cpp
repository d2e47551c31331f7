// Windows over SDL: creation by class and caption, styles, showing and
// minimising, placement, activation and the paint (update) area.
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <set>

#include "platform/window_internal.h"
#include "platform/window_visibility.h"

namespace plat {
namespace detail {
namespace {
// g_recs owns the records; handles carry ids rather than pointers, so a stale handle finds no
// record instead of reaching freed memory.
std::vector<std::unique_ptr<WindowRec>> g_recs;
std::mutex g_ids_lock;
// g_ids mirrors the live ids under g_ids_lock, so other threads can check a handle without
// touching g_recs.
std::set<uintptr_t> g_ids;
// Ids start at 0x10 and only grow by 0x10, so no handle is null and a destroyed window's handle is
// not given to a later window.
uintptr_t g_next_id = 0x10;

// SDL reports the client area's position and size, so this is the client rectangle in screen
// coordinates.
Rect client_rect_screen(const WindowRec& r) {
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(r.win, &x, &y);
  SDL_GetWindowSize(r.win, &w, &h);
  return {x, y, x + w, y + h};
}

// Only captioned windows report a frame; other styles, or SDL failing to give border sizes, give
// zero insets, with each field holding the thickness of that side.
Rect insets_of(const WindowRec& r) {
  if (r.style != WindowStyle::Captioned) return {};
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(r.win, &top, &left, &bottom, &right) != 0) return {};
  return {left, top, right, bottom};
}

// Full screen is a borderless, always-on-top window rather than an SDL full-screen mode; captioned
// adds no flags.
Uint32 sdl_flags_of(WindowStyle s) {
  switch (s) {
    case WindowStyle::Borderless: return SDL_WINDOW_BORDERLESS;
    case WindowStyle::FullScreen: return SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP;
    default: return 0;
  }
}
}  // namespace

Hwnd to_hwnd(const WindowRec* r) { return r ? reinterpret_cast<Hwnd>(r->id) : nullptr; }

// A null handle fails at once; otherwise a linear search compares ids.
WindowRec* find_rec(Hwnd hwnd) {
  const auto id = reinterpret_cast<uintptr_t>(hwnd);
  if (!id) return nullptr;
  for (auto& r : g_recs)
    if (r->id == id) return r.get();
  return nullptr;
}

// Maps an SDL event's window id back to a record; ids of windows not made here give nullptr.
WindowRec* find_rec_by_sdl_id(uint32_t id) {
  for (auto& r : g_recs)
    if (SDL_GetWindowID(r->win) == id) return r.get();
  return nullptr;
}

std::vector<WindowRec*> all_recs() {
  std::vector<WindowRec*> v;
  for (auto& r : g_recs) v.push_back(r.get());
  return v;
}

bool live_id(uintptr_t id) {
  std::lock_guard<std::mutex> g(g_ids_lock);
  return g_ids.count(id) != 0;
}

bool any_window() {
  std::lock_guard<std::mutex> g(g_ids_lock);
  return !g_ids.empty();
}

SDL_Window* sdl_window(Hwnd hwnd) {
  WindowRec* r = find_rec(hwnd);
  return r ? r->win : nullptr;
}

Hwnd hwnd_from_sdl_id(uint32_t window_id) { return to_hwnd(find_rec_by_sdl_id(window_id)); }

// Activating a window first deactivates every other, so at most one record is active; only a real
// change posts WM_ACTIVATEAPP, with wParam 1 or 0.
void set_active(WindowRec& r, bool active) {
  if (r.active == active) return;
  if (active)
    for (auto& o : g_recs)
      if (o.get() != &r) set_active(*o, false);
  r.active = active;
  post_internal(to_hwnd(&r), WM_ACTIVATEAPP, active ? 1 : 0, 0);
}

// Minimised and full-screen placements are skipped so restored keeps the last normal outer
// rectangle, which is the client rectangle grown by the insets.
void note_placement(WindowRec& r) {
  if (r.minimized || r.style == WindowStyle::FullScreen) return;
  Rect c = client_rect_screen(r);
  Rect in = insets_of(r);
  r.restored = {c.left - in.left, c.top - in.top, c.right + in.right, c.bottom + in.bottom};
}
}  // namespace detail

using detail::find_rec;
using detail::WindowRec;

namespace {
// Lets code below the window layer (the error box) hide and show its owner.
bool owner_visibility(void* owner, bool visible) {
  // SW_SHOW shows a minimised owner again without restoring it.
  return show_window(static_cast<Hwnd>(owner), visible ? SW_SHOW : SW_HIDE);
}
}  // namespace

Hwnd create_window(const WindowParams& p) {
  // The size is checked before video starts, so a refused size has no side effects.
  if (p.width <= 0 || p.height <= 0) {
    std::fprintf(stderr, "window: refused size %dx%d\n", p.width, p.height);
    return nullptr;
  }
  if (!detail::sdl_video_init()) return nullptr;
  // Class and caption together must be unique; a duplicate is refused rather than returned.
  if (find_window(p.window_class, p.caption)) {
    std::fprintf(stderr, "window: a window \"%s\" of class %s exists already\n", p.caption.c_str(),
                 p.window_class.c_str());
    return nullptr;
  }
  install_close_signals();
  set_window_visibility_hook(owner_visibility);
  // The window starts hidden; show_window makes it visible and invalidates its client area.
  SDL_Window* win = SDL_CreateWindow(p.caption.c_str(), p.x, p.y, p.width, p.height,
                                     SDL_WINDOW_HIDDEN | detail::sdl_flags_of(p.style));
  if (!win) {
    std::fprintf(stderr, "window: cannot create: %s\n", SDL_GetError());
    return nullptr;
  }
  auto rec = std::make_unique<WindowRec>();
  rec->id = detail::g_next_id;
  detail::g_next_id += 0x10;
  rec->win = win;
  rec->window_class = p.window_class;
  rec->caption = p.caption;
  rec->style = p.style;
  rec->proc = p.proc;
  rec->double_clicks = p.double_clicks;
  // The size given is the outer size: take the frame off the client area.
  Rect in = detail::insets_of(*rec);
  if (in.left || in.top || in.right || in.bottom) {
    SDL_SetWindowSize(win, std::max(1, p.width - in.left - in.right), std::max(1, p.height - in.top - in.bottom));
    SDL_SetWindowPosition(win, p.x + in.left, p.y + in.top);
  }
  // The reference is taken before the move empties rec; the record itself stays put because the
  // unique_ptr owns it.
  WindowRec& r = *rec;
  detail::g_recs.push_back(std::move(rec));
  {
    // The id becomes visible to other threads only once the record is fully set up and stored.
    std::lock_guard<std::mutex> g(detail::g_ids_lock);
    detail::g_ids.insert(r.id);
  }
  detail::note_placement(r);
  return detail::to_hwnd(&r);
}

Hwnd find_window(const std::string& window_class, const std::string& caption) {
  for (WindowRec* r : detail::all_recs())
    if (r->window_class == window_class && r->caption == caption) return detail::to_hwnd(r);
  return nullptr;
}

bool is_window(Hwnd hwnd) { return find_rec(hwnd) != nullptr; }

bool destroy_window(Hwnd hwnd) {
  if (!find_rec(hwnd)) return false;
  // WM_DESTROY reaches the procedure while the window still exists, so the procedure can still
  // query it.
  send_message(hwnd, WM_DESTROY, 0, 0);
  WindowRec* r = find_rec(hwnd);  // the procedure may have destroyed it already
  if (!r) return true;
  {
    std::lock_guard<std::mutex> g(detail::g_ids_lock);
    // Removing the id before dropping the queue makes post_message from other threads refuse the
    // handle, so no message for it survives the destroy.
    detail::g_ids.erase(r->id);
  }
  detail::drop_messages_of(hwnd);
  SDL_DestroyWindow(r->win);
  auto& v = detail::g_recs;
  // Erasing frees the record; r must not be used after this line.
  v.erase(std::remove_if(v.begin(), v.end(), [&](const auto& p) { return p.get() == r; }), v.end());
  return true;
}

void set_window_style(Hwnd hwnd, WindowStyle style) {
  WindowRec* r = find_rec(hwnd);
  if (!r) return;
  r->style = style;
  // Only Captioned windows get a border and only FullScreen stays on top; the size is not changed.
  SDL_SetWindowBordered(r->win, style == WindowStyle::Captioned ? SDL_TRUE : SDL_FALSE);
  SDL_SetWindowAlwaysOnTop(r->win, style == WindowStyle::FullScreen ? SDL_TRUE : SDL_FALSE);
}

WindowStyle window_style(Hwnd hwnd) {
  WindowRec* r = find_rec(hwnd);
  return r ? r->style : WindowStyle::Captioned;
}

bool set_window_caption(Hwnd hwnd, const std::string& caption) {
  WindowRec* r = find_rec(hwnd);
  if (!r) return false;
  r->caption = caption;
  SDL_SetWindowTitle(r->win, caption.c_str());
  return true;
}

// Returns the visibility before the call, not success; an unknown handle also gives false.
bool show_window(Hwnd hwnd, int cmd) {
  WindowRec* r = find_rec(hwnd);
  if (!r) return false;
  const bool was_visible = r->visible;
  switch (cmd) {
    case SW_HIDE:
      SDL_HideWindow(r->win);
      r->visible = false;
      detail::set_active(*r, false);
      break;
    // Placement is noted before minimising so that restored holds the normal rectangle.
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
      detail::note_placement(*r);
      SDL_ShowWindow(r->win);
      SDL_MinimizeWindow(r->win);
      r->visible = true;
      r->minimized = true;
      detail::set_active(*r, false);
      break;
    default: {
      SDL_ShowWindow(r->win);
      // SW_SHOW and SW_SHOWNA show a minimised window while keeping it minimised; every other
      // showing command also restores it.
      if (r->minimized && cmd != SW_SHOW && cmd != SW_SHOWNA) {
        SDL_RestoreWindow(r->win);
        r->minimized = false;
      }
      r->visible = true;
      // A hidden-to-visible change invalidates the whole client area, so the next peek yields
      // WM_PAINT.
      if (!was_visible) invalidate_rect(hwnd, nullptr);
      // Without a window system nothing else can take the input.
      if (detail::sdl_headless() && cmd != SW_SHOWNA && !r->minimized) detail::set_active(*r, true);
      break;
    }
  }
  return was_visible;
}

bool is_visible(Hwnd hwnd) {
  WindowRec* r = find_rec(hwnd);
  return r && r->visible;
}

bool is_minimized(Hwnd hwnd) {
  WindowRec* r = find_rec(hwnd);
  return r && r->minimized;
}

// Paints at once through send_message, and only a visible window with a pending area; unlike
// peek_message it does not skip minimised windows.
void update_window(Hwnd hwnd) {
  WindowRec* r = find_rec(hwnd);
  if (r && r->visible && r->has_update) send_message(hwnd, WM_PAINT, 0, 0);
}

Rect frame_insets(Hwnd hwnd) {
  WindowRec* r = find_rec(hwnd);
  return r ? detail::insets_of(*r) : Rect{};
}

bool get_window_rect(Hwnd hwnd, Rect& out) {
  WindowRec* r = find_rec(hwnd);
  if (!r) return false;
  Rect c = detail::client_rect_screen(*r);
  Rect in = detail::insets_of(*r);
  // Example: client (100,100,740,580) with insets 2,30,2,2 gives the outer rectangle
  // (98,70,742,582).
  out = {c.left - in.left, c.top - in.top, c.right + in.right, c.bottom + in.bottom};
  return true;
}

bool get_restored_rect(Hwnd hwnd, Rect& out) {
  WindowRec* r = find_rec(hwnd);
  if (!r) return false;
  // Refreshing first makes a window in its normal state report its current outer rectangle;
  // otherwise the last one noted.
  detail::note_placement(*r);
  out = r->restored;
  return true;
}

bool move_window(Hwnd hwnd, int x, int y) {
  WindowRec* r = find_rec(hwnd);
  if (!r) return false;
  Rect in = detail::insets_of(*r);
  // The caller gives the outer top-left, and SDL positions the client area, so the insets are
  // added.
  SDL_SetWindowPosition(r->win, x + in.left, y + in.top);
  // Let the window system take the move before anything else touches the
  // window (X11 applies it asynchronously).
  SDL_PumpEvents();
  detail::note_placement(*r);
  return true;
}

bool set_window_size(Hwnd hwnd, int width, int height) {
  WindowRec* r = find_rec(hwnd);
  if (!r) return false;
  Rect in = detail::insets_of(*r);
  // Outer size minus the insets; a result that is not positive is refused by set_client_size.
  return set_client_size(hwnd, width - in.left - in.right, height - in.top - in.bottom);
}

bool set_client_size(Hwnd hwnd, int width, int height) {
  WindowRec* r = find_rec(hwnd);
  if (!r || width <= 0 || height <= 0) return false;
  SDL_SetWindowSize(r->win, width, height);
  detail::note_placement(*r);
  // A resize invalidates the whole client area.
  invalidate_rect(hwnd, nullptr);
  return true;
}

bool get_client_size(Hwnd hwnd, int& width, int& height) {
  WindowRec* r = find_rec(hwnd);
  if (!r) return false;
  SDL_GetWindowSize(r->win, &width, &height);
  return true;
}

bool client_to_screen(Hwnd hwnd, Point& p) {
  WindowRec* r = find_rec(hwnd);
  if (!r) return false;
  int x = 0, y = 0;
  // The client origin is the SDL window position, so converting only adds or subtracts that
  // position.
  SDL_GetWindowPosition(r->win, &x, &y);
  p.x += x;
  p.y += y;
  return true;
}

bool screen_to_client(Hwnd hwnd, Point& p) {
  WindowRec* r = find_rec(hwnd);
  if (!r) return false;
  int x = 0, y = 0;
  SDL_GetWindowPosition(r->win, &x, &y);
  p.x -= x;
  p.y -= y;
  return true;
}

Rect work_area() {
  if (!detail::sdl_video_init()) return {};
  SDL_Rect b{};
  // Falls back to the full bounds of display 0 when its usable bounds are unavailable; if both
  // fail the result is an empty rectangle.
  if (SDL_GetDisplayUsableBounds(0, &b) != 0 && SDL_GetDisplayBounds(0, &b) != 0) return {};
  return {b.x, b.y, b.x + b.w, b.y + b.h};
}

Hwnd foreground_window() {
  for (WindowRec* r : detail::all_recs())
    if (r->active) return detail::to_hwnd(r);
  return nullptr;
}

bool set_foreground_window(Hwnd hwnd) {
  WindowRec* r = find_rec(hwnd);
  if (!r || !r->visible) return false;
  SDL_RaiseWindow(r->win);
  // With a window system, activation waits for SDL's focus-gained event; headless nothing sends
  // it, so the window is un-minimised, invalidated and activated here.
  if (detail::sdl_headless()) {
    if (r->minimized) {
      r->minimized = false;
      invalidate_rect(hwnd, nullptr);
    }
    detail::set_active(*r, true);
  }
  return true;
}

// Focus and foreground are the same window in this layer.
Hwnd focus_window() { return foreground_window(); }

Hwnd set_focus(Hwnd hwnd) {
  Hwnd prev = focus_window();
  WindowRec* r = find_rec(hwnd);
  // The previous focus window is returned even when nothing changes.
  if (r && r->visible && !r->active) set_foreground_window(hwnd);
  return prev;
}

bool is_active(Hwnd hwnd) {
  WindowRec* r = find_rec(hwnd);
  return r && r->active;
}

void invalidate_rect(Hwnd hwnd, const Rect* rc) {
  WindowRec* r = find_rec(hwnd);
  if (!r) return;
  int w = 0, h = 0;
  SDL_GetWindowSize(r->win, &w, &h);
  Rect a = rc ? *rc : Rect{0, 0, w, h};
  // The area is clipped to the client size; for example {-5,10,50,900} on a 640x480 window becomes
  // {0,10,50,480}, and an empty result adds nothing.
  a = {std::max(a.left, 0), std::max(a.top, 0), std::min(a.right, w), std::min(a.bottom, h)};
  if (a.empty()) return;
  if (!r->has_update) {
    r->update = a;
    r->has_update = true;
  } else {
    // The pending area is one bounding box: {0,0,10,10} joined with {100,100,110,110} gives
    // {0,0,110,110}.
    r->update = {std::min(r->update.left, a.left), std::min(r->update.top, a.top),
                 std::max(r->update.right, a.right), std::max(r->update.bottom, a.bottom)};
  }
}

bool get_update_rect(Hwnd hwnd, Rect& out) {
  WindowRec* r = find_rec(hwnd);
  if (!r || !r->has_update) return false;
  out = r->update;
  return true;
}

Rect begin_paint(Hwnd hwnd) {
  WindowRec* r = find_rec(hwnd);
  if (!r) return {};
  // The record is looked up again after WM_ERASEBKGND because the procedure may have destroyed the
  // window.
  send_message(hwnd, WM_ERASEBKGND, 0, 0);
  r = find_rec(hwnd);
  if (!r) return {};
  Rect a = r->has_update ? r->update : Rect{};
  // Clearing the flag validates the area, so peek_message stops making WM_PAINT for it.
  r->has_update = false;
  return a;
}

// Does nothing, because begin_paint has already validated the area.
void end_paint(Hwnd) {}

bool track_mouse_leave(Hwnd hwnd) {
  WindowRec* r = find_rec(hwnd);
  if (!r) return false;
  // With the pointer already outside, WM_MOUSELEAVE is posted at once without tracking; otherwise
  // tracking makes the next leave event post it once.
  if (!r->mouse_inside) {
    detail::post_internal(hwnd, WM_MOUSELEAVE, 0, 0);
    r->tracking = false;
  } else {
    r->tracking = true;
  }
  return true;
}

}  // namespace plat
