// The main loop: messages, input, the game's frame, drawing and present,
// and the frame-rate limit.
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

void gaCTy::Run() {
  while (!quit) {
    const uint32_t t0 = static_cast<uint32_t>(tmMilliseconds());

    // Only this window's messages; the loop ends through `quit` alone.
    plat::Msg msg;
    while (plat::peek_message(msg, hwnd, plat::PM_REMOVE)) plat::dispatch_message(msg);
    if (instanceLock_.held()) instanceLock_.poll();

    if (MayDraw()) inUpdate();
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
    if (frameTimeLimit > 0 && elapsed < frameTimeLimit) {
      if (gSleep)
        gSleep(frameTimeLimit - elapsed);
      else
        plat::sleep_ms(frameTimeLimit - elapsed);
    }
  }
}
