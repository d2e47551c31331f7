// MIDI file reading, the merge of tracks and the stream buffers made from
// the merged events, driven without a device.
#include <gtest/gtest.h>

#include "midi_smf.h"
#include "sound/midi_file.h"
#include "sound/midi_fill.h"

namespace {

using namespace midi_test;

std::unique_ptr<MidiFile> load(const Bytes& bytes, int* result = nullptr) {
  std::unique_ptr<MidiFile> f;
  const int r = mplReadImage(bytes.data(), bytes.size(), f);
  if (result) *result = r;
  return f;
}

struct Taken {
  uint64_t tick;
  uint8_t status, data1, data2;
  bool operator==(const Taken&) const = default;
  friend std::ostream& operator<<(std::ostream& os, const Taken& t) {
    return os << "{" << t.tick << ", " << std::hex << int(t.status) << " " << int(t.data1) << " "
              << int(t.data2) << std::dec << "}";
  }
};

// Every event of the merge, with absolute ticks.
std::vector<Taken> merge_all(MidiFile& f) {
  std::vector<Taken> out;
  mplRewind(f);
  uint64_t tick = 0;
  MidiEvent e;
  int r;
  while ((r = mplNextEvent(f, e, MPL_NO_LIMIT)) == MPL_OK) {
    tick += e.delta;
    out.push_back({tick, e.status, e.data1, e.data2});
  }
  EXPECT_EQ(r, MPL_ENDED);
  return out;
}

// A header over its own storage.
struct Buffer {
  Bytes data;
  plat::MidiHeader hdr;
  explicit Buffer(size_t bytes) : data(bytes, 0xCC) {
    hdr.data = data.data();
    hdr.buffer_length = uint32_t(bytes);
  }
};

// Fills buffers of the given size until the end; every event, in order.
std::vector<BufEvent> fill_all(MidiFile& f, uint64_t end, size_t bytes, int* buffers = nullptr) {
  std::vector<BufEvent> out;
  Buffer b(bytes);
  mplRewind(f);
  int n = 0, r;
  do {
    r = mplFillBuffer(f, b.hdr, end);
    EXPECT_TRUE(r == MPL_OK || r == MPL_ENDED) << r;
    bool ok;
    auto events = read_buffer(b.hdr, &ok);
    EXPECT_TRUE(ok);
    out.insert(out.end(), events.begin(), events.end());
    ++n;
  } while (r == MPL_OK && n < 10000);
  if (buffers) *buffers = n;
  return out;
}

TEST(MidiVarLen, ReadsUpToFourBytesWithinTheBytesGiven) {
  struct Case {
    Bytes bytes;
    size_t avail;
    size_t used;
    uint32_t value;
  } cases[] = {
      {{0x00}, 1, 1, 0},
      {{0x7F, 0x55}, 2, 1, 0x7F},
      {{0x81, 0x00}, 2, 2, 0x80},
      {{0xC0, 0x80, 0x00}, 3, 3, 0x100000},
      {{0xFF, 0xFF, 0xFF, 0x7F}, 4, 4, 0x0FFFFFFF},
      {{0x81, 0x00}, 1, 0, 0},                     // runs past the bytes
      {{0x00}, 0, 0, 0},                           // nothing to read
      {{0x80, 0x80, 0x80, 0x80, 0x00}, 5, 0, 0},   // five bytes: refused
      {{0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, 5, 0, 0},
  };
  for (const Case& c : cases) {
    uint32_t v = 12345;
    EXPECT_EQ(mplReadVarLen(c.bytes.data(), c.avail, &v), c.used);
    if (c.used) EXPECT_EQ(v, c.value);
  }
}

TEST(MidiMerge, TracksMergeByAbsoluteTickAndTiesGoInTrackOrder) {
  Track t0, t1, t2;
  t0.tempo(0, 400000).ev(10, {0x90, 60, 100}).ev(20, {0x80, 60, 0}).end(0);
  t1.ev(5, {0x91, 62, 90}).ev(5, {0x91, 64, 90}).ev(30, {0x81, 62, 0}).end(0);
  t2.ev(10, {0xC2, 7}).ev(20, {0x92, 40, 1}).end(5);
  auto f = load(smf(1, 96, {t0, t1, t2}));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->format, 1u);
  EXPECT_EQ(f->track_count, 3u);
  EXPECT_EQ(f->division, 96u);
  EXPECT_EQ(f->length, 40u);
  const std::vector<Taken> want = {
      {0, 0xFF, 0x51, 0},  {5, 0x91, 62, 90},   {10, 0x90, 60, 100}, {10, 0x91, 64, 90},
      {10, 0xC2, 7, 0},    {30, 0x80, 60, 0},   {30, 0xFF, 0x2F, 0}, {30, 0x92, 40, 1},
      {35, 0xFF, 0x2F, 0}, {40, 0x81, 62, 0},   {40, 0xFF, 0x2F, 0},
  };
  EXPECT_EQ(merge_all(*f), want);
  // A second pass gives the same.
  EXPECT_EQ(merge_all(*f), want);
}

TEST(MidiMerge, RunningStatusRepeatsTheStatusAndMetaOrSysExClearsIt) {
  Track t;
  t.ev(0, {0x90, 60, 100}).raw({0x00, 62, 101, 0x04, 64, 102})  // two running note-ons
      .ev(0, {0xC3, 5}).raw({0x02, 6})                            // one data byte
      .ev(1, {0x80, 60, 0}).end(0);
  auto f = load(smf(0, 96, {t}));
  ASSERT_TRUE(f);
  const std::vector<Taken> want = {{0, 0x90, 60, 100}, {0, 0x90, 62, 101}, {4, 0x90, 64, 102},
                                   {4, 0xC3, 5, 0},    {6, 0xC3, 6, 0},    {7, 0x80, 60, 0},
                                   {7, 0xFF, 0x2F, 0}};
  EXPECT_EQ(merge_all(*f), want);

  Track bad;  // running status after a meta event has none to run on
  bad.ev(0, {0x90, 60, 100}).text(0, "x").raw({0x00, 62, 101}).end();
  int r = -1;
  EXPECT_FALSE(load(smf(0, 96, {bad}), &r));
  EXPECT_EQ(r, MPL_BAD_FILE);
}

// Files the reader refuses, and a few near misses it takes.
TEST(MidiParse, MalformedFilesAreRefusedWithoutReadingPastThem) {
  Track good;
  good.ev(0, {0x90, 60, 100}).ev(10, {0x80, 60, 0}).end();
  const Bytes ok = smf(0, 96, {good});

  auto with = [](std::initializer_list<uint8_t> raw) {
    Track t;
    t.raw(raw);
    return smf(0, 96, {t});
  };
  Bytes header5 = smf(0, 96, {good});
  header5[7] = 5;
  Bytes header_past = ok;
  header_past[4] = 0x7F;
  Bytes too_many_tracks = ok;
  too_many_tracks[11] = 2;
  Bytes wrong_chunk = ok;
  wrong_chunk[14 + 3] = 'X';
  Bytes track_past = ok;
  track_past[14 + 7] += 1;
  Bytes truncated(ok.begin(), ok.end() - 2);
  Bytes riff_other = rmid(ok);
  std::copy_n("WAVE", 4, riff_other.begin() + 8);
  Bytes rmid_no_data = rmid(ok);
  std::copy_n("dat_", 4, rmid_no_data.begin() + 24);
  Bytes rmid_data_past = rmid(ok);
  rmid_data_past[31] = 0x10;  // data chunk size far beyond the file
  Track tempo4;
  tempo4.meta(0, 0x51, {7, 0xA1, 0x20, 0}).end();
  Track huge_sysex;
  huge_sysex.raw({0x00, 0xF0, 0x8F, 0xFF, 0xFF, 0x7F, 1, 2, 3}).end();
  Track huge_meta;
  huge_meta.raw({0x00, 0xFF, 0x01, 0x8F, 0xFF, 0xFF, 0x7F, 'a'}).end();

  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"7 bytes", Bytes(ok.begin(), ok.begin() + 7)},
      {"no MThd", Bytes{'M', 'T', 'h', 'x', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96}},
      {"header length 5", header5},
      {"header length past the end", header_past},
      {"more tracks than chunks", too_many_tracks},
      {"other chunk id", wrong_chunk},
      {"track length past the end", track_past},
      {"truncated track", truncated},
      {"RIFF of another form", riff_other},
      {"RMID without data chunk", rmid_no_data},
      {"RMID data chunk past the end", rmid_data_past},
      {"tempo of 4 bytes", smf(0, 96, {tempo4})},
      {"empty track", with({})},
      {"no end of track", with({0x00, 0x90, 60, 100})},
      {"running status without status", with({0x00, 60, 100, 0x00, 0xFF, 0x2F, 0x00})},
      {"delta of 5 bytes", with({0x80, 0x80, 0x80, 0x80, 0x00, 0xFF, 0x2F, 0x00})},
      {"delta runs out", with({0x00, 0xFF, 0x2F})},
      {"event cut after its delta", with({0x00, 0x90})},
      {"huge SysEx length", smf(0, 96, {huge_sysex})},
      {"huge meta length", smf(0, 96, {huge_meta})},
      {"meta length runs out", with({0x00, 0xFF, 0x01, 0x81})},
      {"system common status", with({0x00, 0xF2, 0x00, 0x00, 0x00, 0xFF, 0x2F, 0x00})},
      {"real-time status", with({0x00, 0xF8, 0x00, 0x00, 0x00, 0xFF, 0x2F, 0x00})},
  };
  for (const Case& c : cases) {
    int r = -1;
    EXPECT_FALSE(load(c.bytes, &r)) << c.what;
    EXPECT_EQ(r, MPL_BAD_FILE) << c.what;
  }

  int r = -1;
  EXPECT_TRUE(load(ok, &r));
  Bytes header10 = smf(0, 96, {good}, 10);  // extra header bytes are skipped
  auto f = load(header10, &r);
  ASSERT_TRUE(f) << r;
  EXPECT_EQ(f->length, 10u);
  Bytes trailing = ok;  // bytes after the last track are not looked at
  trailing.insert(trailing.end(), {'J', 'U', 'N', 'K', 1});
  EXPECT_TRUE(load(trailing));
  Track after_end;  // bytes after end-of-track inside the chunk neither
  after_end.ev(0, {0x90, 1, 1}).end().raw({0xF8, 0xF8});
  EXPECT_TRUE(load(smf(0, 96, {after_end})));
  EXPECT_TRUE(load(smf(1, 96, {})));  // no tracks at all: length 0
}

TEST(MidiParse, RmidPlaysTheMidiDataOfItsDataChunk) {
  Track t0, t1;
  t0.tempo(0, 300000).ev(3, {0x90, 60, 1}).end(7);
  t1.ev(2, {0x91, 61, 2}).end(1);
  const Bytes midi = smf(1, 120, {t0, t1});
  auto plain = load(midi);
  auto wrapped = load(rmid(midi));
  ASSERT_TRUE(plain);
  ASSERT_TRUE(wrapped);
  EXPECT_EQ(wrapped->image, plain->image);
  EXPECT_EQ(wrapped->length, plain->length);
  EXPECT_EQ(merge_all(*wrapped), merge_all(*plain));
  Bytes odd = midi;  // an odd data size, padded in the RIFF
  odd.push_back(0);
  EXPECT_TRUE(load(rmid(odd)));
}

TEST(MidiFill, EventsBecomeShortTempoAndLongEventsWithDroppedMetaTimeKept) {
  Track t0, t1;
  t0.text(0, "title").tempo(0, 250000).meta(48, 0x06, {'m'}).tempo(48, 0x0A0B0C)
      .ev(0, {0xB0, 7, 100}).end(100);
  t1.ev(10, {0x91, 60, 64}).text(5, "lyric").text(5, "more").ev(5, {0x81, 60, 0})
      .sysex(5, 0xF7, {0x7E, 0x7F}).end(0);
  auto f = load(smf(1, 96, {t0, t1}));
  ASSERT_TRUE(f);
  ASSERT_EQ(f->length, 196u);
  const auto events = fill_all(*f, f->length, 1024);
  struct Want {
    uint64_t tick;
    uint32_t type, low;
  };
  const std::vector<Want> want = {
      {0, plat::MIDI_EVT_TEMPO, 250000}, {10, plat::MIDI_EVT_SHORT, 0x403C91},
      {25, plat::MIDI_EVT_SHORT, 0x003C81}, {30, plat::MIDI_EVT_LONG, 2},
      {96, plat::MIDI_EVT_TEMPO, 0x0A0B0C}, {96, plat::MIDI_EVT_SHORT, 0x6407B0},
      {196, plat::MIDI_EVT_NOP, 0},  // the rest after the last event, to the end
  };
  ASSERT_EQ(events.size(), want.size());
  uint64_t tick = 0;
  for (size_t i = 0; i < want.size(); ++i) {
    tick += events[i].delta;
    EXPECT_EQ(tick, want[i].tick) << i;
    EXPECT_EQ(events[i].type, want[i].type) << i;
    EXPECT_EQ(events[i].low, want[i].low) << i;
  }
  EXPECT_EQ(events[3].data, (Bytes{0x7E, 0x7F}));  // F7 form: no F0 added
}

// Events at the end tick are not sent, but the stream lasts to it: a no-op
// event carries the rest (with the ticks of meta events dropped before it).
TEST(MidiFill, TheEndTickIsExclusiveAndTheRestBeforeItIsKept) {
  Track t;
  t.ev(0, {0x90, 60, 100}).ev(10, {0xB0, 1, 2}).text(4, "x").ev(6, {0x80, 60, 0}).end(0);
  auto f = load(smf(0, 96, {t}));
  ASSERT_TRUE(f);
  ASSERT_EQ(f->length, 20u);
  auto events = fill_all(*f, f->length, 1024);
  ASSERT_EQ(events.size(), 3u);  // the note-off at tick 20 is not sent
  EXPECT_EQ(events[1].low, 0x0201B0u);
  EXPECT_EQ(events[2].type, plat::MIDI_EVT_NOP);
  EXPECT_EQ(events[2].delta, 10u);
  events = fill_all(*f, 10, 1024);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].type, plat::MIDI_EVT_NOP);
  EXPECT_EQ(events[1].delta, 10u);
  // An end at the last event's tick leaves no rest.
  events = fill_all(*f, 0, 1024);
  EXPECT_TRUE(events.empty());
  // Once ended, the fill stays ended and writes nothing.
  Buffer b(1024);
  EXPECT_EQ(mplFillBuffer(*f, b.hdr, 10), MPL_ENDED);
  EXPECT_EQ(b.hdr.bytes_recorded, 0u);
}

TEST(MidiFill, ManyEventsContinueAcrossBuffersWithoutLosingTime) {
  Track t;
  for (int i = 0; i < 500; ++i) t.ev(i % 3, {0x90, uint8_t(i % 128), 1}).text(1, "t");
  t.end(1);
  auto f = load(smf(0, 96, {t}));
  ASSERT_TRUE(f);
  int buffers = 0;
  const auto events = fill_all(*f, f->length, 1024, &buffers);
  EXPECT_GT(buffers, 5);
  ASSERT_EQ(events.size(), 501u);
  uint64_t tick = 0, want = 0;
  for (int i = 0; i < 500; ++i) {
    want += i % 3 + (i > 0 ? 1 : 0);
    tick += events[i].delta;
    ASSERT_EQ(tick, want) << i;
    EXPECT_EQ(events[i].low, 0x90u | uint32_t(i % 128) << 8 | 1u << 16);
  }
  EXPECT_EQ(events[500].type, plat::MIDI_EVT_NOP);
  EXPECT_EQ(tick + events[500].delta, f->length);
}

TEST(MidiFill, LongSysExIsSplitAcrossBuffersStartingWithF0) {
  Bytes payload(3000);
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = uint8_t(i % 0x7F);
  payload.back() = 0xF7;
  Track t;
  t.ev(0, {0x90, 60, 1}).sysex(7, 0xF0, payload).ev(3, {0x80, 60, 0}).end(1);
  auto f = load(smf(0, 96, {t}));
  ASSERT_TRUE(f);

  Buffer b(1024);
  mplRewind(*f);
  std::vector<std::vector<BufEvent>> buffers;
  int r;
  do {
    r = mplFillBuffer(*f, b.hdr, f->length);
    bool ok;
    buffers.push_back(read_buffer(b.hdr, &ok));
    ASSERT_TRUE(ok);
  } while (r == MPL_OK && buffers.size() < 20);
  ASSERT_EQ(r, MPL_ENDED);
  ASSERT_EQ(buffers.size(), 4u);
  // Buffer 1: the note-on and the first piece, which fills the buffer.
  ASSERT_EQ(buffers[0].size(), 2u);
  EXPECT_EQ(buffers[0][1].delta, 7u);
  EXPECT_EQ(buffers[0][1].type, plat::MIDI_EVT_LONG);
  EXPECT_EQ(buffers[0][1].data.size(), 1024u - 12 - 12);
  EXPECT_EQ(buffers[0][1].data[0], 0xF0);
  Bytes whole;
  for (const auto& buf : buffers)
    for (const BufEvent& e : buf)
      if (e.type == plat::MIDI_EVT_LONG) whole.insert(whole.end(), e.data.begin(), e.data.end());
  Bytes want{0xF0};
  want.insert(want.end(), payload.begin(), payload.end());
  EXPECT_EQ(whole, want);
  // Later pieces start their buffers with delta 0; the note-off follows the
  // last one, and the end (the rest up to the end tick) comes in a buffer
  // of its own.
  ASSERT_EQ(buffers[1].size(), 1u);
  EXPECT_EQ(buffers[1][0].delta, 0u);
  EXPECT_EQ(buffers[1][0].data.size(), 1012u);
  ASSERT_EQ(buffers[2].size(), 2u);
  EXPECT_EQ(buffers[2][0].delta, 0u);
  EXPECT_EQ(buffers[2][0].data.size(), 3001u - 1000 - 1012);
  EXPECT_EQ(buffers[2][1].delta, 3u);
  EXPECT_EQ(buffers[2][1].low, 0x003C80u);
  ASSERT_EQ(buffers[3].size(), 1u);
  EXPECT_EQ(buffers[3][0].type, plat::MIDI_EVT_NOP);
  EXPECT_EQ(buffers[3][0].delta, 1u);
}

TEST(MidiSeek, SettingsBeforeTheStartComeFirstAndTheMergeGoesOnFromThere) {
  Track t0, t1;
  t0.tempo(0, 600000).ev(0, {0xC1, 9}).ev(5, {0xB1, 7, 90}).ev(0, {0xB1, 121, 0})
      .ev(0, {0xB2, 119, 4}).ev(5, {0xB1, 7, 80}).tempo(0, 0x010203).end(40);
  t1.ev(12, {0xC0, 3}).ev(14, {0x90, 50, 60}).end(30);
  auto f = load(smf(1, 96, {t0, t1}));
  ASSERT_TRUE(f);
  Buffer b(4032);
  ASSERT_EQ(mplBuildSeekState(*f, 20, b.hdr), MPL_OK);
  bool ok;
  const auto seek = read_buffer(b.hdr, &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(seek.size(), 5u);
  for (const BufEvent& e : seek) EXPECT_EQ(e.delta, 0u);
  EXPECT_EQ(seek[0].type, plat::MIDI_EVT_TEMPO);
  EXPECT_EQ(seek[0].low, 0x010203u);
  EXPECT_EQ(seek[1].low, 0x03C0u);     // programs in channel order
  EXPECT_EQ(seek[2].low, 0x09C1u);
  EXPECT_EQ(seek[3].low, 0x5007B1u);   // the last value of controller 7; 121 not kept
  EXPECT_EQ(seek[4].low, 0x0477B2u);
  // The first event after the start counts from the start tick.
  Buffer rest(1024);
  EXPECT_EQ(mplFillBuffer(*f, rest.hdr, f->length), MPL_ENDED);
  const auto after = read_buffer(rest.hdr, &ok);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0].delta, 26u - 20u);
  EXPECT_EQ(after[0].low, 0x3C3290u);
  EXPECT_EQ(after[1].type, plat::MIDI_EVT_NOP);
  EXPECT_EQ(after[1].delta, f->length - 26u);

  // No room for the settings.
  Buffer tiny(16);
  EXPECT_EQ(mplBuildSeekState(*f, 20, tiny.hdr), MPL_NO_ROOM);
  // From tick 0 nothing is set.
  ASSERT_EQ(mplBuildSeekState(*f, 0, b.hdr), MPL_OK);
  EXPECT_EQ(b.hdr.bytes_recorded, 0u);
}

}  // namespace
