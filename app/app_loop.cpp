// The main loop: messages, input, the game's frame, drawing and present,
// and the frame-rate limit.
#include <algorithm>
#include <cstdio>

#include "app/app.h"
#include "app/input.h"
#include "app/shell_hooks.h"
#include "base/cfg.h"
#include "base/msclock.h"
#include "platform/process.h"

namespace {
AppSleepHook gSleep = nullptr;
}  // namespace

void appSetSleepHook(AppSleepHook hook) { gSleep = hook; }

bool gaCTy::MayDraw() const {
  return active && hwnd && !plat::is_minimized(hwnd) && plat::foreground_window() == hwnd;
}

void gaCTy::ServeMessages() {
  // Only this window's messages; the loop ends through `quit` alone.
  plat::Msg msg;
  while (plat::peek_message(msg, hwnd, plat::PM_REMOVE)) plat::dispatch_message(msg);
  if (instanceLock_.held()) instanceLock_.poll();
  // With a window a signal arrives as WM_CLOSE; without one it ends the
  // loop directly, so the configuration is still saved.
  if (!plat::is_window(hwnd) && plat::take_close_signal()) quit = 1;
}

void gaCTy::SleepRestOfPass(uint32_t ms) {
  while (ms > 0) {
    const uint32_t slice = std::min(ms, appSLEEP_SLICE_MS);
    if (gSleep)
      gSleep(slice);
    else
      plat::sleep_ms(slice);
    ms -= slice;
    if (ms == 0) break;
    ServeMessages();
    if (quit) break;
  }
}

void gaCTy::Run() {
  while (!quit) {
    const uint32_t t0 = static_cast<uint32_t>(tmMilliseconds());

    ServeMessages();

    // One snapshot per pass, taken only while the window may take input.
    if (MayDraw())
      inUpdate();
    else
      inHold();
    OnFrame();
    if (cfg->GetInt("USE_GFX") && MayDraw()) {
      if (appGameHooks().draw() && MayDraw()) Present();
      if (exitAfterFirstFrame) {
        std::fputs("first frame presented\n", stdout);
        std::fflush(stdout);
        quit = 1;
      }
    }

    const uint32_t elapsed = static_cast<uint32_t>(tmMilliseconds()) - t0;
    if (frameTimeLimit > 0 && elapsed < frameTimeLimit) SleepRestOfPass(frameTimeLimit - elapsed);
  }
}
