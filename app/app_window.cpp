// The application window: class and styles, placement, the window
// procedure with its cursor policy, the Alt+Enter switch and video-mode
// changes.
#include <algorithm>

#include "app/app.h"
#include "app/gfx_front.h"
#include "app/shell_hooks.h"
#include "base/cfg.h"
#include "base/err.h"
#include "platform/input.h"

// Set when a mouse move hid the cursor and asked for a leave notice. It is cleared on leave or on
// deactivation, so each entry into the window hides the cursor once.
uint8_t cursorTracking = 0;

// The counter shows the cursor at 0 or more, and each call lowers it by one and returns the new
// value; the loop stops at -1 from any start: from 2 it takes three calls.
void appHideCursor() {
  while (plat::show_cursor_count(false) >= 0) {
  }
}

// Raises the counter until it is 0 or more: from -3 it takes three calls.
void appShowCursor() {
  while (plat::show_cursor_count(true) < 0) {
  }
}

namespace {

// Full screen is bit appMODE_FULL_SCREEN of the device's flags; with no device the flags read 0
// and the device counts as windowed.
bool fullScreenDevice() { return (grDeviceFlags() & appMODE_FULL_SCREEN) != 0; }

// Style of the window for the configuration, with FULL_SCREEN as given.
plat::WindowStyle styleFor(const cfgCTy& cfg, bool fullScreen) {
  if (!cfg.GetInt("USE_GFX")) return plat::WindowStyle::Captioned;
  if (fullScreen) return plat::WindowStyle::FullScreen;
  if (cfg.GetInt("WINDOW_NO_CAPTION")) return plat::WindowStyle::Borderless;
  return plat::WindowStyle::Captioned;
}

// Size of a window placed by the system (no graphics).
constexpr int kDefaultWidth = 640, kDefaultHeight = 480;

}  // namespace

intptr_t appWndProc(plat::Hwnd window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // Messages that come before gApp is set, or after appWinMain clears it, get default handling.
  if (!gApp) return plat::def_window_proc(window, message, wParam, lParam);
  return gApp->WndProc(window, message, wParam, lParam);
}

void gaCTy::CreateAppWindow(int showCommand) {
  plat::WindowParams p;
  p.window_class = appWINDOW_CLASS;
  p.caption = cfg->GetStr("WND_NAME");
  p.style = styleFor(*cfg, cfg->GetInt("FULL_SCREEN") != 0);
  p.double_clicks = true;
  // With graphics the window starts at 0,0 at the configured screen size. Otherwise it gets only a
  // 640 by 480 size, and x and y stay as WindowParams leaves them.
  if (cfg->GetInt("USE_GFX")) {
    p.x = 0;
    p.y = 0;
    p.width = cfg->GetInt("SCR_LX");
    p.height = cfg->GetInt("SCR_LY");
  } else {
    p.width = kDefaultWidth;
    p.height = kDefaultHeight;
  }
  p.proc = appWndProc;
  hwnd = plat::create_window(p);
  // On failure hwnd stays null, so MayDraw is false, graphics never start and the loop never
  // draws.
  if (!hwnd) {
    errDebugOnRetry(errReport(errLEVEL_ERROR, "Can't create window"));
    return;
  }
  plat::show_window(hwnd, showCommand);
  plat::update_window(hwnd);
  // A stored place is applied when WINDOW_STORE_POSITION is on. Otherwise only captioned windows
  // are centred; a borderless one keeps its creation position.
  if (cfg->GetInt("WINDOW_STORE_POSITION"))
    plat::move_window(hwnd, cfg->GetInt("WINDOW_X"), cfg->GetInt("WINDOW_Y"));
  else if (!cfg->GetInt("WINDOW_NO_CAPTION"))
    CenterWindow(nullptr, hwnd);
  if (cfg->GetInt("AUTO_FOCUS")) plat::set_focus(hwnd);
  // Graphics start only after the window is shown and placed; the cursor is then hidden when the
  // device is full screen.
  InitGraphics();
  if (cfg->GetInt("USE_GFX") && fullScreenDevice()) appHideCursor();
}

void CenterWindow(plat::Hwnd owner, plat::Hwnd window) {
  plat::Rect self;
  if (!plat::get_window_rect(window, self)) return;
  // An owner that cannot be seen counts as none.
  if (owner && (!plat::is_visible(owner) || plat::is_minimized(owner))) owner = nullptr;
  const plat::Rect area = plat::work_area();
  plat::Rect centre = area;
  if (owner && !plat::get_window_rect(owner, centre)) centre = area;
  // Example: a work area of 0..1920 by 0..1040 and an 800 by 600 window give left 960-400=560 and
  // top 520-300=220. An owner centred at x 100 would give -300, which is clamped to area.left.
  int left = (centre.left + centre.right) / 2 - self.width() / 2;
  int top = (centre.top + centre.bottom) / 2 - self.height() / 2;
  if (left < area.left)
    left = area.left;
  else if (left + self.width() > area.right)
    left = area.right - self.width();
  if (top < area.top)
    top = area.top;
  else if (top + self.height() > area.bottom)
    top = area.bottom - self.height();
  plat::move_window(window, left, top);
}

intptr_t gaCTy::WndProc(plat::Hwnd window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // The game's hook sees every message first. A positive answer skips all handling below and
  // passes the message to the default procedure; 0, the default hook's answer, lets the cases run.
  if (appGameHooks().onMessage(window, message, wParam, lParam) > 0)
    return plat::def_window_proc(window, message, wParam, lParam);

  switch (message) {
    case plat::WM_PAINT: {
      plat::Rect update;
      // The update rectangle is taken as inclusive: left 10 and right 19 mark a width of 10. Begin
      // and end paint validate the region even when nothing is drawn.
      if (plat::get_update_rect(window, update)) {
        plat::begin_paint(window);
        plat::end_paint(window);
        if (gDirectDraw && dirtyIsActive()) {
          dirtyAddXYWH(update.left, update.top, update.right - update.left + 1, update.bottom - update.top + 1);
          if (active && !plat::is_minimized(window) && plat::foreground_window() == window) appPresent();
        }
      }
      break;
    }
    // The window is hidden, not destroyed; the destructor reads its restored rectangle and
    // destroys it after the configuration is saved.
    case plat::WM_CLOSE:
      quit = 1;
      plat::show_window(window, plat::SW_HIDE);
      return 0;
    case plat::WM_ERASEBKGND:
      // Answering 1 reports the background as erased, so the system paints nothing under the
      // game's frame.
      return 1;
    case plat::WM_ACTIVATEAPP:
      // active follows wParam. Deactivation shows the cursor for a windowed device and clears
      // tracking, so the next move hides it again. Activation marks the whole configured screen
      // dirty to have it drawn again.
      active = static_cast<int>(wParam);
      if (!wParam) {
        if (!fullScreenDevice()) appShowCursor();
        cursorTracking = 0;
      } else if (dirtyIsActive()) {
        dirtyAddXYWH(0, 0, cfg->GetInt("SCR_LX"), cfg->GetInt("SCR_LY"));
      }
      appGameHooks().onActivate();
      break;
    case plat::WM_SYSKEYUP:
      if (wParam == plat::VK_RETURN && cfg->GetInt("ENABLE_ALT_ENTER")) AltEnter();
      // Every system key-up ends here and never reaches the default procedure.
      return 0;
    case plat::WM_MOUSEMOVE:
      // Only the first move after an entry acts. A full-screen device's cursor is already hidden,
      // so only windowed devices hide it here.
      if (!cursorTracking && active) {
        if (!fullScreenDevice()) appHideCursor();
        cursorTracking = 1;
        plat::track_mouse_leave(hwnd);
      }
      break;
    case plat::WM_MOUSELEAVE:
      if (active) {
        if (!fullScreenDevice()) appShowCursor();
        cursorTracking = 0;
      }
      break;
    default:
      break;
  }
  return plat::def_window_proc(window, message, wParam, lParam);
}

// Toggles FULL_SCREEN. Leaving full screen sets the window style before the mode; entering hides
// the cursor, sets the mode and then shows the window. The new value is written to the store,
// which the destructor saves.
void gaCTy::AltEnter() {
  const bool useGfx = cfg->GetInt("USE_GFX") != 0;
  int flags = 0;
  if (cfg->GetInt("USE_VID_MEM")) flags |= appMODE_VID_MEM;
  if (cfg->GetInt("NEED_FLIP")) flags |= appMODE_FLIP;
  const int lx = cfg->GetInt("SCR_LX"), ly = cfg->GetInt("SCR_LY"), bpp = cfg->GetInt("SCR_BPP");
  if (cfg->GetInt("FULL_SCREEN")) {
    plat::set_window_style(hwnd, styleFor(*cfg, false));
    if (useGfx) grSetMode(flags, lx, ly, bpp);
    cfg->UpdateInt("FULL_SCREEN", 0);
  } else {
    flags |= appMODE_FULL_SCREEN;
    appHideCursor();
    if (useGfx) grSetMode(flags, lx, ly, bpp);
    cfg->UpdateInt("FULL_SCREEN", 1);
    plat::show_window(hwnd, plat::SW_SHOW);
  }
  if (useGfx) AfterModeChange();
}

void gaCTy::AfterModeChange() {
  if (dirtyIsActive()) dirtyAddXYWH(0, 0, grScreenWidth(), grScreenHeight());
  appGameHooks().onModeChange();
}

void gaCTy::ChangeVideoMode(int width, int height, int bitsPerPel) {
  int flags = 0;
  if (cfg->GetInt("FULL_SCREEN")) flags |= appMODE_FULL_SCREEN;
  if (cfg->GetInt("USE_VID_MEM")) flags |= appMODE_VID_MEM;
  if (cfg->GetInt("NEED_FLIP")) flags |= appMODE_FLIP;
  if (cfg->GetInt("FULL_SCREEN_CLIPPER")) flags |= appMODE_CLIPPER;
  // Example: a request of 800, 600, 0 with SCR_BPP 16 while the screen is already 800 by 600 at 16
  // bits returns at once. Unlike InitGraphics, the flags get the clipper bit when
  // FULL_SCREEN_CLIPPER is non-zero.
  if (bitsPerPel == 0) bitsPerPel = cfg->GetInt("SCR_BPP");
  if (width == grScreenWidth() && height == grScreenHeight() && bitsPerPel == grScreenBitsPerPel()) return;
  if (cfg->GetInt("USE_GFX")) grSetMode(flags, width, height, bitsPerPel);
  dirtySetup();
  plat::show_cursor_count(false);
  if (!cfg->GetInt("WINDOW_NO_CAPTION")) CenterWindow(nullptr, hwnd);
  if (cfg->GetInt("USE_GFX")) AfterModeChange();
}
