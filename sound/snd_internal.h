// Internals of the sound system's front end: the sound cache, sound
// instances, the group volumes and the listener's distance model.
#pragma once
#include <cstdint>

#include "sound/snd.h"

enum : int { sndKIND_WAVE = 0, sndKIND_MP3 = 1, sndKIND_OGG = 2 };

struct SoundCacheEntry {
  char* name;  // as asked for; compared case-insensitively
  void* sound;
  int refs;
  int kind;
};

struct SoundInstance {
  void* sound;
  int channel;  // 0..9, or -1
  int x, y;
  int group;    // 0 effects, 1 a second class of sounds
  int kind;
  int autoFree;
  int volume;   // 0..100
};

void* sndLoad(const char* name, int* kind);
void sndUnload(SoundCacheEntry* entry);
SoundInstance* sndCreateInstance(const char* name, int x, int y, int autoFree);
void sndFreeInstance(SoundInstance* instance);
void sndPlayInstance(SoundInstance* instance, int32_t volume, int32_t pan, uint32_t flags, int priority);
int sndPlayAt(SoundInstance* instance);
void sndStopInstance(SoundInstance* instance);
void sndApplyGroupVolume(int group);
void sndStopGroup0();
SoundCacheEntry* sndFindByName(const char* name);
SoundCacheEntry* sndFindBySound(const void* sound);
int sndCacheIndex(const SoundCacheEntry* entry);
int sndCalcVolume(const SoundInstance* instance);
int sndCalcPriority(const SoundInstance* instance);
int sndCalcPan(const SoundInstance* instance);

// A read-only view of the state, for tests.
struct SndStateView {
  int initialised;
  int cacheCount;
  int listenerX, listenerY;
  int groupVolume[2];
  int groupOn[2];
  SoundInstance* owners[10];
};
SndStateView sndStateView();
// Test hook: the random source of sndPlayFile's variant choice (std::rand
// unless set; null restores it).
using SndRandomFn = int (*)();
void sndSetRandomSource(SndRandomFn fn);
// Test hook: group 1's volume and switch (nothing in the game sets them).
void sndSetGroup1(int volume, int on);
