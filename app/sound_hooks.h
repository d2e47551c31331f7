// The sound system and the music player as the shell and the game call
// them. The sound system lives in its own library; the program plugs it in
// here before start-up. Until then every call does nothing (the first start
// logs that there is no sound).
#pragma once
#include <cstdint>

#include "platform/window.h"

struct AppSoundHooks {
  // The sound font the music plays with ("": the system's own), from the
  // configuration, given before init.
  void (*setSoundFont)(const char* path) = nullptr;
  void (*init)(plat::Hwnd window) = nullptr;        // start for the window
  void (*setGlobalFocus)(int keepPlaying) = nullptr;  // 0 or 1, right after init
  void (*setVolume)(int volume) = nullptr;          // effects group, 0..100
  void (*playFile)(const char* fileName) = nullptr; // once, at the listener
  void (*shutdown)() = nullptr;
  // The music player: made for the window that receives the music-end
  // message, plays a MIDI file (0 or an error code), restarts on that
  // message, and is destroyed.
  void* (*midiCreate)(plat::Hwnd window) = nullptr;
  int (*midiPlay)(void* player, const char* fileName) = nullptr;
  void (*midiOnMessage)(void* player, uint32_t message) = nullptr;
  void (*midiDestroy)(void* player) = nullptr;
};

// Message the music player posts when the file has played to its end.
enum : uint32_t { appMSG_MUSIC_END = plat::WM_USER + 20 };

// Installs the hooks (null: back to the defaults); copied.
void appSetSoundHooks(const AppSoundHooks* hooks);
// The installed hooks with every member filled.
const AppSoundHooks& appSoundHooks();
