// The choice of the wide-vector row converters.
#include "img/simd_wide.h"

#include "img/simd_rows.h"
#include "orvik/cpu_info.h"

namespace orvik::g::simd {
namespace {

// Converts no pixels: returning 0 leaves the whole row to the caller's reference path.
std::int32_t no_row(std::uint8_t*, const std::uint8_t*, std::int32_t) { return 0; }

}  // namespace

RowFn rgb565_from_word32_sse2() {
  if constexpr (has_row<Rgb565, Rgbx8888>)
    return &row<Rgb565, Rgbx8888>;
  else
    return &no_row;
}

RowFn rgb565_from_word32() {
  // Chosen once, on the first call: the AVX2 row when the processor runs AVX2 and that row was
  // built (non-null), else the SSE2 row.
  static const RowFn fn = [] {
    RowFn wide = cpuHasAvx2() ? rgb565_from_word32_avx2() : nullptr;
    return wide ? wide : rgb565_from_word32_sse2();
  }();
  return fn;
}

}  // namespace orvik::g::simd
