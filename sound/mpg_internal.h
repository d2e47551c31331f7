// Internals shared by the MPEG audio decoder's modules: the standard's
// rate tables, frame lengths, and the entry points of the layers and the
// synthesis.
#pragma once
#include <cstdint>

#include "sound/mpg.h"

// Bit rates in kbit/s by [MPEG-1 ? 0 : 1][layer code 1-3][index 0-15].
extern const int16_t mpgBitrates[2][4][16];
// The header's sampling frequency in Hz (MPEG-2.5: the real, halved one),
// or 0 for index 3.
int32_t mpgSampleRate(const mpgHeader& h);
// The frame length without padding from the header's bit rate (0 for free
// format or a refused index).
int32_t mpgFrameLength(const mpgHeader& h);
// The four header bytes parsed without any check beyond the sync.
bool mpgHeaderFields(const uint8_t* data, mpgHeader* h);

// Layer I and II.
void mpgInitTables(mpgDecoder* d);
int mpgInitL1(mpgDecoder* d);
int mpgInitL2(mpgDecoder* d);
mpgFrameResult mpgDecodeL1(mpgDecoder* d, const uint8_t* frame, size_t available, uint8_t* out);
mpgFrameResult mpgDecodeL2(mpgDecoder* d, const uint8_t* frame, size_t available, uint8_t* out);

// Layer III.
int mpgInitL3(mpgDecoder* d);
mpgFrameResult mpgDecodeL3(mpgDecoder* d, const uint8_t* frame, size_t available, uint8_t* out);

// A window sum as a 16-bit sample: truncated toward zero, then clipped.
inline int32_t mpgPcm16(float v) {
  v = v > 32767.0f ? 32767.0f : v;
  v = v < -32768.0f ? -32768.0f : v;
  return int32_t(v);
}
// The 8-bit unsigned sample of a 16-bit one: the top byte, sign bit inverted.
inline uint8_t mpgPcm8(int32_t s16) { return uint8_t((s16 >> 8) ^ 0x80); }

// Synthesis: clears the rings (building the cosines the first time) and
// picks the output routines for the decoder's layer, reduction, channels
// and sample format.
void mpgSynthReset(mpgDecoder* d);
void mpgSelectOutput(mpgDecoder* d);
// The instruction set of the synthesis routines: 1 SSE2, 2 AVX2 (detected
// once); a test can ask for a lower one (set-ups from then on use it).
// Level 0 runs the Layer III transforms a subband at a time and the
// synthesis DCT a row at a time, in plain floats (the windowing in SSE2):
// the reference for the others.
int mpgSimdLevel();
int mpgSetSimdLevel(int level);
