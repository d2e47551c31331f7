// MP3 sounds: the file stays mapped and is decoded frame by frame by the
// MPEG audio decoder while it plays on a streaming channel. The length is
// not known in advance (the total is dsTOTAL_UNKNOWN): the end is found
// when the decoder runs out of frames. A frame's output that does not fit
// into a request waits as leftover PCM for the next one.
#pragma once
#include <cstdint>

#include "base/mapfile.h"
#include "sound/ds.h"
#include "sound/mpg.h"

struct Mp3Sound {
  MappedFile file;         // the mapped file; its view is the image
  uint32_t fileSize;
  DsFormat format;
  uint64_t decoded;        // PCM position decoded up to since the play (or the last wrap)
  uint8_t leftover[22528];
  uint32_t filePos;        // where the next sync search starts
  uint32_t firstFrame;     // offset of the first frame (after an ID3v2 tag): where a play starts
  uint64_t leftoverStart;  // PCM position of the leftover's first byte
  uint32_t leftoverBytes;
  int32_t lastFrameLength;
  mpgDecoder decoder;
};

// Opens and maps the file and sets the decoder up for its first frame
// (found after the ID3v2 tag that starts the file, if any).
// Failures are raised through the base library's reporters (inside the
// caller's TRY frame): "Can't open file" for a file that cannot be opened,
// "MPEG decoder initialization failed !" for one that is not MPEG audio.
Mp3Sound* mp3Open(const char* path);
// Plays from the start of the file; a channel number or dsERR_*.
int mp3Play(Mp3Sound* sound, uint8_t priority, uint32_t flags, int32_t volume, int32_t pan, int first,
            int last);
// The sound's fill. A fill at position 0 (the first of a play) starts the
// decoding over at the first frame. When the data ends, or the request
// cannot be served from the sound's decoding position, the rest of the
// request is silence and the total is returned (the play ends).
uint64_t mp3Fill(void* sound, uint8_t* dst, uint64_t position, uint32_t count, int channel);
// Copies `count` bytes of PCM from `*position` on (leftover first, then
// decoded frames); the bytes of the request that could not be served (the
// stream ended or wrapped) are returned and left unwritten.
uint32_t mp3Read(Mp3Sound* sound, uint8_t* dst, uint64_t* position, uint32_t count, bool loop);
// One step of mp3Read: decodes a frame and serves what it can; when the
// request ends short (the stream ended or wrapped) the count becomes 0 and
// the bytes given up are returned.
uint32_t mp3ReadChunk(Mp3Sound* sound, uint8_t** dst, uint64_t* position, uint32_t* count, bool loop);
// Decodes the next frame into `out` (mpgMAX_FRAME_OUTPUT bytes); the bytes
// produced, or 0 at the end of a play that does not loop (the position is
// then the total). A looping play starts over at the first frame when no
// frame is left.
uint32_t mp3DecodeFrames(Mp3Sound* sound, uint8_t* out, uint64_t* position, bool loop);
// Frees the decoder, unmaps the file and frees the sound; null is ignored.
void mp3Free(Mp3Sound* sound);
