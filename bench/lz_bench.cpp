// LZ compressor against zlib's deflate (levels 1 and 6): throughput and
// compression ratio on text, a BMP image and random bytes.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "base/lz.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds n bytes of text from the word list, picked by a generator with a fixed seed so every run
// gets the same input; the last word is cut at n.
Bytes makeText(size_t n) {
  static const char* words[] = {"the ",   "colour ", "board ", "cell ",   "flood ", "fill ",  "moves ", "left ",
                                "button ", "start ",  "and ",   "of ",     "a ",     "game, ", "wins. ", "picture ",
                                "sprite ", "dirty ",  "rect ",  "frame\n", "sound ", "music ", "score ", "best "};
  std::mt19937 gen(1);
  std::string s;
  while (s.size() < n) s += words[gen() % std::size(words)];
  s.resize(n);
  return Bytes(s.begin(), s.end());
}

// A 24-bit 640 x 480 BMP file: gradients, flat boxes and a little noise.
Bytes makeBmp() {
  const int w = 640, h = 480, rowBytes = w * 3;
  // A 54-byte header (14 file plus 40 info) and 1920 bytes per row; 1920 is a multiple of 4, so
  // rows need no padding. Total 54 + 921600 = 921654 bytes, zero-filled.
  Bytes b(54 + static_cast<size_t>(rowBytes) * h);
  // Writes v little-endian into the four bytes at `at`.
  auto put32 = [&b](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  put32(2, static_cast<uint32_t>(b.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, w);
  put32(22, h);
  // One plane; offset 28 holds 24 bits per pel. The compression field at 30 stays zero from the
  // fill.
  b[26] = 1;
  b[28] = 24;
  put32(34, static_cast<uint32_t>(rowBytes * h));
  std::mt19937 gen(2);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = b.data() + 54 + static_cast<size_t>(y) * rowBytes + x * 3;
      // Diagonal bands of 80 x 60 flat boxes: x 0..79, y 0..59 gives 0, a box; x 80 gives 1, a
      // gradient.
      const bool box = (x / 80 + y / 60) % 3 == 0;
      p[0] = box ? 40 : static_cast<uint8_t>(x * 255 / w);
      p[1] = box ? 200 : static_cast<uint8_t>(y * 255 / h);
      // Only this byte carries noise, in 120..123.
      p[2] = box ? 90 : static_cast<uint8_t>((gen() & 3) + 120);
    }
  return b;
}

Bytes makeRandom(size_t n) {
  std::mt19937 gen(3);
  Bytes b(n);
  for (auto& x : b) x = static_cast<uint8_t>(gen());
  return b;
}

const Bytes& input(int which) {
  // Built once on the first call and shared by every benchmark; any `which` above 1 gives the
  // random bytes.
  static const Bytes text = makeText(1 << 20), bmp = makeBmp(), noise = makeRandom(1 << 20);
  return which == 0 ? text : which == 1 ? bmp : noise;
}

void report(benchmark::State& state, size_t in, size_t out) {
  // Throughput counts input bytes, so the figures for the two compressors line up.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in));
  state.counters["ratio"] = static_cast<double>(out) / static_cast<double>(in);
  state.counters["packed"] = static_cast<double>(out);
}

void BM_LzPack(benchmark::State& state) {
  const Bytes& in = input(static_cast<int>(state.range(0)));
  // Output room of in + in/8 + 64 bytes; for 1 MiB that is 1179712.
  Bytes out(in.size() + in.size() / 8 + 64);
  int64_t n = 0;
  for (auto _ : state) {
    // Only the last call's result is kept and reported; a negative value is taken as failure.
    n = LzPack(nullptr, in.data(), in.size(), nullptr, out.data(), out.size());
    benchmark::DoNotOptimize(out.data());
  }
  if (n < 0) state.SkipWithError("LzPack failed");
  report(state, in.size(), static_cast<size_t>(n < 0 ? 0 : n));
}

void BM_Deflate(benchmark::State& state) {
  const Bytes& in = input(static_cast<int>(state.range(0)));
  const int level = static_cast<int>(state.range(1));
  // compressBound is deflate's worst case for this input size.
  Bytes out(compressBound(static_cast<uLong>(in.size())));
  uLongf n = 0;
  for (auto _ : state) {
    // Reset on every pass because compress2 overwrites n with the packed length.
    n = static_cast<uLongf>(out.size());
    if (compress2(out.data(), &n, in.data(), static_cast<uLong>(in.size()), level) != Z_OK)
      state.SkipWithError("compress2 failed");
    benchmark::DoNotOptimize(out.data());
  }
  report(state, in.size(), n);
}

// Argument 0: 0 text (1 MiB), 1 BMP 640 x 480 x 24, 2 random bytes (1 MiB).
BENCHMARK(BM_LzPack)->ArgName("input")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
// Six runs: each of the three inputs at levels 1 and 6.
BENCHMARK(BM_Deflate)
    ->ArgNames({"input", "level"})
    ->ArgsProduct({{0, 1, 2}, {1, 6}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
