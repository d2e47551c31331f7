// MPEG audio decoding speed: the same files decoded by our decoder and by
// libmpg123 (16-bit output, frame by frame from memory), side by side. One
// iteration decodes a whole 30 s file; the x_realtime counter is seconds of
// audio decoded per second of CPU time (the ratio of the two decoders'
// counters on one file is the speed ratio).
//
// Files: Layer III 44.1 kHz stereo 128 kbit/s (MPEG-1), 22.05 kHz stereo
// 64 kbit/s (MPEG-2), 8 kHz mono 16 kbit/s (MPEG-2.5), made with LAME;
// Layer II 48 kHz stereo 192 kbit/s (TwoLAME); Layer I 44.1 kHz stereo
// 384 kbit/s (the tests' frame writer, random allocations).
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "sound/mpeg_ref.h"

namespace {

using namespace mpgtest;

constexpr double kSeconds = 30.0;

struct File {
  std::vector<uint8_t> bytes;
  double seconds;
};

LameOptions lameOf(int rate, int channels, int kbps) {
  LameOptions o;
  o.rate = rate, o.channels = channels, o.mode = channels == 1 ? MONO : JOINT_STEREO, o.kbps = kbps;
  o.lowpass = 0.45 * rate;
  return o;
}

const File& file(const std::string& name) {
  static std::map<std::string, File> files;
  auto it = files.find(name);
  if (it != files.end()) return it->second;
  File f;
  f.seconds = kSeconds;
  if (name == "l3_44100_stereo_128") {
    f.bytes = encodeLame(makeSignal(Signal::transients, 44100, 2, kSeconds, 18000), lameOf(44100, 2, 128), 18000);
  } else if (name == "l3_22050_stereo_64") {
    f.bytes = encodeLame(makeSignal(Signal::sweep, 22050, 2, kSeconds, 9000), lameOf(22050, 2, 64), 9000);
  } else if (name == "l3_8000_mono_16") {
    f.bytes = encodeLame(makeSignal(Signal::noiseBursts, 8000, 1, kSeconds, 3200), lameOf(8000, 1, 16), 3200);
  } else if (name == "l2_48000_stereo_192") {
    f.bytes = encodeTwolame(makeSignal(Signal::transients, 48000, 2, kSeconds, 19000), 48000, 2,
                            TWOLAME_JOINT_STEREO, 192);
  } else {
    Layer1Options o;
    o.bitrateIndex = 12;
    o.frames = int(kSeconds * 44100 / 384);
    f.bytes = writeLayer1(o);
  }
  return files[name] = f;
}

// Our decoder as the MP3 sound source drives it: a sync search from the
// current position, then the frame, into one frame's output buffer.
void BM_Ours(benchmark::State& state, const std::string& name) {
  const File& f = file(name);
  static mpgDecoder decoder;
  uint8_t out[mpgMAX_FRAME_OUTPUT];
  const int32_t size = int32_t(f.bytes.size());
  size_t bytes = 0;
  for (auto _ : state) {
    mpgHeader h;
    int32_t bitrate = 0, offset = 0;
    const int32_t first = mpgFindHeader(f.bytes.data(), 4096, &h, &bitrate, &offset);
    mpgCreate(&decoder, 1);
    mpgDecodeInit(&decoder, &h, first, 0, 0, 0, 24000);
    bytes = 0;
    for (int32_t pos = 0; pos < size;) {
      if (!mpgFindHeader(f.bytes.data() + pos, size - pos, &h, &bitrate, &offset)) break;
      pos += offset;
      const mpgFrameResult r = mpgDecodeFrame(&decoder, f.bytes.data() + pos, size_t(size - pos), out);
      if (!r.consumed) break;
      pos += r.consumed;
      bytes += size_t(r.produced);
      benchmark::DoNotOptimize(out);
    }
    mpgFree(&decoder);
  }
  state.counters["x_realtime"] = benchmark::Counter(f.seconds, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["pcm_bytes"] = double(bytes);
}

void BM_Mpg123(benchmark::State& state, const std::string& name) {
  const File& f = file(name);
  std::vector<unsigned char> out(1 << 16);
  size_t total = 0;
  for (auto _ : state) {
    int err = 0;
    mpg123_handle* mh = mpg123_new(nullptr, &err);
    mpg123_param(mh, MPG123_FLAGS, MPG123_IGNORE_INFOFRAME | MPG123_QUIET, 0);
    mpg123_param(mh, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
    mpg123_format_none(mh);
    for (long r : {8000L, 22050L, 44100L, 48000L})
      mpg123_format(mh, r, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    mpg123_open_feed(mh);
    mpg123_feed(mh, f.bytes.data(), f.bytes.size());
    total = 0;
    for (;;) {
      size_t done = 0;
      const int r = mpg123_read(mh, out.data(), out.size(), &done);
      total += done;
      if (r != MPG123_OK && r != MPG123_NEW_FORMAT) break;
    }
    benchmark::DoNotOptimize(out.data());
    mpg123_delete(mh);
  }
  state.counters["x_realtime"] = benchmark::Counter(f.seconds, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["pcm_bytes"] = double(total);
}

const char* const kFiles[] = {"l3_44100_stereo_128", "l3_22050_stereo_64", "l3_8000_mono_16",
                              "l2_48000_stereo_192", "l1_44100_stereo_384"};

const bool registered = [] {
  for (const char* name : kFiles) {
    benchmark::RegisterBenchmark((std::string("ours/") + name).c_str(), BM_Ours, std::string(name))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("mpg123/") + name).c_str(), BM_Mpg123, std::string(name))
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
