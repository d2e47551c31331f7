// Conformance of the MPEG audio decoder against libmpg123: the same stream
// decoded by both, our 16-bit output against the reference's floating-point
// output at the 16-bit scale, frame-aligned. Criterion per stream: RMS
// difference at most 1 LSB and no sample more than 2 LSB apart, clipped
// samples aside. Every test signal stays below 80% of the Nyquist frequency
// (low-passed before encoding, and the encoders' low-pass set there), so the
// top subband and MPEG-2's last long band, which the decoder leaves out,
// carry nothing.
#include <gtest/gtest.h>

#include <cstdio>

#include "mpeg_ref.h"

using namespace mpgtest;

namespace {

struct Stream {
  std::string name;
  std::vector<uint8_t> bytes;
};

// Sets the intensity-stereo bit of every joint-stereo frame header, so the
// right channel's empty upper bands are read as intensity positions.
std::vector<uint8_t> withIntensity(std::vector<uint8_t> s) {
  for (size_t i = 0; i + 4 < s.size();) {
    mpgHeader h;
    int32_t rate = 0;
    const int32_t len = mpgParseHeaderBitrate(s.data() + i, int32_t(s.size() - i), &h, &rate);
    if (!len) {
      ++i;
      continue;
    }
    if (h.mode == 1) s[i + 3] |= 0x10;
    i += size_t(len + h.padding);
  }
  return s;
}

// `missingTail`: frames at the end that our decoder leaves out by design
// (the last frame of a free-format stream has no following sync to confirm
// its length).
void expectConforms(const Stream& s, int missingTail = 0) {
  ASSERT_FALSE(s.bytes.empty()) << s.name << ": the encoder made nothing";
  mpgDecoder* d = new mpgDecoder{};
  const Decoded ours = decodeOurs(d, s.bytes);
  mpgFree(d);
  delete d;
  const Pcm ref = decodeReference(s.bytes);
  ASSERT_GT(ours.frames, 10) << s.name;
  EXPECT_EQ(ours.info.rate, ref.rate) << s.name;
  EXPECT_EQ(ours.info.channels, ref.channels) << s.name;
  std::vector<float> refSamples = ref.samples;
  refSamples.resize(refSamples.size() - std::min(refSamples.size(), size_t(missingTail * ours.info.samples)));
  const Diff diff = compare(asPcm16(ours.bytes), refSamples);
  std::printf("  %-34s frames %4d  rms %.3f  max %.2f  clipped %zu  peak %.0f\n", s.name.c_str(), ours.frames,
              diff.rms, diff.maxAbs, diff.clipped, diff.peak);
  EXPECT_EQ(diff.ours, diff.reference) << s.name;
  EXPECT_LE(diff.rms, 1.0) << s.name;
  EXPECT_LE(diff.maxAbs, 2.0) << s.name;
  EXPECT_GT(diff.compared, diff.ours / 4) << s.name;
}

struct L3Case {
  const char* name;
  LameOptions lame;
  Signal signal;
  bool intensity = false;
  double cutoff = 0.4;  // of the sampling rate
};

Stream layer3(const L3Case& c, double seconds = 1.5) {
  const double cutoff = c.cutoff * c.lame.rate;
  const auto pcm = makeSignal(c.signal, c.lame.rate, c.lame.channels, seconds, cutoff, 7);
  auto bytes = encodeLame(pcm, c.lame, cutoff);
  if (c.intensity) bytes = withIntensity(bytes);
  return {c.name, bytes};
}

LameOptions lame(int rate, int channels, MPEG_mode mode, int kbps) {
  LameOptions o;
  o.rate = rate;
  o.channels = channels;
  o.mode = mode;
  o.kbps = kbps;
  return o;
}

}  // namespace

TEST(MpgConformance, Layer3AtEveryRateAndMode) {
  const L3Case cases[] = {
      {"L3 44100 joint 128 sweep", lame(44100, 2, JOINT_STEREO, 128), Signal::sweep},
      {"L3 48000 stereo 320 transients", lame(48000, 2, STEREO, 320), Signal::transients},
      {"L3 32000 mono 64 noise", lame(32000, 1, MONO, 64), Signal::noiseBursts},
      {"L3 22050 joint 64 sweep", lame(22050, 2, JOINT_STEREO, 64), Signal::sweep},
      {"L3 24000 stereo 160 transients", lame(24000, 2, STEREO, 160), Signal::transients},
      {"L3 16000 mono 32 noise", lame(16000, 1, MONO, 32), Signal::noiseBursts},
      {"L3 11025 joint 32 sweep", lame(11025, 2, JOINT_STEREO, 32), Signal::sweep},
      {"L3 12000 mono 24 transients", lame(12000, 1, MONO, 24), Signal::transients},
      {"L3 8000 stereo 24 mix", lame(8000, 2, STEREO, 24), Signal::stereoMix},
      {"L3 8000 mono 8 noise", lame(8000, 1, MONO, 8), Signal::noiseBursts},
      {"L3 44100 stereo 128 silence", lame(44100, 2, STEREO, 128), Signal::silence},
  };
  for (const auto& c : cases) expectConforms(layer3(c));
}

TEST(MpgConformance, Layer3JointStereoVbrFreeFormatAndClipping) {
  L3Case ms{"L3 44100 M/S forced 112 transients", lame(44100, 2, JOINT_STEREO, 112), Signal::transients};
  ms.lame.forceMs = true;
  // Intensity on top of the encoder's joint stereo; long blocks only, and
  // both channels carry low-band data in every granule (see the report of
  // the departures that the decoder's intensity rules make from libmpg123).
  L3Case is{"L3 44100 intensity + M/S 128 mix", lame(44100, 2, JOINT_STEREO, 128), Signal::stereoMix, true};
  is.lame.noShortBlocks = true;
  is.lame.forceMs = true;
  is.cutoff = 0.3;  // below long band 21, which the decoder's intensity rules leave alone
  L3Case isLr{"L3 32000 intensity 96 mix", lame(32000, 2, JOINT_STEREO, 96), Signal::stereoMix, true};
  isLr.lame.noShortBlocks = true;
  isLr.cutoff = 0.3;
  L3Case vbr1{"L3 44100 VBR joint transients", lame(44100, 2, JOINT_STEREO, 0), Signal::transients};
  vbr1.lame.vbr = true;
  L3Case vbr2{"L3 22050 VBR joint sweep", lame(22050, 2, JOINT_STEREO, 0), Signal::sweep};
  vbr2.lame.vbr = true;
  L3Case vbr25{"L3 11025 VBR mono noise", lame(11025, 1, MONO, 0), Signal::noiseBursts};
  vbr25.lame.vbr = true;
  L3Case free1{"L3 44100 free format 200 sweep", lame(44100, 2, STEREO, 200), Signal::sweep};
  free1.lame.freeFormat = true;
  L3Case free2{"L3 22050 free format 72 mono", lame(22050, 1, MONO, 72), Signal::transients};
  free2.lame.freeFormat = true;
  L3Case clip{"L3 48000 joint 256 clipping square", lame(48000, 2, JOINT_STEREO, 256), Signal::clipSquare};
  clip.lame.scale = 2.0f;
  L3Case clip2{"L3 24000 mono 64 clipping square", lame(24000, 1, MONO, 64), Signal::clipSquare};
  clip2.lame.scale = 2.0f;
  for (const auto& c : {ms, is, isLr, vbr1, vbr2, vbr25, clip, clip2}) expectConforms(layer3(c));
  for (const auto& c : {free1, free2}) expectConforms(layer3(c), 1);
}

// Granules of block type 1 or 3 with the mixed flag set: alias reduction
// over every subband boundary, the normal window on subbands 0 and 1.
TEST(MpgConformance, Layer3MixedLongBlocks) {
  expectConforms({"L3 44100 stereo 320 mixed 1 and 3", writeLayer3MixedLong(40, 5)});
}

TEST(MpgConformance, Layer2) {
  struct Case {
    const char* name;
    int rate, channels;
    TWOLAME_MPEG_mode mode;
    int kbps;
    Signal signal;
    float scale = 1.0f;
  };
  const Case cases[] = {
      {"L2 44100 stereo 192 sweep", 44100, 2, TWOLAME_STEREO, 192, Signal::sweep},
      {"L2 48000 joint 192 transients", 48000, 2, TWOLAME_JOINT_STEREO, 192, Signal::transients},
      {"L2 32000 mono 96 noise", 32000, 1, TWOLAME_MONO, 96, Signal::noiseBursts},
      {"L2 44100 joint 64 mix", 44100, 2, TWOLAME_JOINT_STEREO, 64, Signal::stereoMix},
      {"L2 48000 stereo 384 clipping square", 48000, 2, TWOLAME_STEREO, 384, Signal::clipSquare, 2.0f},
      {"L2 22050 stereo 96 sweep", 22050, 2, TWOLAME_STEREO, 96, Signal::sweep},
      {"L2 24000 joint 64 transients", 24000, 2, TWOLAME_JOINT_STEREO, 64, Signal::transients},
      {"L2 16000 mono 48 noise", 16000, 1, TWOLAME_MONO, 48, Signal::noiseBursts},
  };
  for (const auto& c : cases) {
    const double cutoff = 0.4 * c.rate;
    const auto pcm = makeSignal(c.signal, c.rate, c.channels, 1.5, cutoff, 3);
    expectConforms({c.name, encodeTwolame(pcm, c.rate, c.channels, c.mode, c.kbps, c.scale)});
  }
}

TEST(MpgConformance, Layer1FramesOfEveryMode) {
  struct Case {
    const char* name;
    Layer1Options o;
  };
  auto l1 = [](bool mpeg1, int sampling, int bitrate, int mode, int ext, uint32_t seed) {
    Layer1Options o;
    o.mpeg1 = mpeg1, o.samplingIndex = sampling, o.bitrateIndex = bitrate, o.mode = mode, o.modeExtension = ext;
    o.seed = seed;
    return o;
  };
  const Case cases[] = {
      {"L1 44100 stereo 448", l1(true, 0, 14, 0, 0, 1)},
      {"L1 48000 joint bound 4", l1(true, 1, 12, 1, 0, 2)},
      {"L1 48000 joint bound 8", l1(true, 1, 12, 1, 1, 3)},
      {"L1 44100 joint bound 12", l1(true, 0, 10, 1, 2, 4)},
      {"L1 32000 joint bound 16", l1(true, 2, 8, 1, 3, 5)},
      {"L1 32000 mono 192", l1(true, 2, 6, 3, 0, 6)},
      {"L1 44100 dual 384", l1(true, 0, 12, 2, 0, 7)},
      {"L1 22050 stereo 256", l1(false, 0, 14, 0, 0, 8)},
      {"L1 16000 joint bound 8", l1(false, 2, 12, 1, 1, 9)},
      {"L1 24000 mono 128", l1(false, 1, 8, 3, 0, 10)},
  };
  for (const auto& c : cases) expectConforms({c.name, writeLayer1(c.o)});
}
