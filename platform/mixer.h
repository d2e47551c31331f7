// Software mixer: plays PCM voices (8-bit unsigned or 16-bit signed, mono or
// stereo, any rate) at the output rate with linear interpolation, applies
// each voice's left/right gains, adds pulled sources (a software synthesizer)
// and clips the sum to signed 16-bit. Positions are 32.32 fixed point inside
// a voice and 64-bit frame counters overall, so a long run never wraps.
//
// Locking: one short internal mutex guards the voice list and every voice's
// playback state; a mix pass holds it for the pass. Callers take it only
// inside the calls below and never hold it while calling anything else, so
// the mixer never waits on a lock of the code that drives it. Voice memory
// is the caller's: bytes written into it while the voice plays reach the
// mixing thread through publish() (a release that every mix pass acquires).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace plat {

// PCM layout of a voice.
struct PcmFormat {
  uint16_t channels = 2;   // 1 or 2
  uint32_t rate = 44100;   // frames per second
  uint16_t bits = 16;      // 8 (unsigned) or 16 (signed)
  uint32_t block_align() const { return uint32_t(channels) * bits / 8; }
};

// A stream the mixer pulls once per pass (no per-sample calls). Called on
// the mixing thread with the mixer lock held: it must not call the mixer.
class MixSource {
 public:
  virtual ~MixSource() = default;
  // Adds `frames` frames of interleaved stereo samples, at the 16-bit scale
  // (full scale 32768), to `stereo`, at the mixer's rate.
  virtual void render_add(float* stereo, size_t frames, uint32_t rate) = 0;
};

class Mixer;

// One playing sound: PCM memory owned by the caller plus playback state.
// All state is changed through the Mixer, under its lock.
class MixVoice {
 public:
  MixVoice(const uint8_t* data, uint32_t bytes, PcmFormat fmt);
  uint32_t frames() const { return frames_; }
  const PcmFormat& format() const { return fmt_; }

 private:
  friend class Mixer;
  const uint8_t* data_;
  uint32_t frames_;
  PcmFormat fmt_;
  uint64_t pos_ = 0;          // 32.32 fixed point, < frames << 32
  uint64_t played_ = 0;       // whole source frames played since creation
  uint32_t freq_ = 0;         // playback rate, 0 = the format's rate
  bool playing_ = false;
  bool looping_ = false;
  float gain_l_ = 1.0f, gain_r_ = 1.0f;
  bool attached_ = false;
};

// Gain of a volume in hundredths of a decibel: 10^(v/2000); -10000 or
// lower is silence, 0 or higher is 1.
float gain_from_centibels(int32_t v);
// Left and right gains of a volume and a pan (hundredths of a decibel; a
// negative pan attenuates the right side, a positive one the left).
void gains_from_volume_pan(int32_t volume, int32_t pan, float* left, float* right);

class Mixer {
 public:
  // Output rate (1000..192000) and channels (1 or 2); 16-bit signed output.
  Mixer(uint32_t rate, uint16_t channels);
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  uint32_t rate() const { return rate_; }
  uint16_t channels() const { return channels_; }

  // Voices: attach before use; detach returns only when no pass uses the
  // voice any more, so the caller may then free it and its memory.
  void attach(MixVoice* v);
  void detach(MixVoice* v);
  void attach_source(MixSource* s);
  void detach_source(MixSource* s);

  // Playback control of a voice.
  void play(MixVoice* v, bool looping);  // from the current position
  void stop(MixVoice* v);
  void set_gains(MixVoice* v, float left, float right);
  void set_frequency(MixVoice* v, uint32_t hz);  // 0 = the format's rate
  void set_position(MixVoice* v, uint32_t frame);
  struct VoiceState {
    bool playing, looping;
    uint32_t frame;    // current frame inside the voice
    uint64_t played;   // whole frames played since creation (64-bit)
  };
  VoiceState state(MixVoice* v);
  // Stops every voice (used when a device loses its buffers).
  void stop_all();
  // Publishes the bytes written into voice memory so far: every mix pass
  // that begins afterwards sees them. Never waits for a pass.
  void publish();

  // Mixes `frames` frames into `out` (interleaved, channels() per frame).
  void mix(int16_t* out, size_t frames);
  // Moves time on by `frames` without producing output: every playing voice
  // advances (looping ones wrap, others stop at their end); sources are not
  // pulled. Cheap for any count.
  void skip(uint64_t frames);
  // Output frames produced or skipped since creation.
  uint64_t clock() const;

 private:
  void mix_chunk(int16_t* out, size_t frames);
  uint64_t step_of(const MixVoice* v) const;

  uint32_t rate_;
  uint16_t channels_;
  mutable std::mutex mutex_;
  std::vector<MixVoice*> voices_;
  std::vector<MixSource*> sources_;
  std::vector<float> acc_;
  uint64_t clock_ = 0;
  std::atomic<uint64_t> published_{0};
};

}  // namespace plat
