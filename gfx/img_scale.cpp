// 16.16 steps of scaled draws.
#include "gfx/img_scale.h"

#include <algorithm>
#include <cmath>
#include <limits>

bool imgScaleStep(float scale, uint32_t* step) {
  *step = 0;
  if (!std::isfinite(scale) || !(scale > 0.0f)) return false;
  // Scale 0.5 gives 131072; s stays under 2^31, keeping the int32_t conversion defined.
  const double s = (1.0 / double(scale)) * 65536.0;
  if (!(s < 2147483648.0)) return false;
  *step = uint32_t(int32_t(s));
  return true;
}

int64_t imgScaledEnd(int64_t size, uint32_t step) {
  if (size <= 0) return 0;
  if (step == 0) return std::numeric_limits<int64_t>::max();
  // Size 10, step 32768: (655360 + 32767) / 32768 = 20; the 65536-pel cap keeps span within 2^32.
  const int64_t span = std::min<int64_t>(size, 0x10000) << 16;
  return (span + step - 1) / step;
}
