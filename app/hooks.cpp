// Installed game, resource and sound hooks, with do-nothing defaults for
// every member left out.
#include <ostream>

#include "app/shell_hooks.h"
#include "app/sound_hooks.h"
#include "orvik/log.h"

namespace {

void noop() {}
// Non-zero tells Run to present, so without a game draw hook every drawing pass is presented.
int drawDefault() { return 1; }
int frameDefault() { return 0; }
// 0 lets WndProc's own cases run for every message.
intptr_t messageDefault(plat::Hwnd, uint32_t, uintptr_t, intptr_t) { return 0; }

// Unlike the other defaults, which do nothing or return a fixed value, this one logs at sound
// start that nothing will play.
void sndInitDefault(plat::Hwnd) {
  orvik::log_info().entry() << "sound: no sound system in this build; playing nothing" << std::endl;
}
void intNoop(int) {}
void fileNoop(const char*) {}
// A null MIDI handle; midiPlayDefault then answers 0 and the other MIDI defaults ignore the
// handle.
void* midiCreateDefault(plat::Hwnd) { return nullptr; }
int midiPlayDefault(void*, const char*) { return 0; }
void midiMessageNoop(void*, uint32_t) {}
void midiDestroyNoop(void*) {}

template <class F>
void fill(F& slot, F fallback) {
  if (!slot) slot = fallback;
}

AppGameHooks withDefaults(AppGameHooks h) {
  fill(h.init, noop);
  fill(h.load, noop);
  fill(h.frame, frameDefault);
  fill(h.draw, drawDefault);
  fill(h.onMessage, messageDefault);
  fill(h.onActivate, noop);
  fill(h.onModeChange, noop);
  fill(h.free, noop);
  fill(h.exit, noop);
  return h;
}

AppResourceHooks withDefaults(AppResourceHooks h) {
  fill(h.fontCacheStart, noop);
  fill(h.fontCacheRelease, noop);
  fill(h.resTableCreate, noop);
  fill(h.resTableFree, noop);
  return h;
}

AppSoundHooks withDefaults(AppSoundHooks h) {
  fill(h.setSoundFont, fileNoop);
  fill(h.init, sndInitDefault);
  fill(h.setGlobalFocus, intNoop);
  fill(h.setVolume, intNoop);
  fill(h.playFile, fileNoop);
  fill(h.shutdown, noop);
  fill(h.midiCreate, midiCreateDefault);
  fill(h.midiPlay, midiPlayDefault);
  fill(h.midiOnMessage, midiMessageNoop);
  fill(h.midiDestroy, midiDestroyNoop);
  return h;
}

// The defaults are installed during static initialisation, so the accessors give callable members
// even before any setter runs.
AppGameHooks gGame = withDefaults(AppGameHooks{});
AppResourceHooks gResources = withDefaults(AppResourceHooks{});
AppSoundHooks gSound = withDefaults(AppSoundHooks{});

}  // namespace

// A null pointer restores every default; the set is copied, so the caller's struct need not
// outlive the call.
void appSetGameHooks(const AppGameHooks* hooks) { gGame = withDefaults(hooks ? *hooks : AppGameHooks{}); }
void appSetResourceHooks(const AppResourceHooks* hooks) {
  gResources = withDefaults(hooks ? *hooks : AppResourceHooks{});
}
void appSetSoundHooks(const AppSoundHooks* hooks) { gSound = withDefaults(hooks ? *hooks : AppSoundHooks{}); }

// The reference stays valid, and members read through it change when a setter installs a new set.
const AppGameHooks& appGameHooks() { return gGame; }
const AppResourceHooks& appResourceHooks() { return gResources; }
const AppSoundHooks& appSoundHooks() { return gSound; }
