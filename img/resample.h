// The resampler's dispatch: resample_keyed and resample_unkeyed pick the
// scaler of a mode (0 to 4) and format id (1 to 9) from one table and run it
// on two locked blocks. Mode 0 and 8-bit pixels take the nearest scalers
// (the key plays no part); modes 1 to 4 the area-average scalers of the
// format, keyed ones leaving the key's pixels out of the averages. Any other
// mode or format, or a block that is not locked, runs nothing.
#pragma once
#include <cstdint>

#include "img/image.h"
#include "img/pel_fmt_id.h"
#include "img/resample_mode.h"

namespace orvik::g {

void resample_keyed(const Image::Lock& target, const Image::Lock& source, std::int32_t target_width,
                    std::int32_t target_height, std::int32_t source_width, std::int32_t source_height,
                    ResampleMode mode, PelFmtId format, std::uint32_t key);
void resample_unkeyed(const Image::Lock& target, const Image::Lock& source, std::int32_t target_width,
                      std::int32_t target_height, std::int32_t source_width, std::int32_t source_height,
                      ResampleMode mode, PelFmtId format, std::uint32_t key);

// The key a keyed scaler of mode and format is handed: the key value as a
// pixel of the format, and for Rgba8888 in resample_wrap_xy with its alpha
// byte set, so that only opaque pixels of the key's colour count as key.
std::uint32_t scaler_key(ResampleMode mode, PelFmtId format, std::uint32_t key);

// Whether the dispatch runs an area-average scaler for mode and format:
// modes 1 to 4 on the formats with channels (ids 1 to 8).
constexpr bool runs_area_average(ResampleMode mode, PelFmtId format) {
  return mode >= resample_clamp && mode <= resample_wrap_xy && format >= fmt_rgb888 && format <= fmt_rgba4444;
}

}  // namespace orvik::g
