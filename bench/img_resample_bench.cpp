// Image resampling, megapixels of the target per second: the nearest scaler
// (mode 0) and the clamped area average (mode 1) on Rgb888, Rgbx8888 and
// Rgb565 at four size pairs, side by side with pixman (nearest filter; a
// separable box convolution for the average) and with the box filter of the
// stb image resizer (8-bit channels only, so no Rgb565 and no nearest).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>

#include "img/image_row.h"
#include "img/resample.h"
#include "img_formats.h"

namespace g = orvik::g;

namespace {

// A format under test. stb_channels is 0 where stb has no matching layout, and then no stb
// benchmark is registered.
struct Format {
  const char* name;
  img_bench::Format pixel;
  int stb_channels;  // 0: stb has no form of it
};

const Format kFormats[] = {
    {"Rgb888", img_bench::k888, 3},
    {"Rgbx8888", img_bench::kX8888, 4},
    {"Rgb565", img_bench::k565, 0},
};

// A source size sw x sh and a target size tw x th.
struct Sizes {
  int sw, sh, tw, th;
};
// The pairs cover an enlargement, a halving, an uneven shrink of 64x64 to 37x53 with different
// factors per axis, and an 8:1 reduction.
const Sizes kSizes[] = {{800, 600, 1024, 768}, {800, 600, 400, 300}, {64, 64, 37, 53}, {256, 256, 32, 32}};

int stride_of(const Format& f, int w) { return img_bench::stride_of(f.pixel.ours, w); }

// A picture with smooth areas and edges, the same for every contender.
std::vector<std::uint32_t> picture(const Format& f, int w, int h) {
  // The padded stride is a multiple of 4, so the division is exact and one spare word is added.
  // Rgb888 at width 37 has a 112-byte stride, so 53 rows take 1484 words plus 1.
  std::vector<std::uint32_t> mem(std::size_t(stride_of(f, w)) * h / 4 + 1);
  // A fixed seed gives the same picture to every contender.
  std::mt19937 rng(7);
  auto* bytes = reinterpret_cast<std::uint8_t*>(mem.data());
  // Every byte of each row is written, padding included: (x*3 + y*5) XOR four random bits,
  // truncated to 8 bits.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < stride_of(f, w); ++x)
      bytes[std::size_t(y) * stride_of(f, w) + x] = static_cast<std::uint8_t>((x * 3 + y * 5) ^ (rng() & 15));
  return mem;
}

// The rate counts target pixels, so enlargements and reductions are compared by the output they
// produce.
void set_rate(benchmark::State& state, const Sizes& z) {
  state.SetItemsProcessed(state.iterations() * std::int64_t(z.tw) * z.th);
}

void ours(benchmark::State& state, Format f, Sizes z, g::ResampleMode mode) {
  std::vector<std::uint32_t> src_mem = picture(f, z.sw, z.sh);
  std::vector<std::uint32_t> dst_mem(std::size_t(stride_of(f, z.tw)) * z.th / 4 + 1);
  g::ImageRow src(z.sw, z.sh, g::PelFmt(f.pixel.ours), src_mem.data(), stride_of(f, z.sw));
  g::ImageRow dst(z.tw, z.th, g::PelFmt(f.pixel.ours), dst_mem.data(), stride_of(f, z.tw));
  // The target is locked for writing and the source for reading once, outside the timed loop, and
  // both locks last until the function returns.
  g::Image::Lock target(dst, nullptr, g::lock_write), source(src, nullptr, g::lock_read);
  for (auto _ : state) {
    g::resample_unkeyed(target, source, z.tw, z.th, z.sw, z.sh, mode, f.pixel.ours, 0);
    benchmark::DoNotOptimize(dst_mem.data());
    benchmark::ClobberMemory();
  }
  set_rate(state, z);
}

void pixman(benchmark::State& state, Format f, Sizes z, g::ResampleMode mode) {
  std::vector<std::uint32_t> src_mem = picture(f, z.sw, z.sh);
  std::vector<std::uint32_t> dst_mem(std::size_t(stride_of(f, z.tw)) * z.th / 4 + 1);
  pixman_image_t* src = pixman_image_create_bits(f.pixel.pixman, z.sw, z.sh, src_mem.data(), stride_of(f, z.sw));
  pixman_image_t* dst = pixman_image_create_bits(f.pixel.pixman, z.tw, z.th, dst_mem.data(), stride_of(f, z.tw));
  // pixman's transform maps target coordinates to source ones, so the scale is source over target.
  // 800/1024 is 0.78125, which is 51200 in 16.16 fixed point.
  const pixman_fixed_t sx = pixman_double_to_fixed(double(z.sw) / z.tw);
  const pixman_fixed_t sy = pixman_double_to_fixed(double(z.sh) / z.th);
  pixman_transform_t t;
  pixman_transform_init_scale(&t, sx, sy);
  pixman_image_set_transform(src, &t);
  // PAD repeats the edge pixels for samples that fall past the border, which clamps at the edges.
  pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
  if (mode == g::resample_nearest) {
    pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
  } else {
    int n = 0;
    // Box kernels are used for both reconstruction and sampling on each axis with 1 subsample bit,
    // and n receives the length of the parameter array.
    pixman_fixed_t* params = pixman_filter_create_separable_convolution(
        &n, sx, sy, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 1, 1);
    pixman_image_set_filter(src, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n);
    free(params);
  }
  for (auto _ : state) {
    // OP_SRC with no mask writes each of the tw x th target pixels.
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, z.tw, z.th);
    benchmark::DoNotOptimize(dst_mem.data());
    benchmark::ClobberMemory();
  }
  set_rate(state, z);
  pixman_image_unref(src);
  pixman_image_unref(dst);
}

void stb(benchmark::State& state, Format f, Sizes z) {
  std::vector<std::uint32_t> src_mem = picture(f, z.sw, z.sh);
  std::vector<std::uint32_t> dst_mem(std::size_t(stride_of(f, z.tw)) * z.th / 4 + 1);
  for (auto _ : state) {
    // A box filter with clamped edges and linear colour space (no sRGB conversion), and no alpha
    // channel. Rgbx8888 is treated as four plain channels, padding byte included.
    stbir_resize_uint8_generic(reinterpret_cast<const unsigned char*>(src_mem.data()), z.sw, z.sh, stride_of(f, z.sw),
                               reinterpret_cast<unsigned char*>(dst_mem.data()), z.tw, z.th, stride_of(f, z.tw),
                               f.stb_channels, STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_BOX,
                               STBIR_COLORSPACE_LINEAR, nullptr);
    benchmark::DoNotOptimize(dst_mem.data());
    benchmark::ClobberMemory();
  }
  set_rate(state, z);
}

}  // namespace

int main(int argc, char** argv) {
  // The loops give 2 modes, 4 size pairs and 3 formats with two contenders each, 48 benchmarks,
  // plus 8 stb ones for clamp on the two 8-bit formats.
  for (const g::ResampleMode mode : {g::resample_nearest, g::resample_clamp})
    for (const Sizes& z : kSizes)
      for (const Format& f : kFormats) {
        // Names read like "clamp/Rgb565/64x64_to_37x53/pixman".
        const std::string name = std::string(mode == g::resample_nearest ? "nearest" : "clamp") + "/" + f.name + "/" +
                                 std::to_string(z.sw) + "x" + std::to_string(z.sh) + "_to_" + std::to_string(z.tw) +
                                 "x" + std::to_string(z.th);
        benchmark::RegisterBenchmark((name + "/ours").c_str(), ours, f, z, mode);
        benchmark::RegisterBenchmark((name + "/pixman").c_str(), pixman, f, z, mode);
        if (mode != g::resample_nearest && f.stb_channels)
          benchmark::RegisterBenchmark((name + "/stb").c_str(), stb, f, z);
      }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
