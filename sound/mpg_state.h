// The MPEG audio decoder's instance record. Callers own its storage and
// touch no member: every table and every state of the three layers and the
// synthesis lives here, so decoding never allocates.
#pragma once
#include <cstdint>

#include "sound/mpg_tables.h"

struct mpgDecoder;
using mpgFrameFn = mpgFrameResult (*)(mpgDecoder* d, const uint8_t* frame, size_t available, uint8_t* out);
using mpgOutL12Fn = void (*)(mpgDecoder* d, const float* rows, uint8_t* out, int rowCount);
using mpgOutL3Fn = void (*)(mpgDecoder* d, const float* matrix, uint8_t* out, int channel);
using mpgL3OutputFn = void (*)(mpgDecoder* d, uint8_t* out, int granule);

// Side information of one granule and channel.
struct mpgL3GranuleInfo {
  int32_t part23Length;
  int32_t bigValues;
  int32_t globalGain;  // with the stream's offsets applied
  int32_t scalefacCompress;
  int32_t windowSwitching;
  int32_t blockType;
  int32_t mixedBlock;
  int32_t tableSelect[3];
  int32_t subblockGain[3];
  int32_t region0Count;
  int32_t region1Count;
  int32_t preflag;
  int32_t scalefacScale;
  int32_t count1Table;
};

// Where a channel's granule has data: short part, last nonzero band (long;
// short: the largest over the windows; -1 for none), first short band (0,
// 3, or 12 for none), long band count, last nonzero short band of each
// window (-1 for none; 2 in a mixed block).
struct mpgL3Bands {
  int32_t hasShort;
  int32_t lastBand;
  int32_t firstShort;
  int32_t longBands;
  int32_t lastShort[3];
};

constexpr int mpgRESERVOIR_BYTES = 8192;
// Zero bytes after the reservoir: the bit reader may look this far ahead.
constexpr int mpgRESERVOIR_SLACK = 64;
// Bytes a Layer I or II frame can read or skip after its start.
constexpr int mpgL12_MAX_READ = 6144;

struct mpgDecoder {
  // Set-up and stream.
  mpgHeader setup;          // the header the set-up was made from
  int32_t streamChannels;   // 1 or 2
  int32_t selection;        // channel selection 0-3 (0 for single channel)
  int32_t reduction;        // 0-2
  int32_t eightBit;         // 1: 8-bit unsigned output
  int32_t subbands;         // decoded subbands
  int32_t outBytes;         // output bytes per frame
  int32_t frameBytes;       // frame bytes without padding
  int32_t outSamples;       // output samples per frame and channel
  int32_t ready;
  mpgInfo info;
  mpgFrameFn frame;
  mpgOutL12Fn outL12;
  mpgOutL3Fn outL3;
  mpgEqualizer* equalizer;

  // Layer I and II.
  struct L12 {
    float classFactor[18];   // 2 / steps of the Layer II classes
    float scale[64];         // 65536 x 2^(-i/3)
    float l1Step[16];        // 2 / (2^(a+1) - 1)
    int8_t group3[32][3];
    int8_t group5[128][3];
    int16_t group9[1024][3];
    int32_t tablesBuilt;
    int32_t l1TablesBuilt;
    // Bit reader: unread bits in the low `count` bits of `buffer`.
    const uint8_t* ptr;
    uint32_t buffer;
    int32_t count;
    int32_t padding;         // bytes of this frame
    int32_t bound;           // joint-stereo bound in entries
    int32_t entries;         // entries with an allocation
    int32_t decodeLimit;     // entries decoded
    int32_t skipBits;        // bits per row or granule above the limit
    int32_t groupCount;
    mpgL2Group groups[4];    // doubled for two channels
    uint8_t alloc[65];
    uint8_t code[65];        // what the sample reader does per entry
    uint8_t scfSelect[65];
    float factor[65];
    float part[3][64];       // scale factor x factor per part
  } l12;

  // Layer III.
  struct L3 {
    int32_t mixedLongBands;
    int32_t frameBytes;
    int32_t crcBytes;
    int32_t padding;          // of the frame being decoded
    int32_t granules;
    int32_t gainOffset;
    int32_t halfOutBytes;
    uint8_t silence;
    int32_t lineLimit, longLimit, shortLimit, limitSubbands;
    int32_t msStereo, intensity;
    int32_t rateIndex;        // row of the band tables
    int16_t bandLong[23];
    int16_t bandShort[14];    // lines of one window
    int32_t mainDataBegin;
    int32_t start, fill, bitPos;
    uint8_t reservoir[mpgRESERVOIR_BYTES + mpgRESERVOIR_SLACK];
    int32_t scfsi[2];
    mpgL3GranuleInfo gr[2][2];
    uint8_t scalefac[2][2][62];
    int32_t nonzero[2];       // per channel, for the granule being decoded
    int32_t extent[2][2];     // per channel and slot: subband lines written
    mpgL3Bands bands[2];
    // Right channel's MPEG-2 intensity positions: the illegal position of
    // each scale-factor slot (the largest value of its length), the scale.
    uint8_t isIllegal[62];
    int32_t isScale;
    int32_t parity;
    float gain[262];          // 2^((i - 156) / 4)
    float scaleTab[2][4][32]; // 2^(-(k + 1) / 2 x (s + p))
    float subblock[8];        // 2^(-2 g)
    float cs[8], ca[8];       // alias reduction
    float is1[7][2];          // MPEG-1 intensity ratios
    float is1ms[7][2];
    float is2[2][64][2];      // MPEG-2 intensity ratios by intensity_scale
    // By block type 0, 1, (2), 3 (values 9-35 negated); the short window at
    // 4 (values 3-11 negated); each value eight times, once per vector lane.
    alignas(32) float window[5][36][8];
    int32_t hybridLanes;      // subbands per transform step: 1, 4 or 8 (AVX2)
    mpgL3OutputFn output;
    float huff[576];          // Huffman values of the channel being read, as sign(x) |x|^(4/3)
  } l3;

  // Samples: Layer III 2 channels x 2 granule slots x 576 lines; Layers I
  // and II 36 rows of 64.
  alignas(32) float samples[2][2][576];
  alignas(32) float matrix[18][32];  // Layer III subband matrix

  // Synthesis: per output channel a ring of 16 slots of the DCT outputs
  // (A) and their mirror (B), stepping down by N floats per row.
  struct Synth {
    int32_t pos[2];
    int32_t tablesBuilt;
    float cosines[31];
    alignas(32) float ringA[2][512];
    alignas(32) float ringB[2][512];
  } synth;

  // Copy of a frame near the end of the input, zero-padded so the bit
  // readers never pass the buffer.
  alignas(16) uint8_t tail[mpgL12_MAX_READ + 16];
};
