// The streaming thread: started by the first play, releases finished
// channels on its own, parks while idle, wakes for the next play, and is
// joined at shutdown. Waits have a generous safety limit; nothing is timed.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "snd_fixture.h"

using namespace sndtest;

namespace {

class StreamThread : public ThreadedSoundTest {
 protected:
  void SetUp() override {
    ThreadedSoundTest::SetUp();
    startAt(kRate);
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

// The same three threads as in the program: the SDL audio callback (the
// dummy driver pulls on its own thread) mixes while the streaming thread
// refills a long sound and releases short ones, and the GUI thread starts,
// re-levels and stops plays.
TEST_F(StreamThread, SdlCallbackMixesWhileTheStreamingAndGuiThreadsWork) {
  sndShutdown();
  dsSetDeviceConfig(plat::SoundDeviceConfig{});  // the SDL backend
  sndInit(nullptr);
  if (!dsDevice()) GTEST_SKIP() << "no SDL audio driver";
  ASSERT_EQ(dsDevice()->backend(), plat::SoundBackend::Sdl);
  writeFile(path("long.wav"), wave(2, kRate, 16, pattern(4 * 20 * kRate, 4)));  // 20 s, streamed
  writeFile(path("short.wav"), wave(1, kRate, 16, pattern(400, 5)));
  sndPlayFile(path("long.wav").c_str());
  ASSERT_TRUE(busy(0));
  int round = 0;
  // Until the streaming thread has refilled the long sound's buffer at
  // least once, which needs the callback to have played half of it.
  const bool refilled = waitFor([&] {
    sndPlayFile(path("short.wav").c_str());
    if (++round % 4 == 0) sndSetVolume(40 + round % 60);
    if (round % 9 == 0) dsStopChannel(1 + round % (dsCHANNELS - 1));
    DsChannelInfo ci{};
    dsChannelInfo(0, &ci);
    return ci.sourcePosition > ci.bufferBytes;
  });
  EXPECT_TRUE(refilled);
  EXPECT_TRUE(busy(0)) << "the long sound is still streaming";
  dsStopChannel(0);
  EXPECT_FALSE(busy(0));
  sndShutdown();
  EXPECT_FALSE(dsStreamThreadRunning());
}
