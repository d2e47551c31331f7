// MP3 sounds: real .mp3 files on disk (Layer III encoded here with LAME,
// Layer II with TwoLAME, Layer I written by our own frame writer, some with
// an ID3v2 tag in front), read through the sound's fill in pieces and
// played through sndPlayFile on the manual device at the file's own rate,
// so the mixer passes the PCM 1:1: what arrives must equal the decoder's
// own output sample for sample.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/err.h"
#include "id3_tag.h"
#include "mpeg_ref.h"
#include "snd_fixture.h"
#include "sound/mp3.h"

using namespace sndtest;
using namespace mpgtest;

namespace {

constexpr uint32_t kMp3Rate = 48000;

// A 48 kHz stereo Layer III file of `seconds`.
std::vector<uint8_t> makeMp3(double seconds, int kbps = 320) {
  LameOptions o;
  o.rate = int(kMp3Rate);
  o.kbps = kbps;
  const double cutoff = 0.4 * kMp3Rate;
  return encodeLame(makeSignal(Signal::sweep, o.rate, 2, seconds, cutoff, 5), o, cutoff);
}

// A stream of `layer` at the device's rate: Layer I from our frame
// writer, Layer II from TwoLAME, Layer III from LAME.
std::vector<uint8_t> makeStream(int layer, double seconds) {
  if (layer == 3) return makeMp3(seconds);
  if (layer == 2) {
    const double cutoff = 0.4 * kMp3Rate;
    return encodeTwolame(makeSignal(Signal::sweep, kMp3Rate, 2, seconds, cutoff, 5), kMp3Rate, 2,
                         TWOLAME_JOINT_STEREO, 192);
  }
  Layer1Options o;
  o.samplingIndex = 1;  // 48 kHz
  o.frames = int(seconds * kMp3Rate / 384);
  return writeLayer1(o);
}

// The bytes of the first frame of a stream that starts with a frame.
std::vector<uint8_t> firstFrameOf(const std::vector<uint8_t>& stream) {
  mpgHeader h;
  int32_t bitrate = 0, offset = 0;
  const int32_t n = mpgFindHeader(stream.data(), int32_t(stream.size()), &h, &bitrate, &offset);
  const size_t bytes = size_t(n + h.padding * (h.layer == 3 ? 4 : 1));
  return std::vector<uint8_t>(stream.begin(), stream.begin() + std::ptrdiff_t(bytes));
}

// What a play delivers: the output of every frame the decoder takes, the
// last one included.
std::vector<uint8_t> expectedPcm(const std::vector<uint8_t>& file) {
  mpgDecoder* d = new mpgDecoder{};
  Decoded all = decodeOurs(d, file);
  mpgFree(d);
  delete d;
  return all.bytes;
}

// mp3Open inside a TRY frame: null when it refuses the file.
Mp3Sound* openMp3(const std::string& path) {
  Mp3Sound* s = nullptr;
  errTRY {
    s = mp3Open(path.c_str());
  }
  errCATCH(e) {
    errRESET();
  }
  return s;
}

// The sound system on a manual device at the files' rate, passes driven
// by the test.
class Mp3 : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    sndShutdown();
    start(kMp3Rate, true);
  }

  Mp3Sound* open(const std::string& name) { return openMp3(path(name)); }
  // Runs the device until channel n is free (bounded); the frames run.
  uint64_t playOut(int n, uint64_t limit) {
    uint64_t played = 0;
    while (busy(n) && played < limit) {
      run(1024, 1024);
      played += 1024;
    }
    return played;
  }
  // Plays the sound once on channel 0 to its end and checks that the device
  // received `want`, then silence.
  void expectPlaysOnce(Mp3Sound* s, const std::vector<int16_t>& want, uint64_t limit) {
    const int n = mp3Play(s, 255, 0, 0, 0, 0, 9);
    ASSERT_EQ(n, 0);
    playOut(n, limit);
    EXPECT_FALSE(busy(n));
    auto out = dsDevice()->take_capture();
    ASSERT_GE(out.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(out[i], want[i]) << i;
    for (size_t i = want.size(); i < out.size(); ++i) ASSERT_EQ(out[i], 0) << "after the end " << i;
  }
};

}  // namespace

TEST_F(Mp3, FillServesWholeFramesAndKeepsTheRestAsLeftover) {
  const auto file = makeMp3(1.0);
  writeFile(path("a.mp3"), file);
  const auto want = expectedPcm(file);
  Mp3Sound* s = open("a.mp3");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->format.channels, 2);
  EXPECT_EQ(s->format.rate, kMp3Rate);
  EXPECT_EQ(s->format.bits, 16);
  EXPECT_EQ(s->format.totalBytes, dsTOTAL_UNKNOWN);
  EXPECT_EQ(s->format.bufferBytes, 32768u);

  // 16384 bytes: three frames of 4608 and 2560 bytes of a fourth, whose
  // other 2048 bytes wait; then requests smaller than the leftover, and of
  // odd sizes, up to the end of the data.
  std::vector<uint8_t> got(want.size() + 40000, 0xAA);
  uint64_t pos = mp3Fill(s, got.data(), 0, 16384, 0);
  EXPECT_EQ(pos, 16384u);
  EXPECT_EQ(s->leftoverBytes, 2048u);
  EXPECT_EQ(s->leftoverStart, 16384u);
  pos = mp3Fill(s, got.data() + pos, pos, 1000, 0);
  EXPECT_EQ(pos, 17384u);
  EXPECT_EQ(s->leftoverBytes, 1048u);
  const uint32_t sizes[] = {1048, 7, 4608, 9999, 123, 32768};
  for (int i = 0; pos < want.size(); ++i) {
    const uint32_t n = sizes[i % 6];
    const uint64_t at = pos;
    pos = mp3Fill(s, got.data() + at, at, n, 0);
    if (pos == dsTOTAL_UNKNOWN) {
      // The end: what the data could not fill is silence.
      for (size_t k = want.size(); k < at + n; ++k) ASSERT_EQ(got[k], 0) << k;
      break;
    }
    ASSERT_EQ(pos, at + n);
  }
  EXPECT_EQ(pos, dsTOTAL_UNKNOWN);
  got.resize(want.size());
  EXPECT_TRUE(got == want);
  mp3Free(s);
}

TEST_F(Mp3, ReadGivesTheOutputOfEveryFrameOfEachLayer) {
  // The frame that ends at the end of the file is decoded whole: its
  // output is the end of the sound's PCM.
  for (int layer = 1; layer <= 3; ++layer) {
    SCOPED_TRACE("Layer " + std::to_string(layer));
    const auto file = makeStream(layer, 0.5);
    writeFile(path("l.mp3"), file);
    const auto want = expectedPcm(file);
    ASSERT_GT(want.size(), 10u * 4608);
    Mp3Sound* s = open("l.mp3");
    ASSERT_NE(s, nullptr);
    std::vector<uint8_t> got(want.size() + 8192, 0xAA);
    uint64_t pos = 0;
    uint32_t left = 0;
    for (uint32_t n = 3000; pos < got.size() - 8192 && left == 0; n = n * 7 % 8191 + 1) {
      const uint64_t at = pos;
      left = mp3Read(s, got.data() + at, &pos, n, false);
      if (!left) ASSERT_EQ(pos, at + n);
    }
    // A request past the end ends short, at the total.
    if (!left) left = mp3Read(s, got.data() + pos, &pos, 4096, false);
    EXPECT_GT(left, 0u);
    EXPECT_EQ(pos, dsTOTAL_UNKNOWN);
    got.resize(want.size());
    EXPECT_TRUE(got == want);
    mp3Free(s);
  }
}

TEST_F(Mp3, AOneFrameFilePlaysItsFrame) {
  // 384 samples of Layer I, 1152 of Layers II and III, stereo.
  for (int layer = 1; layer <= 3; ++layer) {
    SCOPED_TRACE("Layer " + std::to_string(layer));
    const auto frame = firstFrameOf(makeStream(layer, 0.3));
    writeFile(path("one.mp3"), frame);
    const auto pcm = expectedPcm(frame);
    ASSERT_EQ(pcm.size(), layer == 1 ? 1536u : 4608u);
    const auto want = expectedStereo(pcm, 2, 16);
    ASSERT_TRUE(std::any_of(want.begin(), want.end(), [](int16_t v) { return v != 0; }));
    Mp3Sound* s = open("one.mp3");
    ASSERT_NE(s, nullptr);
    expectPlaysOnce(s, want, 2 * kMp3Rate);
    mp3Free(s);
  }
}

TEST_F(Mp3, FilesWithATagInFrontPlayTheirFrames) {
  // What comes before the frames (an ID3v2 tag, or bytes holding a sync
  // whose header is refused) changes nothing of what a play delivers, to
  // the end of the file and after every wrap of a looping play.
  const auto audio = makeMp3(0.5);
  const auto want = expectedPcm(audio);
  struct Case {
    const char* name;
    std::vector<uint8_t> before;
  };
  const Case cases[] = {
      {"no tag", {}},
      {"6000-byte tag with a picture", id3v2Tag(6000, 3000, false)},
      {"tag with a picture and a footer", id3v2Tag(9000, 8000, true)},
      {"small tag", id3v2Tag(60, 0, false)},
      {"empty tag with a footer", id3v2Tag(20, 0, true)},
      // No tag whose size can be read: searched from the start, past the
      // refused syncs.
      {"tag header with a garbage size", concat(id3GarbageSize(), jpegBytes(700))},
      {"picture bytes without a tag", jpegBytes(3000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(path("t.mp3"), concat(c.before, audio));
    Mp3Sound* s = open("t.mp3");
    EXPECT_NE(s, nullptr);
    if (!s) continue;
    EXPECT_EQ(s->format.channels, 2);
    EXPECT_EQ(s->format.rate, kMp3Rate);
    std::vector<uint8_t> got(want.size() + 4096, 0xAA);
    uint64_t pos = 0;
    EXPECT_EQ(mp3Read(s, got.data(), &pos, uint32_t(got.size()), false), 4096u);
    EXPECT_EQ(pos, dsTOTAL_UNKNOWN);
    got.resize(want.size());
    EXPECT_TRUE(got == want);
    // Looping: two and a half times round, in requests of odd sizes.
    got.assign(5 * want.size() / 2, 0xAA);
    pos = 0;
    for (size_t at = 0; at < got.size();) {
      const uint32_t n = uint32_t(std::min<size_t>(got.size() - at, 7777));
      if (mp3Read(s, got.data() + at, &pos, n, true) != 0) {
        ADD_FAILURE() << "the looping stream ended at " << at;
        break;
      }
      at += n;
    }
    // The decoder keeps its filter history when the decoding starts over:
    // the first frame of each time round carries the end of the one before.
    size_t wrong = 0;
    for (size_t i = 0; i < got.size(); ++i)
      if (i % want.size() >= 4608 && got[i] != want[i % want.size()]) ++wrong;
    EXPECT_EQ(wrong, 0u) << "bytes unlike the file's PCM while looping";
    mp3Free(s);
  }
}

TEST_F(Mp3, ATaggedFileStreamsThroughSndPlayFileAndLoops) {
  const auto audio = makeMp3(0.7);
  writeFile(path("tagged.mp3"), concat(id3v2Tag(6000, 3000, false), audio));
  const auto once = expectedStereo(expectedPcm(audio), 2, 16);
  sndPlayFile(path("tagged.mp3").c_str());
  ASSERT_TRUE(busy(0));
  playOut(0, 4 * kMp3Rate);
  EXPECT_FALSE(busy(0));
  auto out = dsDevice()->take_capture();
  ASSERT_GE(out.size(), once.size());
  for (size_t i = 0; i < once.size(); ++i) ASSERT_EQ(out[i], once[i]) << i;
  for (size_t i = once.size(); i < out.size(); ++i) ASSERT_EQ(out[i], 0) << "after the end " << i;

  // The same file played looping: every time round is the whole file.
  SoundInstance* in = sndCreateInstance(path("tagged.mp3").c_str(), 0, 0, 0);
  ASSERT_NE(in, nullptr);
  sndPlayInstance(in, 0, 0, dsPLAY_LOOP, 255);
  const int n = in->channel;
  ASSERT_GE(n, 0);
  run(3 * once.size() / 2 + 4096, 1024);
  EXPECT_TRUE(busy(n));
  out = dsDevice()->take_capture();
  ASSERT_GE(out.size(), 3 * once.size());
  // The first time round follows the earlier play, whose filter history the
  // decoder keeps: it is compared from its second frame on.
  for (int loop = 0; loop < 3; ++loop)
    for (size_t i = loop == 0 ? 2 * 1152 : 0; i < once.size(); ++i)
      ASSERT_EQ(out[loop * once.size() + i], once[i]) << "loop " << loop << " sample " << i;
  sndFreeInstance(in);
}

TEST_F(Mp3, PlaysThroughSndPlayFileSampleExactTwice) {
  const auto file = makeMp3(2.0);
  writeFile(path("music.mp3"), file);
  const auto want = expectedStereo(expectedPcm(file), 2, 16);
  for (int round = 0; round < 2; ++round) {
    sndPlayFile(path("music.mp3").c_str());
    ASSERT_TRUE(busy(0)) << "round " << round;
    DsChannelInfo ci;
    dsChannelInfo(0, &ci);
    EXPECT_EQ(ci.bufferBytes, 32768u);
    EXPECT_FALSE(ci.flags & dsPLAY_STATIC);
    const uint64_t played = playOut(0, 4 * kMp3Rate);
    EXPECT_FALSE(busy(0));
    EXPECT_GE(played, want.size() / 2);
    auto out = dsDevice()->take_capture();
    ASSERT_GE(out.size(), want.size());
    // A play starts over at the first frame but keeps the decoder's filter
    // history: the second play differs from the first only in its first
    // frame's transient.
    const size_t from = round == 0 ? 0 : 2 * 1152;
    for (size_t i = from; i < want.size(); ++i) ASSERT_EQ(out[i], want[i]) << "round " << round << " sample " << i;
    for (size_t i = want.size(); i < out.size(); ++i) ASSERT_EQ(out[i], 0) << "after the end " << i;
  }
  EXPECT_EQ(sndStateView().cacheCount, 1);
}

TEST_F(Mp3, LoopingPlayRestartsAtTheFirstFrame) {
  const auto file = makeMp3(0.7);
  writeFile(path("loop.mp3"), file);
  const auto once = expectedStereo(expectedPcm(file), 2, 16);
  Mp3Sound* s = open("loop.mp3");
  ASSERT_NE(s, nullptr);
  const int n = mp3Play(s, 255, dsPLAY_LOOP, 0, 0, 0, 9);
  ASSERT_EQ(n, 0);
  run(3 * once.size() / 2 + 4096, 1024);
  EXPECT_TRUE(busy(n));
  auto out = dsDevice()->take_capture();
  ASSERT_GE(out.size(), 3 * once.size());
  for (int loop = 0; loop < 3; ++loop)
    for (size_t i = 0; i < once.size(); ++i)
      ASSERT_EQ(out[loop * once.size() + i], once[i]) << "loop " << loop << " sample " << i;
  dsStopChannel(n);
  mp3Free(s);
}

TEST_F(Mp3, ShortAndTruncatedFilesPlayWhatTheyHoldAndStop) {
  // A file of a few frames fits in the first fill of the buffer; a file cut
  // in the middle of a frame plays up to the cut.
  auto full = makeMp3(1.0, 128);
  const std::vector<uint8_t> shortFile(full.begin(), full.begin() + 2000);
  const std::vector<uint8_t> cut(full.begin(), full.begin() + full.size() / 2 + 77);
  for (const auto* file : {&shortFile, &cut}) {
    writeFile(path("s.mp3"), *file);
    Mp3Sound* s = open("s.mp3");
    ASSERT_NE(s, nullptr);
    expectPlaysOnce(s, expectedStereo(expectedPcm(*file), 2, 16), 4 * kMp3Rate);
    mp3Free(s);
  }
}

TEST_F(Mp3, ASecondPlayOfTheSameSoundEndsTheFirst) {
  // One decoding state per sound: the second play starts it over, and the
  // first play, whose position no longer follows, ends instead of playing
  // silence for ever.
  writeFile(path("twice.mp3"), makeMp3(1.5));
  Mp3Sound* s = open("twice.mp3");
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(mp3Play(s, 255, 0, 0, 0, 0, 9), 0);
  run(20000, 1024);
  ASSERT_EQ(mp3Play(s, 255, 0, 0, 0, 0, 9), 1);
  playOut(0, 2 * kMp3Rate);
  EXPECT_FALSE(busy(0));
  playOut(1, 4 * kMp3Rate);
  EXPECT_FALSE(busy(1));
  mp3Free(s);
}

TEST_F(Mp3, FilesThatAreNotMpegAudioAreRefused) {
  errInitFiles();
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* text;
  };
  std::vector<uint8_t> wave = sndtest::wave(1, 22050, 16, pattern(400, 1));
  const auto audio = makeMp3(0.2);
  const Case cases[] = {
      {"empty.mp3", {}, "MPEG decoder initialization failed !"},
      {"text.mp3", std::vector<uint8_t>(6000, 'a'), "MPEG decoder initialization failed !"},
      {"wave.mp3", wave, "MPEG decoder initialization failed !"},
      // Layer code 0 at every sync.
      {"layer0.mp3", {0xFF, 0xF0, 0x90, 0x00, 0xFF, 0xF0, 0x90, 0x00}, "MPEG decoder initialization failed !"},
      // A tag and nothing after it, a tag whose size passes the end of the
      // file, a tag header cut short.
      {"only_tag.mp3", id3v2Tag(6000, 3000, false), "MPEG decoder initialization failed !"},
      {"only_footer_tag.mp3", id3v2Tag(20, 0, true), "MPEG decoder initialization failed !"},
      {"tag_past_end.mp3", concat(id3Header("ID3", 4, 0x10, 0x0FFFFFFF), audio), "MPEG decoder initialization failed !"},
      {"short_tag.mp3", {'I', 'D', '3', 3, 0, 0, 0}, "MPEG decoder initialization failed !"},
      // A size that cannot be read: searched from the start, where a picture
      // fills the window.
      {"garbage_size.mp3", concat(concat(id3GarbageSize(), jpegBytes(6000)), audio),
       "MPEG decoder initialization failed !"},
      {"missing.mp3", {}, "Can't open file"},
  };
  for (const auto& c : cases) {
    if (std::string(c.name) != "missing.mp3") writeFile(path(c.name), c.bytes);
    std::string text;
    errTRY {
      Mp3Sound* s = mp3Open(path(c.name).c_str());
      mp3Free(s);
      text = "opened";
    }
    errCATCH(e) {
      text = errState().text ? errState().text : "";
      if (text.empty()) text = "code " + std::to_string(e.code);
      errRESET();
    }
    EXPECT_EQ(text.rfind(c.text, 0), 0u) << c.name << ": " << text;
  }
}

// Several MP3 sounds decoded on the streaming thread while the GUI thread
// opens, plays and stops others.
class Mp3Thread : public ThreadedSoundTest {
 protected:
  void SetUp() override {
    ThreadedSoundTest::SetUp();
    startAt(kMp3Rate);
    dsDevice()->set_capture(false);
  }
  Mp3Sound* open(const std::string& name) { return openMp3(path(name)); }
};

TEST_F(Mp3Thread, StreamsSeveralSoundsWhileTheGuiThreadPlaysOthers) {
  for (int i = 0; i < 3; ++i) writeFile(path("s" + std::to_string(i) + ".mp3"), makeMp3(0.6 + 0.2 * i, 128 + 64 * i));
  writeFile(path("click.wav"), wave(2, kMp3Rate, 16, pattern(4 * 800, 3)));
  Mp3Sound* loop = open("s0.mp3");
  ASSERT_NE(loop, nullptr);
  const int looping = mp3Play(loop, 10, dsPLAY_LOOP, 0, 0, 9, 9);
  ASSERT_EQ(looping, 9);
  for (int i = 0; i < 3; ++i) sndPlayFile(path("s" + std::to_string(i) + ".mp3").c_str());
  for (int c = 0; c < 3; ++c) EXPECT_TRUE(busy(c)) << c;
  // The clock moves at about the real rate (480 frames per 10 ms), so the
  // thread's passes keep up with the halves as they would with a device.
  auto tick = [] {
    dsDevice()->skip(480);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  };
  for (int i = 0; i < 150; ++i) {
    tick();
    if (i % 10 == 0) sndPlayFile(path("click.wav").c_str());
    if (i % 50 == 25) sndPlayFile(path("s1.mp3").c_str());
  }
  EXPECT_TRUE(waitFor([&] {
    tick();
    return !busy(0) && !busy(1) && !busy(2);
  })) << [&] {
    std::string text;
    for (int c = 0; c < dsCHANNELS; ++c) {
      DsChannelInfo ci;
      dsChannelInfo(c, &ci);
      text += std::to_string(c) + ": state " + std::to_string(ci.state) + " flags " + std::to_string(ci.flags) +
              " end " + std::to_string(ci.endPosition) + " source " + std::to_string(ci.sourcePosition) + "\n";
    }
    return text;
  }();
  EXPECT_TRUE(busy(looping)) << "the looping play goes on";
  dsStopChannel(looping);
  mp3Free(loop);
}
