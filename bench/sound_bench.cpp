// Sound costs per second of audio.
//
// Mixer: ten looping 16-bit stereo voices with their own volume and pan,
// mixed into 44100 Hz stereo in 512-frame periods (the SDL callback's
// size), resampled from 22050 Hz and played 1:1 from 44100 Hz. One
// iteration is one second of output, so the CPU column is the CPU time per
// second of audio.
//
// Ogg Vorbis: a 10 s stereo 44100 Hz file encoded here with libvorbisenc,
// decoded from start to end through the sound system's path (oggOpen over
// the platform's files, oggFill in 32 KiB requests as a streaming channel
// asks for them) beside vorbisfile directly (ov_open_callbacks over the
// bytes in memory, then an ov_read loop). One iteration decodes the whole
// file; the audio_s counter is seconds of audio decoded per CPU second.
#include <benchmark/benchmark.h>
#include <vorbis/vorbisenc.h>

#include "sound/ogg_encode.h"
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/mixer.h"
#include "sound/ogg.h"

namespace {

constexpr uint32_t kOutRate = 44100;
constexpr size_t kPeriod = 512;

void BM_MixTenChannelsPerAudioSecond(benchmark::State& state) {
  const uint32_t src_rate = uint32_t(state.range(0));
  plat::Mixer mixer(kOutRate, 2);
  const plat::PcmFormat f{2, src_rate, 16};
  const uint32_t frames = src_rate * 2;  // two seconds per voice
  std::vector<std::vector<uint8_t>> data;
  std::vector<std::unique_ptr<plat::MixVoice>> voices;
  for (int v = 0; v < 10; ++v) {
    std::vector<uint8_t> d(size_t(frames) * f.block_align());
    uint32_t x = 77u + uint32_t(v);
    for (auto& b : d) b = uint8_t((x = x * 1664525u + 1013904223u) >> 24);
    data.push_back(std::move(d));
    voices.push_back(std::make_unique<plat::MixVoice>(data.back().data(), uint32_t(data.back().size()), f));
    plat::MixVoice* voice = voices.back().get();
    mixer.attach(voice);
    float l, r;
    plat::gains_from_volume_pan(-600, (v - 5) * 500, &l, &r);
    mixer.set_gains(voice, l, r);
    mixer.set_position(voice, uint32_t(v) * 1000);
    mixer.play(voice, true);
  }
  std::vector<int16_t> out(kPeriod * 2);
  for (auto _ : state) {
    for (size_t done = 0; done < kOutRate; done += kPeriod) {
      mixer.mix(out.data(), std::min(kPeriod, kOutRate - done));
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.counters["audio_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  for (auto& v : voices) mixer.detach(v.get());
}
BENCHMARK(BM_MixTenChannelsPerAudioSecond)
    ->ArgName("from_hz")
    ->Arg(22050)
    ->Arg(44100)
    ->Unit(benchmark::kMillisecond);

// ---- Ogg Vorbis --------------------------------------------------------

constexpr int kOggChannels = 2;
constexpr long kOggRate = 44100;
constexpr long kOggSeconds = 10;

// A 10 s stereo file of a few moving tones with light noise.
std::vector<uint8_t> encodeOgg() {
  uint32_t noise = 1;
  return oggenc::encode(kOggChannels, kOggRate, kOggRate * kOggSeconds, 1, 0.4f, [&noise](long frame, int c) {
    const float t = float(frame) / float(kOggRate);
    noise = noise * 1664525u + 1013904223u;
    const float hiss = (float(noise >> 8) / 16777216.0f - 0.5f) * 0.02f;
    return 0.25f * std::sin(6.2831853f * (220.0f + 30.0f * t + 110.0f * c) * t) +
           0.15f * std::sin(6.2831853f * 660.0f * t) + hiss;
  });
}

// The encoded file, in memory and on disk (removed at exit).
struct OggFixture {
  std::vector<uint8_t> bytes = encodeOgg();
  std::string path;
  OggFixture() {
    path = (std::filesystem::temp_directory_path() /
            ("vantrel_sound_bench_" + std::to_string(getpid()) + ".ogg"))
               .string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                std::streamsize(bytes.size()));
  }
  ~OggFixture() { std::remove(path.c_str()); }
};
const OggFixture& oggFixture() {
  static const OggFixture fixture;
  return fixture;
}

void BM_OggDecodeThroughTheSoundPath(benchmark::State& state) {
  const OggFixture& fx = oggFixture();
  std::vector<uint8_t> buf(0x8000);
  uint64_t total = 0;
  for (auto _ : state) {
    OggSound* sound = oggOpen(fx.path.c_str());
    if (!sound) {
      state.SkipWithError("oggOpen failed");
      return;
    }
    total = oggFormat(sound)->totalBytes;
    uint64_t pos = 0;
    while (pos < total) pos = oggFill(sound, buf.data(), pos, uint32_t(buf.size()), 0);
    benchmark::DoNotOptimize(buf.data());
    oggFree(sound);
  }
  state.SetBytesProcessed(int64_t(state.iterations() * total));
  state.counters["audio_s"] =
      benchmark::Counter(double(state.iterations()) * double(kOggSeconds), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OggDecodeThroughTheSoundPath)->Unit(benchmark::kMillisecond);

struct MemReader {
  const uint8_t* data;
  size_t size, pos;
};

size_t memRead(void* ptr, size_t size, size_t count, void* source) {
  auto* m = static_cast<MemReader*>(source);
  if (size == 0) return 0;
  const size_t n = std::min(count, (m->size - m->pos) / size);
  std::memcpy(ptr, m->data + m->pos, n * size);
  m->pos += n * size;
  return n;
}

int memSeek(void* source, ogg_int64_t offset, int whence) {
  auto* m = static_cast<MemReader*>(source);
  const ogg_int64_t base = whence == SEEK_CUR ? ogg_int64_t(m->pos) : whence == SEEK_END ? ogg_int64_t(m->size) : 0;
  const ogg_int64_t to = base + offset;
  if (to < 0 || to > ogg_int64_t(m->size)) return -1;
  m->pos = size_t(to);
  return 0;
}

long memTell(void* source) { return long(static_cast<MemReader*>(source)->pos); }

void BM_OggDecodeWithVorbisfileDirectly(benchmark::State& state) {
  const OggFixture& fx = oggFixture();
  const ov_callbacks callbacks = {memRead, memSeek, nullptr, memTell};
  std::vector<char> buf(0x8000);
  uint64_t total = 0;
  for (auto _ : state) {
    MemReader reader{fx.bytes.data(), fx.bytes.size(), 0};
    OggVorbis_File vf;
    if (ov_open_callbacks(&reader, &vf, nullptr, 0, callbacks) != 0) {
      state.SkipWithError("ov_open_callbacks failed");
      return;
    }
    int bitstream = 0;
    total = 0;
    long got;
    while ((got = ov_read(&vf, buf.data(), int(buf.size()), 0, 2, 1, &bitstream)) != 0)
      if (got > 0) total += uint64_t(got);
    benchmark::DoNotOptimize(buf.data());
    ov_clear(&vf);
  }
  state.SetBytesProcessed(int64_t(state.iterations() * total));
  state.counters["audio_s"] =
      benchmark::Counter(double(state.iterations()) * double(kOggSeconds), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OggDecodeWithVorbisfileDirectly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
