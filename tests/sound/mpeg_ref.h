// MPEG audio test and benchmark helpers: test signals, streams made with
// the encoder libraries (LAME for Layer III, TwoLAME for Layer II), Layer
// I frames and Layer III frames of mixed long blocks (which LAME never
// writes) of our own, decoding with libmpg123 as the reference and with
// our decoder, and the comparison of the two.
#pragma once
#include <lame/lame.h>
#include <mpg123.h>
#include <twolame.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "sound/mpg.h"

namespace mpgtest {

// ---------------------------------------------------------------------------
// Signals: interleaved floats in [-1, 1] (beyond for clipping), all kept
// below `cutoff` Hz so nothing reaches the subbands our decoder leaves out
// (the top subband at full rate, the last long band of MPEG-2).

enum class Signal { sweep, noiseBursts, transients, silence, clipSquare, stereoMix };

// A windowed-sinc low-pass at `cutoff` Hz, applied per channel.
inline void lowPass(std::vector<float>& x, int channels, int rate, double cutoff) {
  const int taps = 63, half = taps / 2;
  std::vector<double> h(taps);
  const double fc = cutoff / rate, pi = 4 * std::atan(1.0);
  double sum = 0;
  for (int i = 0; i < taps; ++i) {
    const int n = i - half;
    const double sinc = n == 0 ? 2 * fc : std::sin(2 * pi * fc * n) / (pi * n);
    h[i] = sinc * (0.42 - 0.5 * std::cos(2 * pi * i / (taps - 1)) + 0.08 * std::cos(4 * pi * i / (taps - 1)));
    sum += h[i];
  }
  for (double& v : h) v /= sum;
  const size_t frames = x.size() / channels;
  std::vector<float> y(x.size());
  for (int c = 0; c < channels; ++c)
    for (size_t f = 0; f < frames; ++f) {
      double acc = 0;
      for (int i = 0; i < taps; ++i) {
        const int64_t k = int64_t(f) + i - half;
        if (k >= 0 && k < int64_t(frames)) acc += h[i] * x[size_t(k) * channels + c];
      }
      y[f * channels + c] = float(acc);
    }
  x.swap(y);
}

inline std::vector<float> makeSignal(Signal kind, int rate, int channels, double seconds, double cutoff,
                                     uint32_t seed = 1) {
  const size_t frames = size_t(rate * seconds);
  std::vector<float> x(frames * channels, 0.0f);
  const double pi = 4 * std::atan(1.0);
  std::mt19937 rng(seed);
  std::normal_distribution<float> noise(0.0f, 0.3f);
  for (size_t f = 0; f < frames; ++f) {
    const double t = double(f) / rate;
    for (int c = 0; c < channels; ++c) {
      double v = 0;
      switch (kind) {
        case Signal::sweep: {
          // Logarithmic sweep from 50 Hz to the cutoff, a different phase per channel.
          const double f1 = 50, f2 = cutoff * 0.95, k = std::log(f2 / f1) / seconds;
          v = 0.6 * std::sin(2 * pi * f1 * (std::exp(k * t) - 1) / k + c * 0.7);
          break;
        }
        case Signal::noiseBursts:
          v = (std::fmod(t, 0.25) < 0.12) ? noise(rng) : 0.02 * noise(rng);
          break;
        case Signal::transients: {
          // Clicks every 90 ms over a quiet tone: short blocks.
          const double since = std::fmod(t, 0.09);
          v = 0.05 * std::sin(2 * pi * 440 * t) + (since < 0.004 ? 0.9 * std::exp(-since * 900) * noise(rng) : 0.0);
          break;
        }
        case Signal::silence:
          v = 0;
          break;
        case Signal::clipSquare: {
          // A band-limited square wave at half full scale, for an encoder
          // gain that takes the decoded output past full scale.
          const double f0 = 220 + 110 * c;
          for (int h = 1; h * f0 < cutoff * 0.9; h += 2) v += 4 / (pi * h) * std::sin(2 * pi * h * f0 * t);
          v *= 0.5;
          break;
        }
        case Signal::stereoMix:
          // Different low tones per channel and a shared sweep above them,
          // so both stereo channels always carry low-band data.
          v = 0.3 * std::sin(2 * pi * (c ? 70 : 95) * t) + 0.2 * std::sin(2 * pi * (600 + 2000 * t) * t) +
              0.05 * noise(rng);
          break;
      }
      x[f * channels + c] = float(v);
    }
  }
  if (kind == Signal::noiseBursts || kind == Signal::transients || kind == Signal::stereoMix)
    lowPass(x, channels, rate, cutoff);
  return x;
}

// ---------------------------------------------------------------------------
// Layer III through LAME.

struct LameOptions {
  int rate = 44100;
  int channels = 2;
  MPEG_mode mode = JOINT_STEREO;  // STEREO, JOINT_STEREO or MONO
  int kbps = 128;                 // CBR (or free format) bit rate
  bool vbr = false;
  bool freeFormat = false;
  bool noShortBlocks = false;
  bool forceMs = false;
  double lowpass = 0;             // Hz; 0: the stream's cutoff
  float scale = 1.0f;             // the encoder's input gain (no clipping before it)
};

inline std::vector<uint8_t> encodeLame(const std::vector<float>& pcm, const LameOptions& o, double cutoff) {
  lame_global_flags* gf = lame_init();
  lame_set_num_channels(gf, o.channels);
  lame_set_in_samplerate(gf, o.rate);
  lame_set_out_samplerate(gf, o.rate);
  lame_set_mode(gf, o.mode);
  lame_set_bWriteVbrTag(gf, 0);
  lame_set_lowpassfreq(gf, int(o.lowpass > 0 ? o.lowpass : cutoff));
  lame_set_quality(gf, 5);
  lame_set_scale(gf, o.scale);
  if (o.forceMs) lame_set_force_ms(gf, 1);
  if (o.noShortBlocks) lame_set_no_short_blocks(gf, 1);
  if (o.vbr) {
    lame_set_VBR(gf, vbr_default);
    lame_set_VBR_quality(gf, 4.0f);
  } else {
    lame_set_brate(gf, o.kbps);
  }
  if (o.freeFormat) lame_set_free_format(gf, 1);
  lame_set_findReplayGain(gf, 0);
  std::vector<uint8_t> out;
  if (lame_init_params(gf) < 0) {
    lame_close(gf);
    return out;
  }
  const int frames = int(pcm.size() / o.channels);
  std::vector<float> l(frames), r(frames);
  for (int i = 0; i < frames; ++i) {
    l[i] = pcm[size_t(i) * o.channels] * 32768.0f;
    r[i] = o.channels == 2 ? pcm[size_t(i) * 2 + 1] * 32768.0f : l[i];
  }
  std::vector<uint8_t> buf(size_t(1.25 * frames + 7200) + 16384);
  // lame_encode_buffer_float takes floats at the 16-bit scale.
  int n = lame_encode_buffer_float(gf, l.data(), r.data(), frames, buf.data(), int(buf.size()));
  if (n > 0) out.insert(out.end(), buf.begin(), buf.begin() + n);
  n = lame_encode_flush(gf, buf.data(), int(buf.size()));
  if (n > 0) out.insert(out.end(), buf.begin(), buf.begin() + n);
  lame_close(gf);
  return out;
}

// ---------------------------------------------------------------------------
// Layer II through TwoLAME.

inline std::vector<uint8_t> encodeTwolame(const std::vector<float>& pcm, int rate, int channels,
                                          TWOLAME_MPEG_mode mode, int kbps, float scale = 1.0f) {
  twolame_options* opt = twolame_init();
  twolame_set_num_channels(opt, channels);
  twolame_set_in_samplerate(opt, rate);
  twolame_set_out_samplerate(opt, rate);
  twolame_set_mode(opt, mode);
  twolame_set_bitrate(opt, kbps);
  twolame_set_version(opt, rate >= 32000 ? TWOLAME_MPEG1 : TWOLAME_MPEG2);
  twolame_set_verbosity(opt, 0);
  twolame_set_scale(opt, scale);
  std::vector<uint8_t> out;
  if (twolame_init_params(opt) != 0) {
    twolame_close(&opt);
    return out;
  }
  const int frames = int(pcm.size() / channels);
  std::vector<float> in(pcm);
  for (float& v : in) v = std::clamp(v, -1.0f, 1.0f);
  std::vector<uint8_t> buf(size_t(frames) * 2 + 16384);
  int n = twolame_encode_buffer_float32_interleaved(opt, in.data(), frames, buf.data(), int(buf.size()));
  if (n > 0) out.insert(out.end(), buf.begin(), buf.begin() + n);
  n = twolame_encode_flush(opt, buf.data(), int(buf.size()));
  if (n > 0) out.insert(out.end(), buf.begin(), buf.begin() + n);
  twolame_close(&opt);
  return out;
}

// ---------------------------------------------------------------------------
// Layer I frames of our own: random allocations, scale factors and
// samples, subband 31 left empty.

class BitWriter {
 public:
  void put(uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) {
      if (bits_ % 8 == 0) bytes_.push_back(0);
      if (v >> i & 1) bytes_.back() |= uint8_t(0x80 >> (bits_ % 8));
      ++bits_;
    }
  }
  size_t bits() const { return bits_; }
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t bits_ = 0;
};

struct Layer1Options {
  bool mpeg1 = true;
  int samplingIndex = 0;
  int bitrateIndex = 14;
  int mode = 0;           // 0 stereo, 1 joint, 2 dual, 3 single
  int modeExtension = 0;  // bound 4, 8, 12, 16 subbands
  int frames = 60;
  uint32_t seed = 1;
};

inline std::vector<uint8_t> writeLayer1(const Layer1Options& o) {
  std::mt19937 rng(o.seed);
  const int channels = o.mode == 3 ? 1 : 2;
  const int bound = o.mode == 1 ? 4 * (o.modeExtension + 1) : 32;
  mpgHeader h{1, o.mpeg1 ? 1 : 0, 3, 1, o.bitrateIndex, o.samplingIndex, 0, 0, o.mode, o.modeExtension, 0, 0, 0};
  const int rates[2][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}};
  const int kbps[2][15] = {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
                           {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256}};
  const int rate = rates[o.mpeg1 ? 0 : 1][o.samplingIndex];
  const int frameBytes = 12 * kbps[o.mpeg1 ? 0 : 1][o.bitrateIndex] * 1000 / rate * 4;
  std::vector<uint8_t> stream;
  for (int f = 0; f < o.frames; ++f) {
    // Allocations (0..14), shrunk until the frame holds them.
    int alloc[32][2] = {};
    for (int sb = 0; sb < 31; ++sb)
      for (int c = 0; c < channels; ++c) alloc[sb][c] = int(rng() % 15);
    auto bitsOf = [&] {
      int n = 32 + 4 * (bound * channels + (32 - bound));
      for (int sb = 0; sb < 32; ++sb)
        for (int c = 0; c < channels; ++c) {
          const int a = sb < bound ? alloc[sb][c] : alloc[sb][0];
          if (a) n += 6 + (sb < bound || c == 0 ? 12 * (a + 1) : 0);
        }
      return n;
    };
    while (bitsOf() > frameBytes * 8) {
      const int sb = int(rng() % 31), c = int(rng() % channels);
      if (alloc[sb][c] > 0) --alloc[sb][c];
    }
    for (int sb = bound; sb < 32; ++sb) alloc[sb][1] = alloc[sb][0];
    BitWriter w;
    w.put(0xFFF, 12);
    w.put(uint32_t(h.id), 1);
    w.put(3, 2);
    w.put(1, 1);
    w.put(uint32_t(h.bitrateIndex), 4);
    w.put(uint32_t(h.samplingIndex), 2);
    w.put(0, 2);
    w.put(uint32_t(o.mode), 2);
    w.put(uint32_t(o.modeExtension), 2);
    w.put(0, 4);
    for (int sb = 0; sb < 32; ++sb)
      for (int c = 0; c < (sb < bound ? channels : 1); ++c) w.put(uint32_t(alloc[sb][c]), 4);
    for (int sb = 0; sb < 32; ++sb)
      for (int c = 0; c < channels; ++c)
        if (alloc[sb][c]) w.put(uint32_t(8 + rng() % 40), 6);
    for (int s = 0; s < 12; ++s)
      for (int sb = 0; sb < 32; ++sb)
        for (int c = 0; c < (sb < bound ? channels : 1); ++c)
          if (const int a = alloc[sb][c]) w.put(uint32_t(rng() % ((1u << (a + 1)) - 1)), a + 1);
    auto& bytes = w.bytes();
    bytes.resize(size_t(frameBytes), 0);
    stream.insert(stream.end(), bytes.begin(), bytes.end());
  }
  return stream;
}

// ---------------------------------------------------------------------------
// Layer III frames of our own: MPEG-1, 44.1 kHz, stereo, 320 kbit/s, each
// frame's main data in the frame itself. Every granule switches windows,
// block type 1 or 3 with the mixed flag set, so it holds long blocks only.
// No big values and no scale factors: the spectrum is count1 quadruples of
// table B (values -1, 0, 1) over a random number of lines below line 540
// (the top subband stays empty), under a random global gain.

inline std::vector<uint8_t> writeLayer3MixedLong(int frames, uint32_t seed = 1) {
  std::mt19937 rng(seed);
  constexpr int kFrameBytes = 1044;  // 144 x 320000 / 44100
  std::vector<uint8_t> stream;
  for (int f = 0; f < frames; ++f) {
    BitWriter main;
    int part23[2][2];
    for (int gr = 0; gr < 2; ++gr)
      for (int ch = 0; ch < 2; ++ch) {
        const size_t before = main.bits();
        const int quadruples = int(rng() % 136);
        for (int q = 0; q < quadruples; ++q) {
          int v[4];
          uint32_t nonzero = 0;
          for (int& x : v) {
            x = rng() % 5 < 2 ? (rng() & 1 ? -1 : 1) : 0;
            nonzero = nonzero << 1 | (x != 0);
          }
          main.put(15 - nonzero, 4);  // table B: the four flags inverted
          for (int x : v)
            if (x) main.put(x < 0, 1);
        }
        part23[gr][ch] = int(main.bits() - before);
      }
    BitWriter w;
    w.put(0xFFF, 12);
    w.put(1, 1);   // MPEG-1
    w.put(1, 2);   // Layer III
    w.put(1, 1);   // no CRC
    w.put(14, 4);  // 320 kbit/s
    w.put(0, 2);   // 44.1 kHz
    w.put(0, 2);   // padding, private bit
    w.put(0, 4);   // stereo, no mode extension
    w.put(0, 4);   // copyright, original, emphasis
    w.put(0, 9);   // main_data_begin
    w.put(0, 3);   // private bits
    w.put(0, 8);   // scfsi of both channels
    for (int gr = 0; gr < 2; ++gr)
      for (int ch = 0; ch < 2; ++ch) {
        w.put(uint32_t(part23[gr][ch]), 12);
        w.put(0, 9);                      // big_values
        w.put(172 + rng() % 13, 8);       // global_gain
        w.put(0, 4);                      // scalefac_compress: no scale factor bits
        w.put(1, 1);                      // window_switching_flag
        w.put(rng() & 1 ? 3 : 1, 2);      // block_type
        w.put(1, 1);                      // mixed_block_flag
        w.put(0, 10);                     // table_select
        w.put(0, 9);                      // subblock_gain
        w.put(0, 2);                      // preflag, scalefac_scale
        w.put(1, 1);                      // count1table_select: table B
      }
    auto& bytes = w.bytes();
    const auto& data = main.bytes();
    bytes.insert(bytes.end(), data.begin(), data.end());
    bytes.resize(kFrameBytes, 0);
    stream.insert(stream.end(), bytes.begin(), bytes.end());
  }
  return stream;
}

// ---------------------------------------------------------------------------
// Decoding.

struct Pcm {
  int rate = 0, channels = 0;
  std::vector<float> samples;  // interleaved, at the 16-bit scale
};

// libmpg123's floating-point output times 32768, from the first frame on
// (no gapless trimming, no info frame skipped).
inline Pcm decodeReference(const std::vector<uint8_t>& stream) {
  static const bool initialised = [] {
#if MPG123_API_VERSION < 46
    mpg123_init();
#endif
    return true;
  }();
  (void)initialised;
  Pcm pcm;
  int err = 0;
  mpg123_handle* mh = mpg123_new(nullptr, &err);
  if (!mh) return pcm;
  mpg123_param(mh, MPG123_FLAGS, MPG123_FORCE_FLOAT | MPG123_IGNORE_INFOFRAME | MPG123_QUIET, 0);
  mpg123_param(mh, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
  mpg123_format_none(mh);
  for (long r : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L})
    mpg123_format(mh, r, MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
  mpg123_open_feed(mh);
  mpg123_feed(mh, stream.data(), stream.size());
  std::vector<unsigned char> buf(1 << 16);
  for (;;) {
    size_t done = 0;
    const int r = mpg123_read(mh, buf.data(), buf.size(), &done);
    if (r == MPG123_NEW_FORMAT) {
      long rate;
      int channels, enc;
      mpg123_getformat(mh, &rate, &channels, &enc);
      pcm.rate = int(rate);
      pcm.channels = channels;
    }
    const float* f = reinterpret_cast<const float*>(buf.data());
    for (size_t i = 0; i < done / 4; ++i) pcm.samples.push_back(f[i] * 32768.0f);
    if (r != MPG123_OK && r != MPG123_NEW_FORMAT) break;
  }
  mpg123_delete(mh);
  return pcm;
}

// Our decoder over a whole stream, as the MP3 sound source walks it.
struct Decoded {
  mpgInfo info{};
  std::vector<uint8_t> bytes;
  int frames = 0;
  size_t end = 0;        // where the last decoded frame ends
  size_t lastBytes = 0;  // output bytes of the last decoded frame
};

inline Decoded decodeOurs(mpgDecoder* d, const std::vector<uint8_t>& stream, int reduction = 0,
                          unsigned convert = 0, int32_t limit = 24000, mpgEqualizer* eq = nullptr) {
  Decoded out;
  mpgHeader h;
  int32_t bitrate = 0, offset = 0;
  const int32_t size = int32_t(stream.size());
  const int32_t first = mpgFindHeader(stream.data(), std::min<int32_t>(size, 4096), &h, &bitrate, &offset);
  if (!first) return out;
  mpgCreate(d, 1);
  if (eq) *mpgGetEqualizer(d) = *eq;
  if (!mpgDecodeInit(d, &h, first, reduction, 0, convert, limit)) return out;
  mpgGetInfo(d, &out.info);
  uint8_t buf[mpgMAX_FRAME_OUTPUT];
  int32_t pos = 0;
  while (pos < size) {
    mpgHeader fh;
    int32_t off = 0;
    const int32_t len = mpgFindHeader(stream.data() + pos, size - pos, &fh, &bitrate, &off);
    if (!len) break;
    pos += off;
    const mpgFrameResult r = mpgDecodeFrame(d, stream.data() + pos, size_t(size - pos), buf);
    if (r.consumed == 0) break;
    pos += r.consumed;
    out.bytes.insert(out.bytes.end(), buf, buf + r.produced);
    ++out.frames;
    out.end = size_t(pos);
    out.lastBytes = size_t(r.produced);
  }
  return out;
}

inline std::vector<int16_t> asPcm16(const std::vector<uint8_t>& bytes) {
  std::vector<int16_t> v(bytes.size() / 2);
  for (size_t i = 0; i < v.size(); ++i) v[i] = int16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
  return v;
}

// ---------------------------------------------------------------------------
// Comparison: RMS and largest difference outside clipped samples.

struct Diff {
  double rms = 0;
  double maxAbs = 0;
  size_t compared = 0, clipped = 0;
  size_t ours = 0, reference = 0;
  double peak = 0;  // largest reference magnitude
};

inline Diff compare(const std::vector<int16_t>& ours, const std::vector<float>& ref) {
  Diff d;
  d.ours = ours.size();
  d.reference = ref.size();
  const size_t n = std::min(ours.size(), ref.size());
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    d.peak = std::max(d.peak, double(std::fabs(ref[i])));
    if (ref[i] >= 32767.0f || ref[i] <= -32768.0f) {
      ++d.clipped;
      continue;
    }
    const double e = double(ours[i]) - double(ref[i]);
    sum += e * e;
    d.maxAbs = std::max(d.maxAbs, std::fabs(e));
    ++d.compared;
  }
  d.rms = d.compared ? std::sqrt(sum / double(d.compared)) : 0;
  return d;
}

}  // namespace mpgtest
