// Alpha-run drawing in dm_ALPHA onto X8R8G8B8 and R5G6B5 targets, side by
// side with pixman's PIXMAN_OP_OVER of the same picture as premultiplied
// a8r8g8b8 (unscaled and scaled, nearest filter) and with SDL2's
// RLE-accelerated alpha blit of it as ARGB8888 (unscaled).
//
// Pictures:
//   sprite256   a 256 x 256 disc with a feathered rim: about half of the pels
//               transparent, a quarter translucent, a quarter opaque;
//   picture800  an 800 x 600 picture, mostly opaque, with translucent areas;
//   ellipse800, ellipse64  ellipses with a 6-pel soft edge.
// Each is drawn unscaled, scaled by 2 and by 1.5.
//
// Our images hold their colours in the screen's kind, as the game and the
// fonts set them with imgAlpha::SetColorKind (kind 2 onto X8R8G8B8, kind 4
// onto R5G6B5); the cases named "_c24" keep the encoder's 3-byte colours.
// The counter "px" is pels drawn per second (target pels of the rectangle).
//
// --alpha_level=N runs our kernels at instruction-set level N (1 SSE2,
// 2 AVX2; blit/alpha_levels.h) instead of the highest the processor runs.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench_image.h"
#include "blit/alpha_draw.h"
#include "blit/alpha_levels.h"
#include "blit/blit.h"
#include "gfx/img_alpha.h"

namespace {

enum class Pic { Sprite256, Picture800, Ellipse800, Ellipse64 };

int WidthOf(Pic p) { return p == Pic::Sprite256 ? 256 : p == Pic::Ellipse64 ? 64 : 800; }
int HeightOf(Pic p) { return p == Pic::Sprite256 ? 256 : p == Pic::Ellipse64 ? 64 : 600; }

// B, G, R, A pels (straight alpha) of a picture.
std::vector<uint8_t> Pels(Pic pic) {
  const int w = WidthOf(pic), h = HeightOf(pic);
  std::vector<uint8_t> p(size_t(w) * h * 4);
  const double cx = w / 2.0, cy = h / 2.0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int a = 255;
      if (pic == Pic::Sprite256) {
        // Opaque inside radius 72, feathered to 0 at radius 102: areas of
        // pi * 72^2 (opaque) and pi * (102^2 - 72^2) (translucent) are both
        // about a quarter of 256 * 256.
        const double r = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
        a = r <= 72.0 ? 255 : r >= 102.0 ? 0 : int((102.0 - r) / 30.0 * 255.0);
      } else if (pic == Pic::Picture800) {
        // Opaque, with translucent windows: three soft discs and a band.
        const double d1 = std::hypot(x - 200.0, y - 150.0), d2 = std::hypot(x - 560.0, y - 380.0);
        const double d3 = std::hypot(x - 650.0, y - 120.0);
        if (d1 < 80) a = 60 + int(d1 * 2);
        else if (d2 < 110) a = 40 + int(d2 * 1.5);
        else if (d3 < 50) a = 128;
        else if (y >= 500 && y < 540) a = 100 + (x & 127);
      } else {
        const double dx = (x + 0.5 - cx) / cx, dy = (y + 0.5 - cy) / cy;
        const double dist = (1.0 - std::sqrt(dx * dx + dy * dy)) * std::min(cx, cy) / 6.0;
        a = dist <= 0 ? 0 : dist >= 1 ? 255 : int(dist * 255);
      }
      uint8_t* q = &p[(size_t(y) * w + x) * 4];
      q[0] = uint8_t(x * 3), q[1] = uint8_t(y * 5), q[2] = uint8_t(x + y), q[3] = uint8_t(std::clamp(a, 0, 255));
    }
  return p;
}

void CountPels(benchmark::State& state, int64_t perDraw) {
  state.counters["px"] = benchmark::Counter(double(state.iterations()) * double(perDraw), benchmark::Counter::kIsRate);
}


// The colour kind of images drawn onto a target kind: the screen's.
int ScreenColorKind(int targetKind) { return targetKind == pel_FMT_X8R8G8B8 ? 2 : 4; }

void Ours(benchmark::State& state, Pic pic, int kind, float scale, int colorKind) {
  const int w = WidthOf(pic), h = HeightOf(pic);
  imgAlpha img;
  img.SetSize(w, h, nullptr);
  const std::vector<uint8_t> pels = Pels(pic);
  img.Encode(pels.data());
  if (img.SetColorKind(&colorKind) != 0) {
    state.SkipWithError("SetColorKind refused");
    return;
  }
  const int tw = int(w * scale), th = int(h * scale);
  BenchImage target(tw, th, kind, nullptr, 0x40);
  imgDrawPrm prm;
  prm.mode = dm_ALPHA;
  prm.stretch = scale != 1.0f;
  prm.sx = prm.sy = scale;
  const imgRect r = {0, 0, tw, th};
  for (auto _ : state) {
    img.DrawEx(&target, 0, 0, &r, &prm);
    benchmark::DoNotOptimize(target.pels.data());
    benchmark::ClobberMemory();
  }
  CountPels(state, int64_t(tw) * th);
}

void Pixman(benchmark::State& state, Pic pic, pixman_format_code_t fmt, int bytes, float scale) {
  const int w = WidthOf(pic), h = HeightOf(pic);
  std::vector<uint8_t> pels = Pels(pic);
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
    benchmark::ClobberMemory();
  }
  CountPels(state, int64_t(tw) * th);
  pixman_image_unref(d);
  pixman_image_unref(src);
}

// SDL2: an ARGB8888 surface (straight alpha) with SDL_BLENDMODE_BLEND and RLE
// acceleration, blitted onto an XRGB8888 or RGB565 surface. The first blit,
// which builds the RLE form, is outside the timing.
void Sdl(benchmark::State& state, Pic pic, uint32_t dstFormat) {
  const int w = WidthOf(pic), h = HeightOf(pic);
  const std::vector<uint8_t> pels = Pels(pic);
  SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, dstFormat);
  if (dstFormat == SDL_PIXELFORMAT_RGB565) {
    SDL_FreeSurface(dst);
    dst = SDL_CreateRGBSurfaceWithFormat(0, w, h, 16, dstFormat);
  }
  if (!src || !dst) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  for (int y = 0; y < h; ++y)
    std::memcpy(static_cast<uint8_t*>(src->pixels) + y * src->pitch, &pels[size_t(y) * w * 4], size_t(w) * 4);
  for (int y = 0; y < h; ++y) std::memset(static_cast<uint8_t*>(dst->pixels) + y * dst->pitch, 0x40, size_t(dst->pitch));
  SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
  SDL_SetSurfaceRLE(src, 1);
  SDL_Rect at = {0, 0, w, h};
  if (SDL_BlitSurface(src, nullptr, dst, &at) != 0) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  for (auto _ : state) {
    at = {0, 0, w, h};
    SDL_BlitSurface(src, nullptr, dst, &at);
    benchmark::DoNotOptimize(dst->pixels);
    benchmark::ClobberMemory();
  }
  CountPels(state, int64_t(w) * h);
  SDL_FreeSurface(dst);
  SDL_FreeSurface(src);
}

// One picture onto one target kind at one scale: ours in the screen's colour
// kind and in 3-byte colours, pixman, and SDL2 when unscaled.
#define ALPHA_BENCH_ONTO(tag, pic, scale, ours, pixfmt, bytes)                                        \
  BENCHMARK_CAPTURE(Ours, tag##_##ours, pic, pel_FMT_##ours, scale, ScreenColorKind(pel_FMT_##ours)); \
  BENCHMARK_CAPTURE(Ours, tag##_##ours##_c24, pic, pel_FMT_##ours, scale, 1);                         \
  BENCHMARK_CAPTURE(Pixman, tag##_##ours, pic, pixfmt, bytes, scale);

#define ALPHA_BENCH_SCALED(tag, pic)                                                      \
  ALPHA_BENCH_ONTO(tag##_scaled2, pic, 2.0f, X8R8G8B8, PIXMAN_x8r8g8b8, 4)                \
  ALPHA_BENCH_ONTO(tag##_scaled2, pic, 2.0f, R5G6B5, PIXMAN_r5g6b5, 2)                    \
  ALPHA_BENCH_ONTO(tag##_scaled1_5, pic, 1.5f, X8R8G8B8, PIXMAN_x8r8g8b8, 4)              \
  ALPHA_BENCH_ONTO(tag##_scaled1_5, pic, 1.5f, R5G6B5, PIXMAN_r5g6b5, 2)

#define ALPHA_BENCH(tag, pic)                                                             \
  ALPHA_BENCH_ONTO(tag, pic, 1.0f, X8R8G8B8, PIXMAN_x8r8g8b8, 4)                          \
  BENCHMARK_CAPTURE(Sdl, tag##_X8R8G8B8, pic, SDL_PIXELFORMAT_XRGB8888);                  \
  ALPHA_BENCH_ONTO(tag, pic, 1.0f, R5G6B5, PIXMAN_r5g6b5, 2)                              \
  BENCHMARK_CAPTURE(Sdl, tag##_R5G6B5, pic, SDL_PIXELFORMAT_RGB565);                      \
  ALPHA_BENCH_SCALED(tag, pic)

ALPHA_BENCH(sprite256, Pic::Sprite256)
ALPHA_BENCH(picture800, Pic::Picture800)
ALPHA_BENCH(ellipse800, Pic::Ellipse800)
ALPHA_BENCH(ellipse64, Pic::Ellipse64)

}  // namespace

int main(int argc, char** argv) {
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--alpha_level=", 14) == 0) {
      const int level = std::atoi(argv[i] + 14);
      if (blit::alphaSetSimdLevel(level) != level) {
        std::fprintf(stderr, "alpha level %d is not available\n", level);
        return 1;
      }
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  blitInstall();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
