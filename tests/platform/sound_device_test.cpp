#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/sound_device.h"

namespace {

using namespace plat;

std::unique_ptr<SoundDevice> manual_device(uint32_t rate = 44100, uint16_t channels = 2) {
  SoundDeviceConfig cfg;
  cfg.backend = SoundBackend::Manual;
  cfg.rate = rate;
  cfg.channels = channels;
  std::unique_ptr<SoundDevice> dev;
  EXPECT_EQ(SoundDevice::create(cfg, &dev), SND_OK);
  return dev;
}

std::unique_ptr<SoundBuffer> make_buffer(SoundDevice& dev, uint32_t bytes, PcmFormat f,
                                         uint32_t flags = SNDBUF_CTRL_FREQUENCY | SNDBUF_CTRL_PAN |
                                                          SNDBUF_CTRL_VOLUME) {
  SoundBufferDesc d;
  d.flags = flags;
  d.bytes = bytes;
  d.format = f;
  std::unique_ptr<SoundBuffer> b;
  EXPECT_EQ(dev.create_buffer(d, &b), SND_OK);
  return b;
}

// Fills the whole buffer with one 16-bit value through a lock.
void fill16(SoundBuffer& b, int16_t value) {
  SoundLock l;
  ASSERT_EQ(b.lock(0, 0, &l, SNDLOCK_ENTIRE_BUFFER), SND_OK);
  for (uint32_t i = 0; i + 1 < l.bytes1; i += 2) std::memcpy(l.ptr1 + i, &value, 2);
  ASSERT_EQ(b.unlock(l), SND_OK);
}

TEST(SoundDevice, CreationFailsOnRequestAndOnBadConfig) {
  SoundDeviceConfig cfg;
  cfg.backend = SoundBackend::Manual;
  std::unique_ptr<SoundDevice> dev;
  set_sound_device_failure(SND_ERR_NO_DRIVER);
  EXPECT_EQ(SoundDevice::create(cfg, &dev), SND_ERR_NO_DRIVER);
  EXPECT_FALSE(dev);
  set_sound_device_failure(0);
  cfg.channels = 3;
  EXPECT_EQ(SoundDevice::create(cfg, &dev), SND_ERR_INVALID_PARAM);
  cfg.channels = 2;
  cfg.rate = 0;
  EXPECT_EQ(SoundDevice::create(cfg, &dev), SND_ERR_INVALID_PARAM);
  cfg.rate = 48000;
  ASSERT_EQ(SoundDevice::create(cfg, &dev), SND_OK);
  EXPECT_EQ(dev->rate(), 48000u);
  EXPECT_EQ(dev->caps() & SNDCAPS_PRIMARY_STEREO, uint32_t(SNDCAPS_PRIMARY_STEREO));
  EXPECT_EQ(dev->set_primary_format(PcmFormat{2, 22050, 16}), SND_OK);
  EXPECT_EQ(dev->primary_format().rate, 22050u);
}

TEST(SoundDevice, BadBufferDescriptionsAreRefused) {
  auto dev = manual_device();
  struct Case {
    uint32_t bytes;
    PcmFormat f;
  } bad[] = {{1000, {3, 22050, 16}}, {1000, {0, 22050, 16}}, {1000, {1, 22050, 12}},
             {1000, {1, 10, 16}},    {0, {1, 22050, 16}},    {2, {2, 22050, 16}},
             {0x10000000, {1, 22050, 16}}};
  for (const Case& c : bad) {
    SoundBufferDesc d;
    d.bytes = c.bytes;
    d.format = c.f;
    std::unique_ptr<SoundBuffer> b;
    EXPECT_EQ(dev->create_buffer(d, &b), SND_ERR_INVALID_PARAM) << c.bytes << " " << c.f.channels;
    EXPECT_FALSE(b);
  }
}

TEST(SoundBuffer, StartsZeroedAndLocksWrapIntoTwoRegions) {
  auto dev = manual_device();
  auto b = make_buffer(*dev, 1000, {1, 22050, 8});
  SoundLock all;
  ASSERT_EQ(b->lock(0, 0, &all, SNDLOCK_ENTIRE_BUFFER), SND_OK);
  ASSERT_EQ(all.bytes1, 1000u);
  EXPECT_EQ(all.ptr2, nullptr);
  for (uint32_t i = 0; i < all.bytes1; ++i) ASSERT_EQ(all.ptr1[i], 0) << i;
  ASSERT_EQ(b->unlock(all), SND_OK);

  struct Case {
    uint32_t offset, bytes;
    int result;
    uint32_t off1, n1, n2;
  } cases[] = {
      {0, 1000, SND_OK, 0, 1000, 0},   {900, 200, SND_OK, 900, 100, 100},
      {999, 1, SND_OK, 999, 1, 0},     {999, 1000, SND_OK, 999, 1, 999},
      {500, 500, SND_OK, 500, 500, 0}, {1000, 1, SND_ERR_INVALID_PARAM, 0, 0, 0},
      {0, 1001, SND_ERR_INVALID_PARAM, 0, 0, 0}, {0, 0, SND_ERR_INVALID_PARAM, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SoundLock l;
    ASSERT_EQ(b->lock(c.offset, c.bytes, &l), c.result) << c.offset << "+" << c.bytes;
    if (c.result != SND_OK) continue;
    EXPECT_EQ(l.ptr1, all.ptr1 + c.off1);
    EXPECT_EQ(l.bytes1, c.n1);
    EXPECT_EQ(l.bytes2, c.n2);
    EXPECT_EQ(l.ptr2, c.n2 ? all.ptr1 : nullptr);
    EXPECT_EQ(b->unlock(l), SND_OK);
  }
  SoundLock foreign;
  uint8_t other[4];
  foreign.ptr1 = other;
  foreign.bytes1 = 4;
  EXPECT_EQ(b->unlock(foreign), SND_ERR_INVALID_PARAM);
  foreign.ptr1 = all.ptr1 + 990;
  foreign.bytes1 = 20;  // runs past the end
  EXPECT_EQ(b->unlock(foreign), SND_ERR_INVALID_PARAM);
}

TEST(SoundBuffer, PlayCursorFollowsTheManualClock) {
  auto dev = manual_device(44100);
  // 16-bit mono at half the device rate: one buffer frame per two output frames.
  auto b = make_buffer(*dev, 20000, {1, 22050, 16});
  uint32_t st = 99, play = 1, write = 1;
  ASSERT_EQ(b->status(&st), SND_OK);
  EXPECT_EQ(st, 0u);
  ASSERT_EQ(b->play(SNDPLAY_LOOPING), SND_OK);
  b->status(&st);
  EXPECT_EQ(st, uint32_t(SNDSTATUS_PLAYING | SNDSTATUS_LOOPING));
  dev->advance(2000);
  b->position(&play, &write);
  EXPECT_EQ(play, 2000u);  // 1000 frames of 2 bytes
  EXPECT_NE(write, play);  // the write cursor runs ahead while playing
  dev->advance(20000);     // wraps: 11000 frames into a 10000-frame buffer
  b->position(&play, nullptr);
  EXPECT_EQ(play, 2000u);
  EXPECT_EQ(b->frames_played(), 11000u);
  // Stop keeps the position; play goes on from it.
  b->stop();
  b->status(&st);
  EXPECT_EQ(st, 0u);
  dev->advance(1000);
  b->position(&play, &write);
  EXPECT_EQ(play, 2000u);
  EXPECT_EQ(write, play);
  b->play(0);
  b->status(&st);
  EXPECT_EQ(st, uint32_t(SNDSTATUS_PLAYING));
  dev->advance(200);
  b->position(&play, nullptr);
  EXPECT_EQ(play, 2200u);
  EXPECT_EQ(b->set_position(4000), SND_OK);
  b->position(&play, nullptr);
  EXPECT_EQ(play, 4000u);
  EXPECT_EQ(b->set_position(20000), SND_ERR_INVALID_PARAM);
}

TEST(SoundBuffer, OneShotStopsAtTheEndAndLoopingWraps) {
  auto dev = manual_device(22050, 1);
  auto once = make_buffer(*dev, 200, {1, 22050, 16});
  auto loop = make_buffer(*dev, 200, {1, 22050, 16});
  fill16(*once, 1000);
  fill16(*loop, 10);
  once->play(0);
  loop->play(SNDPLAY_LOOPING);
  dev->advance(250);
  auto cap = dev->take_capture();
  ASSERT_EQ(cap.size(), 250u);
  EXPECT_EQ(cap[0], 1010);
  EXPECT_EQ(cap[99], 1010);
  EXPECT_EQ(cap[100], 10);
  EXPECT_EQ(cap[249], 10);
  uint32_t st;
  once->status(&st);
  EXPECT_EQ(st, 0u);
  loop->status(&st);
  EXPECT_EQ(st, uint32_t(SNDSTATUS_PLAYING | SNDSTATUS_LOOPING));
  // A looping buffer switched to one-shot stops at its end, not at once.
  uint32_t play;
  loop->position(&play, nullptr);
  EXPECT_EQ(play, 100u);  // 50 frames in
  loop->play(0);
  dev->advance(49);
  loop->status(&st);
  EXPECT_EQ(st, uint32_t(SNDSTATUS_PLAYING));
  dev->advance(1);
  loop->status(&st);
  EXPECT_EQ(st, 0u);
}

TEST(SoundBuffer, VolumePanAndFrequency) {
  auto dev = manual_device(44100, 2);
  auto b = make_buffer(*dev, 4000, {1, 44100, 16});
  fill16(*b, 10000);
  struct Case {
    int32_t volume, pan;
    int left, right;
  } cases[] = {{0, 0, 10000, 10000},     {-600, 0, 5012, 5012},  {0, -2000, 10000, 1000},
               {0, 2000, 1000, 10000},   {-10000, 0, 0, 0},       {-2000, 10000, 0, 1000}};
  for (const Case& c : cases) {
    ASSERT_EQ(b->set_volume(c.volume), SND_OK);
    ASSERT_EQ(b->set_pan(c.pan), SND_OK);
    b->play(SNDPLAY_LOOPING);
    dev->advance(4);
    auto cap = dev->take_capture();
    EXPECT_NEAR(cap[2], c.left, 1) << c.volume << " " << c.pan;
    EXPECT_NEAR(cap[3], c.right, 1) << c.volume << " " << c.pan;
    int32_t v, p;
    b->volume(&v);
    b->pan(&p);
    EXPECT_EQ(v, c.volume);
    EXPECT_EQ(p, c.pan);
  }
  EXPECT_EQ(b->set_volume(1), SND_ERR_INVALID_PARAM);
  EXPECT_EQ(b->set_volume(-10001), SND_ERR_INVALID_PARAM);
  EXPECT_EQ(b->set_pan(10001), SND_ERR_INVALID_PARAM);
  EXPECT_EQ(b->set_frequency(50), SND_ERR_INVALID_PARAM);

  // Half the frequency: the cursor moves half as fast.
  b->set_position(0);
  ASSERT_EQ(b->set_frequency(22050), SND_OK);
  uint32_t hz, play;
  b->frequency(&hz);
  EXPECT_EQ(hz, 22050u);
  dev->advance(400);
  b->position(&play, nullptr);
  EXPECT_EQ(play, 400u);  // 200 frames
  b->set_frequency(0);
  b->frequency(&hz);
  EXPECT_EQ(hz, 44100u);

  auto plain = make_buffer(*dev, 4000, {1, 44100, 16}, 0);
  EXPECT_EQ(plain->set_volume(-100), SND_ERR_CONTROL_UNAVAILABLE);
  EXPECT_EQ(plain->set_pan(0), SND_ERR_CONTROL_UNAVAILABLE);
  EXPECT_EQ(plain->set_frequency(22050), SND_ERR_CONTROL_UNAVAILABLE);
}

TEST(SoundBuffer, LostBuffersRefuseLockAndPlayUntilRestored) {
  auto dev = manual_device();
  auto b = make_buffer(*dev, 1000, {2, 22050, 16});
  b->play(SNDPLAY_LOOPING);
  dev->lose_buffers();
  uint32_t st;
  b->status(&st);
  EXPECT_EQ(st, uint32_t(SNDSTATUS_LOST));
  SoundLock l;
  EXPECT_EQ(b->lock(0, 10, &l), SND_ERR_BUFFER_LOST);
  EXPECT_EQ(b->play(0), SND_ERR_BUFFER_LOST);
  EXPECT_EQ(b->restore(), SND_OK);
  EXPECT_EQ(b->lock(0, 10, &l), SND_OK);
  EXPECT_EQ(b->unlock(l), SND_OK);
  EXPECT_EQ(b->play(0), SND_OK);
  b->status(&st);
  EXPECT_EQ(st, uint32_t(SNDSTATUS_PLAYING));
}

TEST(SoundBuffer, LongSkipKeepsSixtyFourBitPositions) {
  auto dev = manual_device(44100);
  auto b = make_buffer(*dev, 4000, {2, 44100, 16});  // 1000 frames
  b->play(SNDPLAY_LOOPING);
  const uint64_t n = (uint64_t(1) << 32) + 1234567;
  ASSERT_EQ(dev->skip(n), SND_OK);
  EXPECT_EQ(dev->clock(), n);
  EXPECT_EQ(b->frames_played(), n);
  uint32_t play;
  b->position(&play, nullptr);
  EXPECT_EQ(play, uint32_t(n % 1000) * 4);
  dev->advance(10);
  EXPECT_EQ(b->frames_played(), n + 10);
}

// Buffers are created, played and released while another thread mixes.
TEST(SoundBuffer, ReleaseWhileTheMixerRuns) {
  auto dev = manual_device();
  dev->set_capture(false);
  std::atomic<bool> stop{false};
  std::thread mixer([&] {
    while (!stop) dev->advance(256);
  });
  for (int i = 0; i < 300; ++i) {
    auto b = make_buffer(*dev, 4096 + uint32_t(i % 7) * 4, {uint16_t(1 + i % 2), 22050, 16});
    fill16(*b, int16_t(i));
    b->set_volume(-100 * (i % 10));
    b->play(i % 3 ? SNDPLAY_LOOPING : 0);
    if (i % 5 == 0) std::this_thread::yield();
  }
  stop = true;
  mixer.join();
}

// A writer thread refills the half behind the cursor while the cursor
// stands two frames before it, and the mixing thread plays into it right
// after the unlock. The two threads hand over through relaxed flags only,
// so nothing but the unlock orders the written bytes before the mixer's
// reads (ThreadSanitizer reports a race without it); the writer looks at
// the cursor before it writes, as the streaming thread does. Every build
// checks that each half plays what was written into it.
TEST(SoundBuffer, UnlockPublishesTheBytesToTheMixingThread) {
  constexpr uint32_t kHalf = 1024;  // frames
  constexpr int kRounds = 8;
  auto dev = manual_device(44100, 2);
  auto b = make_buffer(*dev, 2 * kHalf * 4, {2, 44100, 16});
  ASSERT_EQ(b->play(SNDPLAY_LOOPING), SND_OK);
  std::atomic<int> ready{0}, written{0};
  std::thread writer([&] {
    for (int r = 0; r < kRounds; ++r) {
      while (ready.load(std::memory_order_relaxed) <= r) std::this_thread::yield();
      uint32_t play = 0;
      b->position(&play, nullptr);
      const uint32_t behind = (r + 1) % 2;  // the half the cursor is not in
      if (play / (kHalf * 4) == behind) return;  // the test below then fails
      SoundLock l;
      if (b->lock(behind * kHalf * 4, kHalf * 4, &l) != SND_OK) return;
      const int16_t value = int16_t(1000 + r);
      for (uint32_t i = 0; i < l.bytes1; i += 2) std::memcpy(l.ptr1 + i, &value, 2);
      b->unlock(l);
      written.store(r + 1, std::memory_order_relaxed);
    }
  });
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (int r = 0; r < kRounds; ++r) {
    // The cursor goes from the start of half r % 2 to two frames before its
    // end, waits for the other half's refill, then plays into it.
    dev->advance(kHalf - 2);
    ready.store(r + 1, std::memory_order_relaxed);
    while (written.load(std::memory_order_relaxed) <= r && std::chrono::steady_clock::now() < limit)
      std::this_thread::yield();
    ASSERT_GT(written.load(std::memory_order_relaxed), r) << "round " << r;
    dev->advance(2);
  }
  dev->advance(kHalf);
  writer.join();
  const auto out = dev->take_capture();
  ASSERT_EQ(out.size(), size_t(kRounds + 1) * kHalf * 2);
  for (int r = 0; r <= kRounds; ++r)  // half r % 2 holds what round r - 1 wrote
    for (uint32_t i = 0; i < kHalf * 2; ++i)
      ASSERT_EQ(out[r * kHalf * 2 + i], r == 0 ? 0 : 1000 + r - 1) << "round " << r << " sample " << i;
}

TEST(SoundBuffer, OutlivesItsDevice) {
  auto dev = manual_device();
  auto b = make_buffer(*dev, 1000, {1, 22050, 16});
  b->play(SNDPLAY_LOOPING);
  dev.reset();
  uint32_t st;
  EXPECT_EQ(b->status(&st), SND_OK);
  EXPECT_EQ(b->stop(), SND_OK);
}

TEST(SoundDevice, ManualCallsAreRefusedBySdlAndSdlClockRuns) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);  // never a sound card
  SoundDeviceConfig cfg;                  // SDL backend
  std::unique_ptr<SoundDevice> dev;
  const int r = SoundDevice::create(cfg, &dev);
  if (r == SND_ERR_NO_DRIVER) GTEST_SKIP() << "no SDL audio driver";
  ASSERT_EQ(r, SND_OK);
  EXPECT_EQ(dev->advance(10), SND_ERR_INVALID_CALL);
  EXPECT_EQ(dev->skip(10), SND_ERR_INVALID_CALL);
  auto b = make_buffer(*dev, 88200, {2, 22050, 16});
  fill16(*b, 100);
  b->play(SNDPLAY_LOOPING);
  // Safety net only: the dummy driver pulls in real time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  uint32_t play = 0;
  while (play == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    b->position(&play, nullptr);
  }
  EXPECT_GT(play, 0u);
  EXPECT_GT(dev->clock(), 0u);
  b.reset();  // released while the callback runs
}

}  // namespace
