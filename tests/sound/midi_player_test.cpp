// The MIDI music player over the recording sink: what reaches the synthesizer
// and when, the end-of-music message, looping, teardown from every state and
// files that cannot be played.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "midi_smf.h"
#include "platform/sound_log.h"
#include "sound/midi_player.h"

namespace {

using namespace midi_test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Messages posted to the "window".
struct Posts {
  // One posted message as the poster hook receives it; window and wparam are compared by address
  // in the tests.
  struct Post {
    void* window;
    unsigned msg;
    uintptr_t wparam;
    intptr_t lparam;
  };
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<Post> list;

  // midiSetMessagePoster registers this in SetUp. Being static, it appends to the global g_posts,
  // not to the instance it is called on. It takes the same mutex that wait_for and all use, and
  // wakes every waiter.
  static void post(void* window, unsigned msg, uintptr_t wparam, intptr_t lparam);
  // Counts are cumulative since the last clear, so a looping test waits for 1, then 2, then 3.
  // Returns false after 20 seconds without n posts, which callers turn into a failed assertion
  // rather than a hang.
  bool wait_for(size_t n) {
    std::unique_lock<std::mutex> lock(mutex);
    return cv.wait_for(lock, 20s, [&] { return list.size() >= n; });
  }
  std::vector<Post> all() {
    std::lock_guard<std::mutex> lock(mutex);
    return list;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex);
    list.clear();
  }
};
Posts g_posts;
void Posts::post(void* window, unsigned msg, uintptr_t wparam, intptr_t lparam) {
  std::lock_guard<std::mutex> lock(g_posts.mutex);
  g_posts.list.push_back({window, msg, wparam, lparam});
  g_posts.cv.notify_all();
}

template <class Pred>
bool wait_until(Pred pred) {
  const auto until = std::chrono::steady_clock::now() + 20s;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Counts the headers on the stream's free list under the stream's own lock. The walk stops at 100,
// so a list that links back on itself still ends. The tests expect 4 whenever a play has ended.
size_t free_buffers(const MidiStreamState* s) {
  std::lock_guard<std::mutex> lock(s->lock);
  size_t n = 0;
  for (const plat::MidiHeader* h = s->free_list; h && n < 100; h = h->next) ++n;
  return n;
}

using Rec = plat::MidiRecordSink::Event;

// The recording cut into one list per stream (each ends with its silence).
std::vector<std::vector<Rec>> plays(const std::vector<Rec>& all) {
  // Starts with one empty list so the first event has somewhere to go. For example, note, note,
  // Silence, note, Silence gives two lists. The empty list opened after the last Silence is
  // dropped, but events after it with no Silence stay as an unfinished last list.
  std::vector<std::vector<Rec>> out(1);
  for (const Rec& e : all) {
    out.back().push_back(e);
    if (e.kind == plat::MidiRecordSink::Silence) out.emplace_back();
  }
  if (out.back().empty()) out.pop_back();
  return out;
}

// Compares kind, message, data and tick but not the ms time. Two plays whose events fall on the
// same ticks match even if their times in milliseconds differ.
bool same(const std::vector<Rec>& a, const std::vector<Rec>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].kind != b[i].kind || a[i].msg != b[i].msg || a[i].data != b[i].data || a[i].tick != b[i].tick)
      return false;
  return true;
}

// Only its address is used: it is passed to the player as the window and expected back in every
// post.
int g_window;  // stands for the window handle

class MidiPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every stream gets this same shared sink, so all plays of one test land in a single
    // recording, which plays() cuts apart.
    sink_ = std::make_shared<plat::MidiRecordSink>();
    plat::set_midi_sink_factory([s = sink_] { return s; });
    // Real time is off for most tests. It is turned on only where a song must stay far from its
    // end, and TearDown turns it back on.
    plat::set_midi_realtime(false);
    midiSetMessagePoster(&Posts::post);
    // Lines are appended under log_mutex_ because log() reads the list from the test thread.
    plat::set_sound_log_hook([this](const std::string& line) {
      std::lock_guard<std::mutex> lock(log_mutex_);
      log_.push_back(line);
    });
    g_posts.clear();
    // The process id and test name keep apart the files of concurrent runs and of different tests.
    dir_ = fs::temp_directory_path() /
           ("midi_player_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // Waits until no stream is alive, so none is still closing when the poster, sink factory and
    // log hook are reset below.
    EXPECT_TRUE(wait_until([] { return plat::midi_streams_alive() == 0; }));
    midiSetMessagePoster(nullptr);
    plat::set_midi_sink_factory({});
    plat::set_midi_realtime(true);
    plat::set_sound_log_hook({});
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  std::string write(const std::string& name, const Bytes& bytes) {
    const fs::path p = dir_ / name;
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return p.string();
  }
  std::vector<Rec> recorded() const { return sink_->events(); }
  std::vector<std::string> log() {
    std::lock_guard<std::mutex> lock(log_mutex_);
    return log_;
  }

  std::shared_ptr<plat::MidiRecordSink> sink_;
  fs::path dir_;
  std::mutex log_mutex_;
  std::vector<std::string> log_;
};

// Two tracks with tempo changes, running status and meta events to drop.
Bytes two_track_song() {
  // At division 96, track 0 sets volume at tick 96 and changes the tempo there from 500000 to
  // 250000 microseconds a quarter. Its note-on is at 192 and its end at 288. Track 1 has a note-on
  // at 48, a running-status note-on at 96 and the first note's off at 192, ending at 288. The
  // texts are meta events that are dropped.
  Track t0, t1;
  t0.text(0, "song").tempo(0, 500000).ev(96, {0xB0, 7, 100}).tempo(0, 250000)
      .ev(96, {0x90, 60, 100}).end(96);
  t1.text(10, "x").ev(38, {0x91, 62, 90}).raw({48, 64, 91}).ev(96, {0x81, 62, 0}).end(96);
  return smf(1, 96, {t0, t1});
}

TEST_F(MidiPlayerTest, PlaysTheMergedEventsAtTheirTimesAndSilencesNotesAtTheEnd) {
  const std::string path = write("song.mid", two_track_song());
  {
    MidiPlayer player(&g_window);
    ASSERT_EQ(player.Play(path.c_str()), 0);
    ASSERT_TRUE(g_posts.wait_for(1));
    // The length is the last end-of-track tick of the two tracks.
    EXPECT_EQ(player.stream_state()->length, 288u);
  }
  struct Want {
    plat::MidiRecordSink::Kind kind;
    uint32_t msg;
    uint64_t tick;
    double ms;
  };
  using K = plat::MidiRecordSink::Kind;
  // Times follow the tempo map: 96 ticks at 500 ms a quarter reach 500 ms, so tick 48 falls at 250
  // ms. After the change each 96 ticks take 250 ms, putting 192 at 750 and 288 at 1000.
  const std::vector<Want> want = {
      {K::Short, 0x5A3E91, 48, 250.0},  {K::Short, 0x6407B0, 96, 500.0},
      {K::Short, 0x5B4091, 96, 500.0},  {K::Short, 0x643C90, 192, 750.0},
      {K::Short, 0x003E81, 192, 750.0},
      // The stream lasts to the file's last tick; the events at that tick
      // are not sent, and closing the stream there ends the notes still
      // sounding.
      {K::Short, 0x003C80, 288, 1000.0}, {K::Short, 0x004081, 288, 1000.0},
      {K::Silence, 0, 288, 1000.0},
  };
  const auto got = recorded();
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].kind, want[i].kind) << i;
    EXPECT_EQ(got[i].msg, want[i].msg) << i;
    EXPECT_EQ(got[i].tick, want[i].tick) << i;
    EXPECT_NEAR(got[i].ms, want[i].ms, 0.01) << i;
  }
  // A play that is never restarted posts exactly one end message, even though the player is
  // destroyed after it.
  EXPECT_EQ(g_posts.all().size(), 1u);
}

// The usual layout: the last chord's note-offs and the end of the track
// on the last tick, after a rest in another track. Every loop lasts the
// file's length at its tempo, the rest included, and the last chord sounds
// from its note-on to that end.
TEST_F(MidiPlayerTest, EveryLoopLastsTheFilesLengthAndTheLastChordSoundsToTheEnd) {
  Track conductor, chords;
  // At division 480 the tempo goes from 625000 to 500000 at tick 960. The conductor ends at 1920,
  // which sets the length.
  conductor.tempo(0, 625000).tempo(960, 500000).end(960);
  // Events fall at 0 and 480, then the chord at 1440, with its note-offs and end at 1920.
  chords.ev(0, {0xC0, 4}).ev(0, {0x90, 60, 90}).ev(480, {0x80, 60, 0});  // then a rest of 960 ticks
  chords.ev(960, {0x90, 64, 80}).ev(0, {0x90, 67, 80}).ev(0, {0x90, 71, 80});
  chords.ev(480, {0x80, 64, 0}).ev(0, {0x80, 67, 0}).ev(0, {0x80, 71, 0}).end(0);
  const std::string path = write("loop.mid", smf(1, 480, {conductor, chords}));
  {
    MidiPlayer player(&g_window);
    ASSERT_EQ(player.Play(path.c_str()), 0);
    EXPECT_EQ(player.stream_state()->length, 1920u);
    for (size_t n = 1; n <= 3; ++n) {
      ASSERT_TRUE(g_posts.wait_for(n));
      // Restarting on the first two end messages gives three plays; the third stays ended until
      // the player is destroyed.
      if (n < 3) player.OnMessage(MIDI_MUSIC_END_MSG);
    }
  }
  // 960 ticks at 625 ms a quarter, then 960 at 500 ms.
  const double lengthMs = 2 * 625.0 + 2 * 500.0, chordMs = 2 * 625.0 + 500.0;
  const auto p = plays(recorded());
  ASSERT_EQ(p.size(), 3u);
  for (const auto& one : p) {
    // Program, note, note-off, the chord's three notes, their three
    // note-offs at the close, and the close.
    ASSERT_EQ(one.size(), 10u);
    EXPECT_EQ(one.back().kind, plat::MidiRecordSink::Silence);
    EXPECT_EQ(one.back().tick, 1920u);
    EXPECT_NEAR(one.back().ms, lengthMs, 0.01) << "the loop's period";
    for (size_t i = 3; i < 6; ++i) {
      EXPECT_EQ(one[i].msg & 0xF0, 0x90u);
      EXPECT_EQ(one[i].tick, 1440u);
      EXPECT_NEAR(one[i].ms, chordMs, 0.01);
      // The mask keeps the channel and the note and drops the velocity, so note-on 0x504090 must
      // close with 0x004080.
      EXPECT_EQ(one[i + 3].msg, 0x80u | (one[i].msg & 0xFF0F));  // its note-off
      EXPECT_EQ(one[i + 3].tick, 1920u);
      EXPECT_NEAR(one[i + 3].ms - one[i].ms, lengthMs - chordMs, 0.01) << "the last chord's duration";
    }
  }
}

TEST_F(MidiPlayerTest, LongSysExArrivesWholeAndRmidPlaysLikeItsMidiData) {
  Bytes payload(3000);
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = uint8_t(i * 7 % 0x7F);
  payload.back() = 0xF7;
  Track t;
  // Ticks: program at 0, a 3000-byte F0 SysEx at 10, note-on at 20, a short F7 SysEx at 21,
  // note-off at 31 and the end at 32. No note is left sounding at the close.
  t.ev(0, {0xC0, 5}).sysex(10, 0xF0, payload).ev(10, {0x90, 70, 80}).sysex(1, 0xF7, {0x7F, 0x01})
      .ev(10, {0x80, 70, 0}).end(1);
  const Bytes midi = smf(0, 480, {t});
  const std::string plain = write("sysex.mid", midi);
  const std::string wrapped = write("sysex.rmi", rmid(midi));
  for (const std::string& path : {plain, wrapped}) {
    MidiPlayer player(&g_window);
    ASSERT_EQ(player.Play(path.c_str()), 0) << path;
    ASSERT_TRUE(g_posts.wait_for(1));
    // Cleared so that the next path's wait_for(1) waits for its own end message, not this one.
    g_posts.clear();
  }
  const auto p = plays(recorded());
  ASSERT_EQ(p.size(), 2u);
  // The plain file and its RMID wrapper must record the same events at the same ticks.
  EXPECT_TRUE(same(p[0], p[1]));
  const auto& got = p[0];
  // Program, the long SysEx, note-on, the F7 SysEx, note-off and the silence.
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(got[0].msg, 0x05C0u);
  ASSERT_EQ(got[1].kind, plat::MidiRecordSink::Long);
  Bytes want{0xF0};
  want.insert(want.end(), payload.begin(), payload.end());
  // The F0 form arrives as one event, the F0 put back in front of the stored 3000 bytes.
  EXPECT_EQ(got[1].data, want);
  EXPECT_EQ(got[1].tick, 10u);
  EXPECT_EQ(got[2].msg, 0x504690u);
  EXPECT_EQ(got[3].data, (Bytes{0x7F, 0x01}));
  EXPECT_EQ(got[4].msg, 0x004680u);
  EXPECT_EQ(got[4].tick, 31u);
}

TEST_F(MidiPlayerTest, EndMessageComesOncePerPlayAndRestartsFromTheStart) {
  const std::string path = write("song.mid", two_track_song());
  const MidiStreamState* state = nullptr;
  {
    MidiPlayer player(&g_window);
    // Taken before Play; every end message carries this pointer as its wparam.
    state = player.stream_state();
    ASSERT_EQ(player.Play(path.c_str()), 0);
    for (size_t n = 1; n <= 3; ++n) {
      ASSERT_TRUE(g_posts.wait_for(n));
      const auto post = g_posts.all().back();
      EXPECT_EQ(post.window, &g_window);
      // Compared as a plain number here, while the restart below goes through MIDI_MUSIC_END_MSG.
      EXPECT_EQ(post.msg, 1044u);
      EXPECT_EQ(post.wparam, reinterpret_cast<uintptr_t>(state));
      EXPECT_EQ(post.lparam, 1);
      // Every buffer is back and the stream is closed.
      EXPECT_EQ(free_buffers(state), 4u);
      EXPECT_EQ(state->outstanding.load(), 0u);
      EXPECT_EQ(state->state.load(), MPL_STATE_LOADED);
      player.OnMessage(1043);  // other messages change nothing
      if (n < 3) player.OnMessage(MIDI_MUSIC_END_MSG);
    }
  }
  EXPECT_EQ(g_posts.all().size(), 3u);
  const auto p = plays(recorded());
  ASSERT_EQ(p.size(), 3u);
  EXPECT_TRUE(same(p[0], p[1]));
  EXPECT_TRUE(same(p[0], p[2]));
}

TEST_F(MidiPlayerTest, LoopsManyTimesWithoutLosingBuffers) {
  // A long SysEx follows 300 notes, played 26 times. After each end all 4 buffers must be free
  // again before the restart.
  Bytes payload(2500, 0x11);
  payload.back() = 0xF7;
  Track t;
  for (int i = 0; i < 300; ++i) t.ev(1, {0x90, uint8_t(i % 128), 1});
  t.sysex(1, 0xF0, payload).end(1);
  const std::string path = write("long.mid", smf(0, 96, {t}));
  MidiPlayer player(&g_window);
  ASSERT_EQ(player.Play(path.c_str()), 0);
  for (size_t n = 1; n <= 25; ++n) {
    ASSERT_TRUE(g_posts.wait_for(n));
    ASSERT_EQ(free_buffers(player.stream_state()), 4u);
    player.OnMessage(MIDI_MUSIC_END_MSG);
  }
  ASSERT_TRUE(g_posts.wait_for(26));
  const auto p = plays(recorded());
  ASSERT_EQ(p.size(), 26u);
  for (const auto& one : p) ASSERT_TRUE(same(one, p[0]));
}

TEST_F(MidiPlayerTest, DestroyingThePlayerInAnyStateClosesTheStream) {
  const std::string song = write("song.mid", two_track_song());
  Track slow;
  // 400 notes of 96 ticks on and 96 off make 76800 ticks, far beyond the 5 ms the real-time player
  // gets before it is destroyed.
  for (int i = 0; i < 400; ++i) slow.ev(96, {0x90, 60, 100}).ev(96, {0x80, 60, 0});
  slow.end(0);
  const std::string long_song = write("slow.mid", smf(0, 96, {slow}));

  { MidiPlayer unused(&g_window); }
  {
    MidiPlayer failed(&g_window);
    EXPECT_EQ(failed.Play((dir_ / "missing.mid").string().c_str()), MCIERR_INVALID_FILE);
  }
  {
    // Playing in real time, far from its end.
    plat::set_midi_realtime(true);
    MidiPlayer playing(&g_window);
    ASSERT_EQ(playing.Play(long_song.c_str()), 0);
    std::this_thread::sleep_for(5ms);
  }
  plat::set_midi_realtime(false);
  // None of the three players above may post an end message.
  EXPECT_TRUE(g_posts.all().empty());
  {
    MidiPlayer ended(&g_window);
    ASSERT_EQ(ended.Play(song.c_str()), 0);
    ASSERT_TRUE(g_posts.wait_for(1));
  }
  // Odd rounds restart right after the end message and then destroy the restarted player. Even
  // rounds destroy the player while its play may still run or its end message may be on the way.
  // Every third round yields to shift the timing.
  for (int i = 0; i < 30; ++i) {  // while the end is on its way, or just restarted
    g_posts.clear();
    MidiPlayer racing(&g_window);
    ASSERT_EQ(racing.Play(song.c_str()), 0);
    if (i % 2) {
      ASSERT_TRUE(g_posts.wait_for(1));
      racing.OnMessage(MIDI_MUSIC_END_MSG);
    }
    if (i % 3 == 0) std::this_thread::yield();
  }
  // Every stream opened by the 30 rounds must close.
  EXPECT_TRUE(wait_until([] { return plat::midi_streams_alive() == 0; }));
}

TEST_F(MidiPlayerTest, FilesThatCannotBePlayedGiveTheirCodeAndPlayNothing) {
  Track good;
  good.ev(0, {0x90, 60, 100}).ev(10, {0x80, 60, 0}).end();
  Bytes header5 = smf(0, 96, {good});
  header5[7] = 5;
  Track tempo4;
  tempo4.meta(0, 0x51, {7, 0xA1, 0x20, 0}).end();
  Track no_status;
  no_status.raw({0x00, 60, 100}).end();
  Track long_delta;
  long_delta.raw({0x80, 0x80, 0x80, 0x80, 0x01, 0x90, 1, 1}).end();
  Track huge_sysex;
  huge_sysex.raw({0x00, 0xF0, 0xFF, 0xFF, 0xFF, 0x7F, 0xF7}).end();
  // Dropping the last 5 bytes cuts into the track's final events.
  Bytes cut = smf(0, 96, {good});
  cut.resize(cut.size() - 5);
  Bytes rmid_no_data = rmid(smf(0, 96, {good}));
  // Renames the RIFF data chunk id at offset 24, leaving the wrapper no chunk to play.
  std::copy_n("DATA", 4, rmid_no_data.begin() + 24);

  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"empty.mid", {}},
      {"text.mid", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
      {"header5.mid", header5},
      {"tempo4.mid", smf(0, 96, {tempo4})},
      {"nostatus.mid", smf(0, 96, {no_status})},
      {"longdelta.mid", smf(0, 96, {long_delta})},
      {"hugesysex.mid", smf(0, 96, {huge_sysex})},
      {"cut.mid", cut},
      {"nodata.rmi", rmid_no_data},
  };
  for (const Case& c : cases) {
    MidiPlayer player(&g_window);
    EXPECT_EQ(player.Play(write(c.name, c.bytes).c_str()), MCIERR_INVALID_FILE) << c.name;
    // A refused file opens no stream.
    EXPECT_EQ(plat::midi_streams_alive(), 0u) << c.name;
    // With nothing loaded, the end message must leave the state EMPTY.
    player.OnMessage(MIDI_MUSIC_END_MSG);  // nothing loaded: nothing happens
    EXPECT_EQ(player.stream_state()->state.load(), MPL_STATE_EMPTY);
  }
  {
    MidiPlayer player(&g_window);
    EXPECT_EQ(player.Play((dir_ / "missing.mid").string().c_str()), MCIERR_INVALID_FILE);
    // A null path gets the same code as a missing file.
    EXPECT_EQ(player.Play(nullptr), MCIERR_INVALID_FILE);
  }
  // No refusal reaches the sink or the poster.
  EXPECT_TRUE(recorded().empty());
  EXPECT_TRUE(g_posts.all().empty());
  EXPECT_FALSE(log().empty());  // failures are logged, not shown
}

TEST_F(MidiPlayerTest, SecondPlayIsRefusedAndTheMusicGoesOn) {
  const std::string path = write("song.mid", two_track_song());
  MidiPlayer player(&g_window);
  ASSERT_EQ(player.Play(path.c_str()), 0);
  // A second Play during the first is refused and does not restart it, so one play is recorded.
  EXPECT_EQ(player.Play(path.c_str()), MCIERR_UNSUPPORTED_FUNCTION);
  ASSERT_TRUE(g_posts.wait_for(1));
  EXPECT_EQ(plays(recorded()).size(), 1u);
}

TEST_F(MidiPlayerTest, MusicWithoutLengthPlaysOnceAndIsNotLooped) {
  Track t;
  // Every event and the end fall at tick 0, so the length is 0.
  t.ev(0, {0xC0, 3}).ev(0, {0xB0, 7, 90}).end(0);
  const std::string path = write("still.mid", smf(0, 96, {t}));
  MidiPlayer player(&g_window);
  ASSERT_EQ(player.Play(path.c_str()), 0);
  // The play returns to LOADED and its stream closes on its own with no end message posted, and
  // all 4 buffers come back.
  ASSERT_TRUE(wait_until([&] { return player.stream_state()->state.load() == MPL_STATE_LOADED; }));
  ASSERT_TRUE(wait_until([] { return plat::midi_streams_alive() == 0; }));
  EXPECT_TRUE(g_posts.all().empty());
  EXPECT_EQ(free_buffers(player.stream_state()), 4u);
}

}  // namespace
