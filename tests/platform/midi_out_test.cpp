/*
 * Drives the MIDI stream API against a recording sink. Events packs stream events into bytes and
 * Buffer wraps them in a header, while Done collects the headers handed back to the callback and
 * wakes waiters. The usual order of calls is open, set TimeDiv, prepare, stream_out, restart, wait
 * for done, then unprepare and close. The MidiOut fixture turns off real-time scheduling, and each
 * test's TearDown checks that every stream is gone.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "platform/midi_out.h"
#include "platform/sound_device.h"
#include "platform/sound_log.h"

namespace {

using namespace plat;

// Builds one buffer of stream events.
struct Events {
  std::vector<uint8_t> bytes;
  // Appends v in little-endian order, low byte first.
  void u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
  }
  // Each event is three little-endian words: ticks since the previous event, a zero word, and the
  // event word. A short message packs status | d1 << 8 | d2 << 16, so 0x90, 60, 100 becomes
  // 0x643C90.
  Events& shortm(uint32_t delta, uint8_t status, uint8_t d1, uint8_t d2 = 0) {
    u32(delta);
    u32(0);
    u32(midi_event_word(MIDI_EVT_SHORT, status | d1 << 8 | d2 << 16));
    return *this;
  }
  Events& tempo(uint32_t delta, uint32_t us) {
    u32(delta);
    u32(0);
    u32(midi_event_word(MIDI_EVT_TEMPO, us));
    return *this;
  }
  Events& nop(uint32_t delta) {
    u32(delta);
    u32(0);
    u32(midi_event_word(MIDI_EVT_NOP, 0));
    return *this;
  }
  // The event word carries the data length, and the data follows padded with zeros to a multiple
  // of 4, so 5 bytes get 3 bytes of padding.
  Events& longm(uint32_t delta, std::vector<uint8_t> data) {
    u32(delta);
    u32(0);
    u32(midi_event_word(MIDI_EVT_LONG, uint32_t(data.size())));
    bytes.insert(bytes.end(), data.begin(), data.end());
    while (bytes.size() % 4) bytes.push_back(0);
    return *this;
  }
};

// A header that owns its data.
struct Buffer {
  std::vector<uint8_t> data;
  MidiHeader hdr;
  explicit Buffer(const Events& e, size_t capacity = 0) : data(e.bytes) {
    // The buffer holds at least 4 bytes, and more if capacity asks for it; bytes_recorded counts
    // only the event bytes, so buffer_length can be larger.
    data.resize(std::max(capacity, std::max<size_t>(data.size(), 4)));
    hdr.data = data.data();
    hdr.buffer_length = uint32_t(data.size());
    hdr.bytes_recorded = uint32_t(e.bytes.size());
  }
};

// Collects the headers handed back by the done callback.
struct Done {
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<MidiHeader*> headers;
  std::vector<uint32_t> flags;
  bool close_inside = false;
  int close_result = -1;

  // Only MIDI_MSG_DONE is recorded. With close_inside set, the header is unprepared and the stream
  // closed from inside the callback before the mutex is taken, and the flags are copied at
  // callback time.
  static void proc(MidiStream* s, uint32_t msg, uintptr_t instance, MidiHeader* h, uintptr_t) {
    auto* self = reinterpret_cast<Done*>(instance);
    if (msg != MIDI_MSG_DONE) return;
    int r = -1;
    if (self->close_inside) {
      midi_unprepare_header(s, h);
      r = midi_stream_close(s);
    }
    std::lock_guard<std::mutex> lock(self->mutex);
    self->headers.push_back(h);
    self->flags.push_back(h->flags);
    if (self->close_inside) self->close_result = r;
    self->cv.notify_all();
  }
  // Waits (with a generous safety timeout) for n headers in all.
  bool wait(size_t n) {
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate guards against spurious wakeups; after the timeout wait returns false instead
    // of hanging the test.
    return cv.wait_for(lock, std::chrono::seconds(30), [&] { return headers.size() >= n; });
  }
};

// Polls midi_streams_alive once a millisecond for up to 30 seconds and reports whether the count
// reached zero.
bool wait_streams_gone() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (midi_streams_alive() != 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return midi_streams_alive() == 0;
}

class MidiOut : public ::testing::Test {
 protected:
  void SetUp() override {
    set_midi_realtime(false);
    sink = std::make_shared<MidiRecordSink>();
    // The factory hands back the same shared recorder each time, so every stream opened in a test
    // records into one sink.
    set_midi_sink_factory([s = sink] { return s; });
  }
  void TearDown() override {
    set_midi_sink_factory({});
    set_midi_realtime(true);
    EXPECT_TRUE(wait_streams_gone());
  }
  MidiStream* open(uint32_t timediv = 480) {
    MidiStream* s = nullptr;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    EXPECT_EQ(midi_stream_open(&s, MIDI_MAPPER_ID, &Done::proc, reinterpret_cast<uintptr_t>(&done)),
              MIDI_OK);
    EXPECT_EQ(midi_stream_set_property(s, MidiProp::TimeDiv, timediv), MIDI_OK);
    return s;
  }
  void queue(MidiStream* s, Buffer& b) {
    ASSERT_EQ(midi_prepare_header(s, &b.hdr), MIDI_OK);
    ASSERT_EQ(midi_stream_out(s, &b.hdr), MIDI_OK);
  }
  std::vector<MidiRecordSink::Event> of_kind(MidiRecordSink::Kind k) {
    std::vector<MidiRecordSink::Event> v;
    for (auto& e : sink->events())
      if (e.kind == k) v.push_back(e);
    return v;
  }
  std::shared_ptr<MidiRecordSink> sink;
  Done done;
};

TEST(MidiOutDevice, CountAndCaps) {
  EXPECT_GE(midi_out_device_count(), 1u);
  MidiOutCaps caps;
  EXPECT_EQ(midi_out_caps(MIDI_MAPPER_ID, &caps), MIDI_OK);
  EXPECT_FALSE(caps.name.empty());
  EXPECT_EQ(caps.channel_mask, 0xFFFF);
  EXPECT_EQ(midi_out_caps(7, &caps), MIDI_ERR_BAD_DEVICE);
  // s starts non-null so the test can show that a failed open writes nullptr; device 7 is refused.
  MidiStream* s = reinterpret_cast<MidiStream*>(1);
  EXPECT_EQ(midi_stream_open(&s, 7, nullptr, 0), MIDI_ERR_BAD_DEVICE);
  EXPECT_EQ(s, nullptr);
}

// Tempo changes in the middle of a buffer; deltas run on across buffers.
TEST_F(MidiOut, EventsCarryTheirTickAndTime) {
  // At 480 ticks a quarter note and the starting 500000 µs a quarter (120 bpm), a tick lasts
  // 500000 / 480 µs, so tick 480 falls at 500 ms.
  MidiStream* s = open(480);
  uint32_t v = 0;
  midi_stream_get_property(s, MidiProp::TimeDiv, &v);
  EXPECT_EQ(v, 480u);
  Events a, b;
  // After tempo 250000, 480 more ticks take 250 ms (tick 960, 750 ms); the nop adds no Short
  // event, but its 240-tick delta still counts.
  a.shortm(0, 0x90, 60, 100)           // tick 0, 0 ms (120 bpm)
      .tempo(480, 250000)              // tick 480, 500 ms, then 240 bpm
      .shortm(0, 0xC1, 5)              // tick 480, 500 ms
      .nop(240)                        // tick 720
      .shortm(240, 0x80, 60, 0);       // tick 960, 750 ms
  // The delta runs on from buffer a: 240 ticks at 250000 µs a quarter add 125 ms (tick 1200, 875
  // ms), and 480 ticks at 1000000 µs a quarter add 1000 ms (1875 ms).
  b.shortm(240, 0x90, 62, 90)          // tick 1200, 875 ms
      .tempo(0, 1000000)               // 60 bpm from tick 1200
      .shortm(480, 0x80, 62, 0);       // tick 1680, 1875 ms
  Buffer ba(a), bb(b);
  queue(s, ba);
  queue(s, bb);
  EXPECT_EQ(midi_stream_restart(s), MIDI_OK);
  ASSERT_TRUE(done.wait(2));
  EXPECT_EQ(done.headers[0], &ba.hdr);
  EXPECT_EQ(done.headers[1], &bb.hdr);
  // Each returned header has DONE set and INQUEUE cleared.
  for (uint32_t f : done.flags) EXPECT_EQ(f & (MIDIHDR_DONE | MIDIHDR_INQUEUE), uint32_t(MIDIHDR_DONE));

  struct Want {
    uint32_t msg;
    uint64_t tick;
    double ms;
  } want[] = {{0x643C90, 0, 0},      {0x05C1, 480, 500},     {0x3C80, 960, 750},
              {0x5A3E90, 1200, 875}, {0x3E80, 1680, 1875}};
  // Expected words pack status | d1 << 8 | d2 << 16; for example 0xC1 with d1 5 gives 0x05C1.
  auto ev = of_kind(MidiRecordSink::Short);
  ASSERT_EQ(ev.size(), std::size(want));
  for (size_t i = 0; i < ev.size(); ++i) {
    EXPECT_EQ(ev[i].msg, want[i].msg) << i;
    EXPECT_EQ(ev[i].tick, want[i].tick) << i;
    EXPECT_NEAR(ev[i].ms, want[i].ms, 1e-6) << i;
  }
  uint64_t ticks = 0;
  double ms = 0;
  // After playback the position is the tick and time of the last event.
  midi_stream_position(s, &ticks, &ms);
  EXPECT_EQ(ticks, 1680u);
  EXPECT_NEAR(ms, 1875, 1e-6);
  EXPECT_EQ(midi_unprepare_header(s, &ba.hdr), MIDI_OK);
  EXPECT_EQ(midi_unprepare_header(s, &bb.hdr), MIDI_OK);
  EXPECT_EQ(midi_stream_close(s), MIDI_OK);
}

// A SysEx message split into pieces across buffers reaches the sink whole;
// other long events pass as they are.
TEST_F(MidiOut, SplitSysExIsDeliveredWhole) {
  MidiStream* s = open();
  Events a, b, c;
  // The SysEx starts with 0xF0 in a, continues in b and ends with 0xF7 in c. The sink gets one
  // 9-byte message at tick 10, where its first piece sat; the 0x42 message at delta 5 lands at 10
  // + 5 = 15.
  a.shortm(0, 0xB0, 7, 100).longm(10, {0xF0, 0x7E, 0x7F, 0x09, 0x01});
  b.longm(0, {0x02, 0x03});
  c.longm(0, {0x04, 0xF7}).longm(5, {0x42, 0x43, 0x44});
  Buffer ba(a), bb(b), bc(c);
  queue(s, ba);
  queue(s, bb);
  queue(s, bc);
  midi_stream_restart(s);
  ASSERT_TRUE(done.wait(3));
  auto ev = of_kind(MidiRecordSink::Long);
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(ev[0].data, (std::vector<uint8_t>{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0x02, 0x03, 0x04, 0xF7}));
  EXPECT_EQ(ev[0].tick, 10u);
  EXPECT_EQ(ev[1].data, (std::vector<uint8_t>{0x42, 0x43, 0x44}));
  EXPECT_EQ(ev[1].tick, 15u);
  EXPECT_EQ(midi_stream_close(s), MIDI_OK);
}

TEST_F(MidiOut, BadBuffersAndHandlesAreRefused) {
  MidiStream* s = open();
  Events e;
  e.shortm(0, 0x90, 1, 1);
  Buffer unprepared(e);
  // stream_out refuses a header that was never prepared.
  EXPECT_EQ(midi_stream_out(s, &unprepared.hdr), MIDI_ERR_UNPREPARED);
  Buffer too_long(e);
  // bytes_recorded claims 4 bytes more than the buffer holds; prepare is not checked here, but
  // stream_out refuses the header.
  too_long.hdr.bytes_recorded = too_long.hdr.buffer_length + 4;
  midi_prepare_header(s, &too_long.hdr);
  EXPECT_EQ(midi_stream_out(s, &too_long.hdr), MIDI_ERR_INVALID_PARAM);
  MidiHeader empty;
  EXPECT_EQ(midi_prepare_header(s, &empty), MIDI_ERR_INVALID_PARAM);
  // A TimeDiv of 0 is refused.
  EXPECT_EQ(midi_stream_set_property(s, MidiProp::TimeDiv, 0), MIDI_ERR_INVALID_PARAM);

  // A long event whose length runs past the buffer, and a truncated head:
  // the rest of the buffer is dropped, the buffer still comes back.
  Events bad;
  // b1 is 28 bytes: a valid note-on, then an event head whose long length 0xFFFFFF runs far past
  // the buffer, then one more word.
  bad.shortm(0, 0x90, 2, 2);
  bad.u32(0);
  bad.u32(0);
  bad.u32(midi_event_word(MIDI_EVT_LONG, 0xFFFFFF));
  bad.u32(0);
  Buffer b1(bad);
  Events cut;
  cut.shortm(0, 0x90, 3, 3);
  Buffer b2(cut);
  // Recording only 8 bytes cuts b2's first 12-byte event short, so nothing in b2 plays.
  b2.hdr.bytes_recorded = 8;
  queue(s, b1);
  queue(s, b2);
  // While b1 is queued, sending it again, unpreparing it and closing the stream are all refused
  // with STILL_PLAYING.
  EXPECT_EQ(midi_stream_out(s, &b1.hdr), MIDI_ERR_STILL_PLAYING);
  EXPECT_EQ(midi_unprepare_header(s, &b1.hdr), MIDI_ERR_STILL_PLAYING);
  EXPECT_EQ(midi_stream_close(s), MIDI_ERR_STILL_PLAYING);
  midi_stream_restart(s);
  ASSERT_TRUE(done.wait(2));
  auto ev = of_kind(MidiRecordSink::Short);
  ASSERT_EQ(ev.size(), 1u);
  // Only b1's first note-on, 0x90 with 2 and 2, reaches the sink.
  EXPECT_EQ(ev[0].msg, 0x0202'90u);
  EXPECT_EQ(midi_stream_close(s), MIDI_OK);

  // After a close, and for a pointer that was never a stream, every call reports an invalid
  // handle.
  EXPECT_EQ(midi_stream_close(s), MIDI_ERR_INVALID_HANDLE);
  EXPECT_EQ(midi_stream_out(s, &b1.hdr), MIDI_ERR_INVALID_HANDLE);
  EXPECT_EQ(midi_stream_restart(nullptr), MIDI_ERR_INVALID_HANDLE);
  EXPECT_EQ(midi_out_reset(reinterpret_cast<MidiStream*>(&e)), MIDI_ERR_INVALID_HANDLE);
}

// Reset gives back every queued buffer, in order, and silences the notes
// that sound; the position starts afresh.
TEST_F(MidiOut, ResetReturnsEveryBufferAndSilences) {
  MidiStream* s = open(96);
  Events on;
  // After this buffer, note 64 on channel 2 and note 60 on channel 0 are still sounding; note 61
  // gets its own note-off.
  on.shortm(0, 0x92, 64, 100).shortm(10, 0x90, 60, 100).shortm(0, 0x90, 61, 100).shortm(0, 0x80, 61, 0);
  Buffer first(on);
  queue(s, first);
  midi_stream_restart(s);
  ASSERT_TRUE(done.wait(1));
  // Pausing before queuing keeps b1 to b3 waiting in the queue when the reset comes.
  midi_stream_pause(s);
  Events later;
  later.shortm(1, 0x90, 70, 1);
  Buffer b1(later), b2(later), b3(later);
  queue(s, b1);
  queue(s, b2);
  queue(s, b3);
  EXPECT_EQ(midi_out_reset(s), MIDI_OK);
  ASSERT_TRUE(done.wait(4));
  // headers[0] is first; reset returns the three queued buffers in the order they were queued.
  EXPECT_EQ(done.headers[1], &b1.hdr);
  EXPECT_EQ(done.headers[2], &b2.hdr);
  EXPECT_EQ(done.headers[3], &b3.hdr);
  for (uint32_t f : done.flags) EXPECT_EQ(f & MIDIHDR_INQUEUE, 0u);

  auto ev = sink->events();
  // The two notes still on get note-offs, then the sink's silence.
  ASSERT_GE(ev.size(), 3u);
  EXPECT_EQ(ev.back().kind, MidiRecordSink::Silence);
  std::vector<uint32_t> offs;
  for (auto& e : ev)
    if (e.kind == MidiRecordSink::Short && (e.msg & 0xF0) == 0x80) offs.push_back(e.msg);
  // 0x3D80 is the buffer's own note-off for 61; reset then adds note 60 on channel 0 and note 64
  // on channel 2.
  EXPECT_EQ(offs, (std::vector<uint32_t>{0x3D80, 0x3C80, 0x4082}));
  // No note-on for note 70, the note in the reset buffers, may reach the sink.
  for (auto& e : ev)
    if (e.kind == MidiRecordSink::Short && (e.msg & 0xFF) == 0x90 && ((e.msg >> 8) & 0x7F) == 70)
      ADD_FAILURE() << "a reset buffer was played";

  // ticks starts at 99 so the test sees position overwrite it with 0.
  uint64_t ticks = 99;
  midi_stream_position(s, &ticks, nullptr);
  EXPECT_EQ(ticks, 0u);
  // The stream plays again after a reset.
  sink->clear();
  // b1 was never unprepared, so it can be queued again; its delta of 1 lands at tick 1, which
  // shows the position started again from 0.
  queue(s, b1);
  midi_stream_restart(s);
  ASSERT_TRUE(done.wait(5));
  ASSERT_EQ(of_kind(MidiRecordSink::Short).size(), 1u);
  EXPECT_EQ(of_kind(MidiRecordSink::Short)[0].tick, 1u);
  EXPECT_EQ(midi_stream_close(s), MIDI_OK);
}

// The done callback may close the stream; notes left on are silenced.
TEST_F(MidiOut, CloseFromInsideTheCallback) {
  // The callback unprepares and closes the stream itself; afterwards the stream count must reach
  // zero and the PREPARED flag must be clear.
  done.close_inside = true;
  MidiStream* s = open();
  Events e;
  e.shortm(0, 0x95, 40, 90);
  Buffer b(e);
  queue(s, b);
  midi_stream_restart(s);
  ASSERT_TRUE(done.wait(1));
  EXPECT_TRUE(wait_streams_gone());
  EXPECT_EQ(done.close_result, MIDI_OK);
  EXPECT_EQ(b.hdr.flags & MIDIHDR_PREPARED, 0u);
  auto ev = sink->events();
  ASSERT_EQ(ev.size(), 3u);
  // The three events are the note-on, a note-off for channel 5 and note 40 (0x85 | 0x28 << 8),
  // then silence.
  EXPECT_EQ(ev[1].msg, 0x2885u);
  EXPECT_EQ(ev[2].kind, MidiRecordSink::Silence);
  EXPECT_EQ(midi_stream_close(s), MIDI_ERR_INVALID_HANDLE);
}

// Real-time scheduling: the stream waits for event times, pauses and goes
// on (nothing here asserts on durations).
TEST_F(MidiOut, RealTimePlayWithPause) {
  // Real-time scheduling is on only in this test. At 96 ticks a quarter and 100000 µs a quarter,
  // 10 ticks take about 10.4 ms.
  set_midi_realtime(true);
  MidiStream* s = open(96);
  Events e;
  e.tempo(0, 100000).shortm(10, 0x90, 50, 1).shortm(10, 0x80, 50, 0);  // about 10 ms apart
  Buffer b1(e), b2(e);
  queue(s, b1);
  queue(s, b2);
  midi_stream_restart(s);
  midi_stream_pause(s);
  midi_stream_restart(s);
  ASSERT_TRUE(done.wait(2));
  auto ev = of_kind(MidiRecordSink::Short);
  ASSERT_EQ(ev.size(), 4u);
  // Each buffer spans 20 ticks, so the last event of the second one falls at tick 40.
  EXPECT_EQ(ev[3].tick, 40u);
  EXPECT_EQ(midi_stream_close(s), MIDI_OK);
}


// A sink that is not ready until told, recording the wall time of each
// short message.
class LateSink : public MidiSink {
 public:
  // Records each short message with the moment it arrived.
  void short_msg(uint32_t msg, const MidiTime&) override {
    std::lock_guard<std::mutex> lock(mutex_);
    arrivals_.push_back({msg, std::chrono::steady_clock::now()});
  }
  void long_msg(const uint8_t*, size_t, const MidiTime&) override {}
  void silence(const MidiTime&) override {}
  bool ready() const override { return ready_.load(); }
  void make_ready() { ready_ = true; }
  std::vector<std::pair<uint32_t, std::chrono::steady_clock::time_point>> arrivals() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return arrivals_;
  }

 private:
  // The flag is atomic because it is read and written without the mutex.
  std::atomic<bool> ready_{false};
  // mutable so that the const arrivals() can lock it.
  mutable std::mutex mutex_;
  std::vector<std::pair<uint32_t, std::chrono::steady_clock::time_point>> arrivals_;
};

// A stream open on a sink that is not ready yet.
class MidiOutClock : public ::testing::Test {
 protected:
  void SetUp() override {
    // This fixture leaves real-time scheduling as it is, so the stream's waits take real time.
    set_midi_sink_factory([s = sink] { return s; });
    ASSERT_EQ(midi_stream_open(&s, MIDI_MAPPER_ID, &Done::proc, reinterpret_cast<uintptr_t>(&done)), MIDI_OK);
  }
  void TearDown() override {
    set_midi_sink_factory({});
    EXPECT_TRUE(wait_streams_gone());
  }
  std::shared_ptr<LateSink> sink = std::make_shared<LateSink>();
  Done done;
  MidiStream* s = nullptr;
};

// A started stream whose sink is not ready sends nothing and keeps its
// clock: once the sink is ready the music plays from its start with its
// own spacing, none of it squeezed to catch up. Pause, reset and close
// still work meanwhile.
TEST_F(MidiOutClock, AStreamWaitsForItsSinkFromTheStart) {
  ASSERT_EQ(midi_stream_set_property(s, MidiProp::TimeDiv, 100), MIDI_OK);
  // 500000 µs / 100 ticks = 5 ms a tick, so 30 ticks are 150 ms and the last note falls at tick
  // 60, 300 ms.
  Events e;  // 120 bpm, 100 ticks a quarter: 5 ms a tick
  e.shortm(0, 0xC0, 5).shortm(0, 0x90, 60, 100).shortm(30, 0x80, 60, 0).shortm(30, 0x90, 62, 100);
  Buffer b(e);
  ASSERT_EQ(midi_prepare_header(s, &b.hdr), MIDI_OK);
  ASSERT_EQ(midi_stream_out(s, &b.hdr), MIDI_OK);
  ASSERT_EQ(midi_stream_restart(s), MIDI_OK);
  // 400 ms is longer than the 300 ms of music, so a clock that ran on without the sink would
  // already be past the end.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));  // far longer than the music
  EXPECT_TRUE(sink->arrivals().empty());
  uint64_t ticks = 1;
  midi_stream_position(s, &ticks, nullptr);
  EXPECT_EQ(ticks, 0u);
  const auto ready_at = std::chrono::steady_clock::now();
  sink->make_ready();
  ASSERT_TRUE(done.wait(1));
  const auto got = sink->arrivals();
  ASSERT_EQ(got.size(), 4u);
  // ms(i) is the arrival time of event i measured from the first event; waited is the time from
  // make_ready to that first arrival.
  auto ms = [&](size_t i) { return std::chrono::duration<double, std::milli>(got[i].second - got[0].second).count(); };
  const double waited = std::chrono::duration<double, std::milli>(got[0].second - ready_at).count();
  EXPECT_LT(waited, 100.0);
  EXPECT_GE(ms(2), 150.0 - 1);  // tick 30: 150 ms after the first
  EXPECT_GE(ms(3), 300.0 - 1);  // tick 60: 300 ms
  // The lower bounds show the spacing was not squeezed, and the upper bound shows there was no
  // long stall.
  EXPECT_LT(ms(3), 300.0 + 200);
  EXPECT_EQ(midi_stream_close(s), MIDI_OK);
}

TEST_F(MidiOutClock, ResetAndCloseWhileTheSinkIsNotReady) {
  Events e;
  e.shortm(0, 0x90, 60, 100).shortm(10, 0x80, 60, 0);
  Buffer b(e);
  ASSERT_EQ(midi_prepare_header(s, &b.hdr), MIDI_OK);
  ASSERT_EQ(midi_stream_out(s, &b.hdr), MIDI_OK);
  ASSERT_EQ(midi_stream_restart(s), MIDI_OK);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // A reset while the sink is not ready still hands back the buffer, unplayed.
  ASSERT_EQ(midi_out_reset(s), MIDI_OK);
  ASSERT_TRUE(done.wait(1));  // the buffer comes back unplayed
  EXPECT_TRUE(sink->arrivals().empty());
  EXPECT_EQ(midi_stream_close(s), MIDI_OK);
}

// Restores the named environment variable on scope exit, to its old value or to unset.
struct EnvGuard {
  std::string name, old;
  bool had;
  explicit EnvGuard(const char* n) : name(n) {
    const char* v = std::getenv(n);
    had = v != nullptr;
    if (had) old = v;
  }
  ~EnvGuard() {
    if (had)
      setenv(name.c_str(), old.c_str(), 1);
    else
      unsetenv(name.c_str());
  }
};

TEST(MidiOutSinks, MissingSoundFontGivesASilentSinkLoggedOnce) {
  EnvGuard env("VANTREL_SOUNDFONT");
  set_midi_realtime(false);
  // A new name each run: each missing font is logged once per process.
  static int run = 0;
  // run is static, so each run of the test in the same process (for example with --gtest_repeat)
  // uses a font name not logged before.
  const std::string font = "vantrel-test-font-" + std::to_string(++run) + ".sf2";
  setenv("VANTREL_SOUNDFONT", ("/nonexistent/" + font).c_str(), 1);
  // An empty result means no usable sound font.
  EXPECT_EQ(midi_find_soundfont(), "");
  std::vector<std::string> lines;
  std::mutex m;
  // lines is only touched under m.
  set_sound_log_hook([&](const std::string& l) {
    std::lock_guard<std::mutex> lock(m);
    lines.push_back(l);
  });
  Done done;
  for (int round = 0; round < 2; ++round) {
    MidiStream* s = nullptr;
    ASSERT_EQ(midi_stream_open(&s, 0, &Done::proc, reinterpret_cast<uintptr_t>(&done)), MIDI_OK);
    Events e;
    e.shortm(0, 0x90, 60, 100).shortm(10, 0x80, 60, 0);
    Buffer b(e);
    midi_prepare_header(s, &b.hdr);
    midi_stream_out(s, &b.hdr);
    midi_stream_restart(s);
    // done is shared by both rounds, so round r waits for r + 1 headers in all.
    ASSERT_TRUE(done.wait(size_t(round) + 1));  // buffers still come back
    EXPECT_EQ(midi_stream_close(s), MIDI_OK);
  }
  set_sound_log_hook({});
  set_midi_realtime(true);
  size_t mentions = 0;
  for (auto& l : lines)
    if (l.find(font) != std::string::npos) ++mentions;
  // Two streams were opened, but the missing font is mentioned in only one log line.
  EXPECT_EQ(mentions, 1u);
}

// The configured sound font counts when VANTREL_SOUNDFONT is not set; the
// environment wins over it; a configured font that does not exist gives
// none (the music is then silent, as for a missing VANTREL_SOUNDFONT).
TEST(MidiOutSinks, ConfiguredSoundFontBetweenTheEnvironmentAndTheDefaults) {
  EnvGuard env("VANTREL_SOUNDFONT");
  unsetenv("VANTREL_SOUNDFONT");
  // fallback is the font found with nothing configured; it is compared again once the
  // configuration is cleared.
  const std::string fallback = midi_find_soundfont();
  char name[] = "/tmp/vantrel_font_XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  midi_set_soundfont(name);
  EXPECT_EQ(midi_find_soundfont(), name);
  // A configured font that does not exist gives "" rather than falling back.
  midi_set_soundfont(std::string(name) + ".missing");
  EXPECT_EQ(midi_find_soundfont(), "");
  midi_set_soundfont(name);
  // The environment overrides a configured font that exists, even when the environment names a
  // file that does not.
  setenv("VANTREL_SOUNDFONT", "/nonexistent/other.sf2", 1);
  EXPECT_EQ(midi_find_soundfont(), "");
  unsetenv("VANTREL_SOUNDFONT");
  midi_set_soundfont("");
  EXPECT_EQ(midi_find_soundfont(), fallback);
  unlink(name);
}

TEST(MidiOutSinks, FluidSynthRendersANoteIntoTheMixer) {
  EnvGuard env("VANTREL_SOUNDFONT");
  unsetenv("VANTREL_SOUNDFONT");
  // Skips the test when no font is found.
  if (midi_find_soundfont().empty()) GTEST_SKIP() << "no General MIDI sound font installed";
  SoundDeviceConfig cfg;
  cfg.backend = SoundBackend::Manual;
  std::unique_ptr<SoundDevice> dev;
  ASSERT_EQ(SoundDevice::create(cfg, &dev), SND_OK);
  midi_use_sound_device(dev.get());
  set_midi_realtime(false);

  dev->advance(4410);
  // Before any note, every captured sample is zero.
  for (int16_t x : dev->take_capture()) ASSERT_EQ(x, 0);

  Done done;
  MidiStream* s = nullptr;
  ASSERT_EQ(midi_stream_open(&s, MIDI_MAPPER_ID, &Done::proc, reinterpret_cast<uintptr_t>(&done)),
            MIDI_OK);
  Events e;
  // Program 0, then note 60 at velocity 127 with no note-off, so the note is still sounding when
  // the device advances.
  e.shortm(0, 0xC0, 0).shortm(0, 0x90, 60, 127);
  Buffer b(e);
  midi_prepare_header(s, &b.hdr);
  midi_stream_out(s, &b.hdr);
  midi_stream_restart(s);
  ASSERT_TRUE(done.wait(1));
  dev->advance(11025);
  int peak = 0;
  for (int16_t x : dev->take_capture()) peak = std::max(peak, std::abs(int(x)));
  // A peak above 500 shows the rendered note reached the mixer.
  EXPECT_GT(peak, 500);
  EXPECT_EQ(midi_stream_close(s), MIDI_OK);
  // Detaches the device and restores real-time scheduling before checking that the stream is gone.
  midi_use_sound_device(nullptr);
  set_midi_realtime(true);
  EXPECT_TRUE(wait_streams_gone());
}

}  // namespace
