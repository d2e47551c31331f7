// Windows and the message queue: one window per class and caption with
// captioned, borderless or full-screen styles, placement and activation
// state, and a queue that turns system events into the Win32 message numbers
// (keys carry the virtual-key code in wParam, mouse messages the client x/y
// in lParam). post() is thread-safe; peek() and dispatch() run on the thread
// that created the windows. SIGTERM and SIGINT arrive as WM_CLOSE. Without a
// display (the dummy video driver) a shown window is active and in front.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace plat {

// Opaque window handle; nullptr is "no window". A handle of a destroyed
// window stays harmless: every call with it fails or does nothing.
using Hwnd = struct WindowHandleTag*;

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool empty() const { return right <= left || bottom <= top; }
  bool operator==(const Rect&) const = default;
};
struct Point {
  int x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

// Message numbers.
enum : uint32_t {
  WM_NULL = 0x0000,
  WM_DESTROY = 0x0002,
  WM_PAINT = 0x000F,
  WM_CLOSE = 0x0010,
  WM_ERASEBKGND = 0x0014,
  WM_ACTIVATEAPP = 0x001C,
  WM_KEYDOWN = 0x0100,
  WM_KEYUP = 0x0101,
  WM_CHAR = 0x0102,
  WM_SYSKEYDOWN = 0x0104,
  WM_SYSKEYUP = 0x0105,
  WM_MOUSEMOVE = 0x0200,
  WM_LBUTTONDOWN = 0x0201,
  WM_LBUTTONUP = 0x0202,
  WM_LBUTTONDBLCLK = 0x0203,
  WM_RBUTTONDOWN = 0x0204,
  WM_RBUTTONUP = 0x0205,
  WM_MBUTTONDOWN = 0x0207,
  WM_MBUTTONUP = 0x0208,
  WM_MOUSEWHEEL = 0x020A,
  WM_MOUSELEAVE = 0x02A3,
  MM_MCINOTIFY = 0x03B9,
  WM_USER = 0x0400,
};

// Mouse-message wParam flags.
enum : uintptr_t { MK_LBUTTON = 0x1, MK_RBUTTON = 0x2, MK_SHIFT = 0x4, MK_CONTROL = 0x8, MK_MBUTTON = 0x10 };

// lParam packing of mouse messages: x in the low 16 bits, y in the high 16
// bits, each signed.
inline intptr_t make_lparam(int x, int y) {
  return static_cast<intptr_t>(static_cast<uint32_t>(static_cast<uint16_t>(x)) |
                               (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16));
}
inline int lparam_x(intptr_t l) { return static_cast<int16_t>(static_cast<uint32_t>(l) & 0xFFFF); }
inline int lparam_y(intptr_t l) { return static_cast<int16_t>((static_cast<uint32_t>(l) >> 16) & 0xFFFF); }

// Key-message lParam bits (repeat count 1 in bits 0-15).
enum : uint32_t { KEY_LP_ALT = 1u << 29, KEY_LP_PREVIOUS = 1u << 30, KEY_LP_UP = 1u << 31 };

struct Msg {
  Hwnd hwnd = nullptr;
  uint32_t message = WM_NULL;
  uintptr_t wparam = 0;
  intptr_t lparam = 0;
};

using WndProc = std::function<intptr_t(Hwnd, uint32_t, uintptr_t, intptr_t)>;

enum class WindowStyle { Captioned, Borderless, FullScreen };

struct WindowParams {
  std::string window_class;
  std::string caption;
  WindowStyle style = WindowStyle::Captioned;
  // Outer rectangle: position and size of the whole window.
  int x = 0, y = 0, width = 640, height = 480;
  bool double_clicks = false;  // second click of a pair gives WM_LBUTTONDBLCLK
  WndProc proc;
};

// Creates a hidden window. Fails (nullptr) when the video system cannot
// start, the size is not positive, or a window of the same class and caption
// exists already (use find_window for that one).
Hwnd create_window(const WindowParams& params);
// The window with this class and caption, or nullptr.
Hwnd find_window(const std::string& window_class, const std::string& caption);
// Sends WM_DESTROY to the procedure, then destroys the window and drops its
// queued messages.
bool destroy_window(Hwnd hwnd);
bool is_window(Hwnd hwnd);

void set_window_style(Hwnd hwnd, WindowStyle style);
WindowStyle window_style(Hwnd hwnd);
bool set_window_caption(Hwnd hwnd, const std::string& caption);

// Show commands.
enum : int {
  SW_HIDE = 0,
  SW_SHOWNORMAL = 1,
  SW_SHOWMINIMIZED = 2,
  SW_SHOW = 5,
  SW_MINIMIZE = 6,
  SW_SHOWNA = 8,
  SW_RESTORE = 9,
  SW_SHOWDEFAULT = 10,
};
// Returns whether the window was visible before.
bool show_window(Hwnd hwnd, int cmd);
bool is_visible(Hwnd hwnd);
bool is_minimized(Hwnd hwnd);
// Sends WM_PAINT at once when the window has an update area.
void update_window(Hwnd hwnd);

// Placement. Rectangles are in screen coordinates. The outer rectangle is
// the client rectangle grown by the frame the window system reports (none
// headless).
bool get_window_rect(Hwnd hwnd, Rect& out);
// The rectangle the window has when neither minimised nor full screen.
bool get_restored_rect(Hwnd hwnd, Rect& out);
bool move_window(Hwnd hwnd, int x, int y);           // outer top-left
bool set_window_size(Hwnd hwnd, int width, int height);  // outer size
bool set_client_size(Hwnd hwnd, int width, int height);
bool get_client_size(Hwnd hwnd, int& width, int& height);
bool client_to_screen(Hwnd hwnd, Point& p);
bool screen_to_client(Hwnd hwnd, Point& p);
// Usable area of the desktop (without panels), screen coordinates.
Rect work_area();
// Frame sizes around the client area of a window with this style (zero
// where the window system does not tell).
Rect frame_insets(Hwnd hwnd);

// Activation. The window in front is the active one of this program, or
// nullptr when another program (or none of ours) has the input.
Hwnd foreground_window();
bool set_foreground_window(Hwnd hwnd);
Hwnd focus_window();
Hwnd set_focus(Hwnd hwnd);  // returns the previous focus window
bool is_active(Hwnd hwnd);

// Update area (WM_PAINT): invalidate adds a rectangle in client coordinates
// (nullptr = the whole client area); get_update_rect tells the pending area;
// begin_paint sends WM_ERASEBKGND, returns the area and validates it.
void invalidate_rect(Hwnd hwnd, const Rect* r);
bool get_update_rect(Hwnd hwnd, Rect& out);
Rect begin_paint(Hwnd hwnd);
void end_paint(Hwnd hwnd);

// One WM_MOUSELEAVE when the pointer next leaves the client area (at once
// when it is outside now). Cancelled by the message itself.
bool track_mouse_leave(Hwnd hwnd);

// Message queue.
enum : unsigned { PM_NOREMOVE = 0, PM_REMOVE = 1 };
// Thread-safe. Fails for a window that does not exist; hwnd nullptr posts a
// message for the thread (dispatch does nothing with it).
bool post_message(Hwnd hwnd, uint32_t msg, uintptr_t wparam, intptr_t lparam);
// Takes the first message for hwnd (nullptr = any window) after collecting
// the system's events; when none is queued, WM_PAINT of a window with an
// update area. Never blocks.
bool peek_message(Msg& out, Hwnd hwnd, unsigned remove);
// Calls the window procedure; 0 when the window or procedure is missing.
intptr_t dispatch_message(const Msg& m);
// Calls the procedure at once.
intptr_t send_message(Hwnd hwnd, uint32_t msg, uintptr_t wparam, intptr_t lparam);
// The default handling: WM_PAINT validates the update area, WM_ERASEBKGND
// answers 1; everything else 0.
intptr_t def_window_proc(Hwnd hwnd, uint32_t msg, uintptr_t wparam, intptr_t lparam);

// SIGTERM and SIGINT set a flag that the next peek turns into WM_CLOSE for
// the first window. Installed by the first create_window; idempotent.
void install_close_signals();
// True (once) when such a signal came and no window took it as WM_CLOSE
// because none exists; clears the flag. For a program that runs on
// without a window.
bool take_close_signal();

// The cursor's display counter: +1 or -1, returns the new value; the
// pointer is visible while the counter is 0 or more. Starts at 0.
int show_cursor_count(bool show);

// True when running without a display (the dummy or offscreen driver).
bool video_headless();

// Test hooks: system events pushed through the event queue exactly as the
// window system would deliver them.
void test_push_key(Hwnd hwnd, int vk, bool down, bool alt = false, bool repeat = false);
void test_push_mouse_move(Hwnd hwnd, int x, int y);
void test_push_mouse_button(Hwnd hwnd, int vk, bool down, int x, int y, int clicks = 1);
enum class TestWindowEvent { Exposed, FocusGained, FocusLost, Enter, Leave, Close, Minimized, Restored, Quit };
void test_push_window_event(Hwnd hwnd, TestWindowEvent ev);

}  // namespace plat
