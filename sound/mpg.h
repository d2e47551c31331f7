// MPEG audio decoder: MPEG-1, MPEG-2 (lower sampling frequencies) and
// MPEG-2.5, Layers I, II and III, to interleaved 16-bit signed or 8-bit
// unsigned PCM. Free functions over one record that the caller owns; no
// threads, no input or output, no allocation while decoding.
//
// Use: mpgFindHeader over the start of the data; mpgCreate; mpgDecodeInit
// with the first header and its frame length; mpgGetInfo for the output
// format; then per frame mpgFindHeader from the current position and
// mpgDecodeFrame at the sync; mpgFree at the end.
#pragma once
#include <cstddef>
#include <cstdint>

// A parsed frame header (ISO/IEC 11172-3 clause 2.4.1.3).
struct mpgHeader {
  int32_t syncKind;      // 1: sync 0xFFF, 2: 0xFFE (MPEG-2.5); 0 when none
  int32_t id;            // 1 MPEG-1, 0 MPEG-2 or MPEG-2.5
  int32_t layer;         // header code: 3 Layer I, 2 Layer II, 1 Layer III
  int32_t protection;    // 0: a 16-bit CRC follows the header
  int32_t bitrateIndex;  // 0 free format, 1-14
  int32_t samplingIndex;
  int32_t padding;
  int32_t privateBit;
  int32_t mode;          // 0 stereo, 1 joint stereo, 2 dual channel, 3 single channel
  int32_t modeExtension;
  int32_t copyright;
  int32_t original;
  int32_t emphasis;
};

// The decoder's output format.
struct mpgInfo {
  int32_t channels;     // 1 or 2
  int32_t samples;      // per frame, all channels together
  int32_t rate;         // Hz
  int32_t bits;         // 16 or 8
  int32_t frameBytes;   // as passed to mpgDecodeInit
  int32_t reserved;     // 0
};

// Equaliser: per-subband gains and a Layer III global-gain offset, applied
// only while `enable` is not 0.
struct mpgEqualizer {
  int32_t enable;
  float gain[32];
  float l3Offset;
};

// What mpgDecodeFrame did: bytes taken from the input and written to the
// output; both 0 when the frame was refused.
struct mpgFrameResult {
  int32_t consumed;
  int32_t produced;
};

// Convert flags of mpgDecodeInit.
enum : unsigned {
  mpgCHANNELS_BOTH = 0,
  mpgCHANNELS_MIX = 1,
  mpgCHANNELS_LEFT = 2,
  mpgCHANNELS_RIGHT = 3,
  mpgCHANNELS_MASK = 3,
  mpgOUTPUT_8BIT = 8,
};

// Largest output of one frame (1152 samples x 2 channels x 2 bytes).
constexpr int mpgMAX_FRAME_OUTPUT = 4608;

struct mpgDecoder;

// Finds the first sync (0xFF then 0xF or 0xE in the upper four bits) in
// `length` bytes and parses the header there (only that one). Returns the
// frame length without padding, or 0; sets the bit rate (bits per second)
// and the sync offset.
int32_t mpgFindHeader(const uint8_t* data, int32_t length, mpgHeader* header, int32_t* bitrate,
                      int32_t* syncOffset);
// mpgParseHeader plus the bit rate (0 unless the header is usable).
int32_t mpgParseHeaderBitrate(const uint8_t* data, int32_t length, mpgHeader* header, int32_t* bitrate);
// Parses the header at `data`; the frame length without padding, or 0
// (no sync, refused field, free-format length not confirmed, or fewer
// than 4 bytes).
int32_t mpgParseHeader(const uint8_t* data, int32_t length, mpgHeader* header);
// The frame length of a free-format stream from the distance to the next
// header that starts the same way and is confirmed by mpgCountFrames; 0
// when none is found.
int32_t mpgFreeFormatBytes(const uint8_t* data, int32_t length);
// Follows frames of `frameLength` (+ `slot` x their padding bit) from the
// start of `data` while they start with the same two bytes, reading no
// byte past limit + 2: the count of frame starts up to the limit, or minus
// the count of matches before the first mismatch; 0 when the first
// predicted start is already past the limit.
int32_t mpgCountFrames(int32_t limit, const uint8_t* data, int32_t slot, int32_t frameLength);

// Clears and prepares the record; with `allocateEqualizer` it gets an
// equaliser (defaults: off, gains 1).
void mpgCreate(mpgDecoder* decoder, int allocateEqualizer);
// Sets the decoder up for the stream of `header`: frame length without
// padding, reduction 0-2 (output rate / 1, 2, 4; clamped), convert flags,
// frequency limit in Hz. 1 when ready, 0 for a stream it cannot take.
int mpgDecodeInit(mpgDecoder* decoder, const mpgHeader* header, int32_t frameBytes, int reduction, int reserved,
                  unsigned convert, int32_t frequencyLimit);
void mpgGetInfo(const mpgDecoder* decoder, mpgInfo* info);
// Decodes the frame at `frame` (its header first) from the `available`
// bytes that can be read there; writes at most mpgMAX_FRAME_OUTPUT bytes.
// Every frame is read with the set-up's layer, tables, channel count and
// output; Layers I and II consume the set-up's frame bytes plus the
// frame's padding, Layer III the length of the frame's own bit rate. A
// frame that does not fit in `available`, whose sync the layer does not
// take, or that the layer refuses gives {0, 0}; the decoder stays usable.
mpgFrameResult mpgDecodeFrame(mpgDecoder* decoder, const uint8_t* frame, size_t available, uint8_t* out);
// Releases the equaliser (nothing else: the set-up stays and frames still
// decode, unequalised); the record itself belongs to the caller.
void mpgFree(mpgDecoder* decoder);
// The equaliser record, or null.
mpgEqualizer* mpgGetEqualizer(mpgDecoder* decoder);

#include "sound/mpg_state.h"
