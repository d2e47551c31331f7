// Ogg Vorbis sounds: fixtures encoded here with libvorbisenc, decoded
// through the sound's own reading path and played through the channels.
#include <gtest/gtest.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdlib>

#include "snd_fixture.h"
#include "sound/ogg.h"

using namespace sndtest;

namespace {

// Encodes `frames` frames of a quiet two-tone signal as one logical
// stream with the given serial number.
std::vector<uint8_t> encodeOgg(int channels, long rate, long frames, int serial) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  EXPECT_EQ(vorbis_encode_init_vbr(&vi, channels, rate, 0.5f), 0);
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, serial);
  std::vector<uint8_t> out;
  ogg_page og;
  auto put = [&](const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  };
  ogg_packet h1, h2, h3;
  vorbis_analysis_headerout(&vd, &vc, &h1, &h2, &h3);
  ogg_stream_packetin(&os, &h1);
  ogg_stream_packetin(&os, &h2);
  ogg_stream_packetin(&os, &h3);
  while (ogg_stream_flush(&os, &og)) put(og);
  long done = 0;
  bool eos = false;
  while (!eos) {
    const long n = std::min<long>(1024, frames - done);
    if (n > 0) {
      float** buf = vorbis_analysis_buffer(&vd, int(n));
      for (long i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c)
          buf[c][i] = 0.3f * std::sin(float(done + i) * (c ? 0.031f : 0.05f));
      vorbis_analysis_wrote(&vd, int(n));
      done += n;
    } else {
      vorbis_analysis_wrote(&vd, 0);
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &og)) {
          put(og);
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
  }
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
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
