// The software blitter's copy, key copy, blend and add between 32-bit and
// R5G6B5 images of 800 x 600 and 64 x 64 pels, through the whole draw
// entry, and pixman's composites of the same operations (SRC, OVER with a
// constant mask, ADD) on the same sizes and formats.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "blit/blit.h"
#include "blit/span.h"
#include "gfx/img.h"

#ifdef VANTREL_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

class BenchImage : public imgCTy {
 public:
  std::vector<uint8_t> pels;
  BenchImage(int w, int h, int kind) {
    storageKind = img_STORE_ROWS;
    imgPelFmt fmt(kind);
    pelFmt.Init(kind, nullptr);
    imgCTy::SetSize(w, h, &fmt);
    pels.resize(size_t(w) * h * BytesPerPel());
    for (size_t i = 0; i < pels.size(); ++i) pels[i] = uint8_t(i * 2654435761u >> 13);
  }
  void Lock(const imgRect* rect, int mode) override {
    if (data) return;
    imgCTy::Lock(rect, mode);
    pitch = width;
    data = pels.data() + (int64_t(lockRect.y) * width + lockRect.x) * BytesPerPel();
  }
  imgCTy* Clone() override { return nullptr; }
  void FreeBuffer() override {}
};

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
  blit::simdSetLevel(2);
}

void blitArgs(benchmark::internal::Benchmark* b) {
  const int pairs[][2] = {{pel_FMT_X8R8G8B8, pel_FMT_X8R8G8B8}, {pel_FMT_R5G6B5, pel_FMT_R5G6B5},
                          {pel_FMT_X8R8G8B8, pel_FMT_R5G6B5}, {pel_FMT_R5G6B5, pel_FMT_X8R8G8B8}};
  b->ArgNames({"src", "dst", "op", "small", "simd"});
  for (auto& p : pairs)
    for (int op = 0; op < 4; ++op)
      for (int size = 0; size < 2; ++size)
        for (int simd : {0, 2}) b->Args({p[0], p[1], op, size, simd});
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

}  // namespace

BENCHMARK_MAIN();
