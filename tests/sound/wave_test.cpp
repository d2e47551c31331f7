// WAVE images: the chunk walk, hostile images refused without reading past
// them, the silent WAVE, and loading from files.
#include <gtest/gtest.h>

#include "base/mem.h"
#include "snd_fixture.h"
#include "sound/wave.h"

using namespace sndtest;

namespace {

// Parses a copy of the image in a block of exactly its size, so that a read
// past the end shows under the address sanitizer.
int parseExact(const std::vector<uint8_t>& image, WaveInfo* info) {
  std::unique_ptr<uint8_t[]> copy(new uint8_t[image.size() ? image.size() : 1]);
  if (!image.empty()) std::memcpy(copy.get(), image.data(), image.size());
  int r = wavParseImage(info, copy.get(), image.size());
  if (r == 0) {
    // Every data byte lies inside the image.
    EXPECT_GE(info->data, copy.get());
    EXPECT_LE(info->data + info->dataBytes, copy.get() + image.size());
    volatile uint32_t sum = 0;
    for (uint32_t i = 0; i < info->dataBytes; ++i) sum = sum + info->data[i];
    info->data = nullptr;  // the copy goes now
  }
  return r;
}

}  // namespace

TEST(WaveParse, AcceptsChunksInAnyOrderAndLongFormatChunks) {
  struct Case {
    const char* what;
    std::vector<uint8_t> image;
    uint32_t dataBytes;
  };
  const auto pcm = pattern(101, 1);  // odd size: a pad byte follows
  std::vector<Case> cases;
  {
    std::vector<uint8_t> c;
    putChunk(c, "LIST", pattern(7, 2));  // odd chunk before "fmt "
    putChunk(c, "fmt ", fmtBody(1, 22050, 8));
    putChunk(c, "junk", pattern(3, 3));  // odd chunk before "data"
    putChunk(c, "data", pcm);
    cases.push_back({"odd chunks skipped with their pad byte", riff(c), 101});
  }
  for (uint32_t size : {18u, 40u}) {
    std::vector<uint8_t> c;
    putChunk(c, "fmt ", fmtBody(2, 44100, 16, size));
    putChunk(c, "data", pattern(400, 4));
    cases.push_back({"long fmt chunk", riff(c), 400});
  }
  {
    std::vector<uint8_t> c;
    putChunk(c, "fmt ", fmtBody(2, 22050, 16));
    putChunk(c, "data", pattern(402, 5));  // 100.5 frames: cut to whole frames
    cases.push_back({"partial frame dropped", riff(c), 400});
  }
  {
    auto image = wave(1, 22050, 16, pattern(64, 6));
    image[4] = image[5] = image[6] = image[7] = 0xFF;  // RIFF size far past the file
    cases.push_back({"RIFF size cut to the file", image, 64});
  }
  {
    auto image = wave(2, 22050, 16, pattern(64, 7));
    image.resize(image.size() - 10);  // data chunk longer than the file
    cases.push_back({"data cut to the file, in whole frames", image, 52});
  }
  {
    auto image = wave(1, 22050, 8, pattern(64, 8));
    image[40] = image[41] = image[42] = image[43] = 0xFF;  // data size 4 GB
    cases.push_back({"huge data size cut to the file", image, 64});
  }
  {
    auto image = wave(2, 22050, 16, pattern(64, 9));
    image.resize(image.size() - 64);  // the data chunk's header ends the file
    cases.push_back({"data chunk with nothing in the file", image, 0});
  }
  for (int align : {0, 3, 6, 0xFFFF}) {
    std::vector<uint8_t> c;
    putChunk(c, "fmt ", fmtBody(2, 22050, 16, 16, align));
    putChunk(c, "data", pattern(42, 10));  // 10.5 frames of 4 bytes
    cases.push_back({"block align of the fmt chunk not used", riff(c), 40});
  }
  for (const Case& c : cases) {
    WaveInfo info;
    EXPECT_EQ(parseExact(c.image, &info), 0) << c.what;
    EXPECT_EQ(info.dataBytes, c.dataBytes) << c.what;
  }
}

TEST(WaveParse, RefusesHostileImages) {
  struct Case {
    const char* what;
    std::vector<uint8_t> image;
  };
  std::vector<Case> cases;
  const auto good = wave(1, 22050, 16, pattern(64, 1));
  cases.push_back({"empty", {}});
  for (size_t cut : {4u, 11u, 20u, 36u, 43u})
    cases.push_back({"truncated header", std::vector<uint8_t>(good.begin(), good.begin() + long(cut))});
  {
    auto image = good;
    image[0] = 'X';
    cases.push_back({"not RIFF", image});
  }
  {
    auto image = good;
    image[8] = 'A';
    cases.push_back({"not WAVE", image});
  }
  {
    std::vector<uint8_t> c;
    putChunk(c, "fmt ", fmtBody(1, 22050, 16));
    putId(c, "LIST");
    put32(c, 0xFFFFFFF0u);  // a chunk that skips beyond everything
    putChunk(c, "data", pattern(8, 1));
    cases.push_back({"skip past the end", riff(c)});
  }
  {
    std::vector<uint8_t> c;
    putChunk(c, "fmt ", std::vector<uint8_t>(14, 1));
    putChunk(c, "data", pattern(8, 1));
    cases.push_back({"fmt shorter than 16", riff(c)});
  }
  {
    std::vector<uint8_t> c;
    putId(c, "fmt ");
    put32(c, 16);
    put16(c, 1);
    cases.push_back({"fmt cut by the file", riff(c)});
  }
  {
    std::vector<uint8_t> c;
    putChunk(c, "fmt ", fmtBody(1, 22050, 16));
    cases.push_back({"no data chunk", riff(c)});
  }
  {
    std::vector<uint8_t> c;
    putChunk(c, "data", pattern(8, 1));
    putChunk(c, "fmt ", fmtBody(1, 22050, 16));
    cases.push_back({"data before fmt", riff(c)});
  }
  cases.push_back({"zero channels", wave(0, 22050, 16, pattern(8, 1))});
  cases.push_back({"three channels", wave(3, 22050, 16, pattern(12, 1))});
  cases.push_back({"24-bit", wave(2, 22050, 24, pattern(12, 1))});
  cases.push_back({"zero rate", wave(1, 0, 16, pattern(8, 1))});
  for (const Case& c : cases) {
    WaveInfo info;
    EXPECT_EQ(parseExact(c.image, &info), wavERR_DATA) << c.what;
  }
}

TEST(WaveParse, SilentWaveDescribesTwoSilentSamples) {
  uint8_t* silent = wavMakeSilent();
  ASSERT_NE(silent, nullptr);
  WaveInfo* info = wavParseRiff(nullptr, silent, wavSILENT_BYTES);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->formatTag, 1);
  EXPECT_EQ(info->channels, 1);
  EXPECT_EQ(info->rate, 22050u);
  EXPECT_EQ(info->bytesPerSecond, 44100u);
  EXPECT_EQ(info->blockAlign, 2);
  EXPECT_EQ(info->bits, 16);
  EXPECT_EQ(info->dataBytes, 4u);
  EXPECT_EQ(info->data, silent + 46);
  EXPECT_EQ(std::memcmp(silent + 46, "\0\0\0\0", 4), 0);
  memFree(info);
  memFree(silent);
}

TEST(WaveLoad, MissingOrMalformedFilesPlayAsSilence) {
  const std::string dir = scratchDir();
  writeFile(dir + "/bad.wav", wave(3, 22050, 24, pattern(12, 1)));
  writeFile(dir + "/empty.wav", {});
  const auto pcm = pattern(64, 9);
  writeFile(dir + "/good.wav", wave(2, 11025, 8, pcm));
  for (const char* name : {"missing.wav", "bad.wav", "empty.wav"}) {
    WaveSound* s = wavLoad((dir + "/" + name).c_str());
    ASSERT_NE(s, nullptr) << name;
    EXPECT_EQ(s->ownerFlags, uint32_t(wavOWNS_IMAGE));
    EXPECT_EQ(s->info.channels, 1) << name;
    EXPECT_EQ(s->info.rate, 22050u) << name;
    EXPECT_EQ(s->info.dataBytes, 4u) << name;
    wavFree(s);
  }
  WaveSound* s = wavLoad((dir + "/good.wav").c_str());
  ASSERT_NE(s, nullptr);
  EXPECT_NE(s->file, nullptr);
  EXPECT_EQ(s->info.channels, 2);
  EXPECT_EQ(s->info.rate, 11025u);
  EXPECT_EQ(s->info.bits, 8);
  ASSERT_EQ(s->info.dataBytes, pcm.size());
  EXPECT_EQ(std::memcmp(s->info.data, pcm.data(), pcm.size()), 0);
  wavFree(s);
  wavFree(nullptr);
  std::filesystem::remove_all(dir);
}

TEST(WaveFill, NeverReadsPastTheData) {
  const auto pcm = pattern(10, 3);
  WaveInfo w{};
  w.channels = 1;
  w.bits = 8;
  w.dataBytes = 10;
  w.data = pcm.data();
  uint8_t out[16];
  EXPECT_EQ(dsStaticFill(&w, out, 6, 16, 0), 22u);
  EXPECT_EQ(std::memcmp(out, pcm.data() + 6, 4), 0);
  for (int i = 4; i < 16; ++i) EXPECT_EQ(out[i], 0x80) << i;  // 8-bit silence
}

namespace {

class WavePlay : public ThreadedSoundTest {};

}  // namespace

// Files on disk at the device's highest rate, played with the streaming
// thread running: a data chunk that claims more than the file holds plays
// what the file holds (streamed, then silence); a block alignment that
// disagrees with the channels and bits changes nothing.
TEST_F(WavePlay, CutDataAndAWrongBlockAlignPlayWhatTheFileHolds) {
  startAt(192000);
  struct Case {
    const char* name;
    uint16_t channels, bits;
    size_t bytes;       // PCM in the file
    uint32_t claimed;   // the data chunk's size field
    int blockAlign;     // -1: channels x bits / 8
  } cases[] = {
      {"cut_streamed.wav", 2, 16, 192000 * 4 * 11 / 5 + 2, 192000 * 4 * 3, -1},  // 2.2 s of 3 claimed
      {"cut_static.wav", 1, 8, 4001, 0x7FFFFFF0, -1},
      {"align6.wav", 2, 16, 192000 * 4 / 2, 192000 * 4 / 2, 6},
      {"align0.wav", 1, 16, 96001, 96001, 0},
  };
  for (const Case& c : cases) {
    const auto pcm = pattern(c.bytes, c.channels * 100 + c.bits);
    std::vector<uint8_t> chunks;
    putChunk(chunks, "fmt ", fmtBody(c.channels, 192000, c.bits, 16, c.blockAlign));
    putId(chunks, "data");
    put32(chunks, c.claimed);
    chunks.insert(chunks.end(), pcm.begin(), pcm.end());
    writeFile(path(c.name), riff(chunks));
    log_.clear();
    sndPlayFile(path(c.name).c_str());
    EXPECT_TRUE(log_.empty()) << c.name << ": " << (log_.empty() ? "" : log_[0]);
    ASSERT_TRUE(busy(0)) << c.name;
    playToTheEnd(192000 / 8, 192000 * 5);
    const size_t frameBytes = c.channels * c.bits / 8;
    expectPlayed(std::vector<uint8_t>(pcm.begin(), pcm.end() - long(pcm.size() % frameBytes)), c.channels, c.bits,
                 c.name);
  }
}
