// WAVE sounds: a RIFF WAVE file mapped whole and played from its mapping.
// A file that cannot be opened or parsed plays as a tiny silent WAVE.
#pragma once
#include <cstddef>
#include <cstdint>

#include "sound/ds.h"

struct MappedFile;

enum : uint32_t { wavOWNS_IMAGE = 0x8000 };
// "Data error": a malformed WAVE image.
enum : int { wavERR_DATA = -5 };

struct WaveSound {
  uint32_t ownerFlags;
  WaveInfo info;
  MappedFile* file;  // the mapped file holding the image, or null
  uint8_t* silent;   // the silent WAVE's block, or null
};

// Size of the silent WAVE image.
constexpr size_t wavSILENT_BYTES = 50;

// Loads a WAVE file; null only when the sound record cannot be allocated.
WaveSound* wavLoad(const char* path);
// Parses a RIFF WAVE image of `size` bytes into `info` (cleared first).
// Nothing outside the image is read: a data chunk that runs past the image
// is cut to it, and to whole frames of channels x bits / 8 bytes (the
// format chunk's block alignment is copied but not used). 0, or -5 for an
// image that is not a playable PCM WAVE (nothing is reported).
int wavParseImage(WaveInfo* info, const uint8_t* image, size_t size);
// The same into `info` or a new record (null: allocated); on failure
// reports -5 ("Data error") and returns null (freeing a record it made).
WaveInfo* wavParseRiff(WaveInfo* info, const uint8_t* image, size_t size);
// The silent WAVE image in a memory block (memFree).
uint8_t* wavMakeSilent();
// Plays the sound; a channel number or dsERR_*.
int wavPlay(WaveSound* sound, uint8_t priority, uint32_t flags, int32_t volume, int32_t pan, int first,
            int last);
// Frees the sound and its image; null is ignored.
void wavFree(WaveSound* sound);
