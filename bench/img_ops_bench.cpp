// The imaging operations in pixels per second at 800 x 600 and 64 x 64,
// each beside what it is measured against:
//   draw/<src>_to_<dst>: OpDrawStd of a source with random alpha, beside
//     pixman's OVER of the same pair and a memcpy of the destination's
//     bytes; draw_sprites/...: the same with a source like a sheet of
//     sprites (discs in 32 x 32 cells: opaque inside, transparent outside,
//     a soft edge between);
//   alpha_k/<src>_to_<dst>: BOpAlphaK at weight 128, beside pixman's OVER
//     through a solid mask of the same weight, the software blitter's
//     constant-factor blend (dm_BLEND, k 128) of the same pair, and the
//     memcpy;
//   hline, vline (solid and dashed): lines covering the image, beside a
//     plain store of the same pixels (row fills, or column stores a pitch
//     apart) as the limit.
// Ours run at the widest vector level the processor has unless
// --benchmark_filter picks the "sse2" or "scalar" rows.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench_formats.h"
#include "bench_image.h"
#include "blit/blit.h"
#include "img/alpha_k.h"
#include "img/blend_simd.h"
#include "img/draw.h"
#include "img/image_context.h"
#include "img/image_row.h"
#include "img/lines.h"

namespace g = orvik::g;

namespace {

using namespace benchfmt;

const std::pair<int, int> kSizes[] = {{800, 600}, {64, 64}};

// Runs an operation of ours with the vector level asked for; restores the
// widest level afterwards.
struct Level {
  explicit Level(int level) { g::blend::simd::set_level(level); }
  ~Level() { g::blend::simd::set_level(2); }
};

// The source of a draw: random words, or with sprites' alpha.
std::vector<std::uint32_t> draw_source(const Pair& pair, int w, int h, bool sprites) {
  std::vector<std::uint32_t> mem = random_words(std::size_t(stride_of(pair.src.ours, w)) * h, 1);
  if (sprites)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const double dx = x % 32 - 15.5, dy = y % 32 - 15.5, r = std::sqrt(dx * dx + dy * dy);
        const std::uint32_t a = r < 11 ? 255 : r > 14 ? 0 : std::uint32_t((14 - r) * 85);
        std::uint32_t& p = mem[std::size_t(y) * w + x];
        p = (p & 0x00FFFFFFu) | a << 24;
      }
  return mem;
}

void ours(benchmark::State& state, Pair pair, int w, int h, bool draw, int level, bool sprites) {
  const Level set(level);
  std::vector<std::uint32_t> src_mem = draw_source(pair, w, h, sprites);
  std::vector<std::uint32_t> dst_mem = random_words(std::size_t(stride_of(pair.dst.ours, w)) * h, 2);
  g::ImageRow src(w, h, g::PelFmt(pair.src.ours), src_mem.data(), stride_of(pair.src.ours, w));
  g::ImageRow dst(w, h, g::PelFmt(pair.dst.ours), dst_mem.data(), stride_of(pair.dst.ours, w));
  g::ImageContext& ctx = dst.context();
  g::BOp* op = draw ? static_cast<g::BOp*>(ctx.new_draw()) : ctx.new_alpha_k(128);
  for (auto _ : state) {
    dst.blit_at(0, 0, src, nullptr, *op);
    benchmark::ClobberMemory();
  }
  ctx.release(op);
  state.SetItemsProcessed(state.iterations() * std::int64_t(w) * h);
}

void pixman_over(benchmark::State& state, Pair pair, int w, int h, bool masked, bool sprites) {
  std::vector<std::uint32_t> src_mem = draw_source(pair, w, h, sprites);
  std::vector<std::uint32_t> dst_mem = random_words(std::size_t(stride_of(pair.dst.ours, w)) * h, 2);
  pixman_image_t* src = pixman_image_create_bits(pair.src.pixman, w, h, src_mem.data(), stride_of(pair.src.ours, w));
  pixman_image_t* dst = pixman_image_create_bits(pair.dst.pixman, w, h, dst_mem.data(), stride_of(pair.dst.ours, w));
  const pixman_color_t half = {0, 0, 0, 0x8000};
  pixman_image_t* mask = masked ? pixman_image_create_solid_fill(&half) : nullptr;
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, 0, 0, w, h);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(w) * h);
  if (mask) pixman_image_unref(mask);
  pixman_image_unref(src);
  pixman_image_unref(dst);
}

void blitter_blend(benchmark::State& state, Pair pair, int w, int h) {
  blitInstall();
  BenchImage s(w, h, pair.src.cty), d(w, h, pair.dst.cty);
  imgDrawPrm prm;
  prm.mode = dm_BLEND;
  prm.k = 128;
  const imgRect r{0, 0, w, h};
  for (auto _ : state) {
    s.DrawEx(&d, 0, 0, &r, &prm);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(w) * h);
}

void copy_limit(benchmark::State& state, Pair pair, int w, int h) {
  const std::size_t bytes = std::size_t(stride_of(pair.dst.ours, w)) * h;
  std::vector<std::uint8_t> a(bytes, 1), b(bytes);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), bytes);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(w) * h);
}

// Lines covering the image: h rows of w pixels, or w columns of h pixels.
void lines(benchmark::State& state, Format f, int w, int h, bool vertical, std::uint32_t pattern) {
  std::vector<std::uint32_t> mem(std::size_t(stride_of(f.ours, w)) * h / 4);
  g::ImageRow dst(w, h, g::PelFmt(f.ours), mem.data(), stride_of(f.ours, w));
  g::ImageContext& ctx = dst.context();
  g::UOpHLineStd* hl = ctx.new_hline(0x12345678, {0, 0}, w - 1, pattern);
  g::UOpVLineStd* vl = ctx.new_vline(0x12345678, {0, 0}, h - 1, pattern);
  hl->dst = vl->dst = &dst;
  for (auto _ : state) {
    if (vertical)
      for (int x = 0; x < w; ++x) {
        vl->start.x = x;
        dst.apply(*vl);
      }
    else
      for (int y = 0; y < h; ++y) {
        hl->start.y = y;
        dst.apply(*hl);
      }
    benchmark::ClobberMemory();
  }
  ctx.release(hl);
  ctx.release(vl);
  state.SetItemsProcessed(state.iterations() * std::int64_t(w) * h);
}

template <class P>
void store_limit_of(std::uint8_t* base, int stride, int w, int h, bool vertical) {
  const P value = P(0x12345678);
  if (vertical)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = base + x * sizeof(P);
      for (int y = 0; y < h; ++y, p += stride) std::memcpy(p, &value, sizeof(P));
    }
  else
    for (int y = 0; y < h; ++y) std::fill_n(reinterpret_cast<P*>(base + std::size_t(y) * stride), w, value);
}

void store_limit(benchmark::State& state, Format f, int w, int h, bool vertical) {
  const int stride = stride_of(f.ours, w);
  std::vector<std::uint32_t> mem(std::size_t(stride) * h / 4);
  auto* base = reinterpret_cast<std::uint8_t*>(mem.data());
  for (auto _ : state) {
    if (g::pel_bytes(f.ours) == 2)
      store_limit_of<std::uint16_t>(base, stride, w, h, vertical);
    else
      store_limit_of<std::uint32_t>(base, stride, w, h, vertical);
    benchmark::DoNotOptimize(base);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(w) * h);
}

void register_all() {
  const char* const level_names[] = {"scalar", "sse2", "ours"};
  for (auto [w, h] : kSizes) {
    const std::string size = "/" + std::to_string(w) + "x" + std::to_string(h);
    for (bool sprites : {false, true})
      for (const Pair& p : {Pair{kX8888, kA8888}, Pair{k565, kA8888}}) {
        const std::string name =
            std::string(sprites ? "draw_sprites/" : "draw/") + p.src.name + "_to_" + p.dst.name + size;
        for (int level : {2, 1, 0})
          benchmark::RegisterBenchmark((name + "/" + level_names[level]).c_str(), ours, p, w, h, true, level, sprites);
        benchmark::RegisterBenchmark((name + "/pixman_OVER").c_str(), pixman_over, p, w, h, false, sprites);
        benchmark::RegisterBenchmark((name + "/memcpy").c_str(), copy_limit, p, w, h);
      }
    for (const Pair& p : {Pair{kX8888, kX8888}, Pair{k565, k565}, Pair{k565, kX8888}}) {
      const std::string name = std::string("alpha_k/") + p.src.name + "_to_" + p.dst.name + size;
      for (int level : {2, 1, 0})
        benchmark::RegisterBenchmark((name + "/" + level_names[level]).c_str(), ours, p, w, h, false, level, false);
      benchmark::RegisterBenchmark((name + "/pixman_OVER_solid_mask").c_str(), pixman_over, p, w, h, true, false);
      benchmark::RegisterBenchmark((name + "/blitter_blend").c_str(), blitter_blend, p, w, h);
      benchmark::RegisterBenchmark((name + "/memcpy").c_str(), copy_limit, p, w, h);
    }
    for (const Format& f : {kX8888, k565})
      for (bool vertical : {false, true}) {
        const std::string name = std::string(vertical ? "vline/" : "hline/") + f.name + size;
        benchmark::RegisterBenchmark((name + "/ours").c_str(), lines, f, w, h, vertical, ~0u);
        benchmark::RegisterBenchmark((name + "/ours_dashed").c_str(), lines, f, w, h, vertical, 0x0F0F0F0Fu);
        benchmark::RegisterBenchmark((name + "/plain_store").c_str(), store_limit, f, w, h, vertical);
      }
  }
}

}  // namespace

int main(int argc, char** argv) {
  register_all();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
