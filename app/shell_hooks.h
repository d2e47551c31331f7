// The game's hooks and the resource services as the shell calls them. The
// shell knows neither the game nor the font cache; the program installs the
// real functions before start-up. Hooks left out do nothing (the draw hook
// then answers 1, the message hook 0).
#pragma once
#include <cstdint>

#include "platform/window.h"

struct AppGameHooks {
  void (*init)() = nullptr;      // after the configuration is read, before the window
  void (*load)() = nullptr;      // last step of start-up
  int (*frame)() = nullptr;      // every main-loop pass
  int (*draw)() = nullptr;       // passes that may draw; non-zero lets the shell present
  // Every window message first; above 0 skips the shell's own handling.
  intptr_t (*onMessage)(plat::Hwnd, uint32_t, uintptr_t, intptr_t) = nullptr;
  void (*onActivate)() = nullptr;  // every WM_ACTIVATEAPP
  // After every display-mode change: the back buffer is new (black), so
  // everything must be drawn again.
  void (*onModeChange)() = nullptr;
  void (*free)() = nullptr;        // first step of shutdown
  void (*exit)() = nullptr;        // after the window is destroyed
};

// Font cache and resource table: started after the sound system, released
// in the shutdown sequence.
struct AppResourceHooks {
  void (*fontCacheStart)() = nullptr;
  void (*fontCacheRelease)() = nullptr;
  void (*resTableCreate)() = nullptr;
  void (*resTableFree)() = nullptr;
};

// Installs the hooks (null: back to the defaults); copied.
void appSetGameHooks(const AppGameHooks* hooks);
void appSetResourceHooks(const AppResourceHooks* hooks);
// The installed hooks with every member filled (defaults where none was given).
const AppGameHooks& appGameHooks();
const AppResourceHooks& appResourceHooks();
