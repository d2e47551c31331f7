// The present's pel conversion gives SDL's own conversion, pel for pel: every
// 16-bit value into the 4-byte window formats, and a 3-byte source (through
// SDL), at odd widths and pitches.
#include "platform/pel_convert.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

struct Pair {
  Uint32 src, dst;
  int src_bytes, dst_bytes;
};

TEST(PelConvert, EqualsSdlForEveryValueAndShape) {
  const Pair pairs[] = {
      {SDL_PIXELFORMAT_RGB565, SDL_PIXELFORMAT_RGB888, 2, 4},
      {SDL_PIXELFORMAT_RGB565, SDL_PIXELFORMAT_ARGB8888, 2, 4},
      {SDL_PIXELFORMAT_RGB555, SDL_PIXELFORMAT_RGB888, 2, 4},
      {SDL_PIXELFORMAT_BGR24, SDL_PIXELFORMAT_RGB888, 3, 4},
  };
  struct Shape {
    int w, h, src_pad, dst_pad;
  } shapes[] = {{256, 256, 0, 0}, {1, 3, 1, 4}, {7, 5, 3, 0}, {33, 9, 2, 12}};
  std::mt19937 rng(7);
  plat::detail::PelConverter converter;  // one converter for all: it relearns on a new pair
  for (const Pair& p : pairs)
    for (const Shape& s : shapes) {
      const int sp = s.w * p.src_bytes + s.src_pad, dp = s.w * p.dst_bytes + s.dst_pad;
      std::vector<uint8_t> src(size_t(sp) * s.h);
      for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(rng());
      if (s.w == 256 && p.src_bytes == 2)  // every value once
        for (int v = 0; v < 65536; ++v) src[size_t(v) * 2] = uint8_t(v), src[size_t(v) * 2 + 1] = uint8_t(v >> 8);
      std::vector<uint8_t> ours(size_t(dp) * s.h, 0x5A), sdl(ours);
      converter.convert(s.w, s.h, p.src, src.data(), sp, p.dst, ours.data(), dp);
      ASSERT_EQ(SDL_ConvertPixels(s.w, s.h, p.src, src.data(), sp, p.dst, sdl.data(), dp), 0) << SDL_GetError();
      ASSERT_EQ(ours, sdl) << SDL_GetPixelFormatName(p.src) << " -> " << SDL_GetPixelFormatName(p.dst) << " " << s.w
                           << "x" << s.h;
    }
}

}  // namespace
