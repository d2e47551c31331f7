// The streaming thread: started by the first play, releases finished
// channels on its own, parks while idle, wakes for the next play, and is
// joined at shutdown. Waits have a generous safety limit; nothing is timed.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "snd_fixture.h"

using namespace sndtest;

namespace {

template <class F>
bool waitFor(F condition) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

class StreamThread : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    sndShutdown();
    dsSetManualStreaming(false);
    sndInit(nullptr);
    ASSERT_NE(dsDevice(), nullptr);
  }
};

}  // namespace

TEST_F(StreamThread, StartsParksWakesAndEndsAtShutdown) {
  writeFile(path("a.wav"), wave(1, kRate, 16, pattern(2 * 2000, 1)));
  EXPECT_FALSE(dsStreamThreadRunning());
  for (int round = 0; round < 3; ++round) {
    sndPlayFile(path("a.wav").c_str());
    EXPECT_TRUE(dsStreamThreadRunning());
    const int n = sndStateView().owners[0] ? 0 : -1;
    ASSERT_EQ(n, 0);
    EXPECT_TRUE(busy(0));
    dsDevice()->advance(2500);  // past the end of the sound
    EXPECT_TRUE(waitFor([&] { return !busy(0); })) << "the thread releases the finished channel";
    EXPECT_TRUE(waitFor([] { return dsStreamThreadParked(); })) << "and parks";
  }
  sndShutdown();
  EXPECT_FALSE(dsStreamThreadRunning());
}

TEST_F(StreamThread, StreamsALongSoundWhileTheGuiThreadPlaysAndStops) {
  const auto pcm = pattern(2 * 3 * kRate, 2);  // 3 s, streamed
  writeFile(path("long.wav"), wave(1, kRate, 16, pcm));
  writeFile(path("short.wav"), wave(1, kRate, 16, pattern(400, 3)));
  sndPlayFile(path("long.wav").c_str());
  ASSERT_TRUE(busy(0));
  // Advance the clock in small steps while the thread refills; the GUI
  // thread meanwhile starts and stops other plays.
  for (int i = 0; i < 400 && busy(0); ++i) {
    dsDevice()->skip(441);
    sndPlayFile(path("short.wav").c_str());
    if (i % 7 == 0) sndSetVolume(50 + i % 50);
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  // The manual clock moves only when told: keep it going until the long
  // play has ended.
  EXPECT_TRUE(waitFor([&] {
    dsDevice()->skip(441);
    return !busy(0);
  })) << [] {
    DsChannelInfo ci;
    dsChannelInfo(0, &ci);
    return "state " + std::to_string(ci.state) + " flags " + std::to_string(ci.flags) + " bytes " +
           std::to_string(ci.bufferBytes) + " end " + std::to_string(ci.endPosition) + " source " +
           std::to_string(ci.sourcePosition);
  }();
  sndShutdown();
  EXPECT_FALSE(dsStreamThreadRunning());
}
