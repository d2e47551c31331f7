// A looping sound keeps playing without a jump through more than 2^31 and
// 2^32 output frames: the clock is skipped to just below each boundary and
// then mixed across it, and every sample must be the continuation of the
// waveform. The buffer holds a ramp (a different one per channel) whose
// length is prime, so a reset or a slip of the position at the boundary
// shows as a wrong value.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sound_device.h"

namespace {

using namespace plat;

constexpr uint32_t kFrames = 1009;  // prime: the phase at a boundary is arbitrary

int16_t ramp(uint32_t frame, int channel) {
  const int v = int(frame) * 31 - 15000;  // -15000 .. 16248
  return int16_t(channel == 0 ? v : -v);
}

struct SoakCase {
  const char* name;
  uint16_t channels;  // of the sound
  uint32_t src_rate;
  uint32_t out_rate;
  int tolerance;  // 0 where the step is exact (1:1, 1:2)
};

class MixerSoak : public ::testing::TestWithParam<SoakCase> {};

// The expected output frame t (stereo) of the looping ramp started at
// clock 0, by the mixer's 32.32 stepping and linear interpolation.
void expected_frame(const SoakCase& c, uint64_t t, int16_t out[2]) {
  const uint64_t step = (uint64_t(c.src_rate) << 32) / c.out_rate;
  const unsigned __int128 end = (unsigned __int128)kFrames << 32;
  const uint64_t pos = uint64_t(((unsigned __int128)t * step) % end);
  const uint32_t i = uint32_t(pos >> 32);
  const uint32_t j = (i + 1) % kFrames;
  const float f = float(uint32_t(pos) >> 8) / 16777216.0f;
  for (int ch = 0; ch < 2; ++ch) {
    const int src = c.channels == 1 ? 0 : ch;
    const float a = ramp(i, src), b = ramp(j, src);
    const float s = a + (b - a) * f;
    out[ch] = int16_t(int32_t(s + 32768.5f) - 32768);
  }
}

TEST_P(MixerSoak, LoopPlaysOnWithoutAJumpPastTwoToThe31And32Frames) {
  const SoakCase& c = GetParam();
  SoundDeviceConfig cfg;
  cfg.backend = SoundBackend::Manual;
  cfg.rate = c.out_rate;
  cfg.channels = 2;
  std::unique_ptr<SoundDevice> dev;
  ASSERT_EQ(SoundDevice::create(cfg, &dev), SND_OK);
  ASSERT_EQ(dev->rate(), c.out_rate);

  SoundBufferDesc desc;
  desc.bytes = kFrames * c.channels * 2;
  desc.format = {c.channels, c.src_rate, 16};
  std::unique_ptr<SoundBuffer> buf;
  ASSERT_EQ(dev->create_buffer(desc, &buf), SND_OK);
  SoundLock lock;
  ASSERT_EQ(buf->lock(0, 0, &lock, SNDLOCK_ENTIRE_BUFFER), SND_OK);
  ASSERT_EQ(lock.bytes1, desc.bytes);
  for (uint32_t f = 0; f < kFrames; ++f)
    for (int ch = 0; ch < c.channels; ++ch) {
      const int16_t v = ramp(f, ch);
      std::memcpy(lock.ptr1 + (size_t(f) * c.channels + ch) * 2, &v, 2);
    }
  ASSERT_EQ(buf->unlock(lock), SND_OK);
  ASSERT_EQ(buf->play(SNDPLAY_LOOPING), SND_OK);
  dev->set_capture(true);

  const uint64_t step = (uint64_t(c.src_rate) << 32) / c.out_rate;
  constexpr uint64_t kBefore = 3000, kAfter = 3000;
  for (const uint64_t boundary : {uint64_t(0) + kBefore, uint64_t(1) << 31, uint64_t(1) << 32}) {
    SCOPED_TRACE("boundary " + std::to_string(boundary));
    const uint64_t from = boundary - kBefore;
    ASSERT_LE(dev->clock(), from);
    ASSERT_EQ(dev->skip(from - dev->clock()), SND_OK);
    ASSERT_EQ(dev->clock(), from);
    ASSERT_EQ(dev->advance(kBefore + kAfter), SND_OK);
    const std::vector<int16_t> got = dev->take_capture();
    ASSERT_EQ(got.size(), 2 * (kBefore + kAfter));
    for (uint64_t k = 0; k < kBefore + kAfter; ++k) {
      int16_t want[2];
      expected_frame(c, from + k, want);
      for (int ch = 0; ch < 2; ++ch)
        ASSERT_NEAR(got[2 * k + ch], want[ch], c.tolerance) << "frame " << from + k << " channel " << ch;
    }
    const uint64_t to = from + kBefore + kAfter;
    EXPECT_EQ(dev->clock(), to);
    // Whole source frames played, and the play cursor inside the loop.
    const uint64_t played = uint64_t(((unsigned __int128)to * step) >> 32);
    EXPECT_EQ(buf->frames_played(), played);
    uint32_t play = 0;
    ASSERT_EQ(buf->position(&play, nullptr), SND_OK);
    EXPECT_EQ(play, uint32_t(played % kFrames) * c.channels * 2);
    uint32_t status = 0;
    ASSERT_EQ(buf->status(&status), SND_OK);
    EXPECT_EQ(status, uint32_t(SNDSTATUS_PLAYING | SNDSTATUS_LOOPING));
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, MixerSoak,
                         ::testing::Values(SoakCase{"mono_44100_1to1", 1, 44100, 44100, 0},
                                           SoakCase{"stereo_44100_1to1", 2, 44100, 44100, 0},
                                           SoakCase{"mono_22050_to_44100", 1, 22050, 44100, 0},
                                           SoakCase{"stereo_22050_to_44100", 2, 22050, 44100, 0},
                                           SoakCase{"stereo_44100_to_48000", 2, 44100, 48000, 1},
                                           SoakCase{"mono_11025_to_48000", 1, 11025, 48000, 1}),
                         [](const ::testing::TestParamInfo<SoakCase>& i) { return std::string(i.param.name); });

}  // namespace
