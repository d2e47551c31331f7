// Software mixer: linear-interpolating resampler per voice, float stereo
// accumulation, pulled sources, clipping to signed 16-bit. The inner loops
// are templates per sample layout, picked once per voice and pass.
#include "platform/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plat {
namespace {

using u128 = unsigned __int128;
// Longer requests are split into passes of at most this many frames, so the stereo float
// accumulator never needs more than kChunk * 2 entries.
constexpr size_t kChunk = 1024;  // frames mixed per inner pass
constexpr float kFracScale = 1.0f / 16777216.0f;  // 24-bit fraction

// Converts one stored sample to the 16-bit scale. 16-bit samples are signed and read through
// memcpy, so no alignment is needed. 8-bit samples are unsigned with 128 as zero, so 0 gives
// -32768 and 255 gives 32512.
template <int Bits>
inline float fetch(const uint8_t* d, size_t i) {
  if constexpr (Bits == 16) {
    int16_t s;
    std::memcpy(&s, d + i * 2, 2);
    return float(s);
  } else {
    return float(int(d[i]) - 128) * 256.0f;
  }
}

// Keeps the top 24 of the 32 fraction bits and scales them to [0, 1). For example, a fraction of
// 0x80000000 gives 0x800000 * 2^-24 = 0.5. Twenty-four bits stay exact in a float.
inline float frac_of(uint64_t pos) { return float(int32_t(uint32_t(pos) >> 8)) * kFracScale; }

// Mixes n frames, every one with both interpolation points inside the voice.
template <int Bits, int Ch>
void run_fast(float* acc, size_t n, const uint8_t* d, uint64_t pos, uint64_t step, float gl,
              float gr) {
  for (size_t k = 0; k < n; ++k, pos += step) {
    const size_t i = size_t(pos >> 32);
    const float f = frac_of(pos);
    if constexpr (Ch == 1) {
      const float a = fetch<Bits>(d, i), b = fetch<Bits>(d, i + 1);
      const float s = a + (b - a) * f;
      acc[2 * k] += s * gl;
      acc[2 * k + 1] += s * gr;
    } else {
      // Stereo frames are interleaved: frame i's left and right samples sit at 2*i and 2*i + 1,
      // and the next frame's pair follows at +2 and +3.
      const float al = fetch<Bits>(d, 2 * i), bl = fetch<Bits>(d, 2 * i + 2);
      const float ar = fetch<Bits>(d, 2 * i + 1), br = fetch<Bits>(d, 2 * i + 3);
      acc[2 * k] += (al + (bl - al) * f) * gl;
      acc[2 * k + 1] += (ar + (br - ar) * f) * gr;
    }
  }
}

using RunFn = void (*)(float*, size_t, const uint8_t*, uint64_t, uint64_t, float, float);

// Any bit depth other than 16 takes the 8-bit loop, and any channel count other than 1 takes the
// stereo loop.
RunFn pick_run(const PcmFormat& f) {
  if (f.bits == 16) return f.channels == 1 ? run_fast<16, 1> : run_fast<16, 2>;
  return f.channels == 1 ? run_fast<8, 1> : run_fast<8, 2>;
}

// One sample of channel c at frame i, for the slow path at the edges.
float sample_at(const uint8_t* d, const PcmFormat& f, size_t i, int c) {
  // A channel past the voice's count reads channel 0, so a mono voice feeds both sides.
  const size_t idx = i * f.channels + size_t(c < f.channels ? c : 0);
  return f.bits == 16 ? fetch<16>(d, idx) : fetch<8>(d, idx);
}

}  // namespace

// A zero block_align yields zero frames, which never play, and the integer division drops a
// trailing partial frame.
MixVoice::MixVoice(const uint8_t* data, uint32_t bytes, PcmFormat fmt)
    : data_(data), frames_(fmt.block_align() ? bytes / fmt.block_align() : 0), fmt_(fmt) {}

// For example, -2000 gives 0.1 and -600 gives about 0.501.
float gain_from_centibels(int32_t v) {
  if (v <= -10000) return 0.0f;
  if (v >= 0) return 1.0f;
  return std::pow(10.0f, float(v) / 2000.0f);
}

// A volume of -600 with a pan of 600 gives a left gain of about 0.251 and a right gain of about
// 0.501.
void gains_from_volume_pan(int32_t volume, int32_t pan, float* left, float* right) {
  const float g = gain_from_centibels(volume);
  *left = pan > 0 ? g * gain_from_centibels(-pan) : g;
  *right = pan < 0 ? g * gain_from_centibels(pan) : g;
}

// The accumulator is always one chunk of interleaved stereo, even when the output is mono.
Mixer::Mixer(uint32_t rate, uint16_t channels)
    : rate_(std::clamp<uint32_t>(rate, 1000, 192000)),
      channels_(channels == 1 ? 1 : 2),
      acc_(kChunk * 2) {}

Mixer::~Mixer() = default;

void Mixer::attach(MixVoice* v) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The attached_ flag keeps a voice from being listed twice.
  if (!v->attached_) {
    voices_.push_back(v);
    v->attached_ = true;
  }
}

void Mixer::detach(MixVoice* v) {
  std::lock_guard<std::mutex> lock(mutex_);
  voices_.erase(std::remove(voices_.begin(), voices_.end(), v), voices_.end());
  // Detaching also stops the voice, so after it is attached again it stays silent until play().
  v->attached_ = false;
  v->playing_ = false;
}

void Mixer::attach_source(MixSource* s) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (std::find(sources_.begin(), sources_.end(), s) == sources_.end()) sources_.push_back(s);
}

void Mixer::detach_source(MixSource* s) {
  std::lock_guard<std::mutex> lock(mutex_);
  sources_.erase(std::remove(sources_.begin(), sources_.end(), s), sources_.end());
}

void Mixer::play(MixVoice* v, bool looping) {
  std::lock_guard<std::mutex> lock(mutex_);
  v->looping_ = looping;
  // A voice with zero frames never starts. The position is kept, so playback resumes where it
  // stopped.
  v->playing_ = v->frames_ > 0;
}

void Mixer::stop(MixVoice* v) {
  std::lock_guard<std::mutex> lock(mutex_);
  v->playing_ = false;
}

void Mixer::set_gains(MixVoice* v, float left, float right) {
  std::lock_guard<std::mutex> lock(mutex_);
  v->gain_l_ = left;
  v->gain_r_ = right;
}

void Mixer::set_frequency(MixVoice* v, uint32_t hz) {
  std::lock_guard<std::mutex> lock(mutex_);
  v->freq_ = hz;
}

void Mixer::set_position(MixVoice* v, uint32_t frame) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The frame wraps modulo the length and the fraction is cleared, so frame 12 of a 10-frame voice
  // becomes frame 2.
  v->pos_ = v->frames_ ? uint64_t(frame % v->frames_) << 32 : 0;
}

Mixer::VoiceState Mixer::state(MixVoice* v) {
  std::lock_guard<std::mutex> lock(mutex_);
  return {v->playing_, v->looping_, uint32_t(v->pos_ >> 32), v->played_};
}

void Mixer::stop_all() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (MixVoice* v : voices_) v->playing_ = false;
}

uint64_t Mixer::clock() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return clock_;
}

uint64_t Mixer::step_of(const MixVoice* v) const {
  // The step is the source rate over the output rate in 32.32 form: a 22050 Hz voice on a 44100 Hz
  // mixer gets 2^31, which is half a frame per output frame. The floor of 1 keeps the position
  // moving.
  const uint64_t src = v->freq_ ? v->freq_ : v->fmt_.rate;
  return std::max<uint64_t>(1, (src << 32) / rate_);
}

void Mixer::publish() { published_.fetch_add(1, std::memory_order_release); }

void Mixer::mix(int16_t* out, size_t frames) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Bytes that writers published before this pass are seen by it.
  (void)published_.load(std::memory_order_acquire);
  while (frames > 0) {
    const size_t n = std::min(frames, kChunk);
    mix_chunk(out, n);
    out += n * channels_;
    frames -= n;
  }
}

void Mixer::mix_chunk(int16_t* out, size_t n) {
  float* acc = acc_.data();
  std::fill(acc, acc + 2 * n, 0.0f);

  for (MixVoice* v : voices_) {
    if (!v->playing_ || v->frames_ == 0) continue;
    const uint64_t step = step_of(v);
    const uint64_t end_fp = uint64_t(v->frames_) << 32;
    // Positions below fast_end have their next frame inside the voice and use the unchecked loop.
    // The last frame goes through the per-frame slow path.
    const uint64_t fast_end = uint64_t(v->frames_ - 1) << 32;
    const RunFn run_fn = pick_run(v->fmt_);
    const float gl = v->gain_l_, gr = v->gain_r_;
    size_t done = 0;
    while (done < n && v->playing_) {
      const uint64_t start = v->pos_;
      uint64_t pos = start;
      size_t run = 0;
      // Counts, rounding up, the steps that stay below fast_end. With 10 frames, a step of 2^32
      // and pos at 8.5 frames, one frame runs fast and the next, at 9.5, takes the slow path.
      if (pos < fast_end) run = size_t(std::min<uint64_t>((fast_end - pos + step - 1) / step, n - done));
      if (run > 0) {
        run_fn(acc + 2 * done, run, v->data_, pos, step, gl, gr);
        pos += uint64_t(run) * step;
        done += run;
      } else {
        // The last frame: its second point is the first frame when looping,
        // else the frame itself.
        const size_t i = size_t(pos >> 32);
        const size_t j = i + 1 < v->frames_ ? i + 1 : (v->looping_ ? 0 : i);
        const float f = frac_of(pos);
        for (int c = 0; c < 2; ++c) {
          const float a = sample_at(v->data_, v->fmt_, i, c), b = sample_at(v->data_, v->fmt_, j, c);
          acc[2 * done + c] += (a + (b - a) * f) * (c == 0 ? gl : gr);
        }
        pos += step;
        ++done;
      }
      // A looping voice wraps by modulo, which also handles steps longer than the voice. A
      // one-shot voice counts up to its end, stops and rewinds, and the rest of the chunk stays
      // silent for it.
      if (pos >= end_fp) {
        if (v->looping_) {
          v->played_ += (pos >> 32) - (start >> 32);
          v->pos_ = pos % end_fp;
        } else {
          v->played_ += v->frames_ - (start >> 32);
          v->playing_ = false;
          v->pos_ = 0;
        }
      } else {
        v->played_ += (pos >> 32) - (start >> 32);
        v->pos_ = pos;
      }
    }
  }

  // Sources add at the output rate onto the same sums, before clipping.
  for (MixSource* s : sources_) s->render_add(acc, n, rate_);

  if (channels_ == 2) {
    for (size_t k = 0; k < 2 * n; ++k) {
      const float x = std::clamp(acc[k], -32768.0f, 32767.0f);
      // Adding 32768.5 makes the value non-negative, so truncation rounds to nearest: -1.4 gives
      // -1 and -1.6 gives -2.
      out[k] = int16_t(int32_t(x + 32768.5f) - 32768);
    }
  } else {
    for (size_t k = 0; k < n; ++k) {
      // Mono output is the average of both sides, clamped after averaging.
      const float x = std::clamp((acc[2 * k] + acc[2 * k + 1]) * 0.5f, -32768.0f, 32767.0f);
      out[k] = int16_t(int32_t(x + 32768.5f) - 32768);
    }
  }
  clock_ += n;
}

void Mixer::skip(uint64_t frames) {
  std::lock_guard<std::mutex> lock(mutex_);
  clock_ += frames;
  for (MixVoice* v : voices_) {
    if (!v->playing_ || v->frames_ == 0) continue;
    const u128 end_fp = u128(v->frames_) << 32;
    // The 128-bit product cannot overflow for any 64-bit count; for example, 2^40 frames at a step
    // of 2^33 needs 73 bits.
    const u128 total = v->pos_ + u128(frames) * step_of(v);
    if (total < end_fp) {
      v->played_ += uint64_t(total >> 32) - (v->pos_ >> 32);
      v->pos_ = uint64_t(total);
    } else if (v->looping_) {
      v->played_ += uint64_t(total >> 32) - (v->pos_ >> 32);
      v->pos_ = uint64_t(total % end_fp);
    } else {
      v->played_ += v->frames_ - (v->pos_ >> 32);
      v->playing_ = false;
      v->pos_ = 0;
    }
  }
}

}  // namespace plat
