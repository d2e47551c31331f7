// The MPEG audio decoder's interface: headers, frame lengths and the sync
// search, the set-up and its output options against the full-rate output,
// the PCM conversion's worked values, and damaged or changing streams.
#include <gtest/gtest.h>

#include "mpeg_ref.h"
#include "sound/mpg_l3.h"

using namespace mpgtest;

namespace {

std::vector<uint8_t> header(uint8_t b1, uint8_t b2, uint8_t b3) { return {0xFF, b1, b2, b3}; }

// A Layer III or Layer II stream of the signal, 1 s.
std::vector<uint8_t> l3Stream(int rate, int channels, int kbps, Signal sig = Signal::sweep, uint32_t seed = 2) {
  LameOptions o;
  o.rate = rate, o.channels = channels, o.mode = channels == 1 ? MONO : JOINT_STEREO, o.kbps = kbps;
  const double cutoff = 0.4 * rate;
  return encodeLame(makeSignal(sig, rate, channels, 1.0, cutoff, seed), o, cutoff);
}
std::vector<uint8_t> l2Stream(int rate, int channels, int kbps) {
  const auto pcm = makeSignal(Signal::transients, rate, channels, 1.0, 0.4 * rate, 4);
  return encodeTwolame(pcm, rate, channels, channels == 1 ? TWOLAME_MONO : TWOLAME_STEREO, kbps);
}

struct Decoder {
  mpgDecoder* d = new mpgDecoder{};
  ~Decoder() {
    mpgFree(d);
    delete d;
  }
  Decoded run(const std::vector<uint8_t>& s, int reduction = 0, unsigned convert = 0, int32_t limit = 24000,
              mpgEqualizer* eq = nullptr) {
    return decodeOurs(d, s, reduction, convert, limit, eq);
  }
};

// Channel c of interleaved 16-bit output.
std::vector<int16_t> channelOf(const std::vector<int16_t>& v, int channels, int c) {
  std::vector<int16_t> out;
  for (size_t i = c; i < v.size(); i += channels) out.push_back(v[i]);
  return out;
}

int maxDiff(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
  EXPECT_EQ(a.size(), b.size());
  int m = 0;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) m = std::max(m, std::abs(a[i] - b[i]));
  return m;
}

// Sets `bits` bits at bit offset `at` (most significant first).
void setBits(std::vector<uint8_t>& s, size_t at, int bits, uint32_t value) {
  for (int i = 0; i < bits; ++i) {
    const size_t b = at + size_t(i);
    const uint8_t mask = uint8_t(0x80 >> (b % 8));
    if (value >> (bits - 1 - i) & 1)
      s[b / 8] |= mask;
    else
      s[b / 8] &= uint8_t(~mask);
  }
}

// Offsets of the frames of a stream.
std::vector<size_t> frameStarts(const std::vector<uint8_t>& s) {
  std::vector<size_t> starts;
  for (size_t i = 0; i + 4 <= s.size();) {
    mpgHeader h;
    const int32_t len = mpgParseHeader(s.data() + i, int32_t(s.size() - i), &h);
    if (!len) break;
    starts.push_back(i);
    i += size_t(len + h.padding * (h.layer == 3 ? 4 : 1));
  }
  return starts;
}

}  // namespace

TEST(MpgHeader, FrameLengthsAndBitRates) {
  struct Case {
    std::vector<uint8_t> h;
    int32_t length, bitrate;
  } cases[] = {
      {header(0xFB, 0x90, 0x00), 417, 128000},  // MPEG-1 Layer III 128 kbit/s 44.1 kHz
      {header(0xFB, 0x92, 0x00), 417, 128000},  // padded: the length leaves the slot out
      {header(0xFD, 0xA4, 0x00), 576, 192000},  // MPEG-1 Layer II 192 kbit/s 48 kHz
      {header(0xFF, 0x10, 0x00), 32, 32000},    // MPEG-1 Layer I 32 kbit/s 44.1 kHz
      {header(0xF3, 0x80, 0x00), 208, 64000},   // MPEG-2 Layer III 64 kbit/s 22.05 kHz
      {header(0xE3, 0x18, 0x00), 72, 8000},     // MPEG-2.5 Layer III 8 kbit/s 8 kHz
      {header(0xFB, 0xF0, 0x00), 0, 0},         // bit-rate index 15
      {header(0xFB, 0x9C, 0x00), 0, 0},         // sampling index 3
      {header(0xF9, 0x90, 0x00), 0, 0},         // layer code 0
  };
  for (const auto& c : cases) {
    mpgHeader h;
    int32_t rate = -1;
    EXPECT_EQ(mpgParseHeaderBitrate(c.h.data(), 4, &h, &rate), c.length) << int(c.h[1]) << " " << int(c.h[2]);
    EXPECT_EQ(rate, c.bitrate);
  }
}

TEST(MpgHeader, SyncSearchTakesOnlyTheFirstCandidate) {
  std::vector<uint8_t> buf = {1, 2, 3, 4, 5, 0xFF, 0xF2, 0x90, 0xC0, 0};
  mpgHeader h;
  int32_t rate = 0, offset = -1;
  EXPECT_EQ(mpgFindHeader(buf.data(), int32_t(buf.size()), &h, &rate, &offset), 72 * 80000 / 22050);
  EXPECT_EQ(offset, 5);
  EXPECT_EQ(h.syncKind, 1);
  EXPECT_EQ(h.id, 0);
  EXPECT_EQ(h.mode, 3);
  // A first candidate with layer code 0 refuses the search even with a
  // good header after it.
  std::vector<uint8_t> bad = {0xFF, 0xF0, 0x90, 0x00, 0xFF, 0xFB, 0x90, 0x00};
  EXPECT_EQ(mpgFindHeader(bad.data(), int32_t(bad.size()), &h, &rate, &offset), 0);
  // A sync in the last byte, and too few bytes for a header.
  EXPECT_EQ(mpgFindHeader(bad.data(), 1, &h, &rate, &offset), 0);
  EXPECT_EQ(mpgParseHeader(bad.data() + 4, 3, &h), 0);
}

TEST(MpgHeader, FreeFormatLengthFromTheNextConfirmedSync) {
  // Free-format Layer III frames of 600 bytes; the first header's two bytes
  // recur inside the first 24 bytes, which are never taken.
  std::vector<uint8_t> s(600 * 8, 0x11);
  for (size_t f = 0; f < 8; ++f) {
    s[f * 600] = 0xFF, s[f * 600 + 1] = 0xFB, s[f * 600 + 2] = 0x00, s[f * 600 + 3] = 0x00;
  }
  s[10] = 0xFF, s[11] = 0xFB;
  mpgHeader h;
  int32_t rate = 0;
  EXPECT_EQ(mpgParseHeaderBitrate(s.data(), int32_t(s.size()), &h, &rate), 600);
  EXPECT_EQ(rate, 600 * 8 * 44100 / 1152);
  EXPECT_EQ(mpgCountFrames(int32_t(s.size()) - 3, s.data(), 1, 600), 7);
  // A frame start that breaks the chain gives minus the matches before it.
  s[3 * 600 + 1] = 0xFA;
  EXPECT_EQ(mpgCountFrames(int32_t(s.size()) - 3, s.data(), 1, 600), -2);
  // No second sync: 0.
  EXPECT_EQ(mpgParseHeader(s.data(), 599, &h), 0);

  // Layer I: a padded first frame's length leaves out its 4-byte slot.
  std::vector<uint8_t> l1(400 * 6, 0);
  for (size_t p = 0, f = 0; f < 6; ++f) {
    l1[p] = 0xFF, l1[p + 1] = 0xFF, l1[p + 2] = f == 0 ? 0x02 : 0x00, l1[p + 3] = 0x00;
    p += f == 0 ? 404 : 400;
  }
  EXPECT_EQ(mpgParseHeader(l1.data(), int32_t(l1.size()), &h), 400);
}

TEST(MpgHeader, FreeFormatBitRatesUnderTheMpeg25Sync) {
  // length x 8 x F / N: Layer III takes the real MPEG-2.5 frequency, Layers
  // I and II the MPEG-2 frequency of the table (index 0: 22050 Hz).
  const struct {
    uint8_t b1;
    int32_t length, bitrate;
  } cases[] = {
      {0xE3, 300, 45937},   // Layer III: 300 x 8 x 11025 / 576
      {0xE5, 500, 76562},   // Layer II: 500 x 8 x 22050 / 1152
      {0xE7, 400, 183750},  // Layer I: 400 x 8 x 22050 / 384
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> s(size_t(c.length) * 8, 0x11);
    for (size_t f = 0; f < 8; ++f) {
      uint8_t* p = &s[f * size_t(c.length)];
      p[0] = 0xFF, p[1] = c.b1, p[2] = 0x00, p[3] = 0x00;
    }
    mpgHeader h;
    int32_t rate = 0;
    EXPECT_EQ(mpgParseHeaderBitrate(s.data(), int32_t(s.size()), &h, &rate), c.length) << int(c.b1);
    EXPECT_EQ(h.syncKind, 2);
    EXPECT_EQ(rate, c.bitrate) << int(c.b1);
  }
}

TEST(MpgSetup, InformationAndRefusedStreams) {
  struct Case {
    std::vector<uint8_t> h;
    int reduction;
    unsigned convert;
    int ok;
    mpgInfo info;
  } cases[] = {
      {header(0xFB, 0x90, 0x00), 1, 0, 1, {2, 1152, 22050, 16, 417, 0}},   // 44.1 kHz stereo L3, half rate
      {header(0xFB, 0x90, 0x00), 7, 8, 1, {2, 576, 11025, 8, 417, 0}},     // reduction 7 = 2, 8-bit
      {header(0xFB, 0x90, 0x00), 0, 2, 1, {1, 1152, 44100, 16, 417, 0}},   // left channel alone
      {header(0xFB, 0x90, 0xC0), 0, 0, 1, {1, 1152, 44100, 16, 417, 0}},   // single channel
      {header(0xF3, 0x80, 0x00), 0, 1, 1, {1, 576, 22050, 16, 208, 0}},    // MPEG-2, mixed
      {header(0xE3, 0x18, 0x00), 0, 0, 1, {2, 1152, 8000, 16, 72, 0}},     // MPEG-2.5
      {header(0xE5, 0x80, 0x00), 0, 0, 1, {2, 2304, 22050, 16, 417, 0}},   // L2 under the MPEG-2.5 sync: MPEG-2 rate
      {header(0xFD, 0x80, 0x00), 0, 0, 1, {2, 2304, 44100, 16, 417, 0}},   // L2 stereo 128 kbit/s
      {header(0xFF, 0x10, 0x00), 2, 0, 1, {2, 192, 11025, 16, 32, 0}},     // L1, quarter rate
      {header(0xFD, 0xC4, 0xC0), 0, 0, 0, {}},  // L2 single channel 256 kbit/s: forbidden
      {header(0xFD, 0x54, 0x00), 0, 0, 0, {}},  // L2 stereo 80 kbit/s: forbidden
  };
  Decoder dec;
  for (const auto& c : cases) {
    mpgHeader h;
    const int32_t len = mpgParseHeader(c.h.data(), 4, &h);
    mpgCreate(dec.d, 1);
    EXPECT_EQ(mpgDecodeInit(dec.d, &h, len, c.reduction, 0, c.convert, 24000), c.ok) << int(c.h[1]);
    if (!c.ok) continue;
    mpgInfo info;
    mpgGetInfo(dec.d, &info);
    EXPECT_EQ(info.channels, c.info.channels);
    EXPECT_EQ(info.samples, c.info.samples);
    EXPECT_EQ(info.rate, c.info.rate);
    EXPECT_EQ(info.bits, c.info.bits);
    EXPECT_EQ(info.frameBytes, c.info.frameBytes);
    EXPECT_EQ(info.reserved, 0);
  }
}

TEST(MpgSetup, DecodedSubbandsEntriesAndLineLimits) {
  // S = (F / 2 + 64 x limit) / F (limit at least 1000 Hz), capped at 31, 15
  // or 8 by the reduction; Layers I and II decode S subbands of each
  // channel (Layer II at most its table's subbands: 27 for Table 3-B.2a, 12
  // for 3-B.2d, 30 for the lower frequencies); Layer III keeps the lines
  // below L = min(B + 8, 18 x S), long bands below min(B, L) and short
  // bands below min(3 x B', L).
  struct Case {
    std::vector<uint8_t> h;
    int reduction;
    int32_t limit;
    int subbands;
    int entries, decodeLimit;             // Layers I and II
    int lineLimit, longLimit, shortLimit;  // Layer III
  } cases[] = {
      // MPEG-1 Layer III, 44.1 kHz: (22050 + 64000) / 44100 = 1; 35 -> 31, 15, 8.
      {header(0xFB, 0x90, 0x00), 0, 0, 1, 0, 0, 18, 18, 18},
      {header(0xFB, 0x90, 0x00), 0, 24000, 31, 0, 0, 558, 558, 558},
      {header(0xFB, 0x90, 0x00), 1, 24000, 15, 0, 0, 270, 270, 270},
      {header(0xFB, 0x90, 0x00), 2, 24000, 8, 0, 0, 144, 144, 144},
      // MPEG-2 Layer III 22.05 kHz (B 522, B' 174) and 24 kHz (B 540, B' 180).
      {header(0xF3, 0x80, 0x00), 0, 24000, 31, 0, 0, 530, 522, 522},
      {header(0xF3, 0x84, 0x00), 0, 24000, 31, 0, 0, 548, 540, 540},
      // MPEG-2.5 Layer III 8 kHz: (4000 + 1536000) / 8000 = 192 -> 31; B 574, B' 166.
      {header(0xE3, 0x18, 0x00), 0, 24000, 31, 0, 0, 558, 558, 498},
      // Layer II: stereo 128 kbit/s 44.1 kHz (3-B.2a), single channel 64 kbit/s
      // 48 kHz (3-B.2a), stereo 64 kbit/s 32 kHz (3-B.2d), MPEG-2 stereo.
      {header(0xFD, 0x80, 0x00), 0, 24000, 31, 54, 54, 0, 0, 0},
      {header(0xFD, 0x80, 0x00), 2, 24000, 8, 54, 16, 0, 0, 0},
      {header(0xFD, 0x44, 0xC0), 0, 24000, 31, 27, 27, 0, 0, 0},
      {header(0xFD, 0x48, 0x00), 0, 24000, 31, 24, 24, 0, 0, 0},
      {header(0xF5, 0x80, 0x00), 0, 24000, 31, 60, 60, 0, 0, 0},
      // Layer I, stereo at the lowest limit and single channel.
      {header(0xFF, 0x10, 0x00), 0, 0, 1, 64, 2, 0, 0, 0},
      {header(0xFF, 0x10, 0xC0), 0, 24000, 31, 32, 31, 0, 0, 0},
  };
  Decoder dec;
  for (const auto& c : cases) {
    mpgHeader h;
    const int32_t len = mpgParseHeader(c.h.data(), 4, &h);
    mpgCreate(dec.d, 1);
    ASSERT_EQ(mpgDecodeInit(dec.d, &h, len, c.reduction, 0, 0, c.limit), 1) << int(c.h[1]) << " " << int(c.h[2]);
    const std::string what = std::to_string(c.h[1]) + " " + std::to_string(c.h[2]) + " r" +
                             std::to_string(c.reduction) + " " + std::to_string(c.limit);
    EXPECT_EQ(dec.d->subbands, c.subbands) << what;
    if (h.layer == 1) {
      EXPECT_EQ(dec.d->l3.lineLimit, c.lineLimit) << what;
      EXPECT_EQ(dec.d->l3.longLimit, c.longLimit) << what;
      EXPECT_EQ(dec.d->l3.shortLimit, c.shortLimit) << what;
    } else {
      EXPECT_EQ(dec.d->l12.entries, c.entries) << what;
      EXPECT_EQ(dec.d->l12.decodeLimit, c.decodeLimit) << what;
    }
  }
}

TEST(MpgSetup, CreateGivesTheEqualiserItsDefaults) {
  // Off, 32 gains of 1.0 and a Layer III offset of 1.0; creating again
  // without the flag keeps the record as it is.
  Decoder dec;
  mpgCreate(dec.d, 1);
  mpgEqualizer* eq = mpgGetEqualizer(dec.d);
  ASSERT_NE(eq, nullptr);
  EXPECT_EQ(eq->enable, 0);
  for (float g : eq->gain) EXPECT_EQ(g, 1.0f);
  EXPECT_EQ(eq->l3Offset, 1.0f);
  eq->enable = 1;
  eq->gain[3] = 0.25f;
  mpgCreate(dec.d, 0);
  EXPECT_EQ(mpgGetEqualizer(dec.d), eq);
  EXPECT_EQ(eq->enable, 1);
  EXPECT_EQ(eq->gain[3], 0.25f);
  mpgFree(dec.d);
  EXPECT_EQ(mpgGetEqualizer(dec.d), nullptr);
  mpgCreate(dec.d, 0);
  EXPECT_EQ(mpgGetEqualizer(dec.d), nullptr);
}

TEST(MpgOutput, WorkedValuesOfTruncationAndClipping) {
  const struct {
    float sum;
    int32_t pcm;
  } sums[] = {{40000.7f, 32767}, {-40000.7f, -32768}, {1.9f, 1}, {-1.9f, -1}, {0.0f, 0}, {32767.9f, 32767}};
  for (const auto& c : sums) EXPECT_EQ(mpgPcm16(c.sum), c.pcm) << c.sum;
  const struct {
    int32_t s16;
    uint8_t u8;
  } bytes[] = {{-1, 0x7F}, {255, 0x80}, {256, 0x81}, {-32768, 0x00}, {0, 0x80}, {32767, 0xFF}};
  for (const auto& c : bytes) EXPECT_EQ(mpgPcm8(c.s16), c.u8) << c.s16;
}

TEST(MpgOutput, SelectionsEightBitAndReducedRatesAgainstTheFullRate) {
  const std::vector<uint8_t> streams[] = {l3Stream(44100, 2, 160), l3Stream(22050, 2, 64), writeLayer3MixedLong(20),
                                          l2Stream(44100, 2, 256), writeLayer1(Layer1Options{})};
  for (const auto& s : streams) {
    Decoder dec;
    const auto full = asPcm16(dec.run(s).bytes);
    const auto left = channelOf(full, 2, 0), right = channelOf(full, 2, 1);
    // Left and right alone are the full output's channels; the mix is their mean.
    EXPECT_EQ(asPcm16(dec.run(s, 0, mpgCHANNELS_LEFT).bytes), left);
    EXPECT_EQ(asPcm16(dec.run(s, 0, mpgCHANNELS_RIGHT).bytes), right);
    const auto mix = asPcm16(dec.run(s, 0, mpgCHANNELS_MIX).bytes);
    std::vector<int16_t> mean(left.size());
    bool clipped = false;
    for (size_t i = 0; i < mean.size(); ++i) {
      mean[i] = int16_t((left[i] + right[i]) / 2);
      clipped |= std::abs(left[i]) >= 32767 || std::abs(right[i]) >= 32767;
    }
    if (!clipped) EXPECT_LE(maxDiff(mix, mean), 1);
    // 8-bit output is the top byte of the 16-bit output, sign bit inverted.
    for (unsigned sel : {mpgCHANNELS_BOTH, mpgCHANNELS_MIX, mpgCHANNELS_LEFT})
      for (int r : {0, 2}) {
        const auto s16 = asPcm16(dec.run(s, r, sel).bytes);
        const auto s8 = dec.run(s, r, sel | mpgOUTPUT_8BIT).bytes;
        ASSERT_EQ(s8.size(), s16.size());
        for (size_t i = 0; i < s8.size(); ++i) ASSERT_EQ(s8[i], mpgPcm8(s16[i])) << i;
      }
    // Half and quarter rate: the full-rate output of the same subbands,
    // every second or fourth sample.
    for (int r : {1, 2}) {
      const int subbands = r == 1 ? 15 : 8;
      const int rate = dec.run(s).info.rate;
      const int32_t limit = (subbands * rate - rate / 2 + 63) / 64;
      const auto limited = asPcm16(dec.run(s, 0, 0, limit).bytes);
      const auto reduced = asPcm16(dec.run(s, r, 0, 24000).bytes);
      std::vector<int16_t> decimated;
      for (size_t i = 0; i + 1 < limited.size(); i += size_t(2 << r)) {
        decimated.push_back(limited[i]);
        decimated.push_back(limited[i + 1]);
      }
      EXPECT_LE(maxDiff(reduced, decimated), 1) << "reduction " << r;
    }
  }
}

TEST(MpgOutput, EqualiserScalesTheSubbands) {
  const std::vector<uint8_t> streams[] = {l3Stream(44100, 1, 128), l3Stream(16000, 2, 48),
                                          encodeTwolame(makeSignal(Signal::sweep, 32000, 1, 1.0, 12800), 32000, 1,
                                                        TWOLAME_MONO, 96)};
  for (const auto& s : streams) {
    Decoder dec;
    const auto plain = asPcm16(dec.run(s).bytes);
    mpgEqualizer eq{};
    eq.enable = 1;
    for (float& g : eq.gain) g = 0.5f;
    eq.l3Offset = 0.0f;
    const auto half = asPcm16(dec.run(s, 0, 0, 24000, &eq).bytes);
    std::vector<int16_t> want(plain.size());
    for (size_t i = 0; i < want.size(); ++i) want[i] = int16_t(plain[i] / 2);
    EXPECT_LE(maxDiff(half, want), 1);
    // Layer III: the gain offset moves the global gain (4 steps double it).
    if ((s[1] >> 1 & 3) == 2) continue;  // Layer II
    for (float& g : eq.gain) g = 1.0f;
    eq.l3Offset = -4.0f;
    EXPECT_LE(maxDiff(asPcm16(dec.run(s, 0, 0, 24000, &eq).bytes), want), 1);
  }
}

TEST(MpgOutput, SilenceIsZeroOr0x80) {
  const auto s = l3Stream(32000, 2, 96, Signal::silence);
  Decoder dec;
  for (const auto& b : {dec.run(s).bytes}) EXPECT_TRUE(std::all_of(b.begin(), b.end(), [](uint8_t x) { return x == 0; }));
  const auto b8 = dec.run(s, 1, mpgOUTPUT_8BIT).bytes;
  EXPECT_FALSE(b8.empty());
  EXPECT_TRUE(std::all_of(b8.begin(), b8.end(), [](uint8_t x) { return x == 0x80; }));
}

TEST(MpgStream, TwoInstancesDecodingAlternatelyKeepTheirOwnState) {
  const auto a = l3Stream(22050, 2, 64, Signal::sweep, 1), b = l3Stream(16000, 1, 32, Signal::transients, 2);
  Decoder da, db;
  const auto wantA = da.run(a).bytes, wantB = db.run(b).bytes;
  // Frame by frame in turn.
  Decoder x, y;
  mpgHeader h;
  mpgCreate(x.d, 1), mpgCreate(y.d, 1);
  ASSERT_TRUE(mpgDecodeInit(x.d, &h, mpgParseHeader(a.data(), 4096, &h), 0, 0, 0, 24000));
  ASSERT_TRUE(mpgDecodeInit(y.d, &h, mpgParseHeader(b.data(), 4096, &h), 0, 0, 0, 24000));
  std::vector<uint8_t> gotA, gotB;
  size_t pa = 0, pb = 0;
  uint8_t buf[mpgMAX_FRAME_OUTPUT];
  for (bool more = true; more;) {
    more = false;
    for (auto [d, s, p, got] : {std::tuple{x.d, &a, &pa, &gotA}, std::tuple{y.d, &b, &pb, &gotB}}) {
      if (*p >= s->size()) continue;
      const auto r = mpgDecodeFrame(d, s->data() + *p, s->size() - *p, buf);
      if (!r.consumed) {
        *p = s->size();
        continue;
      }
      *p += size_t(r.consumed);
      got->insert(got->end(), buf, buf + r.produced);
      more = true;
    }
  }
  EXPECT_EQ(gotA, wantA);
  EXPECT_EQ(gotB, wantB);
}

namespace {

// Sets the header bits of `mask` to `value` in every frame from `from` on.
std::vector<uint8_t> withHeaders(std::vector<uint8_t> s, size_t from, int byte, uint8_t mask, uint8_t value) {
  const auto starts = frameStarts(s);
  for (size_t f = from; f < starts.size(); ++f) {
    uint8_t& b = s[starts[f] + size_t(byte)];
    b = uint8_t((b & ~mask) | value);
  }
  return s;
}

}  // namespace

TEST(MpgStream, FramesAreReadAsTheStreamThatWasSetUp) {
  // The frame routines check only the sync: a frame whose header names
  // another sampling frequency, bit rate, version, layer or a dual-channel
  // mode is read with the set-up's layer, tables and channels. Layer II
  // consumes the set-up's 576 bytes (48 kHz, 192 kbit/s) plus the frame's
  // padding bit, Layer III the length of the frame's own bit-rate index
  // (44.1 kHz: 160 kbit/s 144 x 160000 / 44100 = 522, 128 kbit/s 417) plus
  // its padding bit.
  const auto l2 = l2Stream(48000, 2, 192), l3 = l3Stream(44100, 2, 128);
  struct Case {
    const char* what;
    const std::vector<uint8_t>* stream;
    int byte;
    uint8_t mask, value;
    int32_t consumed;  // without the frame's own padding bit
    bool samePcm;      // the stream with every later frame changed decodes as before
  } cases[] = {
      {"L2 sampling index 0", &l2, 2, 0x0C, 0x00, 576, true},
      {"L2 bit-rate index 14", &l2, 2, 0xF0, 0xE0, 576, true},
      {"L2 id 0", &l2, 1, 0x08, 0x00, 576, true},
      {"L2 layer code 1", &l2, 1, 0x06, 0x02, 576, true},
      {"L2 dual channel", &l2, 3, 0xC0, 0x80, 576, true},
      {"L2 single channel", &l2, 3, 0xC0, 0xC0, 576, false},
      {"L2 padded", &l2, 2, 0x02, 0x02, 577, false},
      {"L3 layer code 2", &l3, 1, 0x06, 0x04, 417, true},
      {"L3 bit-rate index 10", &l3, 2, 0xF0, 0xA0, 522, false},
  };
  for (const auto& c : cases) {
    const auto& s = *c.stream;
    const auto starts = frameStarts(s);
    ASSERT_GT(starts.size(), 8u) << c.what;
    // One changed frame after five plain ones, straight through the decoder.
    auto bad = s;
    const size_t at = starts[5];
    bad[at + size_t(c.byte)] = uint8_t((bad[at + size_t(c.byte)] & ~c.mask) | c.value);
    Decoder dec;
    mpgHeader h;
    mpgCreate(dec.d, 1);
    ASSERT_TRUE(mpgDecodeInit(dec.d, &h, mpgParseHeader(s.data() + starts[0], 4096, &h), 0, 0, 0, 24000)) << c.what;
    uint8_t buf[mpgMAX_FRAME_OUTPUT];
    for (size_t f = 0; f < 5; ++f)
      ASSERT_EQ(mpgDecodeFrame(dec.d, bad.data() + starts[f], bad.size() - starts[f], buf).consumed,
                int32_t(starts[f + 1] - starts[f]))
          << c.what;
    const int32_t padding = (c.stream == &l3) ? (s[at + 2] >> 1 & 1) : 0;
    const mpgFrameResult r = mpgDecodeFrame(dec.d, bad.data() + at, bad.size() - at, buf);
    EXPECT_EQ(r.consumed, c.consumed + padding) << c.what;
    EXPECT_EQ(r.produced, mpgMAX_FRAME_OUTPUT) << c.what;
    if (!c.samePcm) continue;
    Decoder plain, changed;
    const Decoded want = plain.run(s);
    const Decoded got = changed.run(withHeaders(s, 3, c.byte, c.mask, c.value));
    EXPECT_EQ(got.frames, want.frames) << c.what;
    EXPECT_EQ(got.end, want.end) << c.what;
    EXPECT_TRUE(got.bytes == want.bytes) << c.what;
  }
}

TEST(MpgStream, FreeReleasesOnlyTheEqualiser) {
  // Half the frames, mpgFree, then the rest: the instance keeps its set-up
  // and state, so the output is that of one run over the whole stream.
  const auto s = l3Stream(32000, 2, 96);
  Decoder whole;
  const Decoded want = whole.run(s);
  const auto starts = frameStarts(s);
  Decoder dec;
  mpgHeader h;
  mpgCreate(dec.d, 1);
  ASSERT_NE(mpgGetEqualizer(dec.d), nullptr);
  ASSERT_TRUE(mpgDecodeInit(dec.d, &h, mpgParseHeader(s.data() + starts[0], 4096, &h), 0, 0, 0, 24000));
  std::vector<uint8_t> got;
  uint8_t buf[mpgMAX_FRAME_OUTPUT];
  for (size_t f = 0; f < starts.size(); ++f) {
    if (f == starts.size() / 2) {
      mpgFree(dec.d);
      EXPECT_EQ(mpgGetEqualizer(dec.d), nullptr);
    }
    const mpgFrameResult r = mpgDecodeFrame(dec.d, s.data() + starts[f], s.size() - starts[f], buf);
    ASSERT_GT(r.consumed, 0) << f;
    got.insert(got.end(), buf, buf + r.produced);
  }
  EXPECT_TRUE(got == want.bytes);
}

TEST(MpgStream, MissingReservoirDataGivesSilentFramesThenDecodes) {
  const auto s = l3Stream(44100, 2, 96, Signal::noiseBursts);
  const auto starts = frameStarts(s);
  ASSERT_GT(starts.size(), 20u);
  // Start in the middle: the first frames refer to main data never seen.
  const std::vector<uint8_t> cut(s.begin() + long(starts[10]), s.end());
  Decoder whole, part;
  const auto all = asPcm16(whole.run(s).bytes);
  const Decoded got = part.run(cut);
  const auto pcm = asPcm16(got.bytes);
  ASSERT_EQ(size_t(got.frames), starts.size() - 10);
  EXPECT_TRUE(std::all_of(pcm.begin(), pcm.begin() + 2304, [](int16_t v) { return v == 0; }));
  // Later frames decode as in the whole stream once the filter history
  // has caught up.
  const size_t from = 4 * 2304;
  std::vector<int16_t> a(all.begin() + long(10 * 2304 + from), all.end()), b(pcm.begin() + long(from), pcm.end());
  EXPECT_LE(maxDiff(a, b), 1);
}

TEST(MpgStream, DamagedSideInformationIsBoundedAndSilent) {
  const auto s = l3Stream(44100, 2, 128, Signal::transients);
  const auto starts = frameStarts(s);
  Decoder ref;
  const auto good = asPcm16(ref.run(s).bytes);
  // Side information after a 4-byte header without CRC: main_data_begin 9,
  // private 3, scfsi 8, then per granule and channel part2_3_length 12 and
  // big_values 9.
  const size_t side = 32 + 20;
  struct Case {
    const char* what;
    size_t bit;
    int bits;
    uint32_t value;
    bool refused;
  } cases[] = {
      {"big_values 289", side + 12, 9, 289, true},
      {"part2_3_length past the main data", side, 12, 4095, false},
      {"part2_3_length too short for its Huffman data", side, 12, 30, false},
      {"main_data_begin before the stream", 32, 9, 511, false},
  };
  for (const auto& c : cases) {
    auto bad = s;
    setBits(bad, starts[5] * 8 + c.bit, c.bits, c.value);
    Decoder dec;
    const Decoded got = dec.run(bad);
    const auto pcm = asPcm16(got.bytes);
    if (c.refused) {
      EXPECT_EQ(got.frames, 5) << c.what;
      continue;
    }
    EXPECT_EQ(size_t(got.frames), starts.size()) << c.what;
    // No noise: the damaged frame is quieter than the good stream's peak,
    // and three frames later the output is the good one again.
    int peak = 0, damaged = 0;
    for (size_t i = 0; i < good.size(); ++i) peak = std::max(peak, std::abs(int(good[i])));
    for (size_t i = 5 * 2304; i < 6 * 2304; ++i) damaged = std::max(damaged, std::abs(int(pcm[i])));
    EXPECT_LE(damaged, peak) << c.what;
    std::vector<int16_t> a(good.begin() + 9 * 2304, good.end()), b(pcm.begin() + 9 * 2304, pcm.end());
    EXPECT_LE(maxDiff(a, b), 1) << c.what;
  }
}

TEST(MpgStream, TruncatedStreamsStopAtTheirLastWholeFrame) {
  for (const auto& s : {l3Stream(48000, 2, 320), l2Stream(32000, 1, 64), writeLayer1(Layer1Options{})}) {
    const auto starts = frameStarts(s);
    for (size_t k : {size_t(3), starts.size() / 2}) {
      for (long extra : {1L, 3L, 40L}) {
        // A copy of exactly the bytes kept, so a read past them is caught
        // by the address sanitizer.
        const std::vector<uint8_t> cut(s.begin(), s.begin() + long(starts[k]) + extra);
        Decoder dec;
        EXPECT_EQ(size_t(dec.run(cut).frames), k);
      }
    }
  }
}

TEST(MpgOutput, EveryVectorWidthGivesTheSameSamples) {
  const std::vector<uint8_t> streams[] = {l3Stream(48000, 2, 192, Signal::transients), l3Stream(11025, 1, 24),
                                          writeLayer3MixedLong(20), l2Stream(44100, 2, 192),
                                          writeLayer1(Layer1Options{})};
  const int widest = mpgSimdLevel();
  for (const auto& s : streams)
    for (int r : {0, 1, 2})
      for (unsigned sel : {0u, 1u, 3u | 8u}) {  // both, mix, right in 8 bits
        Decoder dec;
        mpgSetSimdLevel(0);
        const auto plain = dec.run(s, r, sel).bytes;
        for (int level : {1, 2}) {
          mpgSetSimdLevel(level);
          EXPECT_EQ(plain, dec.run(s, r, sel).bytes) << "level " << level << " reduction " << r << " selection " << sel;
        }
      }
  mpgSetSimdLevel(widest);
}

// The fast long and short transforms against the standard's IMDCT
// (ISO/IEC 11172-3 clause 2.4.3.4.10.2) and windows in double precision,
// and the four- and eight-subband forms against the single one, lane by
// lane.
TEST(MpgLayer3, FastTransformsEqualTheStandardImdctAndWindows) {
  const double pi = 4 * std::atan(1.0);
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  // The stored windows: each value once per lane, the signs of the outputs
  // that the transforms deliver negated folded in.
  float window[36][8], shortWindow[36][8] = {};
  double plainWindow[36], plainShort[12];
  for (int i = 0; i < 36; ++i) {
    plainWindow[i] = std::sin(pi / 36 * (i + 0.5));
    for (float& v : window[i]) v = float(i < 9 ? plainWindow[i] : -plainWindow[i]);
  }
  for (int i = 0; i < 12; ++i) {
    plainShort[i] = std::sin(pi / 12 * (i + 0.5));
    for (float& v : shortWindow[i]) v = float(i < 3 ? plainShort[i] : -plainShort[i]);
  }
  const bool avx2 = mpgSimdLevel() == 2;
  double worst = 0;
  for (int round = 0; round < 200; ++round) {
    float lines[144];
    const float scale = std::pow(10.0f, float(round % 5));
    for (float& v : lines) v = uniform(rng) * scale;
    for (int l = 0; l < 8; ++l) {
      const float* in = lines + 18 * l;
      float longOut[36], shortOut[36];
      mpgL3LongBlock(in, window, longOut);
      mpgL3ShortBlock(in, shortWindow, shortOut);
      for (int i = 0; i < 36; ++i) {
        double x = 0, y = 0;
        for (int k = 0; k < 18; ++k) x += in[k] * std::cos(pi / 72 * (2 * i + 19) * (2 * k + 1));
        // Short windows w = 0, 1, 2 placed at 6 + 6w.
        for (int w = 0; w < 3; ++w) {
          const int j = i - 6 - 6 * w;
          if (j < 0 || j >= 12) continue;
          double z = 0;
          for (int k = 0; k < 6; ++k) z += in[3 * k + w] * std::cos(pi / 24 * (2 * j + 7) * (2 * k + 1));
          y += z * plainShort[j];
        }
        worst = std::max(worst, std::fabs(x * plainWindow[i] - longOut[i]) / scale);
        worst = std::max(worst, std::fabs(y - shortOut[i]) / scale);
      }
      for (int longLanes = 0; longLanes <= 8; ++longLanes) {
        if (l < 4 && longLanes <= 4) {
          float four[36][4];
          mpgL3Blocks4(lines, longLanes, window, shortWindow, &four[0][0]);
          for (int i = 0; i < 36; ++i)
            ASSERT_EQ(four[i][l], l < longLanes ? longOut[i] : shortOut[i]) << "lane " << l << " output " << i;
        }
        if (avx2) {
          float eight[36][8];
          mpgL3Blocks8(lines, longLanes, window, shortWindow, &eight[0][0]);
          for (int i = 0; i < 36; ++i)
            ASSERT_EQ(eight[i][l], l < longLanes ? longOut[i] : shortOut[i]) << "lane " << l << " output " << i;
        }
      }
    }
  }
  EXPECT_LT(worst, 2e-5);
}
