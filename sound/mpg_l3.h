// Internals of Layer III decoding shared by its modules: the bit reader,
// the process-wide tables and the stages of a granule.
#pragma once
#include <cstdint>
#include <cstring>

#include "sound/mpg_internal.h"

using mpgL3 = mpgDecoder::L3;

// MSB-first bit reader over memory that stays readable at least 8 bytes
// past every position it is asked to reach: the unread bits sit at the top
// of a 64-bit buffer.
struct mpgL3Reader {
  const uint8_t* base;
  const uint8_t* ptr;
  uint64_t buffer;
  int count;

  void start(const uint8_t* at) {
    base = ptr = at;
    buffer = 0;
    count = 0;
  }
  // Tops the buffer up to 56-63 bits with one 8-byte load: the bytes
  // past the counted ones are the stream's own next bits, so the next load
  // ORs the same values over them.
  void refill() {
    uint64_t w;
    std::memcpy(&w, ptr, 8);
    w = __builtin_bswap64(w);
    buffer |= w >> count;
    ptr += (63 - count) >> 3;
    count |= 56;
  }
  // The next n bits (n <= 32) without taking them.
  uint32_t peek(int n) {
    if (count < n) refill();
    return n ? uint32_t(buffer >> (64 - n)) : 0;
  }
  void skip(int n) {
    if (count < n) refill();
    buffer = n < 64 ? buffer << n : 0;
    count -= n;
  }
  uint32_t get(int n) {
    const uint32_t v = peek(n);
    skip(n);
    return v;
  }
  // Bits taken since start().
  int64_t position() const { return int64_t(ptr - base) * 8 - count; }
};

// |x|^(4/3) for x = 0..8206, computed as the decoder's power rule gives it.
extern const float* const mpgPow43;
// The 18- and 6-point transforms' coefficients (one set per process), each
// stored eight times, once per vector lane.
struct mpgImdctTables {
  alignas(32) float pre[18][8];  // 2 cos(pi (2k + 1) / 72)
  alignas(32) float odd[9][8];   // 0.5 / cos(pi (2k + 1) / 36)
  alignas(32) float mid[18][8];  // cos(pi 17 (2k + 1) / 72): the DCT-IV's output 8
  alignas(32) float c9[8][8];    // cos((i + 1) x 10 degrees)
  alignas(32) float pre6[6][8];  // 2 cos(pi (2k + 1) / 24)
  alignas(32) float odd6[3][8];  // 0.5 / cos(pi (2k + 1) / 12)
};
const mpgImdctTables& mpgL3InitImdct();
// The 36 windowed outputs of a long block of 18 lines (the window with the
// signs of outputs 9-35 folded in), of a short block (its three windows
// overlapped at 6, 12, 18; the short window with the signs of 3-11), and of
// four or eight blocks at once, the first `longLanes` long: lines of block l
// at in[18 l ..], output i of block l at out[G i + l]. Windows hold each
// value eight times. The group forms give the same values as the single
// ones; mpgL3Blocks8 and mpgL3HybridAvx2 need AVX2.
void mpgL3LongBlock(const float* in, const float (*window)[8], float* out);
void mpgL3ShortBlock(const float* in, const float (*shortWindow)[8], float* out);
void mpgL3Blocks4(const float* in, int longLanes, const float (*window)[8], const float (*shortWindow)[8],
                  float* out);
void mpgL3Blocks8(const float* in, int longLanes, const float (*window)[8], const float (*shortWindow)[8],
                  float* out);

// Stages.
int mpgL3ScaleFactors1(mpgDecoder* d, mpgL3Reader& r, int gr, int ch);
int mpgL3ScaleFactors2(mpgDecoder* d, mpgL3Reader& r, int gr, int ch);
// Reads the Huffman data of a channel's granule into l3.huff (each value x
// as sign(x) |x|^(4/3), the power the dequantiser takes) and sets the
// channel's nonzero bound; `end` is the bit position the data must not pass.
void mpgL3Huffman(mpgDecoder* d, mpgL3Reader& r, const mpgL3GranuleInfo& g, int64_t part3Bits, int ch);
void mpgL3Dequantize(mpgDecoder* d, int gr, int ch, int slot);
void mpgL3Stereo(mpgDecoder* d, int gr, int slot);
void mpgL3Antialias(mpgDecoder* d, const mpgL3GranuleInfo& g, int ch, int slot);
// Transform of a channel's granule into the subband matrix (adding to it
// and to channel 0's overlap when `add`); returns the subbands written.
int mpgL3Hybrid(mpgDecoder* d, const mpgL3GranuleInfo& g, int ch, int slot, bool add);
int mpgL3HybridAvx2(mpgDecoder* d, const mpgL3GranuleInfo& g, int ch, int slot, bool add);
void mpgL3FreqInvert(mpgDecoder* d, int subbands);
