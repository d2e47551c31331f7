// The shell reaches sound only through its hook table; this fills it with
// the sound system (effects over the sound device) and the MIDI player, and
// lets both post their notifications to the window's message queue.
#include "vantrel/sound_bridge.h"

#include "app/sound_hooks.h"
#include "platform/midi_out.h"
#include "platform/window.h"
#include "sound/ds.h"
#include "sound/midi_player.h"
#include "sound/snd.h"

namespace {

void postToWindow(void* window, unsigned msg, uintptr_t wParam, intptr_t lParam) {
  plat::post_message(static_cast<plat::Hwnd>(window), msg, wParam, lParam);
}

void init(plat::Hwnd window) {
  sndInit(window);
  // The synthesizer renders the music into the same mixer as the effects.
  plat::midi_use_sound_device(dsDevice());
}

void shutdown() {
  // The synthesizer goes with the device (a sound font still loading is cut short).
  plat::midi_use_sound_device(nullptr);
  sndShutdown();
}

void setSoundFont(const char* path) { plat::midi_set_soundfont(path ? path : ""); }

void* midiCreate(plat::Hwnd window) { return new MidiPlayer(window); }
// Without a player (its creation failed, or it is gone) nothing plays.
int midiPlay(void* player, const char* fileName) {
  return player ? static_cast<MidiPlayer*>(player)->Play(fileName) : -1;
}
void midiOnMessage(void* player, uint32_t message) {
  if (player) static_cast<MidiPlayer*>(player)->OnMessage(message);
}
void midiDestroy(void* player) { delete static_cast<MidiPlayer*>(player); }

}  // namespace

void InstallSoundSystem() {
  sndSetNotifyPoster(postToWindow);
  midiSetMessagePoster(postToWindow);
  AppSoundHooks hooks;
  hooks.setSoundFont = setSoundFont;
  hooks.init = init;
  hooks.setGlobalFocus = sndSetGlobalFocus;
  hooks.setVolume = sndSetVolume;
  hooks.playFile = sndPlayFile;
  hooks.shutdown = shutdown;
  hooks.midiCreate = midiCreate;
  hooks.midiPlay = midiPlay;
  hooks.midiOnMessage = midiOnMessage;
  hooks.midiDestroy = midiDestroy;
  appSetSoundHooks(&hooks);
}
