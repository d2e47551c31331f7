// RLE8 drawing (imgRle8CTy::DrawEx, straight from the row codes) side by
// side with the same picture as a plain 8-bit palettised image through the
// span blitter (imgCTy::DrawEx) and with SDL2's blit of an 8-bit surface
// with a colour key and RLE acceleration (SDL_RLEACCEL), onto R5G6B5 and
// X8R8G8B8 targets, by copy, blend (k = 128; SDL: alpha modulation 128)
// and add.
//
// Pictures:
//   sprite128   a 128 x 128 keyed sprite: a shaded ball of four materials
//               with a rim, 40% of the pels transparent (the key index);
//   picture800  an 800 x 600 picture without key: a sky of bands over
//               textured ground.
// The counter "px" is picture pels drawn per second.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "blit/blit.h"
#include "gfx/img_rle8.h"
#include "gfx/img_row.h"

namespace {

enum class Pic { Sprite128, Picture800 };

struct Picture {
  int w, h, key;  // key index, or -1
  std::vector<uint8_t> pels;
  palCTy palette;
};

const Picture& PictureOf(Pic pic) {
  static const Picture pictures[2] = {
      [] {
        // A lit ball of four materials with a one-colour rim, inside a disc
        // of area 0.6 x 128 x 128: the 40% outside it is the key index.
        Picture p{128, 128, 0, {}, {}};
        const double r = std::sqrt(0.6 * 128 * 128 / M_PI);
        for (int y = 0; y < p.h; ++y)
          for (int x = 0; x < p.w; ++x) {
            const double dx = (x + 0.5 - 64) / r, dy = (y + 0.5 - 64) / r, d2 = dx * dx + dy * dy;
            uint8_t v = 0;
            if (d2 >= 1.0) v = 0;
            else if (d2 > 0.93) v = 255;
            else {
              const double light = std::clamp(-0.5 * dx - 0.6 * dy + 0.62 * std::sqrt(1.0 - d2), 0.0, 1.0);
              const int material = (std::atan2(dy, dx) > 0 ? 2 : 0) + (dx * dy > 0 ? 1 : 0);
              v = uint8_t(1 + material * 63 + int(light * 62));
            }
            p.pels.push_back(v);
          }
        return p;
      }(),
      [] {
        // A landscape: a sky of horizontal bands over textured ground.
        Picture p{800, 600, -1, {}, {}};
        std::mt19937 rng(2);
        for (int y = 0; y < p.h; ++y)
          for (int x = 0; x < p.w; ++x) {
            const int ground = 220 + int(30 * std::sin(x / 60.0));
            p.pels.push_back(y < ground ? uint8_t(1 + y / 8)
                                        : uint8_t(64 + (x / 3 + y / 2 + int(rng() % 3)) % 190));
          }
        return p;
      }()};
  static const bool palettes = [] {
    std::mt19937 rng(3);
    for (const Picture& p : pictures) {
      std::vector<uint8_t> recs(1024);
      for (auto& b : recs) b = uint8_t(rng());
      const_cast<palCTy&>(p.palette).SetEntries(recs.data(), 256);
    }
    return true;
  }();
  (void)palettes;
  return pictures[pic == Pic::Sprite128 ? 0 : 1];
}

imgDrawPrm PrmOf(int mode) {
  imgDrawPrm prm;
  prm.mode = mode;
  prm.k = 128;
  return prm;
}

void CountPels(benchmark::State& state, const Picture& p) {
  state.counters["px"] =
      benchmark::Counter(double(state.iterations()) * double(p.w) * double(p.h), benchmark::Counter::kIsRate);
}

// Draws `source` onto a target of the picture's size in the kind, in the mode.
void DrawLoop(benchmark::State& state, imgCTy& source, const Picture& p, int kind, int mode) {
  blitInstall();
  imgRowCTy target;
  imgPelFmt fmt(kind);
  target.SetSize(p.w, p.h, &fmt);
  std::memset(target.pels, 0x40, size_t(target.PelBytes()));
  const imgDrawPrm prm = PrmOf(mode);
  for (auto _ : state) {
    source.DrawEx(&target, 0, 0, nullptr, &prm);
    benchmark::DoNotOptimize(target.pels);
    benchmark::ClobberMemory();
  }
  CountPels(state, p);
}

// The picture's indices into an image set up with its size, palette and key.
void Load(imgRle8CTy& img, const Picture& p) {
  img.Lock(nullptr, img_LOCK_RW);
  std::memcpy(img.data, p.pels.data(), p.pels.size());
  img.Unlock();  // coded here
}
void Load(imgRowCTy& img, const Picture& p) { std::memcpy(img.pels, p.pels.data(), p.pels.size()); }

template <class Image>
void Ours(benchmark::State& state, Pic pic, int kind, int mode) {
  const Picture& p = PictureOf(pic);
  Image img;
  imgPelFmt fmt(pel_FMT_P8, const_cast<palCTy*>(&p.palette));
  img.SetSize(p.w, p.h, &fmt);
  if (p.key >= 0) img.SetColorKey(uint32_t(p.key));
  Load(img, p);
  DrawLoop(state, img, p, kind, mode);
}

// RLE8 drawing, and the span blitter's palettised path.
void Rle8(benchmark::State& state, Pic pic, int kind, int mode) { Ours<imgRle8CTy>(state, pic, kind, mode); }
void Span(benchmark::State& state, Pic pic, int kind, int mode) { Ours<imgRowCTy>(state, pic, kind, mode); }

// SDL2: an INDEX8 surface with the palette, the colour key (sprite) and RLE
// acceleration, blitted with no blending, alpha modulation 128 or additive
// blending. The first blit, which builds the RLE form, is not timed.
void Sdl(benchmark::State& state, Pic pic, uint32_t dstFormat, int mode) {
  const Picture& p = PictureOf(pic);
  SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, p.w, p.h, 8, SDL_PIXELFORMAT_INDEX8);
  SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, p.w, p.h, SDL_BITSPERPIXEL(dstFormat), dstFormat);
  if (!src || !dst) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  SDL_Color colours[256];
  for (int i = 0; i < 256; ++i) {
    const uint8_t* e = p.palette.Entry(uint32_t(i));
    colours[i] = {e[2], e[1], e[0], 255};
  }
  SDL_SetPaletteColors(src->format->palette, colours, 0, 256);
  for (int y = 0; y < p.h; ++y)
    std::memcpy(static_cast<uint8_t*>(src->pixels) + y * src->pitch, &p.pels[size_t(y) * p.w], size_t(p.w));
  for (int y = 0; y < p.h; ++y) std::memset(static_cast<uint8_t*>(dst->pixels) + y * dst->pitch, 0x40, size_t(dst->pitch));
  if (p.key >= 0) SDL_SetColorKey(src, SDL_TRUE, uint32_t(p.key));
  SDL_SetSurfaceRLE(src, 1);
  if (mode == dm_BLEND) {
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
    SDL_SetSurfaceAlphaMod(src, 128);
  } else {
    SDL_SetSurfaceBlendMode(src, mode == dm_ADD ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_NONE);
  }
  SDL_Rect at = {0, 0, p.w, p.h};
  if (SDL_BlitSurface(src, nullptr, dst, &at) != 0) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  for (auto _ : state) {
    at = {0, 0, p.w, p.h};
    SDL_BlitSurface(src, nullptr, dst, &at);
    benchmark::DoNotOptimize(dst->pixels);
    benchmark::ClobberMemory();
  }
  CountPels(state, p);
  SDL_FreeSurface(dst);
  SDL_FreeSurface(src);
}

#define RLE8_BENCH(tag, pic, mode)                                                            \
  BENCHMARK_CAPTURE(Rle8, tag##_r5g6b5, pic, pel_FMT_R5G6B5, mode);                           \
  BENCHMARK_CAPTURE(Span, tag##_r5g6b5, pic, pel_FMT_R5G6B5, mode);                           \
  BENCHMARK_CAPTURE(Sdl, tag##_r5g6b5, pic, SDL_PIXELFORMAT_RGB565, mode);                    \
  BENCHMARK_CAPTURE(Rle8, tag##_x8r8g8b8, pic, pel_FMT_X8R8G8B8, mode);                       \
  BENCHMARK_CAPTURE(Span, tag##_x8r8g8b8, pic, pel_FMT_X8R8G8B8, mode);                       \
  BENCHMARK_CAPTURE(Sdl, tag##_x8r8g8b8, pic, SDL_PIXELFORMAT_XRGB8888, mode);

RLE8_BENCH(sprite128_copy, Pic::Sprite128, dm_COPY)
RLE8_BENCH(sprite128_blend, Pic::Sprite128, dm_BLEND)
RLE8_BENCH(sprite128_add, Pic::Sprite128, dm_ADD)
RLE8_BENCH(picture800_copy, Pic::Picture800, dm_COPY)
RLE8_BENCH(picture800_blend, Pic::Picture800, dm_BLEND)
RLE8_BENCH(picture800_add, Pic::Picture800, dm_ADD)

}  // namespace

BENCHMARK_MAIN();
