// Nearest-pixel scaling of one locked block into another: every target pixel
// copies the source pixel under its centre, (i + 0.5) * step truncated, with
// step = source size * 65536 / target size per axis. One member per pixel
// size; pitches are bytes per row and may be negative. A target or source
// size below 1, or a source side above 32767, writes nothing.
#pragma once
#include <cstdint>

namespace orvik::g {

// X(bits, bytes per pixel)
#define ORVIK_G_NEAREST_SCALERS(X) X(8, 1) X(16, 2) X(24, 3) X(32, 4)

#define ORVIK_G_DECLARE_NEAREST(bits, bytes)                                                                   \
  void scale_nearest_##bits(std::uint8_t* target, std::int32_t target_pitch, std::int32_t target_width,       \
                            std::int32_t target_height, const std::uint8_t* source, std::int32_t source_pitch, \
                            std::int32_t source_width, std::int32_t source_height);
ORVIK_G_NEAREST_SCALERS(ORVIK_G_DECLARE_NEAREST)
#undef ORVIK_G_DECLARE_NEAREST

}  // namespace orvik::g
