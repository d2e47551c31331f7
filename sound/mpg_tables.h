// Constant tables of the MPEG audio decoder, generated at build time by
// tools/mpegtables from the standard's numerical tables.
#pragma once
#include <cstdint>

// Synthesis window per reduction (0, 1, 2), in the order the windowing
// stage walks it (see mpg_synth.h): fwd[16][N/2], bwd[16][N/2] with
// N = 32 >> reduction (bwd[a][0]: the middle sample's coefficient).
constexpr int mpgWINDOW_STRIDE = 16 * 16 * 2;
extern const float mpgSynthWindow[3][mpgWINDOW_STRIDE];

// Huffman pair tables 0-31 (ISO/IEC 11172-3 Table 3-B.7) as multi-level
// lookup tables. Entry with bit 15 clear: x << 8 | y << 4 | bits used at
// this level; bit 15 set: (width - 1) << 12 | offset of the next level
// from the table's start. `tree` is null for tables 0, 4 and 14.
struct mpgHuffTable {
  const uint16_t* tree;
  uint8_t firstBits;
  uint8_t linbits;
  uint8_t maxValue;
};
extern const mpgHuffTable mpgHuffPairs[32];

// Count1 tables A and B: one lookup of `bits` bits (the longest code and
// the four sign bits that may follow it); entry: bits used by the code and
// its signs | value k of v, w, x, y as (nonzero | negative << 1) << (4 + 2k).
struct mpgQuadTable {
  const uint16_t* lut;
  uint8_t bits;
};
extern const mpgQuadTable mpgHuffQuads[2];

// Layer II allocation tables (3-B.2a, b, c, d, then the lower sampling
// frequencies' table): runs of subbands sharing an allocation field width
// and the quantiser class of every allocation value (0: none).
struct mpgL2Group {
  uint8_t count;
  uint8_t nbal;
  uint8_t classes[16];
};
struct mpgL2Table {
  uint8_t groupCount;
  uint8_t subbands;
  mpgL2Group groups[4];
};
extern const mpgL2Table mpgL2Tables[5];

// Scale-factor band boundaries in lines, rates 44100, 48000, 32000, 22050,
// 24000, 16000, 8000 Hz: 23 long boundaries (0..576) and 14 short ones
// (0..192, lines of one window).
extern const int16_t mpgBandLong[7][23];
extern const int16_t mpgBandShort[7][14];
