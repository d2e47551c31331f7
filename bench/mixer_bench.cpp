// Mixer throughput: ten looping 16-bit stereo 22050 Hz voices resampled and
// mixed into 44100 Hz stereo; items are output frames.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/mixer.h"

static void BM_MixTenVoices(benchmark::State& state) {
  plat::Mixer mixer(44100, 2);
  const plat::PcmFormat f{2, 22050, 16};
  const uint32_t frames = 44100;  // two seconds per voice
  std::vector<std::vector<uint8_t>> data;
  std::vector<std::unique_ptr<plat::MixVoice>> voices;
  for (int v = 0; v < 10; ++v) {
    // block_align bytes per frame; the buffers live in `data` because each voice is given a
    // pointer into one of them.
    std::vector<uint8_t> d(size_t(frames) * f.block_align());
    uint32_t x = 77u + uint32_t(v);
    // Per-voice seed, so the ten voices differ; each byte is the top of a linear congruential
    // step.
    for (auto& b : d) b = uint8_t((x = x * 1664525u + 1013904223u) >> 24);
    data.push_back(std::move(d));
    voices.push_back(std::make_unique<plat::MixVoice>(data.back().data(), uint32_t(data.back().size()), f));
    mixer.attach(voices.back().get());
    float l, r;
    // Pan spreads from -2500 to +2000 across the voices.
    plat::gains_from_volume_pan(-600, (v - 5) * 500, &l, &r);
    mixer.set_gains(voices.back().get(), l, r);
    // Staggered starts, 1000 apart, so the voices do not read in step.
    mixer.set_position(voices.back().get(), uint32_t(v) * 1000);
    mixer.play(voices.back().get(), true);
  }
  const size_t block = size_t(state.range(0));
  // Two int16 samples per stereo frame.
  std::vector<int16_t> out(block * 2);
  for (auto _ : state) {
    mixer.mix(out.data(), block);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(block));
  // Detached before the voices are destroyed.
  for (auto& v : voices) mixer.detach(v.get());
}
BENCHMARK(BM_MixTenVoices)->Arg(512)->Arg(4096);

BENCHMARK_MAIN();
