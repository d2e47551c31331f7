// Scanners of the box of pixels that differ from a key value, one per
// format group, comparing the bits the format defines (spare bits of the x
// formats are ignored). A scan without such pixels gives {0, 0, 0, 0}.
#pragma once
#include <cstdint>

#include "img/pixel_format.h"
#include "img/rect.h"

namespace orvik::g {

// The formats with a scanner: X(name, tag).
#define ORVIK_G_OPAQUE_SCANNERS(X) \
  X(Rgb888) X(Rgbx8888) X(Pel32) X(Rgb565) X(Rgbx5551) X(Rgba5551) X(Rgbx4444) X(Rgba4444) X(Pel8) X(Pel16)

// bits: first pixel of row 0; pitch: bytes from row to row.
#define ORVIK_G_DECLARE_SCANNER(F)                                                                    \
  void opaque_bounds_##F(const std::uint8_t* bits, std::int32_t pitch, std::int32_t width, std::int32_t height, \
                         std::uint32_t key, Rect& out);
ORVIK_G_OPAQUE_SCANNERS(ORVIK_G_DECLARE_SCANNER)
#undef ORVIK_G_DECLARE_SCANNER

}  // namespace orvik::g
