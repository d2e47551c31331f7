// Composing the tune and writing it as a Standard MIDI File.
#include "tools/datagen/music.h"

#include <algorithm>
#include <string>
#include <vector>

namespace datagen {

namespace {

constexpr int kBar = kTicksPerQuarter * 4;
constexpr int kEighth = kTicksPerQuarter / 2;
constexpr int kLoopEnd = kMusicBars * kBar;

struct Event {
  int tick;
  int order;  // at one tick: meta first, note-offs, controllers, note-ons
  std::vector<uint8_t> bytes;
};

class Track {
 public:
  void meta(int tick, uint8_t type, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> b = {0xFF, type, static_cast<uint8_t>(data.size())};
    b.insert(b.end(), data.begin(), data.end());
    events_.push_back({tick, 0, b});
  }
  void name(const std::string& text) { meta(0, 0x03, std::vector<uint8_t>(text.begin(), text.end())); }
  void control(int tick, int ch, int number, int value) {
    events_.push_back({tick, 2, {uint8_t(0xB0 | ch), uint8_t(number), uint8_t(value)}});
  }
  void program(int tick, int ch, int program) { events_.push_back({tick, 2, {uint8_t(0xC0 | ch), uint8_t(program)}}); }
  // A note of `gate` times its length (at least a tick), so it ends before
  // the next note, or on it for a gate of 1; nothing sounds past the loop's
  // end, where the last notes may end as every track does.
  void note(int tick, int ch, int key, int length, int velocity, float gate = 0.9f) {
    int off = tick + std::max(1, static_cast<int>(length * gate));
    off = std::min(off, kLoopEnd);
    events_.push_back({tick, 3, {uint8_t(0x90 | ch), uint8_t(key), uint8_t(velocity)}});
    events_.push_back({off, 1, {uint8_t(0x80 | ch), uint8_t(key), 0}});
  }

  Bytes encode() {
    std::stable_sort(events_.begin(), events_.end(), [](const Event& a, const Event& b) {
      return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    ByteWriter w;
    w.text("MTrk");
    const size_t sizeAt = w.size();
    w.be32(0);
    int now = 0;
    auto delta = [&](int tick) {
      uint32_t d = static_cast<uint32_t>(tick - now);
      now = tick;
      uint8_t buf[5];
      int n = 0;
      buf[n++] = d & 0x7F;
      while (d >>= 7) buf[n++] = static_cast<uint8_t>(0x80 | (d & 0x7F));
      while (n) w.u8(buf[--n]);
    };
    for (const Event& e : events_) {
      delta(e.tick);
      for (uint8_t b : e.bytes) w.u8(b);
    }
    delta(kLoopEnd);
    w.u8(0xFF);
    w.u8(0x2F);
    w.u8(0x00);
    w.patchBe32(sizeAt, static_cast<uint32_t>(w.size() - sizeAt - 4));
    return w.take();
  }

 private:
  std::vector<Event> events_;
};

// Chord of each bar: root pitch class (C = 0) and minor flag.
struct Chord {
  int root;
  bool minor;
};
constexpr Chord C{0, false}, Am{9, true}, F{5, false}, G{7, false}, Dm{2, true}, Em{4, true};
const Chord kChords[kMusicBars] = {C, Am, F, G,  C, Am, Dm, G, F,  G,  Em, Am,
                                   Dm, Em, F, G, C, Am, F,  G, F, Em, Dm, G};

// The melody, bar by bar: pairs of MIDI key (0 = rest) and eighths.
const std::vector<std::vector<std::pair<int, int>>> kMelody = {
    {{76, 2}, {79, 2}, {84, 3}, {83, 1}},          // 1  C
    {{81, 2}, {76, 2}, {72, 2}, {76, 2}},          // 2  Am
    {{77, 3}, {81, 1}, {84, 2}, {81, 2}},          // 3  F
    {{79, 4}, {74, 2}, {0, 2}},                    // 4  G
    {{76, 2}, {79, 2}, {84, 3}, {86, 1}},          // 5  C
    {{88, 2}, {84, 2}, {81, 4}},                   // 6  Am
    {{77, 2}, {81, 2}, {86, 2}, {84, 1}, {81, 1}}, // 7  Dm
    {{83, 3}, {81, 1}, {79, 4}},                   // 8  G
    {{81, 2}, {81, 1}, {84, 1}, {77, 4}},          // 9  F
    {{79, 2}, {83, 2}, {86, 3}, {83, 1}},          // 10 G
    {{79, 2}, {76, 2}, {71, 2}, {76, 2}},          // 11 Em
    {{81, 6}, {0, 2}},                             // 12 Am
    {{77, 2}, {76, 1}, {74, 1}, {77, 2}, {81, 2}}, // 13 Dm
    {{79, 2}, {77, 1}, {76, 1}, {79, 2}, {83, 2}}, // 14 Em
    {{84, 3}, {81, 1}, {77, 2}, {81, 2}},          // 15 F
    {{83, 2}, {86, 2}, {79, 4}},                   // 16 G
    {{76, 2}, {79, 2}, {84, 3}, {83, 1}},          // 17 C
    {{81, 2}, {76, 2}, {72, 2}, {76, 2}},          // 18 Am
    {{77, 3}, {81, 1}, {84, 2}, {81, 2}},          // 19 F
    {{79, 2}, {83, 2}, {86, 4}},                   // 20 G
    {{84, 3}, {81, 1}, {77, 2}, {81, 2}},          // 21 F
    {{83, 3}, {79, 1}, {76, 2}, {79, 2}},          // 22 Em
    {{81, 2}, {77, 2}, {74, 2}, {77, 2}},          // 23 Dm
    {{79, 2}, {74, 2}, {71, 2}, {74, 2}},          // 24 G, stepping back to the start
};

// The chord's three tones in close position between 55 and 67.
std::vector<int> voicing(const Chord& c) {
  std::vector<int> tones = {c.root, c.root + (c.minor ? 3 : 4), c.root + 7};
  for (int& t : tones) {
    t = 48 + t % 12;
    while (t < 55) t += 12;
  }
  std::sort(tones.begin(), tones.end());
  return tones;
}

void setup(Track& t, int ch, int program, int volume, int pan, int reverb) {
  if (program >= 0) t.program(0, ch, program);
  t.control(0, ch, 7, volume);
  t.control(0, ch, 10, pan);
  t.control(0, ch, 91, reverb);
}

}  // namespace

Bytes composeMusic() {
  std::vector<Track> tracks(6);

  Track& conductor = tracks[0];
  conductor.name("Vantrel theme");
  conductor.meta(0, 0x58, {4, 2, 24, 8});  // 4/4
  conductor.meta(0, 0x59, {0, 0});         // C major
  conductor.meta(0, 0x51, {uint8_t(kMusicTempo >> 16), uint8_t(kMusicTempo >> 8), uint8_t(kMusicTempo)});

  Track& melody = tracks[1];
  melody.name("Melody");
  setup(melody, 0, 11, 100, 70, 50);  // vibraphone
  for (int bar = 0; bar < kMusicBars; ++bar) {
    int tick = bar * kBar;
    for (auto [key, eighths] : kMelody[bar]) {
      const int len = eighths * kEighth;
      if (key) melody.note(tick, 0, key, len, tick % kBar == 0 ? 92 : 80);
      tick += len;
    }
  }

  Track& chords = tracks[2];
  chords.name("Chords");
  setup(chords, 1, 4, 76, 50, 60);  // electric piano
  const int broken[8] = {0, 1, 2, 1, 0, 1, 2, 1};
  for (int bar = 0; bar < kMusicBars; ++bar) {
    std::vector<int> v = voicing(kChords[bar]);
    for (int i = 0; i < 8; ++i) chords.note(bar * kBar + i * kEighth, 1, v[broken[i]], kEighth, i % 2 ? 48 : 58, 0.8f);
  }

  Track& pad = tracks[3];
  pad.name("Pad");
  setup(pad, 2, 89, 70, 64, 80);  // warm pad
  for (int bar = 0; bar < kMusicBars; ++bar)  // held to the next chord, the last one to the loop's end
    for (int key : voicing(kChords[bar])) pad.note(bar * kBar, 2, key - 12, kBar, 44, 1.0f);

  Track& bass = tracks[4];
  bass.name("Bass");
  setup(bass, 3, 33, 96, 64, 20);  // finger bass
  const int bassStep[4][2] = {{0, 3}, {0, 1}, {7, 2}, {12, 2}};  // interval, eighths
  for (int bar = 0; bar < kMusicBars; ++bar) {
    const int root = 36 + kChords[bar].root;
    int tick = bar * kBar;
    for (const auto& [interval, eighths] : bassStep) {
      bass.note(tick, 3, root + interval, eighths * kEighth, interval == 0 ? 96 : 80, 0.85f);
      tick += eighths * kEighth;
    }
  }

  Track& drums = tracks[5];
  drums.name("Drums");
  setup(drums, 9, -1, 84, 64, 30);
  constexpr int kKick = 36, kStick = 37, kSnare = 38, kHat = 42, kOpenHat = 46, kCrash = 49;
  for (int bar = 0; bar < kMusicBars; ++bar) {
    const int t0 = bar * kBar;
    const bool intro = bar < 4;
    if (bar % 8 == 0) drums.note(t0, 9, kCrash, kBar, intro ? 60 : 80);
    for (int i = 0; i < 8; ++i) {
      const bool last = i == 7 && bar % 4 == 3;
      drums.note(t0 + i * kEighth, 9, last ? kOpenHat : kHat, kEighth, i % 2 ? 44 : 62);
    }
    drums.note(t0, 9, kKick, kEighth, 96);
    if (!intro) {
      drums.note(t0 + 4 * kEighth, 9, kKick, kEighth, 84);
      if (bar % 2) drums.note(t0 + 5 * kEighth, 9, kKick, kEighth, 64);
      drums.note(t0 + 2 * kEighth, 9, kStick, kEighth, 72);
      drums.note(t0 + 6 * kEighth, 9, kStick, kEighth, 72);
    }
    if (bar == kMusicBars - 1)  // a small roll back into the start
      for (int i = 0; i < 4; ++i) drums.note(t0 + 4 * kEighth + i * kEighth, 9, kSnare, kEighth, 56 + i * 12);
  }

  ByteWriter w;
  w.text("MThd");
  w.be32(6);
  w.be16(1);  // format 1
  w.be16(static_cast<uint32_t>(tracks.size()));
  w.be16(kTicksPerQuarter);
  for (Track& t : tracks) w.bytes(t.encode());
  return w.take();
}

}  // namespace datagen
