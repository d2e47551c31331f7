// The front end: playing files and numbered variants, the sound cache,
// group volumes and switches, the distance model, foreign files and files
// that are not MP3.
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/err.h"
#include "snd_fixture.h"

using namespace sndtest;

namespace {

class Front : public SoundTest {
 protected:
  // The cache name of the sound that channel n's owner plays.
  std::string ownerName(int n) {
    SoundInstance* in = sndStateView().owners[n];
    if (!in) return "";
    SoundCacheEntry* e = sndFindBySound(in->sound);
    return e ? e->name : "?";
  }
};

}  // namespace

TEST_F(Front, PlayFilePlaysTheWaveSampleExact) {
  const auto pcm = pattern(2 * 2 * 4000, 11);  // 16-bit stereo
  writeFile(path("click.wav"), wave(2, kRate, 16, pcm));
  sndPlayFile(path("click.wav").c_str());
  ASSERT_TRUE(busy(0));
  SoundInstance* in = sndStateView().owners[0];
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->channel, 0);
  EXPECT_TRUE(in->autoFree);
  DsChannelInfo ci;
  dsChannelInfo(0, &ci);
  EXPECT_EQ(ci.volume, 0);
  EXPECT_EQ(ci.pan, 0);
  EXPECT_EQ(ci.priority, 255);
  run(4500);
  auto out = dsDevice()->take_capture();
  const auto want = expectedStereo(pcm, 2, 16);
  ASSERT_GE(out.size(), want.size());
  EXPECT_TRUE(std::equal(want.begin(), want.end(), out.begin()));
  EXPECT_FALSE(busy(0));
  // The instance keeps the channel until another play takes it.
  EXPECT_EQ(sndStateView().owners[0], in);
  sndPlayFile(path("click.wav").c_str());
  EXPECT_EQ(sndStateView().owners[0] != nullptr, true);
  EXPECT_EQ(sndStateView().cacheCount, 1);
}

TEST_F(Front, CacheLoadsOnceAndCountsReferences) {
  writeFile(path("Boom.WAV"), wave(1, kRate, 16, pattern(200, 1)));
  SoundInstance* a = sndCreateInstance(path("Boom.WAV").c_str(), 0, 0, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->kind, sndKIND_WAVE);  // upper-case extension
  // The same name in another case is the same entry.
  std::string other = path("boom.wav");
  SoundInstance* b = sndCreateInstance(other.c_str(), 0, 0, 0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->sound, b->sound);
  SoundCacheEntry* e = sndFindBySound(a->sound);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->refs, 2);
  EXPECT_EQ(sndCacheIndex(e), 0);
  sndFreeInstance(a);
  EXPECT_EQ(e->refs, 1);
  sndFreeInstance(b);
  EXPECT_EQ(sndStateView().cacheCount, 0);
  // More sounds than the first capacity of the cache.
  std::vector<SoundInstance*> many;
  for (int i = 0; i < 25; ++i) many.push_back(sndCreateInstance(path("s" + std::to_string(i) + ".wav").c_str(), 0, 0, 0));
  EXPECT_EQ(sndStateView().cacheCount, 25);
  for (SoundInstance* in : many) sndFreeInstance(in);
  EXPECT_EQ(sndStateView().cacheCount, 0);
}

TEST_F(Front, MissingWavePlaysAsCachedSilence) {
  sndPlayFile(path("nothing.wav").c_str());
  EXPECT_EQ(sndStateView().cacheCount, 1);
  EXPECT_EQ(ownerName(0), dir_ + "//nothing.wav");
  DsChannelInfo ci;
  dsChannelInfo(0, &ci);
  EXPECT_EQ(ci.bufferBytes, 4u);
}

TEST_F(Front, ForeignFilesAndFilesThatAreNotMp3PlayNothing) {
  writeFile(path("a.xyz"), {1, 2, 3});
  sndPlayFile(path("a.xyz").c_str());
  EXPECT_FALSE(busy(0));
  EXPECT_EQ(sndStateView().cacheCount, 0);
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_NE(log_[0].find("Unknown sound format!"), std::string::npos);
  log_.clear();
  // An ".mp3" that is not MPEG audio, and one that does not exist: the
  // load fails with the decoder's or the file's error, nothing is cached.
  errInitFiles();  // the file error texts, as the program has them
  writeFile(path("m.mp3"), std::vector<uint8_t>(5000, 'x'));
  sndPlayFile(path("m.mp3").c_str());
  sndPlayFile(path("other.mp3").c_str());
  EXPECT_FALSE(busy(0));
  EXPECT_EQ(sndStateView().cacheCount, 0);
  ASSERT_EQ(log_.size(), 2u);
  EXPECT_NE(log_[0].find("MPEG decoder initialization failed !"), std::string::npos) << log_[0];
  EXPECT_NE(log_[1].find("Can't open file"), std::string::npos) << log_[1];
}

TEST_F(Front, VariantsAreChosenByRandModuloTheirCount) {
  // click.wav with variants 1 and 2; variant 4 exists but 3 does not.
  for (const char* name : {"click.wav", "click1.wav", "click2.wav", "click4.wav"})
    writeFile(path(name), wave(1, kRate, 16, pattern(100, uint32_t(name[5]))));
  const char* names[3] = {"click.wav", "click1.wav", "click2.wav"};
  const unsigned seeds[] = {1u, 7u, 12345u};
  for (unsigned seed : seeds) {
    std::srand(seed);
    std::vector<int> want;
    for (int i = 0; i < 12; ++i) want.push_back(std::rand() % 3);
    std::srand(seed);
    for (int i = 0; i < 12; ++i) {
      sndPlayFile(path("click.wav").c_str());
      EXPECT_EQ(ownerName(0), dir_ + "//" + names[want[size_t(i)]]) << "seed " << seed << " play " << i;
      sndSetVolume(0);  // stops and frees the play
      sndSetVolume(100);
    }
  }
  // Only variant 2 of "solo": the plain file is the only choice, and rand
  // is still drawn once.
  writeFile(path("solo.wav"), wave(1, kRate, 16, pattern(100, 1)));
  writeFile(path("solo2.wav"), wave(1, kRate, 16, pattern(100, 2)));
  std::srand(3);
  std::rand();
  const int next = std::rand();
  std::srand(3);
  sndPlayFile(path("solo.wav").c_str());
  EXPECT_EQ(ownerName(0), dir_ + "//solo.wav");
  EXPECT_EQ(std::rand(), next);
}

namespace {

// An injected random source that hands out scripted values and counts the
// draws.
std::vector<int> g_script;
size_t g_drawn = 0;
int scriptedRandom() {
  const int v = g_drawn < g_script.size() ? g_script[g_drawn] : 0;
  ++g_drawn;
  return v;
}

struct VariantCase {
  const char* name;
  std::vector<const char*> files;   // present in the folder
  std::vector<int> draws;           // values of the random source, one per play
  std::vector<const char*> chosen;  // the file each play plays
};

class FrontVariants : public Front, public ::testing::WithParamInterface<VariantCase> {
 protected:
  void SetUp() override {
    Front::SetUp();
    g_script.clear();
    g_drawn = 0;
    sndSetRandomSource(scriptedRandom);
  }
  void TearDown() override {
    sndSetRandomSource(nullptr);
    Front::TearDown();
  }
};

constexpr int kRandMax = RAND_MAX;

}  // namespace

// The variant is the drawn value modulo the number of files s.wav, s1.wav,
// s2.wav ... that exist without a gap; one value is drawn per play of an
// existing file.
TEST_P(FrontVariants, ChoiceIsTheDrawModuloTheUnbrokenVariantCount) {
  const VariantCase& c = GetParam();
  uint32_t seed = 1;
  for (const char* f : c.files) writeFile(path(f), wave(1, kRate, 16, pattern(100, seed++)));
  const size_t plays = c.chosen.size();
  g_script = c.draws;
  for (size_t i = 0; i < plays; ++i) {
    sndPlayFile(path("s.wav").c_str());
    EXPECT_EQ(ownerName(0), dir_ + "//" + c.chosen[i]) << "play " << i;
    sndSetVolume(0);  // stops and frees the play
    sndSetVolume(100);
  }
  EXPECT_EQ(g_drawn, c.draws.size()) << "one draw per play, none without the plain file";
}

INSTANTIATE_TEST_SUITE_P(
    Table, FrontVariants,
    ::testing::Values(
        VariantCase{"plain_only", {"s.wav"}, {0, 1, 7, kRandMax}, {"s.wav", "s.wav", "s.wav", "s.wav"}},
        VariantCase{"two_variants_then_a_gap",
                    {"s.wav", "s1.wav", "s2.wav", "s4.wav"},
                    {0, 1, 2, 3, 4, 5, kRandMax},
                    {"s.wav", "s1.wav", "s2.wav", "s.wav", "s1.wav", "s2.wav",
                     kRandMax % 3 == 0 ? "s.wav" : kRandMax % 3 == 1 ? "s1.wav" : "s2.wav"}},
        VariantCase{"variant_two_without_one", {"s.wav", "s2.wav"}, {0, 1, 2}, {"s.wav", "s.wav", "s.wav"}},
        VariantCase{"ten_variants_with_two_digits",
                    {"s.wav", "s1.wav", "s2.wav", "s3.wav", "s4.wav", "s5.wav", "s6.wav", "s7.wav", "s8.wav",
                     "s9.wav", "s10.wav"},
                    {10, 11, 21, 9, 1},
                    {"s10.wav", "s.wav", "s10.wav", "s9.wav", "s1.wav"}},
        VariantCase{"variants_without_the_plain_file", {"s1.wav", "s2.wav"}, {}, {"s.wav", "s.wav"}}),
    [](const ::testing::TestParamInfo<VariantCase>& i) { return std::string(i.param.name); });

TEST_F(Front, RandIsDrawnEvenWhileOffOrMuted) {
  writeFile(path("x.wav"), wave(1, kRate, 16, pattern(100, 1)));
  std::srand(9);
  std::rand();
  const int second = std::rand();
  sndSetVolume(0);
  std::srand(9);
  sndPlayFile(path("x.wav").c_str());
  EXPECT_EQ(std::rand(), second);
  EXPECT_FALSE(busy(0));
  sndShutdown();
  std::srand(9);
  sndPlayFile(path("x.wav").c_str());
  EXPECT_EQ(std::rand(), second);
  // A missing file draws nothing.
  std::srand(9);
  sndPlayFile(path("none.wav").c_str());
  EXPECT_NE(std::rand(), second);
}

TEST_F(Front, GroupVolumeAndSwitch) {
  writeFile(path("long.wav"), wave(1, kRate, 16, pattern(2 * 100000, 1)));
  sndPlayFile(path("long.wav").c_str());
  ASSERT_TRUE(busy(0));
  sndSetVolume(50);
  DsChannelInfo ci;
  dsChannelInfo(0, &ci);
  EXPECT_EQ(ci.volume, -5000);
  EXPECT_EQ(sndStateView().groupVolume[0], 50);
  sndSetVolume(150);
  dsChannelInfo(0, &ci);
  EXPECT_EQ(ci.volume, 0);
  EXPECT_EQ(sndStateView().groupVolume[0], 100);
  sndSetVolume(0);
  EXPECT_FALSE(busy(0));
  EXPECT_EQ(sndStateView().owners[0], nullptr);
  EXPECT_EQ(sndStateView().groupOn[0], 0);
  EXPECT_EQ(sndStateView().cacheCount, 0);  // the auto-free instance went with its play
  sndPlayFile(path("long.wav").c_str());
  EXPECT_FALSE(busy(0));
  sndSetVolume(30);
  sndPlayFile(path("long.wav").c_str());
  ASSERT_TRUE(busy(0));
  dsChannelInfo(0, &ci);
  EXPECT_EQ(ci.volume, -7000);
  // Group 1 follows its own volume and switch.
  sndSetGroup1(80, 0);
  SoundInstance* in = sndCreateInstance(path("long.wav").c_str(), 0, 0, 0);
  in->group = 1;
  sndPlayAt(in);
  EXPECT_EQ(in->channel, -1);  // group 1 is off
  sndSetGroup1(80, 1);
  sndPlayAt(in);
  ASSERT_EQ(in->channel, 1);
  dsChannelInfo(1, &ci);
  EXPECT_EQ(ci.volume, -2000);
  sndFreeInstance(in);
  EXPECT_FALSE(busy(1));
}

TEST_F(Front, DistanceModel) {
  writeFile(path("p.wav"), wave(1, kRate, 16, pattern(100, 1)));
  struct Case {
    int x, y, groupVolume, volume, priority, pan;
  };
  const Case cases[] = {
      {0, 0, 100, 100, 255, 0},       {4000, 0, 100, 50, 127, 50},   {-4000, 0, 100, 50, 127, -50},
      {0, 3000, 100, 63, 159, 0},     {3000, 4000, 100, 38, 95, 37}, {7999, 0, 100, 1, 0, 99},
      {8000, 0, 100, 0, 0, 100},      {0, -8000, 100, 0, 0, 0},      {-12000, 0, 100, 0, 0, -100},
      {4000, 0, 50, 25, 127, 25},     {0, 0, 0, 0, 255, 0},          {100000, 100000, 100, 0, 0, 100},
  };
  for (const Case& c : cases) {
    sndSetVolume(c.groupVolume == 0 ? 0 : c.groupVolume);
    SoundInstance* in = sndCreateInstance(path("p.wav").c_str(), c.x, c.y, 0);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(sndCalcVolume(in), c.volume) << c.x << "," << c.y << " group " << c.groupVolume;
    EXPECT_EQ(sndCalcPriority(in), c.priority) << c.x << "," << c.y;
    EXPECT_EQ(sndCalcPan(in), c.pan) << c.x << "," << c.y << " group " << c.groupVolume;
    sndFreeInstance(in);
  }
  sndSetVolume(100);
  // A play at a distance gets the model's DirectSound values.
  SoundInstance* in = sndCreateInstance(path("p.wav").c_str(), 4000, 0, 1);
  sndPlayAt(in);
  ASSERT_EQ(in->channel, 0);
  DsChannelInfo ci;
  dsChannelInfo(0, &ci);
  EXPECT_EQ(ci.volume, -5000);
  EXPECT_EQ(ci.pan, 5000);
  EXPECT_EQ(ci.priority, 127);
  // Off: everything is 0.
  sndShutdown();
  SoundInstance fake{};
  EXPECT_EQ(sndCalcVolume(&fake), 0);
  EXPECT_EQ(sndCalcPriority(&fake), 0);
  EXPECT_EQ(sndCalcPan(&fake), 0);
}

TEST_F(Front, InitialStateAndShutdownFreesTheAutoFreePlays) {
  SndStateView v = sndStateView();
  EXPECT_EQ(v.initialised, 1);
  EXPECT_EQ(v.listenerX, 0);
  EXPECT_EQ(v.groupVolume[0], 100);
  EXPECT_EQ(v.groupVolume[1], 100);
  EXPECT_EQ(v.groupOn[0], 1);
  EXPECT_EQ(v.groupOn[1], 1);
  writeFile(path("l.wav"), wave(1, kRate, 16, pattern(2 * 100000, 1)));
  for (int i = 0; i < 3; ++i) sndPlayFile(path("l.wav").c_str());
  EXPECT_TRUE(busy(2));
  sndShutdown();
  EXPECT_EQ(sndStateView().initialised, 0);
  EXPECT_EQ(dsDevice(), nullptr);
  sndPlayFile(path("l.wav").c_str());  // off: nothing
  sndSetVolume(10);
  EXPECT_EQ(sndStateView().cacheCount, 0);
  // And it starts again.
  sndInit(nullptr);
  ASSERT_NE(dsDevice(), nullptr);
  sndPlayFile(path("l.wav").c_str());
  EXPECT_TRUE(busy(0));
}
