// Sound system front end: sound cache by file name, auto-freed instances,
// group volumes and switches, the listener's distance model, and the play
// of a file or one of its numbered variants.
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/array.h"
#include "base/err.h"
#include "base/errtext.h"
#include "base/mem.h"
#include "base/path.h"
#include "sound/ds.h"
#include "sound/mp3.h"
#include "sound/ogg.h"
#include "sound/snd_internal.h"
#include "sound/snd_log.h"
#include "sound/wave.h"

namespace {

// The front end's single state. `owners` maps each channel to the instance that last started on
// it. Index 0 of the group arrays is the effects group and index 1 the second group.
struct SndState {
  int initialised = 0;
  DynArray* cache = nullptr;
  SoundInstance* owners[dsCHANNELS] = {};
  int listenerX = 0, listenerY = 0;
  int groupVolume[2] = {0, 0};
  int groupOn[2] = {0, 0};
};
SndState g;

int defaultRandom() { return std::rand(); }
SndRandomFn g_random = defaultRandom;

// arrGet returns the index it was given on success; any other result gives null.
SoundCacheEntry* cacheAt(int index) {
  SoundCacheEntry* entry = nullptr;
  if (!g.cache || arrGet(g.cache, index, &entry) != index) return nullptr;
  return entry;
}

// The distance from the listener, truncated.
int distanceOf(const SoundInstance* in) {
  // The differences are taken in 64 bits so that squaring cannot overflow. For example, dx 3000
  // and dy 4000 give 5000.
  const int64_t dx = int64_t(in->x) - g.listenerX, dy = int64_t(in->y) - g.listenerY;
  return int(std::sqrt(double(dx * dx + dy * dy)));
}

// Dispatches on the kind; an unknown kind frees nothing.
void freeSound(void* sound, int kind) {
  if (kind == sndKIND_WAVE) wavFree(static_cast<WaveSound*>(sound));
  else if (kind == sndKIND_MP3) mp3Free(static_cast<Mp3Sound*>(sound));
  else if (kind == sndKIND_OGG) oggFree(static_cast<OggSound*>(sound));
}

// Opens an MP3 sound inside a TRY frame: a failure (a file that cannot be
// opened, or one that is not MPEG audio) is logged with its text and gives
// null.
void* openMp3(const char* name) {
  Mp3Sound* sound = nullptr;
  errTRY {
    sound = mp3Open(name);
  }
  errCATCH(e) {
    // A text report carries its text; a code report's text comes from the
    // error-text tables (with the recorded file name).
    const ErrState& st = errState();
    char buf[errTEXT_BUFFER_SIZE];
    int level = 0;
    const char* text = st.text;
    if (!text || !*text)
      text = errLookupText(buf, sizeof buf, nullptr, e.code, st.fileName ? errTEXT_FILE : 0, &level);
    sndLogWarning("'%s': %s", name, text && *text ? text : "cannot be opened");
    errRESET();
    sound = nullptr;
  }
  return sound;
}

}  // namespace

void sndInit(void* window) {
  g.initialised = 0;
  dsInit(window);
  // Set whether or not a device was found; if the cache cannot be made, the device is shut down
  // again and the system stays off.
  g.initialised = 1;
  g.cache = arrCreate(nullptr, 10, sizeof(SoundCacheEntry*), 10);
  if (!g.cache) {
    dsShutdown();
    g.initialised = 0;
    return;
  }
  for (auto& owner : g.owners) owner = nullptr;
  g.groupOn[0] = g.groupOn[1] = 1;
  g.listenerX = g.listenerY = 0;
  g.groupVolume[0] = g.groupVolume[1] = 100;
  dsSetGlobalFocus(0);
}

void sndSetGlobalFocus(int flag) { dsSetGlobalFocus(flag); }

void sndSetVolume(int volume) {
  if (!g.initialised) return;
  // The volume is stored clamped: -5 gives 0 and switches the group off, and 150 gives 100. Group
  // 0 is stopped only on the switch from on to off.
  g.groupVolume[0] = volume < 0 ? 0 : volume > 100 ? 100 : volume;
  if (volume <= 0) {
    if (g.groupOn[0]) {
      g.groupOn[0] = 0;
      sndStopGroup0();
    }
  } else {
    g.groupOn[0] = 1;
    sndApplyGroupVolume(0);
  }
}

void sndPlayFile(const char* path) {
  if (!path) return;
  std::string dir, name, ext;
  pathSplit(path, &dir, &name, &ext);
  std::string chosen = dir + "/" + name + ext;
  if (fileExists(chosen.c_str())) {
    // The base file plus name1, name2 and so on, counted up to the first missing one. With base, 1
    // and 2 present, n = 3 and k = 0 keeps the base. A missing base file skips the variants.
    int n = 1;
    while (fileExists((dir + "/" + name + std::to_string(n) + ext).c_str())) ++n;
    const int k = g_random() % n;
    if (k > 0) chosen = dir + "/" + name + std::to_string(k) + ext;
  }
  // The random draw has already happened even when the system or the group is off.
  if (!g.initialised || !g.groupOn[0]) return;
  // An auto-free instance at the listener's own position, so distance 0 gives the full group
  // volume and a centred pan.
  sndPlayAt(sndCreateInstance(chosen.c_str(), g.listenerX, g.listenerY, 1));
}

void sndShutdown() {
  if (!g.initialised) return;
  for (int i = 0; i < dsCHANNELS; ++i) {
    SoundInstance* in = g.owners[i];
    // Only auto-free instances are freed here; others belong to whoever created them.
    if (in && in->autoFree) sndFreeInstance(in);
  }
  arrFree(g.cache);
  g.cache = nullptr;
  dsShutdown();
  g.initialised = 0;
}

SoundCacheEntry* sndFindByName(const char* name) {
  if (!g.cache || !name) return nullptr;
  // A linear scan, case-insensitive, so "A.WAV" and "a.wav" share one entry.
  for (int i = 0; i < g.cache->count; ++i) {
    SoundCacheEntry* e = cacheAt(i);
    if (e && strcasecmp(e->name, name) == 0) return e;
  }
  return nullptr;
}

SoundCacheEntry* sndFindBySound(const void* sound) {
  if (!g.cache) return nullptr;
  for (int i = 0; i < g.cache->count; ++i) {
    SoundCacheEntry* e = cacheAt(i);
    if (e && e->sound == sound) return e;
  }
  return nullptr;
}

int sndCacheIndex(const SoundCacheEntry* entry) {
  if (!g.cache) return -1;
  for (int i = 0; i < g.cache->count; ++i)
    if (cacheAt(i) == entry) return i;
  return -1;
}

void* sndLoad(const char* name, int* kind) {
  if (!g.initialised || !name) return nullptr;
  // A hit adds a reference and returns the cached sound. A miss makes an entry with one reference.
  if (SoundCacheEntry* hit = sndFindByName(name)) {
    ++hit->refs;
    if (kind) *kind = hit->kind;
    return hit->sound;
  }
  auto* entry = static_cast<SoundCacheEntry*>(memAllocZero(sizeof(SoundCacheEntry)));
  if (!entry) return nullptr;
  entry->refs = 1;
  entry->name = strDup(name);
  if (!entry->name) {
    memFree(entry);
    return nullptr;
  }
  std::string ext;
  pathSplit(name, nullptr, nullptr, &ext);
  // The extension is lowercased, so ".OGG" is opened as Ogg.
  for (char& ch : ext) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  void* sound = nullptr;
  if (ext == ".wav") {
    // wavLoad gives a silent sound for a bad file, so only a failed allocation makes a WAVE load
    // fail.
    sound = wavLoad(name);
    entry->kind = sndKIND_WAVE;
  } else if (ext == ".mp3") {
    entry->kind = sndKIND_MP3;
    if (kind) *kind = sndKIND_MP3;
    sound = openMp3(name);
  } else if (ext == ".ogg") {
    entry->kind = sndKIND_OGG;
    if (kind) *kind = sndKIND_OGG;
    sound = oggOpen(name);
  } else {
    sndLogWarning("'%s': Unknown sound format!", name);
  }
  if (sound) {
    entry->sound = sound;
    if (arrAppend(g.cache, &entry) >= 0) {
      if (kind) *kind = entry->kind;
      return sound;
    }
    // If the cache cannot take the entry, the sound is freed and the load fails.
    freeSound(sound, entry->kind);
  }
  memFree(entry->name);
  memFree(entry);
  return nullptr;
}

// Frees the sound whatever its reference count; callers unload only when the count reaches zero.
void sndUnload(SoundCacheEntry* entry) {
  if (!entry) return;
  freeSound(entry->sound, entry->kind);
  const int index = sndCacheIndex(entry);
  if (index >= 0) arrRemove(g.cache, index);
  memFree(entry->name);
  memFree(entry);
}

SoundInstance* sndCreateInstance(const char* name, int x, int y, int autoFree) {
  if (!g.initialised || !name) return nullptr;
  auto* in = static_cast<SoundInstance*>(memAllocZero(sizeof(SoundInstance)));
  if (!in) return nullptr;
  in->x = x;
  in->y = y;
  in->channel = -1;
  in->group = 0;
  // Takes one cache reference, which sndFreeInstance gives back.
  in->sound = sndLoad(name, &in->kind);
  in->autoFree = autoFree;
  in->volume = 100;
  if (!in->sound) {
    memFree(in);
    return nullptr;
  }
  return in;
}

void sndFreeInstance(SoundInstance* in) {
  if (!g.initialised || !in) return;
  if (in->channel >= 0) sndStopInstance(in);
  if (SoundCacheEntry* e = sndFindBySound(in->sound)) {
    if (--e->refs <= 0) sndUnload(e);
  }
  memFree(in);
}

void sndStopInstance(SoundInstance* in) {
  if (!in || in->channel < 0 || in->channel >= dsCHANNELS) return;
  dsStopChannel(in->channel);
  // The owner slot is cleared only if this instance still holds it; a later play may have taken
  // the channel.
  if (g.owners[in->channel] == in) g.owners[in->channel] = nullptr;
  in->channel = -1;
}

int sndPlayAt(SoundInstance* in) {
  const int v = sndCalcVolume(in);
  // A level of v gives (v - 100) x 100, so 100 gives 0 and 0 gives -10000. The pan range -100..100
  // becomes -10000..10000. Priority -1 is taken from the distance.
  if (g.initialised) sndPlayInstance(in, (v - 100) * 100, sndCalcPan(in) * 100, 0, -1);
  return 0;
}

void sndPlayInstance(SoundInstance* in, int32_t volume, int32_t pan, uint32_t flags, int priority) {
  if (!g.initialised || !in) return;
  if (!g.groupOn[in->group ? 1 : 0]) return;
  if (priority < 0 || priority > 255) priority = sndCalcPriority(in);
  int r = dsERR_NO_DEVICE;
  if (in->kind == sndKIND_WAVE)
    r = wavPlay(static_cast<WaveSound*>(in->sound), uint8_t(priority), flags, volume, pan, 0, 10);
  else if (in->kind == sndKIND_MP3)
    r = mp3Play(static_cast<Mp3Sound*>(in->sound), uint8_t(priority), flags, volume, pan, 0, 10);
  else if (in->kind == sndKIND_OGG)
    r = oggPlay(static_cast<OggSound*>(in->sound), uint8_t(priority), flags, volume, pan, 0, 10);
  // The instance that held the channel loses it. Its channel is cleared first so that
  // sndFreeInstance does not stop the channel now playing `in`. If `in` cannot play and is
  // auto-free, it is freed at once.
  if (r >= 0 && r < dsCHANNELS) {
    SoundInstance* before = g.owners[r];
    g.owners[r] = in;
    in->channel = r;
    if (before && before != in) {
      before->channel = -1;
      if (before->autoFree) sndFreeInstance(before);
    }
  } else if (in->autoFree) {
    sndFreeInstance(in);
  }
}

void sndApplyGroupVolume(int group) {
  for (SoundInstance* in : g.owners)
    if (in && (in->group ? 1 : 0) == group && in->channel >= 0)
      dsSetChannelVolume(in->channel, (sndCalcVolume(in) - 100) * 100);
}

void sndStopGroup0() {
  for (int i = 0; i < dsCHANNELS; ++i) {
    SoundInstance* in = g.owners[i];
    // Only instances of exactly group 0 are stopped.
    if (!in || in->group != 0 || in->channel < 0 || in->channel >= dsCHANNELS) continue;
    dsStopChannel(in->channel);
    g.owners[i] = nullptr;
    in->channel = -1;
    // Nothing else holds an auto-free instance: it goes with its play.
    if (in->autoFree) sndFreeInstance(in);
  }
}

int sndCalcVolume(const SoundInstance* in) {
  if (!g.initialised || !in) return 0;
  const int d = distanceOf(in);
  if (d >= 8000) return 0;
  const int v = in->group ? g.groupVolume[1] : g.groupVolume[0];
  const int base = in->volume * v / 100;
  // The level falls linearly to zero at distance 8000. For example, instance volume 100, group
  // volume 80 and distance 2000 give base 80, minus 80 x 2000 x 0.000125 = 20, so 60.
  return base - int(base * d * 0.000125);
}

int sndCalcPriority(const SoundInstance* in) {
  if (!g.initialised || !in) return 0;
  // The priority is 255 at the listener and drops 32 per 1000 units. Distance 1000 gives 223; from
  // about 7969 on it is 0.
  const int p = int(255 - distanceOf(in) * 0.032);
  return p < 0 ? 0 : p;
}

int sndCalcPan(const SoundInstance* in) {
  if (!g.initialised || !in) return 0;
  const int64_t dx = int64_t(in->x) - g.listenerX;
  // Group 0's volume scales the pan for both groups. For example, dx 4000 at volume 100 gives 50.
  const double pan = std::trunc(double(dx) * g.groupVolume[0] * 0.000125);
  return pan < -100 ? -100 : pan > 100 ? 100 : int(pan);
}

SndStateView sndStateView() {
  SndStateView v{};
  v.initialised = g.initialised;
  v.cacheCount = g.cache ? g.cache->count : 0;
  v.listenerX = g.listenerX;
  v.listenerY = g.listenerY;
  for (int i = 0; i < 2; ++i) {
    v.groupVolume[i] = g.groupVolume[i];
    v.groupOn[i] = g.groupOn[i];
  }
  for (int i = 0; i < dsCHANNELS; ++i) v.owners[i] = g.owners[i];
  return v;
}

void sndSetRandomSource(SndRandomFn fn) { g_random = fn ? fn : defaultRandom; }

void sndSetGroup1(int volume, int on) {
  // Playing channels are not updated by this.
  g.groupVolume[1] = volume < 0 ? 0 : volume > 100 ? 100 : volume;
  g.groupOn[1] = on;
}
