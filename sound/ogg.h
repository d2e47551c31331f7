// Ogg Vorbis sounds: the file stays open and is decoded to 16-bit PCM
// through vorbisfile while it plays on a streaming channel.
#pragma once
#include <cstdint>

#include "sound/ds.h"

struct OggSound;

// Opens an Ogg Vorbis file of exactly one logical stream with a known
// length; null for a missing, foreign, chained or unmeasurable file.
OggSound* oggOpen(const char* path);
// Plays the sound on a streaming channel; a channel number or dsERR_*.
int oggPlay(OggSound* sound, uint8_t priority, uint32_t flags, int32_t volume, int32_t pan, int first,
            int last);
// The sound's fill: decodes `count` bytes from byte `position`. The stream
// ending early, or a read error that persists, ends the data: the rest of
// the request is silence and the total is returned.
uint64_t oggFill(void* sound, uint8_t* dst, uint64_t position, uint32_t count, int channel);
// The sound's format (channels, rate, 16 bits, total, and a streaming
// buffer of 32768 bytes, more at rates where that holds too little).
const DsFormat* oggFormat(const OggSound* sound);
// Closes the decoder and the file; null is ignored.
void oggFree(OggSound* sound);
