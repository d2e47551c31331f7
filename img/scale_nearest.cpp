// The nearest scalers: a running 16.16 position per axis; a target row whose
// source row is the one of the row before is a copy of that target row.
#include "img/scale_nearest.h"

#include <cstddef>
#include <cstring>

#include "img/pixel_format.h"

namespace orvik::g {
namespace {

constexpr std::int32_t max_source_side = 32767;  // S * 65536 fits an int

template <int Bytes>
[[gnu::always_inline]] inline void copy_pel(std::uint8_t* out, const std::uint8_t* row, std::uint32_t x) {
  PelStorage<Bytes>::store(out, PelStorage<Bytes>::load(row + std::ptrdiff_t(x >> 16) * Bytes));
}

// Four pixels a round, their positions apart from the running sum. The
// sums stay below S * 65536 + step / 2 < 2^32 where a pixel is read; the
// step past the last one may pass 2^31, so they are unsigned.
template <int Bytes>
void nearest_row(std::uint8_t* out, const std::uint8_t* row, std::int32_t width, std::uint32_t step) {
  std::uint32_t x = step / 2;
  std::int32_t i = 0;
  for (; i + 4 <= width; i += 4, x += 4 * step, out += 4 * Bytes) {
    copy_pel<Bytes>(out, row, x);
    copy_pel<Bytes>(out + Bytes, row, x + step);
    copy_pel<Bytes>(out + 2 * Bytes, row, x + 2 * step);
    copy_pel<Bytes>(out + 3 * Bytes, row, x + 3 * step);
  }
  for (; i < width; ++i, x += step, out += Bytes) copy_pel<Bytes>(out, row, x);
}

template <int Bytes>
void scale_nearest(std::uint8_t* target, std::int32_t target_pitch, std::int32_t tw, std::int32_t th,
                   const std::uint8_t* source, std::int32_t source_pitch, std::int32_t sw, std::int32_t sh) {
  if (tw < 1 || th < 1 || sw < 1 || sh < 1 || sw > max_source_side || sh > max_source_side) return;
  const std::uint32_t step_x = std::uint32_t((sw << 16) / tw), step_y = std::uint32_t((sh << 16) / th);
  const std::uint8_t* previous = nullptr;
  std::uint32_t y = step_y / 2;
  for (std::int32_t j = 0; j < th; ++j, y += step_y) {
    std::uint8_t* out = target + std::ptrdiff_t(j) * target_pitch;
    const std::uint8_t* row = source + std::ptrdiff_t(y >> 16) * source_pitch;
    if (row == previous)
      std::memmove(out, out - target_pitch, std::size_t(tw) * Bytes);
    else
      nearest_row<Bytes>(out, row, tw, step_x);
    previous = row;
  }
}

}  // namespace

#define ORVIK_G_DEFINE_NEAREST(bits, bytes)                                                                    \
  void scale_nearest_##bits(std::uint8_t* target, std::int32_t target_pitch, std::int32_t target_width,       \
                            std::int32_t target_height, const std::uint8_t* source, std::int32_t source_pitch, \
                            std::int32_t source_width, std::int32_t source_height) {                          \
    scale_nearest<bytes>(target, target_pitch, target_width, target_height, source, source_pitch, source_width, \
                         source_height);                                                                      \
  }
ORVIK_G_NEAREST_SCALERS(ORVIK_G_DEFINE_NEAREST)
#undef ORVIK_G_DEFINE_NEAREST

}  // namespace orvik::g
