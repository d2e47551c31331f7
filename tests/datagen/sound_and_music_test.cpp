// The sounds (RIFF WAVE, 16-bit PCM) and the music (a Standard MIDI File
// of format 1 that parses to the end and lasts about a minute).
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "generated_data.h"
#include "tools/datagen/bytes.h"

namespace {

using datagen::Bytes;
using datagen::readBe16;
using datagen::readBe32;
using datagen::readLe16;
using datagen::readLe32;
using datagen::readTag;
using datagen_test::file;

// One sound under test: the generated file's name and the shortest and longest playing time it may
// have, in seconds.
struct WaveCase {
  const char* name;
  double minSeconds, maxSeconds;
};

// Parameterized over WaveCase, so each sound runs the same header, length and loudness checks.
class WaveFile : public testing::TestWithParam<WaveCase> {};

TEST_P(WaveFile, IsRiffWavePcmWithConsistentSizes) {
  const Bytes& w = file(GetParam().name);
  // 44 bytes is the header this test expects: 12 for RIFF, 24 for the fmt chunk with its 16-byte
  // body, and 8 for the data chunk header; every offset below assumes that layout with no other
  // chunks between.
  ASSERT_GE(w.size(), 44u);
  EXPECT_EQ(readTag(w, 0, 4), "RIFF");
  // The RIFF size counts everything after the "RIFF" tag and the size field itself, hence the 8
  // subtracted.
  EXPECT_EQ(readLe32(w, 4), w.size() - 8);
  EXPECT_EQ(readTag(w, 8, 4), "WAVE");
  EXPECT_EQ(readTag(w, 12, 4), "fmt ");
  EXPECT_EQ(readLe32(w, 16), 16u);
  EXPECT_EQ(readLe16(w, 20), 1u) << "PCM";
  const uint32_t channels = readLe16(w, 22), rate = readLe32(w, 24), bits = readLe16(w, 34);
  EXPECT_EQ(channels, 1u);
  EXPECT_TRUE(rate == 22050 || rate == 44100) << rate;
  EXPECT_EQ(bits, 16u);
  // For mono 16-bit audio, block align is 1 * 16 / 8 = 2 bytes, and at 22050 Hz the byte rate is
  // 22050 * 2 = 44100.
  EXPECT_EQ(readLe16(w, 32), channels * bits / 8) << "block align";
  EXPECT_EQ(readLe32(w, 28), rate * channels * bits / 8) << "bytes per second";
  EXPECT_EQ(readTag(w, 36, 4), "data");
  const uint32_t bytes = readLe32(w, 40);
  // The data chunk must run exactly to the end of the file, so no trailing chunk is allowed.
  EXPECT_EQ(bytes, w.size() - 44);
  EXPECT_EQ(bytes % 2, 0u);
  // Two bytes per mono sample: 22050 data bytes at 22050 Hz give 0.5 seconds.
  const double seconds = bytes / 2.0 / rate;
  EXPECT_GE(seconds, GetParam().minSeconds);
  EXPECT_LE(seconds, GetParam().maxSeconds);
  // Audible, never clipped, and silent at the very end (no click).
  int peak = 0;
  // Each sample is read as unsigned 16-bit and cast to int16_t to get its sign back before the
  // magnitude is taken, so 0x8000 becomes -32768 and counts as a peak of 32768.
  for (uint32_t i = 0; i < bytes / 2; ++i) peak = std::max(peak, std::abs(int(int16_t(readLe16(w, 44 + 2 * i)))));
  EXPECT_GT(peak, 8000);
  // The magnitude is compared, so full scale in either direction fails this check.
  EXPECT_LT(peak, 32767);
  // The last two bytes of the file are the final sample.
  EXPECT_LT(std::abs(int(int16_t(readLe16(w, w.size() - 2)))), 200);
}

// The name generator cuts at the first dot, so "click.wav" runs as the test "click", because gtest
// test names cannot contain a dot.
INSTANTIATE_TEST_SUITE_P(Sounds, WaveFile,
                         testing::Values(WaveCase{"click.wav", 0.02, 0.2}, WaveCase{"start.wav", 0.3, 1.5},
                                         WaveCase{"gameover.wav", 0.6, 3.0}, WaveCase{"gamewin.wav", 0.8, 3.0}),
                         [](const testing::TestParamInfo<WaveCase>& info) {
                           std::string n = info.param.name;
                           return n.substr(0, n.find('.'));
                         });

// A strict reader of a Standard MIDI File.
struct MidiSummary {
  // format stays -1 until the header chunk is accepted; division is the header's ticks per quarter
  // note as read.
  int format = -1, tracks = 0, division = 0;
  double seconds = 0;
  // The largest tick at which any track ends, which is where the longest track stops.
  uint32_t lastTick = 0;
  uint32_t lastNoteOff = 0;  // tick of the last note's end
  // Per channel (0 to 15), the count of note-on events with a nonzero velocity.
  std::map<int, int> notesPerChannel;
  // Per channel, the program of the last program change read.
  std::map<int, int> programs;
  bool tempoSeen = false;
  // Empty on success; otherwise the reason for the first fault found, at which reading stopped.
  std::string error;
};

// Reads a MIDI variable-length number: seven bits per byte, most significant first, with the high
// bit set on every byte but the last; 0x81 0x48 gives 1 << 7 | 0x48 = 200. It fails at the end of
// the range or on a fifth byte, and on success leaves at just past the last byte.
bool readVarLen(const Bytes& b, size_t& at, size_t end, uint32_t& value) {
  value = 0;
  for (int i = 0; i < 4; ++i) {
    if (at >= end) return false;
    const uint8_t c = b[at++];
    value = value << 7 | (c & 0x7F);
    if (!(c & 0x80)) return true;
  }
  return false;
}

MidiSummary readMidi(const Bytes& b) {
  MidiSummary s;
  // The comma expression sets the error and returns the summary as it stands; the header body must
  // be exactly 6 bytes long.
  if (readTag(b, 0, 4) != "MThd" || readBe32(b, 4) != 6) return s.error = "header chunk", s;
  s.format = static_cast<int>(readBe16(b, 8));
  s.tracks = static_cast<int>(readBe16(b, 10));
  s.division = static_cast<int>(readBe16(b, 12));
  size_t at = 14;
  // Tempo events from every track go into one list, because in format 1 one tempo map governs all
  // tracks.
  std::vector<std::pair<uint32_t, uint32_t>> tempos;  // tick, microseconds per quarter
  for (int t = 0; t < s.tracks; ++t) {
    if (at + 8 > b.size() || readTag(b, at, 4) != "MTrk") return s.error = "track chunk " + std::to_string(t), s;
    // end is the offset just past this track's events; the big-endian length follows the four-byte
    // tag.
    const size_t end = at + 8 + readBe32(b, at + 4);
    if (end > b.size()) return s.error = "track length runs past the file", s;
    at += 8;
    uint32_t tick = 0;
    // Running status: the last channel status byte, reused when an event begins with a data byte;
    // meta and sysex events clear it.
    uint8_t status = 0;
    bool ended = false;
    std::map<int, int> sounding;  // channel * 128 + key -> count
    while (at < end) {
      if (ended) return s.error = "events after the end of track", s;
      uint32_t delta;
      if (!readVarLen(b, at, end, delta)) return s.error = "delta", s;
      tick += delta;
      if (at >= end) return s.error = "event missing", s;
      uint8_t c = b[at];
      // A byte with the high bit set is a status byte; only channel statuses, below 0xF0, are kept
      // for running status.
      if (c & 0x80) {
        ++at;
        if (c < 0xF0) status = c;
      } else if (!status) {
        return s.error = "running status without a status", s;
      } else {
        // Under running status the byte at `at` is the first data byte, so it is left in place to
        // be read as data.
        c = status;
      }
      if (c == 0xFF) {
        if (at >= end) return s.error = "meta type", s;
        const uint8_t type = b[at++];
        uint32_t len;
        if (!readVarLen(b, at, end, len) || at + len > end) return s.error = "meta length", s;
        if (type == 0x51) {
          if (len != 3) return s.error = "tempo length", s;
          // The three bytes form a 24-bit big-endian count of microseconds per quarter note.
          tempos.push_back({tick, uint32_t(b[at]) << 16 | uint32_t(b[at + 1]) << 8 | b[at + 2]});
          s.tempoSeen = true;
        }
        if (type == 0x2F) ended = true;
        at += len;
        status = 0;
      } else if (c == 0xF0 || c == 0xF7) {
        uint32_t len;
        if (!readVarLen(b, at, end, len) || at + len > end) return s.error = "sysex length", s;
        at += len;
        status = 0;
      } else if (c >= 0x80) {
        const int kind = c >> 4, ch = c & 15;
        // Program change (0xC) and channel pressure (0xD) carry one data byte; every other channel
        // message carries two.
        const int n = (kind == 0xC || kind == 0xD) ? 1 : 2;
        if (at + n > end) return s.error = "channel message", s;
        const int d1 = b[at], d2 = n == 2 ? b[at + 1] : 0;
        if (d1 > 127 || d2 > 127) return s.error = "data byte", s;
        at += n;
        // A note-on with velocity 0 is handled as a note-off, as the standard allows.
        if (kind == 0x9 && d2 > 0) {
          ++sounding[ch * 128 + d1];
          ++s.notesPerChannel[ch];
        } else if (kind == 0x8 || (kind == 0x9 && d2 == 0)) {
          // The count before the decrement must be positive; operator[] starts a key that was
          // never sounded at 0, so its note-off is refused.
          if (sounding[ch * 128 + d1]-- <= 0) return s.error = "note off without note on", s;
          s.lastNoteOff = std::max(s.lastNoteOff, tick);
        } else if (kind == 0xC) {
          s.programs[ch] = d1;
        }
      } else {
        // System statuses other than meta and sysex end the reading here.
        return s.error = "status byte", s;
      }
    }
    // Every track must close with an end-of-track event and leave none of its notes sounding.
    if (!ended) return s.error = "track " + std::to_string(t) + " has no end of track", s;
    for (auto [key, n] : sounding)
      if (n) return s.error = "a note is left sounding", s;
    s.lastTick = std::max(s.lastTick, tick);
    at = end;
  }
  // The track count in the header must use up the file exactly.
  if (at != b.size()) return s.error = "bytes after the last track", s;
  // Length in seconds through the tempo map (120 bpm until the first tempo).
  std::sort(tempos.begin(), tempos.end());
  // 500000 microseconds per quarter is 120 beats per minute, the tempo in force before the first
  // tempo event; pairs sort by tick first.
  uint32_t prevTick = 0, tempo = 500000;
  for (auto [t, us] : tempos) {
    // Each span of ticks is timed at the tempo in force during it: 960 ticks at 500000 with
    // division 480 take 960 * 0.5 / 480 = 1 second.
    s.seconds += double(t - prevTick) * tempo / 1e6 / s.division;
    prevTick = t;
    tempo = us;
  }
  // The last span runs from the last tempo change to the end of the longest track.
  s.seconds += double(s.lastTick - prevTick) * tempo / 1e6 / s.division;
  return s;
}

TEST(MusicFile, IsAWellFormedFormatOneFileOfAboutAMinute) {
  const MidiSummary s = readMidi(file("music.mid"));
  ASSERT_EQ(s.error, "");
  EXPECT_EQ(s.format, 1);
  EXPECT_GE(s.tracks, 4);
  EXPECT_GT(s.division, 0);
  // A division with its top bit set would mean SMPTE timing rather than ticks per quarter note.
  EXPECT_LT(s.division, 0x8000) << "ticks per quarter note";
  EXPECT_TRUE(s.tempoSeen);
  EXPECT_GE(s.seconds, 50.0);
  EXPECT_LE(s.seconds, 80.0);
}

// The tune loops as written: its last notes end on the last tick, where
// the tracks end, with nothing after them.
TEST(MusicFile, LastNotesEndOnTheLastTick) {
  const MidiSummary s = readMidi(file("music.mid"));
  ASSERT_EQ(s.error, "");
  EXPECT_EQ(s.lastNoteOff, s.lastTick);
}

TEST(MusicFile, HasMelodyBassChordsAndDrums) {
  const MidiSummary s = readMidi(file("music.mid"));
  ASSERT_EQ(s.error, "");
  EXPECT_GE(s.notesPerChannel.size(), 4u);
  // Channel index 9 is the zero-based drum channel, shown to users as channel 10.
  EXPECT_GT(s.notesPerChannel.count(9), 0u) << "drums on channel 10";
  EXPECT_EQ(s.programs.count(9), 0u) << "no program change for the drums";
  for (auto [channel, notes] : s.notesPerChannel) {
    EXPECT_GT(notes, 20) << channel;
    // A map's count is 0 or 1, so this requires a program change on every melodic channel that
    // plays notes.
    if (channel != 9) EXPECT_EQ(s.programs.count(channel), 1u) << "program of channel " << channel + 1;
  }
}

TEST(MusicFile, ReaderRefusesBrokenFiles) {
  // The reader above is itself checked against faults it must catch.
  Bytes good = file("music.mid");
  // Dropping the last byte makes the last track's stated length run past the end of the file.
  Bytes cut(good.begin(), good.end() - 1);
  EXPECT_NE(readMidi(cut).error, "");
  Bytes noEnd = good;
  // This relies on the file ending with the three-byte event FF 2F 00, whose type byte is second
  // from last.
  noEnd[noEnd.size() - 2] = 0x01;  // end-of-track becomes a text event type
  EXPECT_NE(readMidi(noEnd).error, "");
  Bytes badHeader = good;
  badHeader[0] = 'X';
  EXPECT_NE(readMidi(badHeader).error, "");
}

}  // namespace
