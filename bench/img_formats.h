// Pixel formats of the imaging benchmarks with their pixman codes (names in
// pixman's terms), and row strides padded to 4 bytes as pixman wants them.
#pragma once
#include <pixman.h>

#include "img/pel_fmt_id.h"

namespace img_bench {

struct Format {
  const char* name;
  orvik::g::PelFmtId ours;
  pixman_format_code_t pixman;
};

inline const Format k888{"r8g8b8", orvik::g::fmt_rgb888, PIXMAN_r8g8b8};
inline const Format kX8888{"x8r8g8b8", orvik::g::fmt_rgbx8888, PIXMAN_x8r8g8b8};
inline const Format kA8888{"a8r8g8b8", orvik::g::fmt_rgba8888, PIXMAN_a8r8g8b8};
inline const Format k565{"r5g6b5", orvik::g::fmt_rgb565, PIXMAN_r5g6b5};
inline const Format kX1555{"x1r5g5b5", orvik::g::fmt_rgbx5551, PIXMAN_x1r5g5b5};

inline int stride_of(orvik::g::PelFmtId id, int w) { return (orvik::g::pel_bytes(id) * w + 3) & ~3; }

}  // namespace img_bench
