// MPEG audio frame headers: the sync search, the header fields, frame
// lengths (free format included) and the frame-chain check.
#include <algorithm>

#include "sound/mpg_internal.h"

// Row 0 of each version stands for layer code 0, which mpgParseHeader refuses; column 0 (free
// format) and column 15 (a refused index) hold 0 in every row.
const int16_t mpgBitrates[2][4][16] = {
    // MPEG-1 (ISO/IEC 11172-3 clause 2.4.2.3)
    {{0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0}},
    // Lower sampling frequencies (ISO/IEC 13818-3), shared by MPEG-2.5
    {{0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0}},
};

namespace {

// Indexed by [MPEG-1 ? 0 : 1][sampling index]; the MPEG-2.5 rates come from the second row halved
// in mpgSampleRate.
const int32_t kRates[2][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}};

// The rate of the bit-rate and frequency tables: MPEG-1, or the MPEG-2
// frequency for MPEG-2 and MPEG-2.5.
int32_t tableRate(const mpgHeader& h) {
  if (h.samplingIndex < 0 || h.samplingIndex > 2) return 0;
  return kRates[h.id ? 0 : 1][h.samplingIndex];
}

// The 0xFFE sync with id 0; the same sync with id 1 is read as MPEG-1.
bool isMpeg25(const mpgHeader& h) { return h.syncKind == 2 && h.id == 0; }

// Samples per frame and channel.
int32_t frameSamples(const mpgHeader& h) {
  // Layer code 3 is Layer I, 2 Layer II and 1 Layer III, so MPEG-2 and MPEG-2.5 Layer III frames
  // hold 576 samples.
  if (h.layer == 3) return 384;
  if (h.layer == 2 || h.id == 1) return 1152;
  return 576;
}

}  // namespace

int32_t mpgSampleRate(const mpgHeader& h) {
  int32_t f = tableRate(h);
  // For MPEG-2.5 the table gives 22050, 24000 or 16000, halved to 11025, 12000 or 8000.
  return isMpeg25(h) ? f / 2 : f;
}

int32_t mpgFrameLength(const mpgHeader& h) {
  if (h.layer < 1 || h.layer > 3 || h.bitrateIndex < 1 || h.bitrateIndex > 14) return 0;
  const int32_t f = tableRate(h);
  if (f == 0) return 0;
  const int64_t b = int64_t(mpgBitrates[h.id ? 0 : 1][h.layer][h.bitrateIndex]) * 1000;
  switch (h.layer) {
    case 3: return int32_t(12 * b / f * 4);
    case 2: return int32_t(144 * b / f);
    default:
      // For MPEG-2.5 f is the doubled table rate, so 144 / f here equals 72 over the real rate,
      // e.g. 128 kbit/s at 44100 Hz gives 417 bytes.
      if (h.id == 1 || isMpeg25(h)) return int32_t(144 * b / f);
      return int32_t(72 * b / f);
  }
}

bool mpgHeaderFields(const uint8_t* data, mpgHeader* h) {
  h->syncKind = 0;
  if (data[0] != 0xFF) return false;
  // The sync is 0xFF then a high nibble of 0xF (syncKind 1) or 0xE (syncKind 2).
  const int upper = data[1] >> 4;
  if (upper == 0xF)
    h->syncKind = 1;
  else if (upper == 0xE)
    h->syncKind = 2;
  else
    return false;
  h->id = data[1] >> 3 & 1;
  h->layer = data[1] >> 1 & 3;
  h->protection = data[1] & 1;
  h->bitrateIndex = data[2] >> 4;
  h->samplingIndex = data[2] >> 2 & 3;
  h->padding = data[2] >> 1 & 1;
  h->privateBit = data[2] & 1;
  h->mode = data[3] >> 6;
  h->modeExtension = data[3] >> 4 & 3;
  h->copyright = data[3] >> 3 & 1;
  h->original = data[3] >> 2 & 1;
  h->emphasis = data[3] & 3;
  return true;
}

int32_t mpgParseHeader(const uint8_t* data, int32_t length, mpgHeader* h) {
  h->syncKind = 0;
  if (!data || length < 4 || !mpgHeaderFields(data, h)) return 0;
  if (h->layer == 0 || h->samplingIndex == 3 || h->bitrateIndex == 15) return 0;
  // The free-format search looks at no more than 10000 bytes.
  if (h->bitrateIndex == 0) return mpgFreeFormatBytes(data, std::min(length, 10000));
  return mpgFrameLength(*h);
}

int32_t mpgParseHeaderBitrate(const uint8_t* data, int32_t length, mpgHeader* h, int32_t* bitrate) {
  *bitrate = 0;
  const int32_t bytes = mpgParseHeader(data, length, h);
  if (bytes == 0) return 0;
  // Free format: from the length and the samples per frame, at the real
  // frequency for Layer III and the table frequency for Layers I and II
  // (which take the MPEG-2 frequencies under the MPEG-2.5 sync).
  if (h->bitrateIndex != 0)
    *bitrate = mpgBitrates[h->id ? 0 : 1][h->layer][h->bitrateIndex] * 1000;
  else
    *bitrate = int32_t(int64_t(bytes) * 8 * (h->layer == 1 ? mpgSampleRate(*h) : tableRate(*h)) / frameSamples(*h));
  return bytes;
}

int32_t mpgFindHeader(const uint8_t* data, int32_t length, mpgHeader* h, int32_t* bitrate, int32_t* syncOffset) {
  if (!data) return 0;
  // Stops at the first sync pattern and returns its parse, which is 0 when that header is refused;
  // later positions are not tried.
  for (int32_t i = 0; i + 1 < length; ++i) {
    if (data[i] != 0xFF) continue;
    const int upper = data[i + 1] >> 4;
    if (upper != 0xF && upper != 0xE) continue;
    *syncOffset = i;
    return mpgParseHeaderBitrate(data + i, length - i, h, bitrate);
  }
  return 0;
}

int32_t mpgFreeFormatBytes(const uint8_t* data, int32_t length) {
  if (!data || length < 4) return 0;
  const int32_t slot = (data[1] >> 1 & 3) == 3 ? 4 : 1;
  const int32_t padding = data[2] >> 1 & 1;
  // The search for the next sync starts 24 bytes in, so shorter lengths are never taken.
  for (int32_t p = 24; p < length - 3; ++p) {
    if (data[p] != data[0] || data[p + 1] != data[1]) continue;
    // The distance to the next sync includes this frame's padding, which the returned length
    // leaves out.
    const int32_t m = p - slot * padding;
    if (m <= 0) return 0;
    if (mpgCountFrames(length - 3, data, slot, m) > 0) return m;
    // Once a candidate at byte 1999 or later fails the chain check, the search ends.
    if (p + 1 >= 2000) return 0;
  }
  return 0;
}

int32_t mpgCountFrames(int32_t limit, const uint8_t* data, int32_t slot, int32_t frameLength) {
  if (frameLength <= 0) return 0;
  int64_t q = frameLength + slot * (data[2] >> 1 & 1);
  // The limit is the input length minus 3, which keeps the reads at q, q + 1 and q + 2 inside the
  // input.
  if (q > limit) return 0;
  int32_t count = 0;
  for (;;) {
    // A broken chain returns the count of matched frames as a negative number, so only a chain
    // that reaches the limit counts as found.
    if (data[q] != data[0] || data[q + 1] != data[1]) return -count;
    ++count;
    q += frameLength + slot * (data[q + 2] >> 1 & 1);
    if (q > limit) return count;
  }
}
