// Alpha-run drawing: an 800 x 600 and a 64 x 64 sprite (opaque inside,
// translucent edges, transparent corners) drawn in dm_ALPHA onto 32- and
// 16-bit targets, unscaled and scaled by 2.0, side by side with pixman's
// PIXMAN_OP_OVER of the same picture as premultiplied a8r8g8b8.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "blit/alpha_draw.h"
#include "gfx/img_alpha.h"

namespace {

// B, G, R, A pels of an ellipse with a soft edge 6 pels wide.
std::vector<uint8_t> Sprite(int w, int h) {
  std::vector<uint8_t> p(size_t(w) * h * 4);
  const double cx = w / 2.0, cy = h / 2.0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double dx = (x + 0.5 - cx) / cx, dy = (y + 0.5 - cy) / cy;
      const double dist = (1.0 - std::sqrt(dx * dx + dy * dy)) * std::min(cx, cy) / 6.0;
      const int a = dist <= 0 ? 0 : dist >= 1 ? 255 : int(dist * 255);
      uint8_t* q = &p[(size_t(y) * w + x) * 4];
      q[0] = uint8_t(x * 3), q[1] = uint8_t(y * 5), q[2] = uint8_t(x + y), q[3] = uint8_t(a);
    }
  return p;
}

class Target : public imgCTy {
 public:
  std::vector<uint8_t> pels;
  Target(int w, int h, int kind) {
    storageKind = img_STORE_ROWS;
    imgPelFmt fmt(kind, nullptr);
    imgCTy::SetSize(w, h, &fmt);
    pelFmt.Assign(fmt);
    pels.assign(size_t(w) * h * BytesPerPel(), 0x40);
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

void Ours(benchmark::State& state, int size, int kind, float scale) {
  const int w = size == 800 ? 800 : 64, h = size == 800 ? 600 : 64;
  imgAlpha img;
  img.SetSize(w, h, nullptr);
  const std::vector<uint8_t> pels = Sprite(w, h);
  img.Encode(pels.data());
  const int tw = int(w * scale), th = int(h * scale);
  Target target(tw, th, kind);
  imgDrawPrm prm;
  prm.mode = dm_ALPHA;
  prm.stretch = scale != 1.0f;
  prm.sx = prm.sy = scale;
  const imgRect r = {0, 0, tw, th};
  for (auto _ : state) {
    img.DrawEx(&target, 0, 0, &r, &prm);
    benchmark::DoNotOptimize(target.pels.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(tw) * th);
}

void Pixman(benchmark::State& state, int size, pixman_format_code_t fmt, int bytes, float scale) {
  const int w = size == 800 ? 800 : 64, h = size == 800 ? 600 : 64;
  std::vector<uint8_t> pels = Sprite(w, h);
  for (size_t i = 0; i < pels.size(); i += 4)  // premultiply
    for (int c = 0; c < 3; ++c) pels[i + c] = uint8_t(pels[i + c] * pels[i + 3] / 255);
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, reinterpret_cast<uint32_t*>(pels.data()), w * 4);
  const int tw = int(w * scale), th = int(h * scale);
  const int stride = (tw * bytes + 3) & ~3;
  std::vector<uint32_t> dst(size_t(stride / 4) * th, 0x40404040u);
  pixman_image_t* d = pixman_image_create_bits(fmt, tw, th, dst.data(), stride);
  if (scale != 1.0f) {
    pixman_transform_t t;
    pixman_transform_init_scale(&t, pixman_double_to_fixed(1.0 / scale), pixman_double_to_fixed(1.0 / scale));
    pixman_image_set_transform(src, &t);
    pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
  }
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, d, 0, 0, 0, 0, 0, 0, tw, th);
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(tw) * th);
  pixman_image_unref(d);
  pixman_image_unref(src);
}

#define ALPHA_BENCH(size, scale, tag)                                                                     \
  BENCHMARK_CAPTURE(Ours, size##_x8r8g8b8_##tag, size, pel_FMT_X8R8G8B8, scale);                          \
  BENCHMARK_CAPTURE(Pixman, size##_x8r8g8b8_##tag, size, PIXMAN_x8r8g8b8, 4, scale);                      \
  BENCHMARK_CAPTURE(Ours, size##_r5g6b5_##tag, size, pel_FMT_R5G6B5, scale);                              \
  BENCHMARK_CAPTURE(Pixman, size##_r5g6b5_##tag, size, PIXMAN_r5g6b5, 2, scale);

ALPHA_BENCH(800, 1.0f, unscaled)
ALPHA_BENCH(800, 2.0f, scaled2)
ALPHA_BENCH(64, 1.0f, unscaled)
ALPHA_BENCH(64, 2.0f, scaled2)

}  // namespace

BENCHMARK_MAIN();
