// Sound device: a playback device with secondary PCM buffers in the manner
// the sound system expects. A buffer is zero-filled memory that the caller
// locks (one or two regions when the range wraps), fills and plays once or
// looping; its play cursor moves in real time as the device's mixer
// consumes it. Volume and pan are in hundredths of a decibel.
//
// Backends: SDL audio (a callback pulls mixed frames), or a manual clock for
// tests: advance() mixes a number of frames into a capture buffer, skip()
// moves time on cheaply without mixing. Creation can be made to fail by a
// test hook. No SDL type shows in this header.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/mixer.h"

namespace plat {

// Result codes (0 = success; failures are negative).
enum : int {
  SND_OK = 0,
  SND_ERR_GENERIC = -1000,
  SND_ERR_INVALID_PARAM = -1001,
  SND_ERR_OUT_OF_MEMORY = -1002,
  SND_ERR_BUFFER_LOST = -1003,
  SND_ERR_NO_DRIVER = -1004,
  SND_ERR_CONTROL_UNAVAILABLE = -1005,
  SND_ERR_INVALID_CALL = -1006,
};
// A short English text of a result code.
const char* sound_result_text(int result);

// Buffer creation flags.
enum : uint32_t {
  SNDBUF_STATIC = 0x2,           // filled once (informational)
  SNDBUF_CTRL_FREQUENCY = 0x20,  // set_frequency allowed
  SNDBUF_CTRL_PAN = 0x40,        // set_pan allowed
  SNDBUF_CTRL_VOLUME = 0x80,     // set_volume allowed
  SNDBUF_GLOBAL_FOCUS = 0x8000,  // stays audible without the focus (always)
  SNDBUF_ACCURATE_POSITION = 0x10000,  // informational: cursors are exact
};
// play() flags.
enum : uint32_t { SNDPLAY_LOOPING = 0x1 };
// status() bits.
enum : uint32_t { SNDSTATUS_PLAYING = 0x1, SNDSTATUS_LOST = 0x2, SNDSTATUS_LOOPING = 0x4 };
// lock() flags.
enum : uint32_t { SNDLOCK_FROM_WRITE_CURSOR = 0x1, SNDLOCK_ENTIRE_BUFFER = 0x2 };
// Volume and pan limits, hundredths of a decibel.
enum : int32_t { SND_VOLUME_MIN = -10000, SND_VOLUME_MAX = 0, SND_PAN_LEFT = -10000, SND_PAN_RIGHT = 10000 };
// Frequency limits of set_frequency (0 restores the format's rate).
enum : uint32_t { SND_FREQUENCY_MIN = 100, SND_FREQUENCY_MAX = 192000 };

// Device capability bits.
enum : uint32_t { SNDCAPS_PRIMARY_STEREO = 0x2, SNDCAPS_PRIMARY_16BIT = 0x8 };

// Largest buffer create_buffer accepts.
constexpr uint32_t SND_BUFFER_MAX_BYTES = 0x0FFFFFFF;

struct SoundBufferDesc {
  uint32_t flags = SNDBUF_CTRL_FREQUENCY | SNDBUF_CTRL_PAN | SNDBUF_CTRL_VOLUME;
  uint32_t bytes = 0;  // 4 .. SND_BUFFER_MAX_BYTES, at least one whole frame
  PcmFormat format;    // 1-2 channels, 8 or 16 bits, 1000..192000 Hz
};

// The regions of a lock: the second is empty unless the range wraps.
struct SoundLock {
  uint8_t* ptr1 = nullptr;
  uint32_t bytes1 = 0;
  uint8_t* ptr2 = nullptr;
  uint32_t bytes2 = 0;
};

class SoundBuffer {
 public:
  ~SoundBuffer();  // stops and releases; safe while the device mixes
  SoundBuffer(const SoundBuffer&) = delete;
  SoundBuffer& operator=(const SoundBuffer&) = delete;

  uint32_t bytes() const { return bytes_; }
  const PcmFormat& format() const { return voice_.format(); }

  // Locks `bytes` bytes from `offset` (or from the write cursor, or the
  // whole buffer, by flags). A range past the end wraps to the start.
  int lock(uint32_t offset, uint32_t bytes, SoundLock* out, uint32_t flags = 0);
  // Ends a lock: the bytes written into it are published to the mixer.
  int unlock(const SoundLock& lock);
  // Starts (or keeps) playing from the current position; the looping flag
  // takes effect at once, so a looping buffer switched to one-shot stops
  // at its end.
  int play(uint32_t flags);
  int stop();  // keeps the position
  int status(uint32_t* out);
  // Play and write cursors in bytes (the write cursor runs a little ahead:
  // the region between them may already be mixed).
  int position(uint32_t* play, uint32_t* write);
  int set_position(uint32_t byte_offset);
  // Whole frames played since creation, as a 64-bit count.
  uint64_t frames_played();
  int set_volume(int32_t centibels);  // -10000..0
  int volume(int32_t* out) const;
  int set_pan(int32_t centibels);     // -10000..10000
  int pan(int32_t* out) const;
  int set_frequency(uint32_t hz);     // 0 = the format's rate
  int frequency(uint32_t* out) const;
  // Makes a lost buffer usable again (its memory is kept).
  int restore();

 private:
  friend class SoundDevice;
  SoundBuffer(std::shared_ptr<Mixer> mixer, uint32_t bytes, uint32_t flags, PcmFormat fmt,
              uint32_t write_lead_frames);
  void apply_gains();

  std::shared_ptr<Mixer> mixer_;
  std::unique_ptr<uint8_t[]> mem_;
  uint32_t bytes_;
  uint32_t flags_;
  uint32_t write_lead_;
  MixVoice voice_;
  int32_t volume_ = 0, pan_ = 0;
  uint32_t freq_ = 0;
  std::atomic<bool> lost_{false};
  std::shared_ptr<struct SoundBufferList> list_;
};

enum class SoundBackend { Sdl, Manual };

struct SoundDeviceConfig {
  SoundBackend backend = SoundBackend::Sdl;
  uint32_t rate = 44100;        // asked for; SDL may give another rate
  uint16_t channels = 2;        // 1 or 2
  uint32_t period_frames = 512; // SDL callback size (<= 20 ms at 44100)
};

class SoundDevice {
 public:
  ~SoundDevice();  // buffers may outlive the device; they then stay silent
  SoundDevice(const SoundDevice&) = delete;
  SoundDevice& operator=(const SoundDevice&) = delete;

  // Opens a device; on failure *out stays empty and the result says why.
  static int create(const SoundDeviceConfig& config, std::unique_ptr<SoundDevice>* out);

  uint32_t rate() const { return mixer_->rate(); }
  uint16_t channels() const { return mixer_->channels(); }
  SoundBackend backend() const { return backend_; }
  uint32_t caps() const { return SNDCAPS_PRIMARY_STEREO | SNDCAPS_PRIMARY_16BIT; }
  // The primary format the caller asks for: recorded and reported back; the
  // mixer converts every buffer to the device's real rate anyway.
  int set_primary_format(const PcmFormat& fmt);
  PcmFormat primary_format() const { return primary_; }

  int create_buffer(const SoundBufferDesc& desc, std::unique_ptr<SoundBuffer>* out);

  // The mixer, shared with sources such as the MIDI synthesizer.
  const std::shared_ptr<Mixer>& mixer() const { return mixer_; }

  // Manual backend only (SND_ERR_INVALID_CALL otherwise): mixes frames and
  // appends them to the capture (when capturing), or skips time cheaply.
  int advance(uint64_t frames);
  int skip(uint64_t frames);
  void set_capture(bool on) { capture_on_ = on; }
  std::vector<int16_t> take_capture();
  // Output frames mixed or skipped since the device opened.
  uint64_t clock() const { return mixer_->clock(); }

  // Test hook: every buffer of the device becomes lost (stops; lock and
  // play fail with SND_ERR_BUFFER_LOST until restore()).
  void lose_buffers();

 struct Backend;  // backend state (opaque)

 private:
  SoundDevice() = default;

  SoundBackend backend_ = SoundBackend::Manual;
  std::shared_ptr<Mixer> mixer_;
  std::unique_ptr<Backend> sdl_;
  PcmFormat primary_;
  uint32_t period_ = 512;
  bool capture_on_ = true;
  std::vector<int16_t> capture_;
  std::shared_ptr<struct SoundBufferList> buffers_;
};

// Test hook: while non-zero, SoundDevice::create fails with this result.
void set_sound_device_failure(int result);

}  // namespace plat
