// Streamed sounds played from real files with the streaming thread running:
// at the highest rates the device takes, one streaming pass per 60 ms of
// audio (a pass is due every 50 ms) must still give every sample; and a
// refill made while the cursor stands just before the refilled half must
// reach the mixing thread (ThreadSanitizer watches the hand-over).
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "ogg_encode.h"
#include "snd_fixture.h"

using namespace sndtest;

namespace {

// A sound file written by the test, with the PCM a player must give.
struct SoundFile {
  std::string name;
  std::vector<uint8_t> pcm;  // 16-bit stereo
};

float tone(long i, int c, long rate) {
  return 0.4f * std::sin(6.2831853f * float(i) * (c ? 997.0f : 440.0f) / float(rate));
}

// An Ogg Vorbis file of `frames` frames of stereo at `rate`; its PCM is
// decoded here through vorbisfile itself.
SoundFile writeOgg(const std::string& path, long rate, long frames) {
  const auto bytes = oggenc::encode(2, rate, frames, 7, 0.4f, [rate](long i, int c) { return tone(i, c, rate); });
  EXPECT_FALSE(bytes.empty()) << rate;
  writeFile(path, bytes);
  SoundFile f{path, {}};
  OggVorbis_File vf;
  if (ov_fopen(path.c_str(), &vf) != 0) {
    ADD_FAILURE() << "reference decode of " << path;
    return f;
  }
  char buf[4096];
  int bitstream = 0;
  long got;
  while ((got = ov_read(&vf, buf, sizeof buf, 0, 2, 1, &bitstream)) > 0) f.pcm.insert(f.pcm.end(), buf, buf + got);
  ov_clear(&vf);
  EXPECT_EQ(f.pcm.size(), size_t(frames) * 4);
  return f;
}

SoundFile writeWave(const std::string& path, uint32_t rate, double seconds) {
  SoundFile f{path, pattern(size_t(seconds * rate) * 4, rate)};
  writeFile(path, wave(2, rate, 16, f.pcm));
  return f;
}

struct RateCase {
  const char* what;
  bool ogg;
  uint32_t rate;
};
void PrintTo(const RateCase& c, std::ostream* os) { *os << c.what; }

class StreamingRates : public ThreadedSoundTest, public ::testing::WithParamInterface<RateCase> {};

// The device mixes 60 ms of audio, then a streaming pass runs; a half of
// the streaming buffer must hold more than that or the cursor passes a
// half that was never refilled.
TEST_P(StreamingRates, PlaysEverySampleWithAPassEvery60ms) {
  const RateCase& c = GetParam();
  startAt(c.rate);
  const SoundFile f = c.ogg ? writeOgg(path("s.ogg"), c.rate, c.rate * 3 / 4) : writeWave(path("s.wav"), c.rate, 2.2);
  sndPlayFile(f.name.c_str());
  ASSERT_TRUE(busy(0));
  DsChannelInfo ci;
  dsChannelInfo(0, &ci);
  EXPECT_FALSE(ci.flags & dsPLAY_STATIC);
  EXPECT_GE(uint64_t(ci.bufferBytes) / 2 * 1000, uint64_t(c.rate) * 4 * dsSTREAM_HALF_MIN_MS)
      << "a half holds " << dsSTREAM_HALF_MIN_MS << " ms";
  playToTheEnd(c.rate * 60 / 1000, 2 * f.pcm.size() / 4);
  expectPlayed(f.pcm, 2, 16, f.name);
}

INSTANTIATE_TEST_SUITE_P(HighRates, StreamingRates,
                         ::testing::Values(RateCase{"Ogg96k", true, 96000}, RateCase{"Ogg192k", true, 192000},
                                           RateCase{"Wave192k", false, 192000}),
                         [](const auto& info) { return std::string(info.param.what); });

class StreamingNearTheCursor : public ThreadedSoundTest, public ::testing::WithParamInterface<bool> {};

// Each refill is made while the cursor stands two frames before the half
// being refilled, and the device then plays into it at once. The device is
// driven by this thread, which learns of a refill from a watcher thread
// through a relaxed flag only, so that nothing but the buffer's unlock
// orders the streaming thread's writes before the mixer's reads.
TEST_P(StreamingNearTheCursor, RefillsReachTheMixerAtOnce) {
  const bool ogg = GetParam();
  startAt(44100);
  // The Ogg sound takes nineteen refills, the last one (into the first
  // half) with its end: vorbisfile is not instrumented, so the silence
  // written after that end is what the race detector sees being written.
  const DsFormat pcm{2, 44100, 16, 0, 0};
  const uint32_t buffer = dsStreamBufferBytes(pcm, dsSTREAM_BUFFER_BYTES);
  const SoundFile f = ogg ? writeOgg(path("long.ogg"), 44100, (buffer + 18 * buffer / 2 + buffer / 4) / 4)
                          : writeWave(path("long.wav"), 44100, 7.0);
  const uint64_t total = f.pcm.size();
  sndPlayFile(f.name.c_str());
  ASSERT_TRUE(busy(0));
  DsChannelInfo ci;
  dsChannelInfo(0, &ci);
  ASSERT_FALSE(ci.flags & dsPLAY_STATIC);
  const uint64_t bufferBytes = ci.bufferBytes, halfBytes = bufferBytes / 2, halfFrames = halfBytes / 4;

  std::atomic<uint64_t> source{ci.sourcePosition};
  std::atomic<bool> stop{false};
  std::thread watcher([&] {
    while (!stop.load(std::memory_order_relaxed)) {
      DsChannelInfo now{};
      dsChannelInfo(0, &now);  // after the lock: the pass that refilled is over
      if (now.sourcePosition > source.load(std::memory_order_relaxed))
        source.store(now.sourcePosition, std::memory_order_relaxed);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  uint64_t cursor = 0;  // frames played
  for (uint64_t k = 1;; ++k) {
    // To two frames before the end of the half the cursor is in (the
    // second half the first time): the pass refills the other one.
    const uint64_t target = (k + 1) * halfFrames - 2;
    dsDevice()->advance(target - cursor);
    const uint64_t want = std::min(total, bufferBytes + k * halfBytes);
    const bool refilled = waitFor([&] { return source.load(std::memory_order_relaxed) >= want; });
    EXPECT_TRUE(refilled) << "refill " << k;
    dsDevice()->advance(2);
    cursor = target + 2;
    if (!refilled || want >= total) break;
  }
  stop = true;
  watcher.join();
  playToTheEnd(halfFrames / 4, total);
  expectPlayed(f.pcm, 2, 16, f.name);
}

INSTANTIATE_TEST_SUITE_P(Formats, StreamingNearTheCursor, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "Ogg" : "Wave"); });

}  // namespace
