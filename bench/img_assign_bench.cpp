// Format-converting copy (OpAssignStd through Image::blit) between the
// 24-, 32- and 16-bit formats, side by side with pixman's PIXMAN_OP_SRC
// composite of the same pair and size.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "img/image_row.h"
#include "img_formats.h"

namespace g = orvik::g;

namespace {

using namespace img_bench;

// One benchmarked conversion: pixels are copied from the src format into the dst format.
struct Pair {
  Format dst, src;
};

// Each pair is registered at two sizes with two contenders, so these 13 pairs give 52 benchmarks;
// the two same-format pairs time a copy with no conversion.
const Pair kPairs[] = {
    {kX8888, k888}, {k888, kX8888},   {k565, k888},    {k888, k565},     {k565, kX8888},
    {kX8888, k565}, {k565, kA8888},   {kA8888, k565},  {kX1555, kX8888}, {kX8888, kX1555},
    {kA8888, kX8888}, {kX8888, kX8888}, {k565, k565},
};

// The size is rounded up to whole words, so 10 bytes give 3 words. The fixed seed makes every call
// yield the same sequence, so ours and pixman start from identical source and destination
// contents.
std::vector<std::uint32_t> random_words(std::size_t bytes) {
  std::vector<std::uint32_t> v((bytes + 3) / 4);
  std::mt19937 rng(5);
  for (auto& w : v) w = rng();
  return v;
}

// Both buffers hold h rows of the 4-byte padded stride; r8g8b8 at width 800 has a 2400-byte
// stride.
void ours(benchmark::State& state, Pair pair, int w, int h) {
  std::vector<std::uint32_t> src_mem = random_words(std::size_t(stride_of(pair.src.ours, w)) * h);
  std::vector<std::uint32_t> dst_mem = random_words(std::size_t(stride_of(pair.dst.ours, w)) * h);
  g::ImageRow src(w, h, g::PelFmt(pair.src.ours), src_mem.data(), stride_of(pair.src.ours, w));
  g::ImageRow dst(w, h, g::PelFmt(pair.dst.ours), dst_mem.data(), stride_of(pair.dst.ours, w));
  // DoNotOptimize and ClobberMemory keep the compiler from dropping the stores into the
  // destination.
  for (auto _ : state) {
    dst.blit(0, 0, src, nullptr);
    benchmark::DoNotOptimize(dst_mem.data());
    benchmark::ClobberMemory();
  }
  // Items are pixels, so 800x600 counts 480000 per iteration.
  state.SetItemsProcessed(state.iterations() * std::int64_t(w) * h);
}

void pixman(benchmark::State& state, Pair pair, int w, int h) {
  std::vector<std::uint32_t> src_mem = random_words(std::size_t(stride_of(pair.src.ours, w)) * h);
  std::vector<std::uint32_t> dst_mem = random_words(std::size_t(stride_of(pair.dst.ours, w)) * h);
  // pixman gets the same padded strides as ours, so both sides walk identical memory layouts.
  pixman_image_t* src = pixman_image_create_bits(pair.src.pixman, w, h, src_mem.data(), stride_of(pair.src.ours, w));
  pixman_image_t* dst = pixman_image_create_bits(pair.dst.pixman, w, h, dst_mem.data(), stride_of(pair.dst.ours, w));
  for (auto _ : state) {
    // PIXMAN_OP_SRC with no mask replaces every destination pixel with the converted source over
    // the whole w by h area.
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, w, h);
    benchmark::DoNotOptimize(dst_mem.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(w) * h);
  // The vectors own the pixel memory and outlive both images, which are released here.
  pixman_image_unref(src);
  pixman_image_unref(dst);
}

}  // namespace

int main(int argc, char** argv) {
  for (const Pair& pair : kPairs)
    for (auto [w, h] : {std::pair{800, 600}, std::pair{64, 64}}) {
      // Names read like "r8g8b8_to_x8r8g8b8/800x600/ours", so a filter can pick a pair, a size or
      // a contender.
      const std::string name = std::string(pair.src.name) + "_to_" + pair.dst.name + "/" + std::to_string(w) + "x" +
                               std::to_string(h);
      benchmark::RegisterBenchmark((name + "/ours").c_str(), ours, pair, w, h);
      benchmark::RegisterBenchmark((name + "/pixman").c_str(), pixman, pair, w, h);
    }
  // Registration comes first so that filter flags parsed here apply to these benchmarks.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
