// Playback channels: static and streaming buffers and what reaches the
// mixed output, the priority rules, queued plays, notifications and the
// behaviour without a device.
#include <gtest/gtest.h>

#include "snd_fixture.h"
#include "sound/wave.h"

using namespace sndtest;

namespace {

// Adds to SoundTest a helper that builds a WaveInfo header over a test's PCM vector. The header
// only points into the vector, so the vector must stay alive as long as the header is in use.
class Channels : public SoundTest {
 protected:
  // A WaveInfo over PCM owned by the test.
  WaveInfo info(const std::vector<uint8_t>& pcm, uint16_t channels, uint16_t bits, uint32_t rate = kRate) {
    WaveInfo w{};
    // 1 is the WAVE format tag for integer PCM.
    w.formatTag = 1;
    w.channels = channels;
    w.rate = rate;
    w.bits = bits;
    // Bytes per frame: stereo 16-bit gives 2 * 16 / 8 = 4, and mono 8-bit gives 1.
    w.blockAlign = uint16_t(channels * bits / 8);
    // At 22050 frames a second, stereo 16-bit makes 22050 * 4 = 88200 bytes a second.
    w.bytesPerSecond = rate * w.blockAlign;
    w.dataBytes = uint32_t(pcm.size());
    // Borrowed pointer: the header does not own the samples.
    w.data = pcm.data();
    return w;
  }
};

}  // namespace

// A 3000-frame sound is short enough for a static buffer holding exactly its data. Running 4000
// frames leaves a 1000-frame tail that must be silent.
TEST_F(Channels, ShortSoundPlaysFromAStaticBufferSampleExact) {
  const auto pcm = pattern(2 * 3000, 1);  // 16-bit mono, 3000 frames
  WaveInfo w = info(pcm, 1, 16);
  // The last two arguments are the first and last channel searched. With every channel free, the
  // first one, 0, is returned.
  const int n = dsPlayStatic(&w, 255, 0, 0, 0, 0, 9);
  ASSERT_EQ(n, 0);
  DsChannelInfo ci;
  dsChannelInfo(n, &ci);
  EXPECT_EQ(ci.bufferBytes, pcm.size());  // exactly its data
  EXPECT_TRUE(ci.flags & dsPLAY_STATIC);
  // run(n) yields n stereo frames of capture, two samples each, as the size check in the looping
  // test shows.
  run(4000);
  auto out = dsDevice()->take_capture();
  const auto want = expectedStereo(pcm, 1, 16);
  ASSERT_GE(out.size(), want.size());
  EXPECT_TRUE(std::equal(want.begin(), want.end(), out.begin()));
  // Every sample after the sound's end must be zero.
  for (size_t i = want.size(); i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
  EXPECT_FALSE(busy(n));  // released once it stopped
}

// 1000 looping frames played for 3500 frames give three and a half passes. Output sample i must
// equal sample i modulo one pass's 2000 stereo samples.
TEST_F(Channels, LoopingStaticSoundLoopsWithoutRefills) {
  const auto pcm = pattern(2 * 1000, 2);
  WaveInfo w = info(pcm, 1, 16);
  const int n = dsPlayStatic(&w, 255, dsPLAY_LOOP, 0, 0, 0, 9);
  ASSERT_EQ(n, 0);
  run(3500);
  auto out = dsDevice()->take_capture();
  const auto once = expectedStereo(pcm, 1, 16);
  ASSERT_EQ(out.size(), 2u * 3500);
  for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], once[i % once.size()]) << i;
  EXPECT_TRUE(busy(n));
  DsChannelInfo ci;
  dsChannelInfo(n, &ci);
  // The source position stays at the full data size, so the data was loaded once and never
  // refilled while looping.
  EXPECT_EQ(ci.sourcePosition, pcm.size());
}

// Long sounds stream through a two-second buffer refilled half by half:
// every byte arrives once, in order, followed by silence, and the channel
// is free within a pass of the end.
struct StreamCase {
  // Used both by PrintTo and as the generated test name.
  const char* what;
  uint16_t channels, bits;
  double seconds;
};
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.what; }
class Streaming : public Channels, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(Streaming, EveryByteArrivesThenSilenceThenRelease) {
  const StreamCase& c = GetParam();
  // Bytes per frame: stereo 16-bit is 4, and mono 8-bit is 1.
  const uint32_t frameBytes = c.channels * c.bits / 8u;
  const uint32_t frames = uint32_t(c.seconds * kRate);
  const auto pcm = pattern(size_t(frames) * frameBytes, 7);
  WaveInfo w = info(pcm, c.channels, c.bits);
  const int n = dsPlayStatic(&w, 255, 0, 0, 0, 0, 9);
  ASSERT_EQ(n, 0);
  DsChannelInfo ci;
  dsChannelInfo(n, &ci);
  // The streaming buffer holds two seconds of the source format, not the whole sound, and lacks
  // the static flag.
  EXPECT_EQ(ci.bufferBytes, 2 * kRate * frameBytes);
  EXPECT_FALSE(ci.flags & dsPLAY_STATIC);

  uint64_t played = 0, releasedAt = 0;
  int refills = 0;
  uint64_t lastSource = ci.sourcePosition;
  // Steps 1102 frames at a time, each followed by one stream pass, until three seconds past the
  // sound's end.
  while (played < frames + 3 * kRate) {
    dsDevice()->advance(1102);
    played += 1102;
    dsStreamPass();
    dsChannelInfo(n, &ci);
    // A busy channel whose source position moved since the last step has been refilled.
    if (busy(n) && ci.sourcePosition != lastSource) {
      ++refills;
      // The upper half is bufferBytes - bufferBytes / 2, which also covers an odd size, and no
      // refill may exceed it.
      EXPECT_LE(ci.sourcePosition - lastSource, ci.bufferBytes - ci.bufferBytes / 2) << "one half per refill";
      lastSource = ci.sourcePosition;
    }
    // Records only the first step at which the channel is free.
    if (!busy(n) && !releasedAt) releasedAt = played;
  }
  ASSERT_NE(releasedAt, 0u) << "the channel never ended";
  // The channel is freed no earlier than the sound's length, and at most two steps past it.
  EXPECT_GE(releasedAt, frames);
  EXPECT_LE(releasedAt, frames + 2 * 1102u) << "released within a pass of the end";
  EXPECT_GE(refills, 1);

  auto out = dsDevice()->take_capture();
  const auto want = expectedStereo(pcm, c.channels, c.bits);
  ASSERT_GE(out.size(), want.size());
  // Each sample must match in order, then only zeros may follow.
  for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(out[i], want[i]) << c.what << " sample " << i;
  for (size_t i = want.size(); i < out.size(); ++i) ASSERT_EQ(out[i], 0) << c.what << " after the end " << i;
}

// The durations put the end at a half boundary, inside either half, and with 8-bit data. The
// lambda turns each case's name into the test suffix.
INSTANTIATE_TEST_SUITE_P(
    Sounds, Streaming,
    ::testing::Values(StreamCase{"stereo16_3s_end_at_half", 2, 16, 3.0},  // ends exactly at the first half's end
                      StreamCase{"mono16_2_5s_end_in_first_half", 1, 16, 2.5},
                      StreamCase{"stereo16_4_5s_end_in_second_half", 2, 16, 4.5},
                      StreamCase{"mono8_3_3s_silence_0x80", 1, 8, 3.3},
                      StreamCase{"stereo8_6_7s", 2, 8, 6.7}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(Channels, PriorityRules) {
  std::vector<std::vector<uint8_t>> data;
  std::vector<WaveInfo> waves;
  // Each wave has its own header and pattern, so no two plays are of one sound.
  for (int i = 0; i < 12; ++i) data.push_back(pattern(400, uint32_t(i)));
  for (int i = 0; i < 12; ++i) waves.push_back(info(data[size_t(i)], 1, 16));
  // Ten different sounds fill the ten channels in order.
  const uint8_t prio[10] = {255, 255, 200, 210, 200, 255, 255, 255, 255, 255};
  // A last channel of 10 still yields channels 0 to 9.
  for (int i = 0; i < 10; ++i) ASSERT_EQ(dsPlayStatic(&waves[size_t(i)], prio[i], dsPLAY_LOOP, 0, 0, 0, 10), i);
  // Not above the lowest priority (200): refused.
  EXPECT_EQ(dsPlayStatic(&waves[10], 200, 0, 0, 0, 0, 9), dsERR_NO_CHANNEL);
  // Above it: the lowest-numbered of the lowest is taken.
  EXPECT_EQ(dsPlayStatic(&waves[10], 201, 0, 0, 0, 0, 9), 2);
  DsChannelInfo ci;
  dsChannelInfo(2, &ci);
  // The identity is the WaveInfo pointer now playing on the channel.
  EXPECT_EQ(ci.identity, &waves[10]);
  EXPECT_EQ(dsPlayStatic(&waves[11], 255, 0, 0, 0, 0, 9), 4);
  // Now the lowest is 201 on channel 2; within 5..9 it is 255 everywhere.
  EXPECT_EQ(dsPlayStatic(&waves[0], 255, 0, 0, 0, 5, 9), dsERR_NO_CHANNEL);
  // A last channel above 9 counts as 9; a range of one channel works.
  EXPECT_EQ(dsPlayStatic(&waves[0], 211, 0, 0, 0, 3, 3), 3);
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(busy(i)) << i;
  // Looping plays end only when stopped, and each stop frees its channel.
  for (int i = 0; i < 10; ++i) dsStopChannel(i);
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(busy(i)) << i;
}

// Six plays of one header at priority 100 fill channels 0 to 5. The seventh is refused even though
// channels 6 to 9 are free.
TEST_F(Channels, DuplicateAndSameSoundLimits) {
  const auto pcm = pattern(400, 3);
  WaveInfo w = info(pcm, 1, 16);
  for (int i = 0; i < 6; ++i) ASSERT_EQ(dsPlayStatic(&w, 100, dsPLAY_LOOP, 0, 0, 0, 9), i);
  // A seventh play of one sound at one priority within the range: refused.
  EXPECT_EQ(dsPlayStatic(&w, 100, 0, 0, 0, 0, 9), dsERR_REFUSED);
  // At another priority it plays.
  EXPECT_EQ(dsPlayStatic(&w, 101, 0, 0, 0, 0, 9), 6);
  // No duplicate: refused even for a range that holds none of them.
  EXPECT_EQ(dsPlayStatic(&w, 101, dsPLAY_NO_DUPLICATE, 0, 0, 8, 9), dsERR_REFUSED);
  // The no-duplicate refusal at 101 matches channel 6's play of this sound at 101. At 102 nothing
  // matches, so channel 8, first in the 8..9 range, is taken.
  EXPECT_EQ(dsPlayStatic(&w, 102, dsPLAY_NO_DUPLICATE, 0, 0, 8, 9), 8);
}

TEST_F(Channels, QueuedPlayStartsOnTheFirstFreedChannelAndInheritsTheNotification) {
  std::vector<std::vector<uint8_t>> data;
  std::vector<WaveInfo> waves;
  // Only sound 4 is short: 500 frames, 1000 bytes. The others run 100000 frames and outlast the
  // run below.
  for (int i = 0; i < 11; ++i) data.push_back(pattern(2 * (i == 4 ? 500 : 100000), uint32_t(i)));
  for (int i = 0; i < 11; ++i) waves.push_back(info(data[size_t(i)], 1, 16));
  for (int i = 0; i < 10; ++i) ASSERT_EQ(dsPlayStatic(&waves[size_t(i)], 255, 0, 0, 0, 0, 9), i);
  // With no channel free, the queued play reports a refusal yet stays pending.
  EXPECT_EQ(dsPlayStatic(&waves[10], 255, dsPLAY_QUEUE, 0, 0, 0, 9), dsERR_REFUSED);
  EXPECT_EQ(dsPendingCount(), 1);
  ASSERT_EQ(dsNotifyChannel(4), 0);
  // Channel 4 ends within these 2204 frames, and the pending play starts there.
  run(1102 * 2);  // channel 4's short sound ends
  EXPECT_EQ(dsPendingCount(), 0);
  DsChannelInfo ci;
  dsChannelInfo(4, &ci);
  EXPECT_EQ(ci.identity, &waves[10]);
  EXPECT_TRUE(ci.state & dsSTATE_NOTIFY);  // passed on, not posted
  EXPECT_TRUE(posted().empty());
  for (int i = 0; i < 10; ++i) dsStopChannel(i);
  // Stopping channels, including the inherited notification's one, posts no message.
  EXPECT_TRUE(posted().empty());  // a stop posts nothing
}

// Two plays of one 2000-frame sound take channels 0 and 1, and only the second asks for a
// notification.
TEST_F(Channels, NotificationAtTheEndOfAMarkedPlay) {
  const auto pcm = pattern(2 * 2000, 5);
  WaveInfo w = info(pcm, 1, 16);
  const int first = dsPlayStatic(&w, 255, 0, 0, 0, 0, 9);
  const int marked = dsPlayStatic(&w, 255, 0, 0, 0, 0, 9);
  ASSERT_EQ(marked, 1);
  ASSERT_EQ(dsNotifyChannel(marked), 0);
  // A notification can be requested only on a busy channel.
  EXPECT_EQ(dsNotifyChannel(7), dsERR_NO_CHANNEL);  // not busy
  run(1102);
  // After 1102 frames neither play has reached its 2000th frame.
  EXPECT_TRUE(posted().empty());
  run(1102 * 2);
  EXPECT_FALSE(busy(first));
  EXPECT_FALSE(busy(marked));
  ASSERT_EQ(posted().size(), 1u);
  EXPECT_EQ(posted()[0].message, 0x03B9u);
  // wParam 1 marks an ended play, where the lost-buffer test below sees 8.
  EXPECT_EQ(posted()[0].wParam, 1u);
  // lParam is a fixed base plus the channel number.
  EXPECT_EQ(posted()[0].lParam, 0x44530000 + marked);
}

TEST_F(Channels, LostBufferEndsThePlayWithAFailureNotification) {
  const auto pcm = pattern(2 * 20000, 5);
  WaveInfo w = info(pcm, 1, 16);
  const int n = dsPlayStatic(&w, 255, 0, 0, 0, 0, 9);
  ASSERT_EQ(n, 0);
  dsNotifyChannel(n);
  run(1102);
  // Losing the device buffers is only noticed on the next stream pass.
  dsDevice()->lose_buffers();
  dsStreamPass();
  EXPECT_FALSE(busy(n));
  ASSERT_EQ(posted().size(), 1u);
  EXPECT_EQ(posted()[0].wParam, 8u);
  EXPECT_EQ(posted()[0].lParam, 0x44530000 + n);
}

TEST_F(Channels, LoopingStreamNotifiesAtEveryWrap) {
  const auto pcm = pattern(2 * 50000, 6);  // 16-bit mono, longer than its buffer
  WaveInfo w = info(pcm, 1, 16);
  const int n = dsPlayStatic(&w, 255, dsPLAY_LOOP, 0, 0, 0, 9);
  ASSERT_EQ(n, 0);
  dsNotifyChannel(n);
  // 155000 frames cross the end of the 50000-frame sound three times. Each wrap posts once, and
  // the loop keeps the channel busy.
  run(50000 * 3 + 5000);
  EXPECT_TRUE(busy(n));
  EXPECT_EQ(posted().size(), 3u);
  auto out = dsDevice()->take_capture();
  const auto once = expectedStereo(pcm, 1, 16);
  for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], once[i % once.size()]) << i;
}

TEST_F(Channels, DeferredStartCreatesTheBufferOnTheNextPass) {
  const auto pcm = pattern(2 * 500, 5);
  WaveInfo w = info(pcm, 1, 16);
  // A deferred play gets its channel at once but no buffer yet.
  const int n = dsPlayStatic(&w, 255, dsPLAY_DEFERRED, 0, 0, 0, 9);
  ASSERT_EQ(n, 0);
  DsChannelInfo ci;
  dsChannelInfo(n, &ci);
  EXPECT_FALSE(ci.hasBuffer);
  EXPECT_TRUE(ci.state & dsSTATE_DEFERRED);
  // One stream pass creates the buffer and clears the deferred state.
  dsStreamPass();
  dsChannelInfo(n, &ci);
  EXPECT_TRUE(ci.hasBuffer);
  EXPECT_FALSE(ci.state & dsSTATE_DEFERRED);
}

TEST_F(Channels, VolumeOfChannels) {
  const auto pcm = pattern(2 * 500, 5);
  WaveInfo w = info(pcm, 1, 16);
  // The fourth argument, -300, is the starting volume, which the set below replaces.
  const int n = dsPlayStatic(&w, 255, dsPLAY_LOOP, -300, 0, 0, 9);
  EXPECT_EQ(dsSetChannelVolume(n, -2000), 0);
  DsChannelInfo ci;
  dsChannelInfo(n, &ci);
  EXPECT_EQ(ci.volume, -2000);
  EXPECT_EQ(dsSetChannelVolume(5, -2000), dsERR_NO_CHANNEL);
  // Channel 10 lies outside 0..9, and channel 5 is simply not busy.
  EXPECT_EQ(dsSetChannelVolume(10, 0), dsERR_NO_CHANNEL);
  EXPECT_EQ(dsChannelStatus(-1, nullptr), dsERR_NO_CHANNEL);
  // Quieter by 20 dB: a tenth of the amplitude.
  dsDevice()->take_capture();
  run(200);
  auto out = dsDevice()->take_capture();
  const auto full = expectedStereo(pcm, 1, 16);
  // Each output sample may differ by up to one from a tenth of full scale, allowing for rounding.
  for (size_t i = 0; i < 200; ++i) EXPECT_NEAR(out[i], full[i] / 10.0, 1.0) << i;
}

// The manual backend is made to fail inside sndInit, then cleared so later tests open normally.
// One log line is expected.
TEST(ChannelsWithoutDevice, EveryOperationSaysNoDevice) {
  plat::SoundDeviceConfig config;
  config.backend = plat::SoundBackend::Manual;
  dsSetDeviceConfig(config);
  plat::set_sound_device_failure(plat::SND_ERR_NO_DRIVER);
  std::vector<std::string> log;
  sndSetLogHook([&](const std::string& line) { log.push_back(line); });
  sndInit(nullptr);
  plat::set_sound_device_failure(0);
  EXPECT_EQ(dsDevice(), nullptr);
  EXPECT_EQ(log.size(), 1u);
  const auto pcm = pattern(400, 1);
  // Built by hand because this plain TEST has no fixture helper.
  WaveInfo w{};
  w.channels = 1;
  w.rate = 22050;
  w.bits = 16;
  w.dataBytes = 400;
  w.data = pcm.data();
  EXPECT_EQ(dsPlayStatic(&w, 255, 0, 0, 0, 0, 9), dsERR_NO_DEVICE);
  EXPECT_EQ(dsSetChannelVolume(0, 0), dsERR_NO_DEVICE);
  EXPECT_EQ(dsChannelStatus(0, nullptr), dsERR_NO_DEVICE);
  EXPECT_EQ(dsNotifyChannel(0), dsERR_NO_DEVICE);
  dsStopChannel(0);
  const std::string dir = scratchDir();
  writeFile(dir + "/a.wav", wave(1, 22050, 16, pcm));
  sndPlayFile((dir + "/a.wav").c_str());  // dropped quietly
  // A dropped play leaves no owner on channel 0.
  EXPECT_EQ(sndStateView().owners[0], nullptr);
  EXPECT_EQ(sndStateView().cacheCount, 0);  // the instance and its sound are gone
  sndShutdown();
  // Restores the log hook and the default device config for later tests.
  sndSetLogHook({});
  dsSetDeviceConfig(plat::SoundDeviceConfig{});
  std::filesystem::remove_all(dir);
}

// A streaming buffer keeps its usual size where a half holds 80 ms or more
// and doubles until it does; the two seconds of a WAVE always do.
TEST(StreamBuffer, SizedFromTheFormat) {
  // nominal is the usual size passed in, and bytes is the expected result.
  struct Case {
    uint16_t channels;
    uint32_t rate;
    uint16_t bits;
    uint32_t nominal, bytes;
  } cases[] = {
      {2, 22050, 16, dsSTREAM_BUFFER_BYTES, 32768},   {2, 44100, 16, dsSTREAM_BUFFER_BYTES, 32768},
      {2, 48000, 16, dsSTREAM_BUFFER_BYTES, 32768},   {1, 96000, 16, dsSTREAM_BUFFER_BYTES, 32768},
      {2, 88200, 16, dsSTREAM_BUFFER_BYTES, 65536},   {2, 96000, 16, dsSTREAM_BUFFER_BYTES, 65536},
      {2, 192000, 16, dsSTREAM_BUFFER_BYTES, 131072}, {2, 192000, 16, 2 * 768000, 2 * 768000},
      {1, 8000, 8, 2 * 8000, 2 * 8000},
  };
  // For example, a nominal 1536000 at 768000 bytes a second already has a 768000 half, far above
  // the 61440 bytes of 80 ms, so it is kept. Mono 8-bit at 8000 bytes a second has an 8000 half
  // against 640.
  for (const Case& c : cases) {
    const DsFormat f{c.channels, c.rate, c.bits, 0, 0};
    const uint32_t bytes = dsStreamBufferBytes(f, c.nominal);
    EXPECT_EQ(bytes, c.bytes) << c.channels << " x " << c.rate << " x " << c.bits;
    // The half must hold dsSTREAM_HALF_MIN_MS of audio, compared in 64-bit arithmetic so the
    // products cannot overflow.
    EXPECT_GE(uint64_t(bytes / 2) * 1000, uint64_t(c.channels) * c.bits / 8 * c.rate * dsSTREAM_HALF_MIN_MS);
  }
}
