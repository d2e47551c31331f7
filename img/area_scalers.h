// The 64 area-average scalers scale_<edge>_<keyed|unkeyed>_<F>: one per edge
// mode (clamp, wrap_x, wrap_y, wrap_xy), key kind and format with channels.
// Each resizes a locked source block into a locked target block; pitches are
// bytes from one row to the next and may be negative. A keyed scaler leaves
// the pixels equal to key (a native pixel of F) out of every average, and a
// target pixel whose samples were all key pixels becomes the key. Sizes
// outside 1 to 32767 write nothing.
#pragma once
#include <cstdint>

#include "img/resample_names.h"

namespace orvik::g {

#define ORVIK_G_SCALER_ARGS                                                                                  \
  std::uint8_t *target, std::int32_t target_pitch, std::int32_t target_width, std::int32_t target_height,   \
      const std::uint8_t *source, std::int32_t source_pitch, std::int32_t source_width, std::int32_t source_height

#define ORVIK_G_DECLARE_AREA_SCALER(P, E, F)                            \
  void P##_##E##_keyed_##F(ORVIK_G_SCALER_ARGS, std::uint32_t key); \
  void P##_##E##_unkeyed_##F(ORVIK_G_SCALER_ARGS);
ORVIK_G_AREA_SCALERS(ORVIK_G_DECLARE_AREA_SCALER)
#undef ORVIK_G_DECLARE_AREA_SCALER

}  // namespace orvik::g
