// The software blitter through the whole draw entry, beside pixman and
// memcpy.
//
// The table (registered in main): pixels per second at 800 x 600, 50 x 30
// and 16 x 16 for copy, keyed copy, blend with a constant factor, add,
// subtract, modulate and scaled copy (x2), for the pairs 24->565, 32->32,
// 565->565, 24->32, P8->565, P8->32, 565->32 and 32->565. Beside each: pixman's
// nearest composite (SRC; OVER with a solid half mask for the blend; ADD;
// MULTIPLY for modulate; nearest-filtered SRC under a scale transform for
// the scaled copy) named "pixman_<OP>", or, where pixman has none, the
// operation it is compared with named "pixman_none_<OP>". ADD onto 32-bit
// targets is timed twice: onto x8r8g8b8 (the blitter's format, which pixman
// adds on its general path) and onto a8r8g8b8 (which has pixman's ADD fast
// path when the source is a8r8g8b8 too, as for 32->32). Keyed
// copies have no pixman counterpart and are timed beside the blitter's
// plain copy of the same pair ("blit_plain_copy"); copies and keyed copies
// also beside memcpy of the target's bytes, the physical limit.
//
// BM_Blit and BM_Pixman: copy, key copy, blend and add between 32-bit,
// R5G6B5 and (blitter only) 24-bit images of 800 x 600 and 64 x 64 pels,
// the blitter at every vector level (simd 0 scalar, 1 SSE2, 2 SSSE3,
// 3 AVX2).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench_image.h"
#include "blit/blit.h"
#include "blit/span.h"
#include "gfx/img.h"

#ifdef VANTREL_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

enum Op { kCopy, kKeyCopy, kBlend, kAdd };

void BM_Blit(benchmark::State& state) {
  const int src = int(state.range(0)), dst = int(state.range(1)), op = int(state.range(2)), n = int(state.range(3));
  const int w = n == 0 ? 800 : 64, h = n == 0 ? 600 : 64;
  blitInstall();
  blit::simdSetLevel(int(state.range(4)));
  BenchImage s(w, h, src), d(w, h, dst);
  if (op == kKeyCopy) {
    const uint8_t key[4] = {s.pels[0], s.pels[1], s.pels[2], s.pels[3]};
    s.SetColorKeyRGB(key);
  }
  imgDrawPrm prm;
  prm.mode = op == kBlend ? dm_BLEND : op == kAdd ? dm_ADD : dm_COPY;
  prm.k = 128;
  for (auto _ : state) {
    s.DrawEx(&d, 0, 0, nullptr, &prm);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
  blit::simdSetLevel(3);
}

void blitArgs(benchmark::internal::Benchmark* b) {
  const int pairs[][2] = {{pel_FMT_X8R8G8B8, pel_FMT_X8R8G8B8}, {pel_FMT_R5G6B5, pel_FMT_R5G6B5},
                          {pel_FMT_X8R8G8B8, pel_FMT_R5G6B5}, {pel_FMT_R5G6B5, pel_FMT_X8R8G8B8},
                          {pel_FMT_R8G8B8, pel_FMT_X8R8G8B8},   {pel_FMT_R8G8B8, pel_FMT_R5G6B5}};
  b->ArgNames({"src", "dst", "op", "small", "simd"});
  for (auto& p : pairs)
    for (int op = 0; op < 4; ++op)
      for (int size = 0; size < 2; ++size)
        for (int simd = 0; simd <= 3; ++simd) b->Args({p[0], p[1], op, size, simd});
}
BENCHMARK(BM_Blit)->Apply(blitArgs);

#ifdef VANTREL_HAVE_PIXMAN
void BM_Pixman(benchmark::State& state) {
  const int src = int(state.range(0)), dst = int(state.range(1)), op = int(state.range(2)), n = int(state.range(3));
  const int w = n == 0 ? 800 : 64, h = n == 0 ? 600 : 64;
  auto fmt = [](int kind) { return kind == pel_FMT_R5G6B5 ? PIXMAN_r5g6b5 : PIXMAN_x8r8g8b8; };
  auto bytes = [](int kind) { return kind == pel_FMT_R5G6B5 ? 2 : 4; };
  std::vector<uint32_t> sp(size_t(w) * h), dp(size_t(w) * h);
  for (size_t i = 0; i < sp.size(); ++i) sp[i] = uint32_t(i * 2654435761u);
  pixman_image_t* s = pixman_image_create_bits(fmt(src), w, h, sp.data(), w * bytes(src));
  pixman_image_t* d = pixman_image_create_bits(fmt(dst), w, h, dp.data(), w * bytes(dst));
  pixman_color_t half = {0, 0, 0, 0x8000};
  pixman_image_t* mask = pixman_image_create_solid_fill(&half);
  const pixman_op_t pop = op == kAdd ? PIXMAN_OP_ADD : op == kBlend ? PIXMAN_OP_OVER : PIXMAN_OP_SRC;
  for (auto _ : state) {
    pixman_image_composite32(pop, s, op == kBlend ? mask : nullptr, d, 0, 0, 0, 0, 0, 0, w, h);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
  pixman_image_unref(mask);
  pixman_image_unref(s);
  pixman_image_unref(d);
}
void pixmanArgs(benchmark::internal::Benchmark* b) {
  const int pairs[][2] = {{pel_FMT_X8R8G8B8, pel_FMT_X8R8G8B8}, {pel_FMT_R5G6B5, pel_FMT_R5G6B5},
                          {pel_FMT_X8R8G8B8, pel_FMT_R5G6B5}, {pel_FMT_R5G6B5, pel_FMT_X8R8G8B8}};
  b->ArgNames({"src", "dst", "op", "small"});
  for (auto& p : pairs)
    for (int op : {kCopy, kBlend, kAdd})
      for (int size = 0; size < 2; ++size) b->Args({p[0], p[1], op, size});
}
BENCHMARK(BM_Pixman)->Apply(pixmanArgs);
#endif

// ---- the table ----------------------------------------------------------

enum TableOp { tCopy, tKeyCopy, tBlend, tAdd, tSubtract, tModulate, tScaledCopy, tOpCount };
// Keyed copies have no pixman counterpart: their label says so, and they are
// timed beside the blitter's plain copy of the same pair and memcpy.
const char* const kTableOps[tOpCount] = {"copy", "keyed_copy_no_pixman_counterpart", "blend_k128", "add",
                                         "subtract", "modulate", "scaled_copy_x2"};
struct Pair {
  const char* name;
  int src, dst;
  bool pal;
};
const Pair kPairs[] = {{"24->565", pel_FMT_R8G8B8, pel_FMT_R5G6B5, false},
                       {"32->32", pel_FMT_X8R8G8B8, pel_FMT_X8R8G8B8, false},
                       {"565->565", pel_FMT_R5G6B5, pel_FMT_R5G6B5, false},
                       {"24->32", pel_FMT_R8G8B8, pel_FMT_X8R8G8B8, false},
                       {"P8->565", pel_FMT_P8, pel_FMT_R5G6B5, true},
                       {"P8->32", pel_FMT_P8, pel_FMT_X8R8G8B8, true},
                       {"565->32", pel_FMT_R5G6B5, pel_FMT_X8R8G8B8, false},
                       {"32->565", pel_FMT_X8R8G8B8, pel_FMT_R5G6B5, false}};
const int kSizes[][2] = {{800, 600}, {50, 30}, {16, 16}};

palCTy& benchPalette() {
  static palCTy pal = [] {
    palCTy p;
    std::vector<uint8_t> recs(256 * 4);
    for (size_t i = 0; i < recs.size(); ++i) recs[i] = uint8_t(i * 2654435761u >> 11);
    p.SetEntries(recs.data(), 256);
    return p;
  }();
  return pal;
}

void tableBlit(benchmark::State& state, Pair pair, int op, int w, int h) {
  blitInstall();
  BenchImage s(w, h, pair.src, pair.pal ? &benchPalette() : nullptr), d(w, h, pair.dst);
  if (op == tKeyCopy) {
    uint8_t key[4] = {};
    if (pair.pal) std::memcpy(key, benchPalette().Entry(s.pels[0]), 4);
    else std::memcpy(key, s.pels.data(), size_t(s.BytesPerPel()));
    s.SetColorKeyRGB(key);
  }
  imgDrawPrm prm;
  static const int modes[tOpCount] = {dm_COPY, dm_COPY, dm_BLEND, dm_ADD, dm_SUBTRACT, dm_MODULATE, dm_COPY};
  prm.mode = modes[op];
  prm.k = 128;
  if (op == tScaledCopy) {
    prm.stretch = 1;
    prm.sx = prm.sy = 2.0f;
  }
  const imgRect r{0, 0, w, h};
  for (auto _ : state) {
    s.DrawEx(&d, 0, 0, &r, &prm);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
}

void tableMemcpy(benchmark::State& state, Pair pair, int w, int h) {
  const size_t bytes = size_t(w) * h * size_t(pelBytes(pair.dst));
  std::vector<uint8_t> a(bytes, 1), b(bytes);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), bytes);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
}

#ifdef VANTREL_HAVE_PIXMAN
// alpha: 32-bit images as a8r8g8b8 (the formats pixman's ADD fast path
// takes) instead of x8r8g8b8.
pixman_format_code_t pixmanFormat(int kind, bool alpha) {
  switch (kind) {
    case pel_FMT_R8G8B8: return PIXMAN_r8g8b8;
    case pel_FMT_R5G6B5: return PIXMAN_r5g6b5;
    case pel_FMT_P8: return PIXMAN_c8;
    default: return alpha ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8;
  }
}

// pixman's operator for a table operation (for subtract, which pixman
// lacks, the one it is compared with).
pixman_op_t pixmanOp(int op) {
  switch (op) {
    case tBlend: return PIXMAN_OP_OVER;
    case tAdd: return PIXMAN_OP_ADD;
    case tSubtract: return PIXMAN_OP_DIFFERENCE;
    case tModulate: return PIXMAN_OP_MULTIPLY;
    default: return PIXMAN_OP_SRC;
  }
}
const char* pixmanOpName(int op) {
  switch (op) {
    case tBlend: return "pixman_OVER_solid_mask";
    case tAdd: return "pixman_ADD";
    case tSubtract: return "pixman_none_DIFFERENCE";
    case tModulate: return "pixman_MULTIPLY";
    case tScaledCopy: return "pixman_SRC_nearest";
    default: return "pixman_SRC";
  }
}

void tablePixman(benchmark::State& state, Pair pair, int op, int w, int h, bool alpha) {
  auto stride = [&](int kind) { return (w * pelBytes(kind) + 3) & ~3; };
  std::vector<uint8_t> sp(size_t(stride(pair.src)) * h), dp(size_t(stride(pair.dst)) * h);
  for (size_t i = 0; i < sp.size(); ++i) sp[i] = uint8_t(i * 2654435761u >> 13);
  pixman_image_t* s = pixman_image_create_bits(pixmanFormat(pair.src, alpha), w, h,
                                               reinterpret_cast<uint32_t*>(sp.data()), stride(pair.src));
  pixman_image_t* d = pixman_image_create_bits(pixmanFormat(pair.dst, alpha), w, h,
                                               reinterpret_cast<uint32_t*>(dp.data()), stride(pair.dst));
  static pixman_indexed_t indexed = [] {
    pixman_indexed_t ix{};
    ix.color = 1;
    for (int i = 0; i < 256; ++i) {
      const uint8_t* e = benchPalette().Entry(uint32_t(i));
      ix.rgba[i] = 0xFF000000u | uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
    }
    return ix;
  }();
  if (pair.pal) pixman_image_set_indexed(s, &indexed);
  pixman_color_t half = {0, 0, 0, 0x8000};
  pixman_image_t* mask = op == tBlend ? pixman_image_create_solid_fill(&half) : nullptr;
  if (op == tScaledCopy) {
    pixman_transform_t t;
    pixman_transform_init_scale(&t, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
    pixman_image_set_transform(s, &t);
    pixman_image_set_filter(s, PIXMAN_FILTER_NEAREST, nullptr, 0);
  }
  const pixman_op_t pop = pixmanOp(op);
  for (auto _ : state) {
    pixman_image_composite32(pop, s, mask, d, 0, 0, 0, 0, 0, 0, w, h);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
  if (mask) pixman_image_unref(mask);
  pixman_image_unref(s);
  pixman_image_unref(d);
}
#endif

// Each row of the table is "<who>/<pair>/<operation>/<size>": the blitter
// ("blit") and, with the same tail, what it is compared with.
void registerTable() {
  for (const auto& sz : kSizes) {
    const int w = sz[0], h = sz[1];
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    for (const Pair& pair : kPairs) {
      for (int op = 0; op < tOpCount; ++op) {
        const std::string tail = std::string("/") + pair.name + "/" + kTableOps[op] + "/" + size;
        benchmark::RegisterBenchmark(("blit" + tail).c_str(), tableBlit, pair, op, w, h);
        if (op == tCopy || op == tKeyCopy)
          benchmark::RegisterBenchmark(("memcpy_target_bytes" + tail).c_str(), tableMemcpy, pair, w, h);
        if (op == tKeyCopy) {
          benchmark::RegisterBenchmark(("blit_plain_copy" + tail).c_str(), tableBlit, pair, int(tCopy), w, h);
          continue;
        }
#ifdef VANTREL_HAVE_PIXMAN
        const bool to32 = pair.dst == pel_FMT_X8R8G8B8;
        if (op == tAdd && to32) {
          // pixman adds x8r8g8b8 on its general path and a8r8g8b8 (from
          // a8r8g8b8) on a fast path: both are shown.
          benchmark::RegisterBenchmark(("pixman_ADD_x8r8g8b8" + tail).c_str(), tablePixman, pair, op, w, h, false);
          benchmark::RegisterBenchmark(("pixman_ADD_a8r8g8b8" + tail).c_str(), tablePixman, pair, op, w, h, true);
          continue;
        }
        benchmark::RegisterBenchmark((pixmanOpName(op) + tail).c_str(), tablePixman, pair, op, w, h, false);
#endif
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  registerTable();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
