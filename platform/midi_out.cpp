// MIDI streams: a queue of event buffers per stream, played in order by one
// scheduler thread that waits for each event's time, sends it to the
// stream's sink and hands finished buffers back through the done callback.
#include "platform/midi_out.h"

#include <atomic>
#include <bitset>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <thread>

#include "platform/sound_log.h"

namespace plat {
namespace {

using Clock = std::chrono::steady_clock;

// Stream defaults are 96 ticks and 500000 microseconds per quarter note, so one tick lasts 500000
// / 96 / 1000, about 5.21 ms.
constexpr uint32_t kDefaultTimeDiv = 96;
constexpr uint32_t kDefaultTempo = 500000;
// Once a SysEx being assembled reaches this many bytes, it is passed to the sink without its F7,
// which bounds sysex_.
constexpr size_t kMaxSysex = 1 << 20;

std::atomic<bool> g_realtime{true};
std::atomic<size_t> g_alive{0};

// Reads a little-endian value byte by byte, so neither host byte order nor alignment matters:
// bytes 60 00 00 00 give 96.
uint32_t rd32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

class SilentSink final : public MidiSink {
 public:
  void short_msg(uint32_t, const MidiTime&) override {}
  void long_msg(const uint8_t*, size_t, const MidiTime&) override {}
  void silence(const MidiTime&) override {}
};

}  // namespace

// Each stream runs one scheduler thread in run(). All members below are guarded by mutex_, and
// every control method notifies cv_ after changing them.
class MidiStream {
 public:
  MidiStream(MidiDoneProc proc, uintptr_t instance, std::shared_ptr<MidiSink> sink)
      : proc_(proc), instance_(instance), sink_(std::move(sink)) {
    ++g_alive;
  }
  ~MidiStream() { --g_alive; }

  // The thread holds its own shared_ptr, so the stream outlives its registry entry until run()
  // returns. close compares thread_id_ with its caller's thread.
  void start(std::shared_ptr<MidiStream> self) {
    thread_ = std::thread([self] { self->run(); });
    thread_id_ = thread_.get_id();
  }

  int out(MidiHeader* h);
  int restart();
  int pause();
  int reset();
  int close();
  int set_property(MidiProp p, uint32_t v);
  int get_property(MidiProp p, uint32_t* v);
  int position(uint64_t* ticks, double* ms);

 private:
  void run();
  double ms_at(uint64_t tick) const;
  double now_ms() const;
  void dispatch(uint32_t type, uint32_t low, const uint8_t* data, size_t len);
  void long_event(const uint8_t* d, size_t n, const MidiTime& t);
  void silence_locked();
  void give_back(std::unique_lock<std::mutex>& lk, MidiHeader* h);

  MidiDoneProc proc_;
  uintptr_t instance_;
  std::shared_ptr<MidiSink> sink_;

  std::mutex mutex_;
  std::condition_variable cv_;
  std::thread thread_;
  std::thread::id thread_id_;
  std::deque<MidiHeader*> queue_;      // front = the buffer being played
  std::deque<MidiHeader*> returning_;  // given back by a reset
  bool running_ = false;
  bool held_ = false;  // running, with the clock still at paused_ms_ (see run)
  bool quit_ = false;
  uint32_t timediv_ = kDefaultTimeDiv;
  uint32_t tempo_ = kDefaultTempo;
  uint64_t tick_ = 0;        // tick of the last event sent
  uint64_t base_tick_ = 0;   // tick and time of the last tempo change
  double base_ms_ = 0;
  Clock::time_point origin_;  // wall time of ms 0 while running
  double paused_ms_ = 0;      // musical time reached when paused
  // Holds one bit per sounding note, at index channel * 128 + note, so silence_locked can send the
  // matching note-offs.
  std::bitset<16 * 128> notes_;
  std::vector<uint8_t> sysex_;
  bool warned_bad_ = false;
};

namespace {

// Live handles, so that a stale or foreign handle is refused, not followed.
std::mutex g_streams_mutex;
// Registry of open streams keyed by the handle given out. Its shared_ptr keeps each stream alive
// until midi_stream_close erases it.
std::map<MidiStream*, std::shared_ptr<MidiStream>>& streams() {
  static std::map<MidiStream*, std::shared_ptr<MidiStream>> m;
  return m;
}
// Returns a shared_ptr copy, so the stream stays alive for the whole call even if another thread
// erases it meanwhile. Returns null for an unknown handle.
std::shared_ptr<MidiStream> find_stream(MidiStream* s) {
  std::lock_guard<std::mutex> lock(g_streams_mutex);
  auto it = streams().find(s);
  return it == streams().end() ? nullptr : it->second;
}

std::mutex g_factory_mutex;
MidiSinkFactory& factory() {
  static MidiSinkFactory f;
  return f;
}

}  // namespace

// ---------------------------------------------------------------- timing

double MidiStream::ms_at(uint64_t tick) const {
  // Time counts from the last rebase. In metrical mode, at tempo 500000 and 96 ticks per quarter,
  // 96 ticks give base_ms_ + 500. In SMPTE mode, the high byte holds minus the frame rate and the
  // low byte ticks per frame: 0xE728 is 25 fps times 40, one tick per ms. A rate of zero leaves
  // base_ms_.
  const double ticks = double(tick - base_tick_);
  if (timediv_ & 0x8000) {  // SMPTE: frames per second and ticks per frame
    const int fps = -int(int8_t(timediv_ >> 8));
    const double rate = (fps == 29 ? 29.97 : double(fps)) * double(timediv_ & 0xFF);
    return base_ms_ + (rate > 0 ? ticks * 1000.0 / rate : 0.0);
  }
  return base_ms_ + ticks * double(tempo_) / double(timediv_) / 1000.0;
}

// Returns musical time: frozen at paused_ms_ while stopped or held, otherwise the wall time since
// origin_.
double MidiStream::now_ms() const {
  if (!running_ || held_) return paused_ms_;
  return std::chrono::duration<double, std::milli>(Clock::now() - origin_).count();
}

// ---------------------------------------------------------------- scheduler

void MidiStream::give_back(std::unique_lock<std::mutex>& lk, MidiHeader* h) {
  // The lock is dropped for the callback so that it may call out, reset or close, which all lock
  // mutex_. The state may differ afterwards, so run re-checks by continuing its loop.
  h->flags = (h->flags & ~MIDIHDR_INQUEUE) | MIDIHDR_DONE;
  h->offset = 0;
  lk.unlock();
  if (proc_) proc_(this, MIDI_MSG_DONE, instance_, h, 0);
  lk.lock();
}

void MidiStream::run() {
  std::unique_lock<std::mutex> lk(mutex_);
  for (;;) {
    // Buffers handed back by reset go first, even after quit_, in their queued order.
    if (!returning_.empty()) {
      MidiHeader* h = returning_.front();
      returning_.pop_front();
      give_back(lk, h);
      continue;
    }
    if (quit_) break;
    if (!running_ || queue_.empty()) {
      cv_.wait(lk);
      continue;
    }
    MidiHeader* h = queue_.front();
    const uint32_t end = h->bytes_recorded;
    // With fewer than 12 bytes left, no event head fits and the buffer is finished. A buffer
    // recorded shorter than 12 bytes is handed back at once.
    if (h->offset + 12 > end) {
      queue_.pop_front();
      give_back(lk, h);
      continue;
    }
    // A started stream holds its clock until the sink can play, and then
    // until its first wait, so that the sink's first events (which may be
    // slow, as a synthesizer fetching instruments is) are all heard at the
    // start and the music begins with them.
    if (held_ && !sink_->ready()) {
      // The sink's readiness is polled every 2 ms, since ready() gives no notice.
      cv_.wait_for(lk, std::chrono::milliseconds(2));
      continue;
    }
    const uint8_t* p = h->data + h->offset;
    const uint32_t delta = rd32(p), word = rd32(p + 8);
    // Deltas count from tick_, the last event sent, so they carry across buffers: with tick_ 480
    // and delta 24, the event is due at 504.
    const uint64_t due = tick_ + delta;
    if (g_realtime.load(std::memory_order_relaxed)) {
      const double wait_ms = ms_at(due) - now_ms();
      // Events due by the held time are sent at once. The first event that must wait starts the
      // clock, with origin_ chosen so that now_ms() equals paused_ms_.
      if (wait_ms > 0) {
        if (held_) {
          origin_ = Clock::now() - std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double, std::milli>(paused_ms_));
          held_ = false;
        }
        // Wakes early on any change (pause, reset, close, new buffers) and
        // then looks at the state again.
        cv_.wait_for(lk, std::chrono::duration<double, std::milli>(wait_ms));
        continue;
      }
    }
    const uint32_t type = word >> 24;
    uint32_t len = 0;
    if (type & MIDI_EVT_LONG) {
      len = word & 0xFFFFFF;
      // The byte count must fit after the head. If it does not, offset jumps to end, so the next
      // pass hands the buffer back.
      if (len > end - h->offset - 12) {
        if (!warned_bad_) sound_log("MIDI buffer with a long event past its end: rest dropped");
        warned_bad_ = true;
        h->offset = end;
        continue;
      }
    }
    tick_ = due;
    dispatch(type, word & 0xFFFFFF, p + 12, len);
    // Advances by the head plus the bytes rounded up to 4, computed in 64 bits: len 5 advances 20.
    // The result is clamped to end.
    const uint64_t next = uint64_t(h->offset) + 12 + ((uint64_t(len) + 3) & ~uint64_t(3));
    h->offset = uint32_t(std::min<uint64_t>(next, end));
  }
}

void MidiStream::dispatch(uint32_t type, uint32_t low, const uint8_t* data, size_t len) {
  const MidiTime t{tick_, ms_at(tick_)};
  switch (type) {
    case MIDI_EVT_SHORT: {
      const uint32_t status = low & 0xFF, ch = status & 0x0F;
      const uint32_t d1 = (low >> 8) & 0x7F, d2 = (low >> 16) & 0x7F;
      // A note-on with velocity 0 counts as a note-off. Controllers 120 and 123 clear the
      // channel's row. Channel 9, note 36 is bit 1188.
      if ((status & 0xF0) == 0x90 && d2 > 0)
        notes_.set(ch * 128 + d1);
      else if ((status & 0xF0) == 0x80 || (status & 0xF0) == 0x90)
        notes_.reset(ch * 128 + d1);
      else if ((status & 0xF0) == 0xB0 && (d1 == 120 || d1 == 123))
        for (uint32_t k = 0; k < 128; ++k) notes_.reset(ch * 128 + k);
      sink_->short_msg(low, t);
      break;
    }
    // Rebases at this event's time so earlier ticks keep their times. A zero tempo still rebases
    // but keeps the previous tempo.
    case MIDI_EVT_TEMPO:
      base_ms_ = t.ms;
      base_tick_ = tick_;
      if (low > 0) tempo_ = low;
      break;
    case MIDI_EVT_NOP:
      break;
    case MIDI_EVT_LONG:
      long_event(data, len, t);
      break;
    default:  // other types (comments, versions) carry nothing to play
      break;
  }
}

// A SysEx message may come in pieces, the first starting with F0; the sink
// gets it whole once its F7 arrives. Other long events pass as they are.
void MidiStream::long_event(const uint8_t* d, size_t n, const MidiTime& t) {
  // Example: pieces F0 41 10 and 42 F7 reach the sink as one five-byte message, stamped with the
  // second piece's time.
  if (n == 0) return;
  if (d[0] == 0xF0) {
    if (!sysex_.empty()) sink_->long_msg(sysex_.data(), sysex_.size(), t);  // unterminated
    sysex_.assign(d, d + n);
  } else if (!sysex_.empty()) {
    sysex_.insert(sysex_.end(), d, d + n);
  } else {
    sink_->long_msg(d, n, t);
    return;
  }
  if (sysex_.back() == 0xF7 || sysex_.size() >= kMaxSysex) {
    sink_->long_msg(sysex_.data(), sysex_.size(), t);
    sysex_.clear();
  }
}

// Called with mutex_ held, on the thread of reset or close. Bit 1188 sends the note-off 0x80 | 9 |
// 36 << 8 = 0x2489. A half-assembled SysEx is dropped.
void MidiStream::silence_locked() {
  const MidiTime t{tick_, ms_at(tick_)};
  for (uint32_t i = 0; i < notes_.size(); ++i)
    if (notes_.test(i)) sink_->short_msg(0x80 | (i / 128) | (i % 128) << 8, t);
  notes_.reset();
  sysex_.clear();
  sink_->silence(t);
}

// ---------------------------------------------------------------- control

int MidiStream::out(MidiHeader* h) {
  // Refuses a closing stream, an unprepared or already queued buffer, and a recorded size past the
  // buffer length.
  std::lock_guard<std::mutex> lock(mutex_);
  if (quit_) return MIDI_ERR_INVALID_HANDLE;
  if (!(h->flags & MIDIHDR_PREPARED)) return MIDI_ERR_UNPREPARED;
  if (h->flags & MIDIHDR_INQUEUE) return MIDI_ERR_STILL_PLAYING;
  if (h->bytes_recorded > h->buffer_length) return MIDI_ERR_INVALID_PARAM;
  h->flags = (h->flags & ~MIDIHDR_DONE) | MIDIHDR_INQUEUE;
  h->offset = 0;
  queue_.push_back(h);
  cv_.notify_all();
  return MIDI_OK;
}

// Does nothing while running. held_ lets run restart the clock from paused_ms_, so resuming
// continues where pause left off.
int MidiStream::restart() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!running_) {
    running_ = true;
    held_ = true;  // the scheduler starts the clock
    cv_.notify_all();
  }
  return MIDI_OK;
}

// Freezes the musical time. If the stream is paused while still held, the clock never started and
// paused_ms_ keeps its value.
int MidiStream::pause() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (running_) {
    paused_ms_ = now_ms();
    running_ = false;
    held_ = false;
    cv_.notify_all();
  }
  return MIDI_OK;
}

// Queued buffers move to returning_ for the scheduler to hand back. Position and tempo restart,
// while the time division is kept.
int MidiStream::reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  running_ = false;
  held_ = false;
  silence_locked();
  for (MidiHeader* h : queue_) returning_.push_back(h);
  queue_.clear();
  tick_ = base_tick_ = 0;
  base_ms_ = paused_ms_ = 0;
  tempo_ = kDefaultTempo;
  cv_.notify_all();
  return MIDI_OK;
}

int MidiStream::close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!queue_.empty() || !returning_.empty()) return MIDI_ERR_STILL_PLAYING;
    quit_ = true;
    running_ = false;
    silence_locked();
    cv_.notify_all();
  }
  // From the done callback this runs on the scheduler thread, which cannot join itself.
  if (std::this_thread::get_id() == thread_id_)
    thread_.detach();  // the scheduler ends once the callback returns
  else
    thread_.join();
  return MIDI_OK;
}

int MidiStream::set_property(MidiProp p, uint32_t v) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Zero is refused, and rebasing first keeps times already reached. TimeDiv falls back to 96 when
  // its low 16 bits are zero, so 0x10000 gives 96.
  if (v == 0) return MIDI_ERR_INVALID_PARAM;
  // Keep the time of the current position when the scale changes.
  base_ms_ = ms_at(tick_);
  base_tick_ = tick_;
  if (p == MidiProp::TimeDiv)
    timediv_ = v & 0xFFFF ? v & 0xFFFF : kDefaultTimeDiv;
  else
    tempo_ = v & 0xFFFFFF;
  return MIDI_OK;
}

int MidiStream::get_property(MidiProp p, uint32_t* v) {
  std::lock_guard<std::mutex> lock(mutex_);
  *v = p == MidiProp::TimeDiv ? timediv_ : tempo_;
  return MIDI_OK;
}

// Reports the position of the last event sent, not the running clock.
int MidiStream::position(uint64_t* ticks, double* ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (ticks) *ticks = tick_;
  if (ms) *ms = ms_at(tick_);
  return MIDI_OK;
}

// ---------------------------------------------------------------- API

uint32_t midi_out_device_count() { return 1; }

int midi_out_caps(uint32_t device, MidiOutCaps* out) {
  if (device != 0 && device != MIDI_MAPPER_ID) return MIDI_ERR_BAD_DEVICE;
  if (!out) return MIDI_ERR_INVALID_PARAM;
  out->name = "Vantrel software synthesizer";
  out->voices = 256;
  out->channel_mask = 0xFFFF;
  out->supports_streams = true;
  return MIDI_OK;
}

// The factory is copied under its lock and called outside it. A stream is registered only after
// its thread starts. A failed start frees the stream, and no handle is given out.
int midi_stream_open(MidiStream** out, uint32_t device, MidiDoneProc proc, uintptr_t instance) {
  if (!out) return MIDI_ERR_INVALID_PARAM;
  *out = nullptr;
  if (device != 0 && device != MIDI_MAPPER_ID) return MIDI_ERR_BAD_DEVICE;
  MidiSinkFactory f;
  {
    std::lock_guard<std::mutex> lock(g_factory_mutex);
    f = factory();
  }
  std::shared_ptr<MidiSink> sink = f ? f() : make_default_midi_sink();
  if (!sink) sink = std::make_shared<SilentSink>();
  try {
    auto s = std::make_shared<MidiStream>(proc, instance, std::move(sink));
    s->start(s);
    std::lock_guard<std::mutex> lock(g_streams_mutex);
    streams()[s.get()] = s;
    *out = s.get();
  } catch (const std::bad_alloc&) {
    return MIDI_ERR_NO_MEMORY;
  } catch (const std::system_error& e) {
    sound_log("cannot start a MIDI stream thread: %s", e.what());
    return MIDI_ERR_NO_MEMORY;
  }
  return MIDI_OK;
}

// The handle stays registered when close fails, so it can be closed again once the buffers are
// back.
int midi_stream_close(MidiStream* s) {
  auto sp = find_stream(s);
  if (!sp) return MIDI_ERR_INVALID_HANDLE;
  const int r = sp->close();
  if (r == MIDI_OK) {
    std::lock_guard<std::mutex> lock(g_streams_mutex);
    streams().erase(s);
  }
  return r;
}

int midi_stream_set_property(MidiStream* s, MidiProp prop, uint32_t value) {
  auto sp = find_stream(s);
  return sp ? sp->set_property(prop, value) : MIDI_ERR_INVALID_HANDLE;
}

int midi_stream_get_property(MidiStream* s, MidiProp prop, uint32_t* value) {
  auto sp = find_stream(s);
  if (!sp) return MIDI_ERR_INVALID_HANDLE;
  if (!value) return MIDI_ERR_INVALID_PARAM;
  return sp->get_property(prop, value);
}

int midi_prepare_header(MidiStream* s, MidiHeader* h) {
  if (!find_stream(s)) return MIDI_ERR_INVALID_HANDLE;
  if (!h || !h->data || h->buffer_length == 0) return MIDI_ERR_INVALID_PARAM;
  h->flags |= MIDIHDR_PREPARED;
  return MIDI_OK;
}

int midi_unprepare_header(MidiStream* s, MidiHeader* h) {
  if (!find_stream(s)) return MIDI_ERR_INVALID_HANDLE;
  if (!h) return MIDI_ERR_INVALID_PARAM;
  if (h->flags & MIDIHDR_INQUEUE) return MIDI_ERR_STILL_PLAYING;
  h->flags &= ~MIDIHDR_PREPARED;
  return MIDI_OK;
}

int midi_stream_out(MidiStream* s, MidiHeader* h) {
  auto sp = find_stream(s);
  if (!sp) return MIDI_ERR_INVALID_HANDLE;
  if (!h || !h->data) return MIDI_ERR_INVALID_PARAM;
  return sp->out(h);
}

int midi_stream_restart(MidiStream* s) {
  auto sp = find_stream(s);
  return sp ? sp->restart() : MIDI_ERR_INVALID_HANDLE;
}

int midi_stream_pause(MidiStream* s) {
  auto sp = find_stream(s);
  return sp ? sp->pause() : MIDI_ERR_INVALID_HANDLE;
}

int midi_out_reset(MidiStream* s) {
  auto sp = find_stream(s);
  return sp ? sp->reset() : MIDI_ERR_INVALID_HANDLE;
}

int midi_stream_position(MidiStream* s, uint64_t* ticks, double* ms) {
  auto sp = find_stream(s);
  return sp ? sp->position(ticks, ms) : MIDI_ERR_INVALID_HANDLE;
}

void set_midi_sink_factory(MidiSinkFactory f) {
  std::lock_guard<std::mutex> lock(g_factory_mutex);
  factory() = std::move(f);
}

void set_midi_realtime(bool on) { g_realtime.store(on); }

size_t midi_streams_alive() { return g_alive.load(); }

}  // namespace plat
