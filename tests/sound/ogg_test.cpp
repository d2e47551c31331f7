// Ogg Vorbis sounds: fixtures encoded here with libvorbisenc, decoded
// through the sound's own reading path and played through the channels.
#include <gtest/gtest.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdlib>

#include "ogg_encode.h"
#include "snd_fixture.h"
#include "sound/ogg.h"

using namespace sndtest;

namespace {

// Encodes `frames` frames of a quiet two-tone signal as one logical
// stream with the given serial number.
std::vector<uint8_t> encodeOgg(int channels, long rate, long frames, int serial) {
  auto bytes = oggenc::encode(channels, rate, frames, serial, 0.5f,
                              [](long i, int c) { return 0.3f * std::sin(float(i) * (c ? 0.031f : 0.05f)); });
  EXPECT_FALSE(bytes.empty());
  return bytes;
}

class Ogg : public SoundTest {};

}  // namespace

TEST_F(Ogg, OpenGivesTheExactLengthAndFillsDecodeInPieces) {
  writeFile(path("s.ogg"), encodeOgg(2, kRate, 30000, 1));
  OggSound* s = oggOpen(path("s.ogg").c_str());
  ASSERT_NE(s, nullptr);
  const DsFormat* f = oggFormat(s);
  EXPECT_EQ(f->channels, 2);
  EXPECT_EQ(f->rate, kRate);
  EXPECT_EQ(f->bits, 16);
  EXPECT_EQ(f->totalBytes, 30000u * 4);
  EXPECT_EQ(f->bufferBytes, 0x8000u);
  // The whole stream in one fill, then again in pieces of odd sizes.
  std::vector<uint8_t> whole(f->totalBytes);
  EXPECT_EQ(oggFill(s, whole.data(), 0, uint32_t(whole.size()), 0), f->totalBytes);
  std::vector<uint8_t> pieces(f->totalBytes);
  uint64_t pos = 0;
  while (pos < f->totalBytes) {
    const uint32_t n = uint32_t(std::min<uint64_t>(16384, f->totalBytes - pos));
    const uint64_t next = oggFill(s, pieces.data() + pos, pos, n, 0);  // seeks back to 0 first
    EXPECT_EQ(next, pos + n);
    pos = next;
  }
  EXPECT_EQ(whole, pieces);
  // The decoded signal is the encoded one, within the codec's loss.
  double err = 0, sig = 0;
  for (size_t i = 0; i < 30000; ++i) {
    const int16_t left = int16_t(whole[4 * i] | whole[4 * i + 1] << 8);
    const double want = 0.3 * std::sin(double(i) * 0.05) * 32767;
    err += (left - want) * (left - want);
    sig += want * want;
  }
  EXPECT_LT(err / sig, 0.01);
  oggFree(s);
  oggFree(nullptr);
}

TEST_F(Ogg, RefusesChainedForeignAndMissingFiles) {
  auto chained = encodeOgg(1, kRate, 5000, 1);
  const auto second = encodeOgg(1, kRate, 5000, 2);
  chained.insert(chained.end(), second.begin(), second.end());
  writeFile(path("chained.ogg"), chained);
  writeFile(path("foreign.ogg"), wave(1, kRate, 16, pattern(1000, 1)));
  writeFile(path("empty.ogg"), {});
  for (const char* name : {"chained.ogg", "foreign.ogg", "empty.ogg", "missing.ogg"}) {
    log_.clear();
    EXPECT_EQ(oggOpen(path(name).c_str()), nullptr) << name;
    EXPECT_EQ(log_.size(), 1u) << name;
  }
  // Through the front end: nothing is cached or played.
  sndPlayFile(path("chained.ogg").c_str());
  EXPECT_FALSE(busy(0));
  EXPECT_EQ(sndStateView().cacheCount, 0);
}

TEST_F(Ogg, ShortStreamPlaysFromAStaticBuffer) {
  writeFile(path("short.ogg"), encodeOgg(1, kRate, 10000, 3));
  OggSound* s = oggOpen(path("short.ogg").c_str());
  ASSERT_NE(s, nullptr);
  std::vector<uint8_t> ref(oggFormat(s)->totalBytes);
  ASSERT_EQ(ref.size(), 20000u);
  oggFill(s, ref.data(), 0, uint32_t(ref.size()), 0);
  const int n = oggPlay(s, 255, 0, 0, 0, 0, 9);
  ASSERT_EQ(n, 0);
  DsChannelInfo ci;
  dsChannelInfo(n, &ci);
  EXPECT_TRUE(ci.flags & dsPLAY_STATIC);
  EXPECT_EQ(ci.bufferBytes, 20000u);
  run(12000);
  EXPECT_FALSE(busy(n));
  auto out = dsDevice()->take_capture();
  const auto want = expectedStereo(ref, 1, 16);
  ASSERT_GE(out.size(), want.size());
  EXPECT_TRUE(std::equal(want.begin(), want.end(), out.begin()));
  oggFree(s);
}

TEST_F(Ogg, LongStreamPlaysToItsLastSampleTwice) {
  writeFile(path("long.ogg"), encodeOgg(2, kRate, 100000, 4));
  OggSound* s = oggOpen(path("long.ogg").c_str());
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(oggFormat(s)->totalBytes, 400000u);
  std::vector<uint8_t> ref(400000);
  oggFill(s, ref.data(), 0, 400000, 0);
  const auto want = expectedStereo(ref, 2, 16);
  for (int round = 0; round < 2; ++round) {
    const int n = oggPlay(s, 255, 0, 0, 0, 0, 9);
    ASSERT_EQ(n, 0);
    DsChannelInfo ci;
    dsChannelInfo(n, &ci);
    EXPECT_EQ(ci.bufferBytes, 32768u);
    uint64_t played = 0;
    while (busy(n) && played < 200000) {
      run(512, 512);  // a half buffer is 4096 frames: several passes per half
      played += 512;
    }
    EXPECT_FALSE(busy(n));
    EXPECT_GE(played, 100000u);
    auto out = dsDevice()->take_capture();
    ASSERT_GE(out.size(), want.size()) << "round " << round;
    for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(out[i], want[i]) << "round " << round << " sample " << i;
    for (size_t i = want.size(); i < out.size(); ++i) ASSERT_EQ(out[i], 0) << "after the end " << i;
  }
  oggFree(s);
}

TEST_F(Ogg, DamagedStreamEndsInsteadOfLoopingForEver) {
  auto bytes = encodeOgg(2, kRate, 200000, 5);
  writeFile(path("cut.ogg"), bytes);
  sndPlayFile(path("cut.ogg").c_str());
  ASSERT_TRUE(busy(0));
  // The file loses everything after its first part while it plays: reads
  // now end early or fail.
  std::filesystem::resize_file(path("cut.ogg"), bytes.size() / 4);
  uint64_t played = 0;
  while (busy(0) && played < 10 * 200000) {
    run(4410, 1102);
    played += 4410;
  }
  EXPECT_FALSE(busy(0));
  EXPECT_LE(played, 200000u + 2 * kRate);
}
