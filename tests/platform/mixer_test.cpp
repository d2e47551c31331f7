/*
 * Checks the mixer against values worked out here: centibel gains, volume and pan, resampling by
 * linear interpolation with 32.32 fixed-point stepping, clipping of the sum, the end of a one-shot
 * voice, 64-bit positions after a skip, and a pulled source added to the voices. Each mixer test
 * builds a Mixer with an output rate and channel count, attaches each MixVoice or source, starts
 * voices with play, then mixes or skips. Voices are detached before their PCM vectors go out of
 * scope.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/mixer.h"

namespace {

using plat::Mixer;
using plat::MixVoice;
using plat::PcmFormat;

// Deterministic PCM with large jumps between frames, so interpolation and
// channel mix-ups show.
std::vector<uint8_t> make_pcm(const PcmFormat& f, uint32_t frames) {
  // One block_align per frame, so every frame of every format is filled with pseudo-random bytes.
  std::vector<uint8_t> d(size_t(frames) * f.block_align());
  uint32_t x = 12345;
  for (size_t i = 0; i < d.size(); ++i) {
    // Linear congruential step; only bits 16..23 are kept because the low bits of such a generator
    // repeat with short periods.
    x = x * 1103515245u + 12345u;
    d[i] = uint8_t(x >> 16);
  }
  return d;
}

double sample(const std::vector<uint8_t>& d, const PcmFormat& f, uint32_t frame, int c) {
  // A mono source has one sample per frame, so both reference channels read channel 0 of that
  // frame.
  const size_t i = size_t(frame) * f.channels + size_t(c < f.channels ? c : 0);
  if (f.bits == 16) {
    int16_t s;
    std::memcpy(&s, &d[i * 2], 2);
    return s;
  }
  // 8-bit PCM is unsigned around 128 and is scaled to the 16-bit range: 0 gives -32768, 255 gives
  // 32512.
  return (int(d[i]) - 128) * 256.0;
}

TEST(MixerGain, CentibelsToGain) {
  struct Case {
    int32_t v;
    float gain;
  } cases[] = {{0, 1.0f}, {100, 1.0f}, {-10000, 0.0f}, {-20000, 0.0f}, {-2000, 0.1f},
               {-600, 0.501187f}, {-4000, 0.01f}, {-9999, 1.0012e-5f}};
  // The expected gains are 10^(v/2000), held at 1 above 0 and at 0 from -10000 down: -2000 gives
  // 0.1 and -600 gives 0.501187. The relative tolerance plus 1e-9 makes the zero cases exact.
  for (const Case& c : cases)
    EXPECT_NEAR(plat::gain_from_centibels(c.v), c.gain, c.gain * 1e-4f + 1e-9f) << c.v;
}

TEST(MixerGain, VolumeAndPan) {
  struct Case {
    int32_t volume, pan;
    float l, r;
  } cases[] = {{0, 0, 1, 1},          {0, -2000, 1, 0.1f},     {0, 2000, 0.1f, 1},
               {-2000, -10000, 0.1f, 0}, {-2000, 10000, 0, 0.1f}, {-10000, 0, 0, 0},
               {-600, 600, 0.501187f * 0.501187f, 0.501187f}};
  // Pan lowers only the far side by the gain of its magnitude, on top of volume: volume -600 with
  // pan 600 gives left 0.501187² and right 0.501187.
  for (const Case& c : cases) {
    float l, r;
    plat::gains_from_volume_pan(c.volume, c.pan, &l, &r);
    EXPECT_NEAR(l, c.l, 1e-4f) << c.volume << " " << c.pan;
    EXPECT_NEAR(r, c.r, 1e-4f) << c.volume << " " << c.pan;
  }
}

struct ResampleCase {
  uint16_t bits, channels;
  uint32_t src_rate, dst_rate;
  uint16_t out_channels;
};

class MixerResample : public ::testing::TestWithParam<ResampleCase> {};

// Output of a looping voice against linear interpolation computed here with
// the same 32.32 stepping, across several wraps of the voice.
TEST_P(MixerResample, MatchesLinearInterpolation) {
  const ResampleCase& c = GetParam();
  const PcmFormat f{c.channels, c.src_rate, c.bits};
  const uint32_t frames = 777;
  const auto pcm = make_pcm(f, frames);
  Mixer mixer(c.dst_rate, c.out_channels);
  MixVoice v(pcm.data(), uint32_t(pcm.size()), f);
  mixer.attach(&v);
  mixer.play(&v, true);
  // At 11025 to 48000 the step is about 0.23 source frames, so 5000 outputs read about 1148 of the
  // 777 frames and wrap at least once.
  const size_t n = 5000;  // more than one mix chunk, several wraps
  std::vector<int16_t> out(n * c.out_channels);
  mixer.mix(out.data(), n);

  // Source frames per output frame in 32.32: 22050 to 44100 gives 2^31, half a frame each.
  const uint64_t step = (uint64_t(c.src_rate) << 32) / c.dst_rate;
  const uint64_t end = uint64_t(frames) << 32;
  uint64_t pos = 0;
  int worst = 0;
  for (size_t k = 0; k < n; ++k) {
    // The frame after the last one is frame 0, because the voice loops.
    const uint32_t i = uint32_t(pos >> 32), j = (i + 1) % frames;
    // Only the top 24 bits of the fraction are kept, and dividing by 2^24 gives a value in [0, 1).
    const double fr = double(uint32_t(pos) >> 8) / 16777216.0;
    double ch[2];
    for (int cc = 0; cc < 2; ++cc) {
      const double a = sample(pcm, f, i, cc), b = sample(pcm, f, j, cc);
      ch[cc] = a + (b - a) * fr;
    }
    if (c.out_channels == 2) {
      worst = std::max(worst, std::abs(out[2 * k] - int(std::lround(ch[0]))));
      worst = std::max(worst, std::abs(out[2 * k + 1] - int(std::lround(ch[1]))));
    } else {
      // Mono output is the mean of the two interpolated channels.
      worst = std::max(worst, std::abs(out[k] - int(std::lround((ch[0] + ch[1]) / 2))));
    }
    pos += step;
    // One subtraction is enough: the step is at most 4 source frames, far less than 777.
    if (pos >= end) pos -= end;
  }
  EXPECT_LE(worst, 2);
  const auto st = mixer.state(&v);
  EXPECT_TRUE(st.playing);
  // After n frames the voice's frame is the integer part of the reference position.
  EXPECT_EQ(st.frame, uint32_t(pos >> 32));
  mixer.detach(&v);
}

std::vector<ResampleCase> resample_cases() {
  std::vector<ResampleCase> v;
  for (uint16_t bits : {8, 16})
    for (uint16_t ch : {1, 2})
      for (uint32_t src : {11025u, 22050u, 44100u})
        for (uint32_t dst : {44100u, 48000u}) v.push_back({bits, ch, src, dst, 2});
  v.push_back({16, 2, 22050, 44100, 1});
  v.push_back({8, 1, 11025, 48000, 1});
  return v;
}

INSTANTIATE_TEST_SUITE_P(Formats, MixerResample, ::testing::ValuesIn(resample_cases()),
                         [](const auto& info) {
                           const ResampleCase& c = info.param;
                           // A name reads like b16c2_22050to44100o2.
                           return "b" + std::to_string(c.bits) + "c" + std::to_string(c.channels) + "_" +
                                  std::to_string(c.src_rate) + "to" + std::to_string(c.dst_rate) + "o" +
                                  std::to_string(c.out_channels);
                         });

std::vector<uint8_t> constant16(uint32_t frames, uint16_t channels, int16_t value) {
  std::vector<int16_t> s(size_t(frames) * channels, value);
  std::vector<uint8_t> d(s.size() * 2);
  std::memcpy(d.data(), s.data(), d.size());
  return d;
}

TEST(Mixer, SumIsClippedToSixteenBits) {
  Mixer mixer(44100, 2);
  const PcmFormat f{1, 44100, 16};
  for (int16_t level : {int16_t(30000), int16_t(-30000)}) {
    auto a = constant16(100, 1, level), b = constant16(100, 1, level);
    MixVoice va(a.data(), uint32_t(a.size()), f), vb(b.data(), uint32_t(b.size()), f);
    mixer.attach(&va);
    mixer.attach(&vb);
    mixer.play(&va, true);
    mixer.play(&vb, true);
    int16_t out[20];
    mixer.mix(out, 10);
    // Two voices at 30000 sum to 60000 and clip to 32767, and -60000 clips to -32768; out holds 10
    // stereo frames.
    for (int16_t s : out) EXPECT_EQ(s, level > 0 ? 32767 : -32768);
    mixer.detach(&va);
    mixer.detach(&vb);
  }
}

TEST(Mixer, OneShotVoiceStopsAtItsEnd) {
  Mixer mixer(44100, 1);
  const PcmFormat f{1, 44100, 16};
  auto d = constant16(100, 1, 1000);
  MixVoice v(d.data(), uint32_t(d.size()), f);
  mixer.attach(&v);
  mixer.play(&v, false);
  std::vector<int16_t> out(150);
  mixer.mix(out.data(), out.size());
  for (size_t k = 0; k < 100; ++k) ASSERT_EQ(out[k], 1000) << k;
  // Frames after the 100-frame voice ends are silent, yet the clock still counts all 150 frames
  // mixed.
  for (size_t k = 100; k < 150; ++k) ASSERT_EQ(out[k], 0) << k;
  const auto st = mixer.state(&v);
  EXPECT_FALSE(st.playing);
  EXPECT_EQ(st.played, 100u);
  EXPECT_EQ(mixer.clock(), 150u);
  mixer.detach(&v);
}

// Positions are 64-bit: skipping past 2^32 output frames keeps the clock,
// the played count and the voice's place exact.
TEST(Mixer, SkipPastTwoToTheThirtyTwoFrames) {
  Mixer mixer(44100, 2);
  const PcmFormat f{2, 22050, 16};
  auto d = constant16(1000, 2, 0);
  MixVoice loop(d.data(), uint32_t(d.size()), f), once(d.data(), uint32_t(d.size()), f);
  mixer.attach(&loop);
  mixer.attach(&once);
  mixer.play(&loop, true);
  mixer.play(&once, false);
  // Two skips of 2^33+12345 frames at a step of 2^31 play about 2^33 source frames, beyond 32
  // bits.
  const uint64_t n = (uint64_t(1) << 33) + 12345;
  mixer.skip(n);
  mixer.skip(n);
  // 2n times the step is about 2^65, so the product is formed in 128 bits.
  const unsigned __int128 total = (unsigned __int128)(2 * n) * ((uint64_t(22050) << 32) / 44100);
  EXPECT_EQ(mixer.clock(), 2 * n);
  const auto st = mixer.state(&loop);
  EXPECT_TRUE(st.playing);
  EXPECT_EQ(st.played, uint64_t(total >> 32));
  EXPECT_GT(st.played, uint64_t(1) << 32);
  EXPECT_EQ(st.frame, uint32_t(uint64_t(total >> 32) % 1000));
  EXPECT_FALSE(mixer.state(&once).playing);
  // The one-shot voice stops after its 1000 frames however far the clock is skipped.
  EXPECT_EQ(mixer.state(&once).played, 1000u);
  // Mixing goes on from there.
  int16_t out[64];
  mixer.mix(out, 32);
  EXPECT_EQ(mixer.clock(), 2 * n + 32);
  mixer.detach(&loop);
  mixer.detach(&once);
}

class ConstSource : public plat::MixSource {
 public:
  // Adds into the mixer's float stereo accumulator rather than overwriting it.
  void render_add(float* stereo, size_t frames, uint32_t rate) override {
    seen_rate = rate;
    for (size_t k = 0; k < frames; ++k) {
      stereo[2 * k] += 100.0f;
      stereo[2 * k + 1] -= 100.0f;
    }
  }
  uint32_t seen_rate = 0;
};

TEST(Mixer, PulledSourceIsAddedToTheVoices) {
  Mixer mixer(48000, 2);
  ConstSource src;
  mixer.attach_source(&src);
  const PcmFormat f{1, 48000, 16};
  auto d = constant16(10, 1, 50);
  MixVoice v(d.data(), uint32_t(d.size()), f);
  mixer.attach(&v);
  mixer.play(&v, true);
  int16_t out[8];
  mixer.mix(out, 4);
  // The mono voice gives 50 on both sides, the source adds +100 left and -100 right, so 150 and
  // -50.
  EXPECT_EQ(out[0], 150);
  EXPECT_EQ(out[1], -50);
  EXPECT_EQ(src.seen_rate, 48000u);
  mixer.detach_source(&src);
  mixer.mix(out, 4);
  EXPECT_EQ(out[0], 50);
  mixer.detach(&v);
}

}  // namespace
