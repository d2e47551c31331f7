// The present's conversion of 2-byte pels into the window's 4-byte format at
// each level: 0 the tables learnt from SDL, 1 SSE2, 2 AVX2 (a level the
// processor lacks is skipped), and SDL_ConvertPixels itself; rows of a cell
// (32 x 24) and of the whole 800 x 600 screen. RGB565 and XRGB1555 take
// kernels built for their numbers, ARGB4444 the kernel for its shape.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/pel_convert.h"

namespace {

void convert(benchmark::State& state, Uint32 src_fmt, Uint32 dst_fmt) {
  const int level = int(state.range(0)), w = int(state.range(1)), h = int(state.range(2));
  if (level > plat::detail::pel_vector_widest()) {
    state.SkipWithError("level not run by this processor");
    return;
  }
  std::vector<uint16_t> src(size_t(w) * h);
  for (size_t i = 0; i < src.size(); ++i) src[i] = uint16_t(i * 2654435761u >> 7);
  std::vector<uint32_t> dst(size_t(w) * h);
  plat::detail::PelConverter converter;
  if (level >= 0) converter.set_max_level(level);
  for (auto _ : state) {
    src[0] = uint16_t(state.iterations());
    if (level < 0)
      SDL_ConvertPixels(w, h, src_fmt, src.data(), w * 2, dst_fmt, dst.data(), w * 4);
    else
      converter.convert(w, h, src_fmt, reinterpret_cast<const uint8_t*>(src.data()), w * 2, dst_fmt,
                        reinterpret_cast<uint8_t*>(dst.data()), w * 4);
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(w) * h);
}

void shapes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"level", "w", "h"});
  for (int level : {-1, 0, 1, 2})
    for (auto [w, h] : {std::pair{32, 24}, std::pair{800, 600}}) b->Args({level, w, h});
}

BENCHMARK_CAPTURE(convert, rgb565_xrgb8888, SDL_PIXELFORMAT_RGB565, SDL_PIXELFORMAT_XRGB8888)->Apply(shapes);
BENCHMARK_CAPTURE(convert, xrgb1555_xrgb8888, SDL_PIXELFORMAT_XRGB1555, SDL_PIXELFORMAT_XRGB8888)->Apply(shapes);
BENCHMARK_CAPTURE(convert, argb4444_argb8888, SDL_PIXELFORMAT_ARGB4444, SDL_PIXELFORMAT_ARGB8888)->Apply(shapes);

}  // namespace

BENCHMARK_MAIN();
