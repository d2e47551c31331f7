// MIDI stream output: buffers of timed events are queued on a stream and
// played in order by the stream's own scheduler thread, which hands each
// buffer back through a done callback once its last event has been sent.
//
// Buffer format (little-endian, 4-byte aligned): events of a 12-byte head
//   delta ticks (32-bit), stream id (32-bit, ignored), event word (32-bit)
// where the event word's high byte is the type:
//   MIDI_EVT_SHORT  low 24 bits: status | data1 << 8 | data2 << 16
//   MIDI_EVT_TEMPO  low 24 bits: microseconds per quarter note
//   MIDI_EVT_NOP    nothing
//   MIDI_EVT_LONG   low 24 bits: byte count; the bytes follow the head,
//                   padded to a multiple of 4
// Deltas count from the previous event, across buffers. Time runs from the
// time division (ticks per quarter note, or SMPTE frames) and the tempo.
//
// Events go to a sink: the FluidSynth synthesizer rendering into the sound
// device's mixer (with a General MIDI sound font found through the
// VANTREL_SOUNDFONT setting or the distribution's default path), a silent
// sink when no sound font exists, or any sink a test installs.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace plat {

class SoundDevice;

// Result codes.
enum : int {
  MIDI_OK = 0,
  MIDI_ERR_BAD_DEVICE = 1,
  MIDI_ERR_INVALID_HANDLE = 2,
  MIDI_ERR_NO_MEMORY = 3,
  MIDI_ERR_INVALID_PARAM = 4,
  MIDI_ERR_UNPREPARED = 5,
  MIDI_ERR_STILL_PLAYING = 6,
};

// The device id that picks the default output (the only device is 0).
constexpr uint32_t MIDI_MAPPER_ID = 0xFFFFFFFFu;
// The message of the done callback.
constexpr uint32_t MIDI_MSG_DONE = 969;

// Event types (high byte of the event word).
enum : uint32_t {
  MIDI_EVT_SHORT = 0x00,
  MIDI_EVT_TEMPO = 0x01,
  MIDI_EVT_NOP = 0x02,
  MIDI_EVT_LONG = 0x80,  // every type with this bit set carries bytes
};
inline uint32_t midi_event_word(uint32_t type, uint32_t low24) { return type << 24 | (low24 & 0xFFFFFF); }

// Header flags.
enum : uint32_t { MIDIHDR_DONE = 0x1, MIDIHDR_PREPARED = 0x2, MIDIHDR_INQUEUE = 0x4 };

// A buffer handed to a stream. The caller owns it and its data; between
// midi_stream_out and its done callback the stream owns it.
struct MidiHeader {
  uint8_t* data = nullptr;
  uint32_t buffer_length = 0;   // bytes of data
  uint32_t bytes_recorded = 0;  // bytes of events in data
  uintptr_t user = 0;           // free for the caller
  uint32_t flags = 0;           // MIDIHDR_*
  MidiHeader* next = nullptr;   // free for the caller while not queued
  uint32_t offset = 0;          // stream's reading offset (reserved)
};

struct MidiOutCaps {
  std::string name;
  uint16_t voices = 0;        // polyphony
  uint16_t channel_mask = 0;  // channels that respond
  bool supports_streams = true;
};

// Properties of a stream.
enum class MidiProp { TimeDiv, Tempo };

class MidiStream;  // opaque handle

// Done callback: (stream, MIDI_MSG_DONE, instance, header, 0), called on the
// stream's scheduler thread, never with a stream lock held: it may queue
// buffers, unprepare headers and close the stream.
using MidiDoneProc = void (*)(MidiStream* stream, uint32_t msg, uintptr_t instance,
                              MidiHeader* header, uintptr_t reserved);

uint32_t midi_out_device_count();
int midi_out_caps(uint32_t device, MidiOutCaps* out);

// Opens a stream on device 0 or MIDI_MAPPER_ID. The stream starts paused
// with 96 ticks per quarter note and 500000 microseconds per quarter note.
int midi_stream_open(MidiStream** out, uint32_t device, MidiDoneProc proc, uintptr_t instance);
// Closes the stream: every note still sounding is silenced and the handle
// becomes invalid. Fails with MIDI_ERR_STILL_PLAYING while buffers are
// queued. Callable from inside the done callback.
int midi_stream_close(MidiStream* s);
int midi_stream_set_property(MidiStream* s, MidiProp prop, uint32_t value);
int midi_stream_get_property(MidiStream* s, MidiProp prop, uint32_t* value);
int midi_prepare_header(MidiStream* s, MidiHeader* h);
int midi_unprepare_header(MidiStream* s, MidiHeader* h);  // not while queued
int midi_stream_out(MidiStream* s, MidiHeader* h);
int midi_stream_restart(MidiStream* s);  // starts or resumes playing
int midi_stream_pause(MidiStream* s);
// Stops playing, silences every channel and returns every queued buffer
// through the callback (on the scheduler thread); the position, tempo and
// running long message start afresh.
int midi_out_reset(MidiStream* s);
// Position since the stream opened or was reset: ticks and milliseconds.
int midi_stream_position(MidiStream* s, uint64_t* ticks, double* ms);

// ----- sinks

// Musical time of an event: ticks and milliseconds since the stream's start.
struct MidiTime {
  uint64_t tick;
  double ms;
};

// Where a stream's events go. Called from the scheduler thread (and from
// the thread that resets or closes a stream), one call at a time per stream.
class MidiSink {
 public:
  virtual ~MidiSink() = default;
  virtual void short_msg(uint32_t msg, const MidiTime& t) = 0;
  // A complete long message (a SysEx message F0 ... F7 assembled from its
  // pieces, or any other long event as it came).
  virtual void long_msg(const uint8_t* data, size_t bytes, const MidiTime& t) = 0;
  // Every channel falls silent (after the stream's own note-offs), at the
  // stream's time.
  virtual void silence(const MidiTime& t) = 0;
  // False while the sink cannot play yet (a synthesizer still loading its
  // sound font). A stream holds its clock until its sink is ready, so that
  // its music starts from the beginning then; a sink that never becomes
  // ready holds it for good. Called from any thread; must not block.
  virtual bool ready() const { return true; }
};

// A sink that records everything, for tests.
class MidiRecordSink : public MidiSink {
 public:
  enum Kind { Short, Long, Silence };
  struct Event {
    Kind kind;
    uint32_t msg;               // short messages
    std::vector<uint8_t> data;  // long messages
    uint64_t tick;
    double ms;
  };
  void short_msg(uint32_t msg, const MidiTime& t) override;
  void long_msg(const uint8_t* data, size_t bytes, const MidiTime& t) override;
  void silence(const MidiTime& t) override;
  std::vector<Event> events() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<Event> events_;
};

// Makes a sink for each newly opened stream. The default factory (used when
// none is installed, or after installing an empty one) gives the FluidSynth
// sink over the sound device named by midi_use_sound_device, or the silent
// sink when there is no sound font or no device (logged once per cause).
using MidiSinkFactory = std::function<std::shared_ptr<MidiSink>()>;
void set_midi_sink_factory(MidiSinkFactory factory);
std::shared_ptr<MidiSink> make_default_midi_sink();
// The device whose mixer the synthesizer renders into (nullptr: none). The
// synthesizer and its sound font are loaded once and kept while the device
// stays the same.
void midi_use_sound_device(SoundDevice* device);
// The sound font the default sink would load: VANTREL_SOUNDFONT when set,
// else the one named by midi_set_soundfont, else the first existing default
// path; "" when none exists.
std::string midi_find_soundfont();
// Names the sound font to use when VANTREL_SOUNDFONT is not set (the
// program's configuration); "" goes back to the default paths.
void midi_set_soundfont(const std::string& path);

// Test hook: when false, streams send their events as fast as they can
// instead of waiting for each event's time (times given to sinks are the
// same either way).
void set_midi_realtime(bool on);
// Number of stream objects alive (a stream closed from inside its callback
// ends on its own thread shortly after).
size_t midi_streams_alive();

}  // namespace plat
