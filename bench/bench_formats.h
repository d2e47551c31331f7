// Pixel formats as the imaging library, pixman and the blitter name them,
// and the memory of benchmark images: random words, rows padded to 4 bytes.
#pragma once
#include <pixman.h>

#include <cstdint>
#include <random>
#include <vector>

#include "gfx/img.h"
#include "img/pel_fmt_id.h"

namespace benchfmt {

struct Format {
  const char* name;
  orvik::g::PelFmtId ours;
  pixman_format_code_t pixman;
  int cty;  // the blitter's pel kind
};

inline const Format k888{"r8g8b8", orvik::g::fmt_rgb888, PIXMAN_r8g8b8, pel_FMT_R8G8B8};
inline const Format kX8888{"x8r8g8b8", orvik::g::fmt_rgbx8888, PIXMAN_x8r8g8b8, pel_FMT_X8R8G8B8};
inline const Format kA8888{"a8r8g8b8", orvik::g::fmt_rgba8888, PIXMAN_a8r8g8b8, pel_FMT_A8R8G8B8};
inline const Format k565{"r5g6b5", orvik::g::fmt_rgb565, PIXMAN_r5g6b5, pel_FMT_R5G6B5};
inline const Format kX1555{"x1r5g5b5", orvik::g::fmt_rgbx5551, PIXMAN_x1r5g5b5, pel_FMT_X1R5G5B5};

struct Pair {
  Format dst, src;
};

inline std::vector<std::uint32_t> random_words(std::size_t bytes, unsigned seed = 5) {
  std::vector<std::uint32_t> v((bytes + 3) / 4);
  std::mt19937 rng(seed);
  for (auto& w : v) w = rng();
  return v;
}

inline int stride_of(orvik::g::PelFmtId id, int w) { return (orvik::g::pel_bytes(id) * w + 3) & ~3; }

}  // namespace benchfmt
