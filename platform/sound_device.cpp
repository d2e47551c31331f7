// Sound device and secondary buffers over the software mixer, with an SDL
// audio callback backend and a manual clock backend for tests.
#include "platform/sound_device.h"

#include <SDL.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <utility>

#include "platform/sound_log.h"

namespace plat {

// The buffers of a device, so that the device can reach them (lost-buffer
// hook); shared so that buffers may outlive their device.
struct SoundBufferList {
  // Guards items; taken by create_buffer, by each buffer's destructor and by lose_buffers, which
  // can run on different threads.
  std::mutex mutex;
  // Raw pointers: a buffer adds itself when created and removes itself in its destructor, so the
  // list holds only live buffers.
  std::vector<SoundBuffer*> items;
};

namespace {
// Test failure result; zero lets create proceed. Atomic so a test can set it from any thread.
std::atomic<int> g_fail_result{0};

}  // namespace

void set_sound_device_failure(int result) { g_fail_result.store(result); }

const char* sound_result_text(int result) {
  switch (result) {
    case SND_OK: return "ok";
    case SND_ERR_GENERIC: return "sound device failure";
    case SND_ERR_INVALID_PARAM: return "invalid parameter";
    case SND_ERR_OUT_OF_MEMORY: return "out of memory";
    case SND_ERR_BUFFER_LOST: return "buffer lost";
    case SND_ERR_NO_DRIVER: return "no sound driver";
    case SND_ERR_CONTROL_UNAVAILABLE: return "control not available on this buffer";
    case SND_ERR_INVALID_CALL: return "invalid call";
    default: return "unknown sound result";
  }
}

// ---------------------------------------------------------------- device

struct SoundDevice::Backend {
  // Zero until SDL_OpenAudioDevice succeeds; the destructor closes the device only when it is
  // non-zero.
  SDL_AudioDeviceID id = 0;
  // Read by the callback on SDL's audio thread, so it is atomic; it is stored only after the mixer
  // exists.
  std::atomic<Mixer*> mixer{nullptr};
  ~Backend() {
    if (id) SDL_CloseAudioDevice(id);  // waits for a running callback
    // A Backend is made only after SDL_InitSubSystem succeeded, so each one balances exactly one
    // audio init, even when the device failed to open.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
};

namespace {
// len is in bytes of interleaved 16-bit samples: with 2 channels a frame is 4 bytes, so 2048 bytes
// ask for 512 frames.
void sdl_callback(void* user, Uint8* stream, int len) {
  Mixer* mixer = static_cast<SoundDevice::Backend*>(user)->mixer.load();
  // Until a mixer is stored, the device plays silence.
  if (!mixer) {
    std::fill(stream, stream + len, Uint8(0));
    return;
  }
  const size_t frame_bytes = size_t(mixer->channels()) * 2;
  mixer->mix(reinterpret_cast<int16_t*>(stream), size_t(len) / frame_bytes);
}
}  // namespace

int SoundDevice::create(const SoundDeviceConfig& config, std::unique_ptr<SoundDevice>* out) {
  if (!out) return SND_ERR_INVALID_PARAM;
  out->reset();
  // Checked before validation, so the hook fails any configuration.
  if (int fail = g_fail_result.load()) return fail;
  if (config.rate < 8000 || config.rate > 192000 || config.channels < 1 || config.channels > 2 ||
      config.period_frames == 0 || config.period_frames > 65536)
    return SND_ERR_INVALID_PARAM;

  // nothrow turns an allocation failure into a result code rather than an exception.
  std::unique_ptr<SoundDevice> dev(new (std::nothrow) SoundDevice());
  if (!dev) return SND_ERR_OUT_OF_MEMORY;
  dev->backend_ = config.backend;
  dev->period_ = config.period_frames;
  dev->buffers_ = std::make_shared<SoundBufferList>();
  dev->primary_ = PcmFormat{config.channels, config.rate, 16};

  if (config.backend == SoundBackend::Manual) {
    // Manual clock: no SDL at all; the mixer runs at the rate asked for and the period stays as
    // configured.
    dev->mixer_ = std::make_shared<Mixer>(config.rate, config.channels);
    *out = std::move(dev);
    return SND_OK;
  }

  // On any failure below, dev is destroyed and *out stays empty.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    sound_log("no audio driver: %s", SDL_GetError());
    return SND_ERR_NO_DRIVER;
  }
  auto backend = std::make_unique<Backend>();
  SDL_AudioSpec want{}, have{};
  want.freq = int(config.rate);
  want.format = AUDIO_S16SYS;
  want.channels = uint8_t(config.channels);
  // SDL's sample count is 16-bit, so a period of up to 65536 frames is capped at 32768.
  want.samples = uint16_t(std::min<uint32_t>(config.period_frames, 32768));
  want.callback = sdl_callback;
  want.userdata = backend.get();
  // The device opens paused; the mixer is made at the rate SDL grants and
  // handed to the callback before the device starts.
  backend->id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (backend->id == 0) {
    sound_log("cannot open the audio device: %s", SDL_GetError());
    return SND_ERR_NO_DRIVER;
  }
  // The mixer runs at the rate SDL granted: asking 44100 and getting 48000 gives a 48000 Hz mixer.
  // Channels stay as asked, since only a frequency change is allowed.
  dev->mixer_ = std::make_shared<Mixer>(uint32_t(have.freq), config.channels);
  backend->mixer.store(dev->mixer_.get());
  // The callback size SDL granted, or the configured one when SDL reports zero.
  dev->period_ = have.samples ? have.samples : config.period_frames;
  // Unpaused only after the mixer is stored, so the first callback already mixes.
  SDL_PauseAudioDevice(backend->id, 0);
  dev->sdl_ = std::move(backend);
  *out = std::move(dev);
  return SND_OK;
}

SoundDevice::~SoundDevice() {
  // Closing the device waits for a running callback, so the mixer is no longer read on the audio
  // thread before its voices are stopped.
  sdl_.reset();  // no callback runs after this
  // Buffers may still hold the mixer; stopping every voice keeps them silent.
  if (mixer_) mixer_->stop_all();
}

// Validated and recorded only; the mixer's rate and channels do not change.
int SoundDevice::set_primary_format(const PcmFormat& fmt) {
  if (fmt.channels < 1 || fmt.channels > 2 || (fmt.bits != 8 && fmt.bits != 16) || fmt.rate < 1000 ||
      fmt.rate > 192000)
    return SND_ERR_INVALID_PARAM;
  primary_ = fmt;
  return SND_OK;
}

int SoundDevice::create_buffer(const SoundBufferDesc& desc, std::unique_ptr<SoundBuffer>* out) {
  if (!out) return SND_ERR_INVALID_PARAM;
  out->reset();
  const PcmFormat& f = desc.format;
  if (f.channels < 1 || f.channels > 2 || (f.bits != 8 && f.bits != 16) || f.rate < 1000 ||
      f.rate > 192000)
    return SND_ERR_INVALID_PARAM;
  // At least one whole frame: 16-bit stereo needs 4 bytes.
  if (desc.bytes < 4 || desc.bytes > SND_BUFFER_MAX_BYTES || desc.bytes < f.block_align())
    return SND_ERR_INVALID_PARAM;
  // One device period in buffer frames, plus one. Period 512 at a 48000 Hz mixer for a 22050 Hz
  // buffer: 512*22050/48000 = 235, so the lead is 236 frames. 64-bit math avoids overflow.
  const uint32_t lead = uint32_t(uint64_t(period_) * f.rate / mixer_->rate()) + 1;
  // Catches bad_alloc from the buffer's memory and from push_back.
  try {
    std::unique_ptr<SoundBuffer> b(new SoundBuffer(mixer_, desc.bytes, desc.flags, f, lead));
    // The shared list lets the buffer unregister itself even after the device is gone.
    b->list_ = buffers_;
    {
      std::lock_guard<std::mutex> lock(buffers_->mutex);
      buffers_->items.push_back(b.get());
    }
    *out = std::move(b);
  } catch (const std::bad_alloc&) {
    return SND_ERR_OUT_OF_MEMORY;
  }
  return SND_OK;
}

int SoundDevice::advance(uint64_t frames) {
  if (backend_ != SoundBackend::Manual) return SND_ERR_INVALID_CALL;
  // 2048 samples: 1024 stereo frames a pass. 3000 frames mix as 1024, 1024 and 952.
  int16_t block[2048];
  const size_t per = sizeof block / sizeof block[0] / mixer_->channels();
  while (frames > 0) {
    const size_t n = size_t(std::min<uint64_t>(frames, per));
    mixer_->mix(block, n);
    // Appends interleaved samples, n times the channel count.
    if (capture_on_) capture_.insert(capture_.end(), block, block + n * mixer_->channels());
    frames -= n;
  }
  return SND_OK;
}

int SoundDevice::skip(uint64_t frames) {
  if (backend_ != SoundBackend::Manual) return SND_ERR_INVALID_CALL;
  // Moves the mixer's clock on without producing samples or capture.
  mixer_->skip(frames);
  return SND_OK;
}

// Returns the capture and leaves it empty.
std::vector<int16_t> SoundDevice::take_capture() { return std::exchange(capture_, {}); }

void SoundDevice::lose_buffers() {
  // Held throughout, so no buffer can remove itself mid-loop.
  std::lock_guard<std::mutex> lock(buffers_->mutex);
  for (SoundBuffer* b : buffers_->items) {
    b->lost_ = true;
    mixer_->stop(&b->voice_);
  }
}

// ---------------------------------------------------------------- buffer

SoundBuffer::SoundBuffer(std::shared_ptr<Mixer> mixer, uint32_t bytes, uint32_t flags,
                         PcmFormat fmt, uint32_t write_lead_frames)
    : mixer_(std::move(mixer)),
      mem_(new uint8_t[bytes]()),
      bytes_(bytes),
      flags_(flags),
      write_lead_(write_lead_frames),
      voice_(mem_.get(), bytes, fmt) {
  // Attached at once; the voice is heard only after play().
  mixer_->attach(&voice_);
}

SoundBuffer::~SoundBuffer() {
  mixer_->detach(&voice_);  // returns once no mix pass reads the memory
  // Removing the pointer keeps lose_buffers from reaching a destroyed buffer.
  if (list_) {
    std::lock_guard<std::mutex> lock(list_->mutex);
    auto& v = list_->items;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
}

int SoundBuffer::lock(uint32_t offset, uint32_t bytes, SoundLock* out, uint32_t flags) {
  if (!out) return SND_ERR_INVALID_PARAM;
  *out = SoundLock{};
  if (lost_) return SND_ERR_BUFFER_LOST;
  if (flags & SNDLOCK_ENTIRE_BUFFER) {
    offset = 0;
    bytes = bytes_;
  } else if (flags & SNDLOCK_FROM_WRITE_CURSOR) {
    uint32_t play = 0;
    // Only the start moves to the write cursor; the byte count stays as given.
    position(&play, &offset);
  }
  if (bytes == 0 || bytes > bytes_ || offset >= bytes_) return SND_ERR_INVALID_PARAM;
  // Wrapping: bytes_ 1000, offset 900, bytes 300 gives 100 bytes at 900 and 200 from the start.
  const uint32_t first = std::min(bytes, bytes_ - offset);
  out->ptr1 = mem_.get() + offset;
  out->bytes1 = first;
  if (first < bytes) {
    out->ptr2 = mem_.get();
    out->bytes2 = bytes - first;
  }
  return SND_OK;
}

int SoundBuffer::unlock(const SoundLock& l) {
  auto inside = [&](const uint8_t* p, uint32_t n) {
    // A region must start within the memory (its end allowed only with zero bytes) and fit before
    // the end.
    return p >= mem_.get() && p <= mem_.get() + bytes_ && n <= size_t(mem_.get() + bytes_ - p);
  };
  if (!l.ptr1 || !inside(l.ptr1, l.bytes1)) return SND_ERR_INVALID_PARAM;
  if (l.ptr2 && !inside(l.ptr2, l.bytes2)) return SND_ERR_INVALID_PARAM;
  // What the caller wrote reaches the mixing thread from here on.
  mixer_->publish();
  // A lost buffer still has its bytes published, but the caller is told it was lost.
  if (lost_) return SND_ERR_BUFFER_LOST;
  return SND_OK;
}

int SoundBuffer::play(uint32_t flags) {
  if (lost_) return SND_ERR_BUFFER_LOST;
  // The looping flag is passed on every call, so it can change while playing.
  mixer_->play(&voice_, (flags & SNDPLAY_LOOPING) != 0);
  return SND_OK;
}

int SoundBuffer::stop() {
  // Allowed on a lost buffer; stop keeps the position.
  mixer_->stop(&voice_);
  return SND_OK;
}

int SoundBuffer::status(uint32_t* out) {
  if (!out) return SND_ERR_INVALID_PARAM;
  const Mixer::VoiceState s = mixer_->state(&voice_);
  uint32_t st = 0;
  // LOOPING is reported only while playing.
  if (s.playing) st |= SNDSTATUS_PLAYING | (s.looping ? uint32_t(SNDSTATUS_LOOPING) : 0u);
  if (lost_) st |= SNDSTATUS_LOST;
  *out = st;
  return SND_OK;
}

int SoundBuffer::position(uint32_t* play, uint32_t* write) {
  const Mixer::VoiceState s = mixer_->state(&voice_);
  const uint32_t align = voice_.format().block_align();
  const uint32_t frames = voice_.frames();
  if (play) *play = s.frame * align;
  if (write) {
    // Play frame plus lead, wrapped: 1000 frames, play 900, lead 236 gives 136. Stopped, it equals
    // the play cursor.
    const uint32_t w = s.playing ? uint32_t((uint64_t(s.frame) + write_lead_) % frames) : s.frame;
    *write = w * align;
  }
  return SND_OK;
}

int SoundBuffer::set_position(uint32_t byte_offset) {
  if (byte_offset >= bytes_) return SND_ERR_INVALID_PARAM;
  // Rounded down to a whole frame: offset 6 with block_align 4 is frame 1.
  mixer_->set_position(&voice_, byte_offset / voice_.format().block_align());
  return SND_OK;
}

uint64_t SoundBuffer::frames_played() { return mixer_->state(&voice_).played; }

void SoundBuffer::apply_gains() {
  float l, r;
  // Both gains come from volume and pan together, so either setter recomputes both.
  gains_from_volume_pan(volume_, pan_, &l, &r);
  mixer_->set_gains(&voice_, l, r);
}

int SoundBuffer::set_volume(int32_t v) {
  if (!(flags_ & SNDBUF_CTRL_VOLUME)) return SND_ERR_CONTROL_UNAVAILABLE;
  if (v < SND_VOLUME_MIN || v > SND_VOLUME_MAX) return SND_ERR_INVALID_PARAM;
  volume_ = v;
  apply_gains();
  return SND_OK;
}

int SoundBuffer::volume(int32_t* out) const {
  if (!out) return SND_ERR_INVALID_PARAM;
  if (!(flags_ & SNDBUF_CTRL_VOLUME)) return SND_ERR_CONTROL_UNAVAILABLE;
  *out = volume_;
  return SND_OK;
}

int SoundBuffer::set_pan(int32_t p) {
  if (!(flags_ & SNDBUF_CTRL_PAN)) return SND_ERR_CONTROL_UNAVAILABLE;
  if (p < SND_PAN_LEFT || p > SND_PAN_RIGHT) return SND_ERR_INVALID_PARAM;
  pan_ = p;
  apply_gains();
  return SND_OK;
}

int SoundBuffer::pan(int32_t* out) const {
  if (!out) return SND_ERR_INVALID_PARAM;
  if (!(flags_ & SNDBUF_CTRL_PAN)) return SND_ERR_CONTROL_UNAVAILABLE;
  *out = pan_;
  return SND_OK;
}

int SoundBuffer::set_frequency(uint32_t hz) {
  if (!(flags_ & SNDBUF_CTRL_FREQUENCY)) return SND_ERR_CONTROL_UNAVAILABLE;
  // Zero passes the check and returns the voice to the format's rate.
  if (hz != 0 && (hz < SND_FREQUENCY_MIN || hz > SND_FREQUENCY_MAX)) return SND_ERR_INVALID_PARAM;
  freq_ = hz;
  mixer_->set_frequency(&voice_, hz);
  return SND_OK;
}

int SoundBuffer::frequency(uint32_t* out) const {
  if (!out) return SND_ERR_INVALID_PARAM;
  if (!(flags_ & SNDBUF_CTRL_FREQUENCY)) return SND_ERR_CONTROL_UNAVAILABLE;
  *out = freq_ ? freq_ : voice_.format().rate;
  return SND_OK;
}

int SoundBuffer::restore() {
  // Only clears the flag: the memory keeps its bytes and the buffer does not resume playing.
  lost_ = false;
  return SND_OK;
}

}  // namespace plat
