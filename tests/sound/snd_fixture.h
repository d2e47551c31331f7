// Helpers of the sound system tests: WAVE images, a scratch folder, and
// fixtures that run the sound system on the manual device with the
// streaming passes driven by the test, or with the streaming thread.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "sound/ds.h"
#include "sound/snd.h"
#include "sound/snd_internal.h"
#include "sound/snd_log.h"

namespace sndtest {

inline void put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}
inline void put16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}
inline void putId(std::vector<uint8_t>& v, const char* id) {
  for (int i = 0; i < 4; ++i) v.push_back(uint8_t(id[i]));
}

// A "fmt " chunk body of `size` bytes (>= 16; the rest zero).
inline std::vector<uint8_t> fmtBody(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t size = 16,
                                    int blockAlign = -1) {
  std::vector<uint8_t> b;
  const uint16_t align = blockAlign >= 0 ? uint16_t(blockAlign) : uint16_t(channels * bits / 8);
  put16(b, 1);
  put16(b, channels);
  put32(b, rate);
  put32(b, rate * align);
  put16(b, align);
  put16(b, bits);
  b.resize(size, 0);
  return b;
}

// Appends a chunk with its pad byte.
inline void putChunk(std::vector<uint8_t>& v, const char* id, const std::vector<uint8_t>& body) {
  putId(v, id);
  put32(v, uint32_t(body.size()));
  v.insert(v.end(), body.begin(), body.end());
  if (body.size() & 1) v.push_back(0);
}

// A RIFF WAVE image of the chunks (the RIFF size is filled in).
inline std::vector<uint8_t> riff(const std::vector<uint8_t>& chunks) {
  std::vector<uint8_t> v;
  putId(v, "RIFF");
  put32(v, uint32_t(4 + chunks.size()));
  putId(v, "WAVE");
  v.insert(v.end(), chunks.begin(), chunks.end());
  return v;
}

inline std::vector<uint8_t> wave(uint16_t channels, uint32_t rate, uint16_t bits, const std::vector<uint8_t>& pcm) {
  std::vector<uint8_t> c;
  putChunk(c, "fmt ", fmtBody(channels, rate, bits));
  putChunk(c, "data", pcm);
  return riff(c);
}

// PCM bytes of a recognisable pattern (no two neighbouring frames alike).
inline std::vector<uint8_t> pattern(size_t bytes, uint32_t seed) {
  std::vector<uint8_t> v(bytes);
  uint32_t x = seed * 2654435761u + 1;
  for (auto& b : v) {
    x = x * 1103515245u + 12345u;
    b = uint8_t(x >> 16);
  }
  return v;
}

inline void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A fresh scratch folder per test and process: test runs of other builds
// that start at the same time never share (or remove) it.
inline std::string scratchDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string("snd_") + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" +
                     info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  auto dir = std::filesystem::temp_directory_path() / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

// The expected mixer output of PCM played 1:1 at full volume, as stereo.
inline std::vector<int16_t> expectedStereo(const std::vector<uint8_t>& pcm, uint16_t channels, uint16_t bits) {
  std::vector<int16_t> out;
  const size_t bytesPerSample = bits / 8;
  const size_t frames = pcm.size() / (bytesPerSample * channels);
  for (size_t f = 0; f < frames; ++f) {
    int16_t s[2];
    for (int c = 0; c < channels; ++c) {
      const size_t i = (f * channels + c) * bytesPerSample;
      s[c] = bits == 8 ? int16_t((int(pcm[i]) - 128) * 256) : int16_t(pcm[i] | pcm[i + 1] << 8);
    }
    out.push_back(s[0]);
    out.push_back(channels == 2 ? s[1] : s[0]);
  }
  return out;
}

struct Posted {
  unsigned message;
  uintptr_t wParam;
  intptr_t lParam;
};
inline std::vector<Posted>& posted() {
  static std::vector<Posted> list;
  return list;
}
inline void recordPost(void*, unsigned message, uintptr_t wParam, intptr_t lParam) {
  posted().push_back({message, wParam, lParam});
}

// The sound system on a manual stereo device at `rate`, streaming passes
// driven by the test.
class SoundTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kRate = 22050;

  void SetUp() override {
    dir_ = scratchDir();
    posted().clear();
    sndSetNotifyPoster(recordPost);
    sndSetLogHook([this](const std::string& line) { log_.push_back(line); });
    start(kRate, true);
  }
  // Starts the sound system on a manual stereo device at `rate`, capturing,
  // with the streaming passes driven by the test or by the thread.
  void start(uint32_t rate, bool manualStreaming) {
    plat::SoundDeviceConfig config;
    config.backend = plat::SoundBackend::Manual;
    config.rate = rate;
    config.channels = 2;
    dsSetDeviceConfig(config);
    dsSetManualStreaming(manualStreaming);
    sndInit(nullptr);
    ASSERT_NE(dsDevice(), nullptr);
    dsDevice()->set_capture(true);
  }
  void TearDown() override {
    sndShutdown();
    dsSetManualStreaming(false);
    dsSetDeviceConfig(plat::SoundDeviceConfig{});
    sndSetNotifyPoster(nullptr);
    sndSetLogHook({});
    std::filesystem::remove_all(dir_);
  }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  // Advances the device `frames` frames in steps of about 50 ms, running a
  // streaming pass after each step.
  void run(uint64_t frames, uint32_t step = 1102) {
    while (frames) {
      const uint64_t n = std::min<uint64_t>(frames, step);
      dsDevice()->advance(n);
      dsStreamPass();
      frames -= n;
    }
  }
  bool busy(int channel) {
    int b = 0;
    dsChannelStatus(channel, &b);
    return b != 0;
  }

  std::string dir_;
  std::vector<std::string> log_;
};

// Waits for a condition, with a generous safety limit (nothing is timed).
template <class F>
bool waitFor(F condition) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// The sound system with its streaming thread running, on a manual stereo
// device at a rate of the test's choice.
class ThreadedSoundTest : public SoundTest {
 protected:
  void startAt(uint32_t rate) {
    sndShutdown();
    start(rate, false);
  }

  // Mixes `step` frames at a time, each followed by a streaming pass, until
  // channel 0 is free.
  void playToTheEnd(uint64_t step, uint64_t limit) {
    uint64_t mixed = 0;
    while (busy(0) && mixed < limit) {
      dsDevice()->advance(step);
      mixed += step;
      const uint64_t passes = dsStreamPassCount();
      ASSERT_TRUE(waitFor([&] { return dsStreamPassCount() > passes || dsStreamThreadParked(); }));
    }
    EXPECT_FALSE(busy(0));
  }

  // The capture is the PCM sample for sample, then silence.
  void expectPlayed(const std::vector<uint8_t>& pcm, uint16_t channels, uint16_t bits, const std::string& what) {
    const auto out = dsDevice()->take_capture();
    const auto want = expectedStereo(pcm, channels, bits);
    ASSERT_GE(out.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(out[i], want[i]) << what << " sample " << i;
    for (size_t i = want.size(); i < out.size(); ++i) ASSERT_EQ(out[i], 0) << what << " after the end " << i;
  }
};

}  // namespace sndtest
