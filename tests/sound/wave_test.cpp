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
    auto image = good;
    image.resize(image.size() - 10);  // data chunk longer than the file
    cases.push_back({"data past the end", image});
  }
  {
    auto image = good;
    image[42] = image[43] = image[44] = image[45] = 0xFF;  // data size 4 GB
    cases.push_back({"huge data size", image});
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
  {
    std::vector<uint8_t> c;
    putChunk(c, "fmt ", fmtBody(1, 22050, 16, 16, 3));
    putChunk(c, "data", pattern(9, 1));
    cases.push_back({"odd block align", riff(c)});
  }
  {
    std::vector<uint8_t> c;
    putChunk(c, "fmt ", fmtBody(2, 22050, 16, 16, 0));
    putChunk(c, "data", pattern(8, 1));
    cases.push_back({"zero block align", riff(c)});
  }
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
