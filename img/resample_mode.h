// Edge modes of image resampling.
#pragma once
#include <cstdint>

namespace orvik::g {

enum ResampleMode : std::int32_t {
  resample_nearest = 0,
  resample_clamp = 1,
  resample_wrap_x = 2,
  resample_wrap_y = 3,
  resample_wrap_xy = 4,
};

}  // namespace orvik::g
