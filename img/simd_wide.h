// Wide-vector row converters, chosen once per process from the processor's
// features: the AVX2 row when it runs, else the SSE2 row of simd_rows.h.
// Like those, a converter handles whole blocks of pixels and returns how
// many it converted; the caller finishes the tail with the reference.
#pragma once
#include <cstdint>

namespace orvik::g::simd {

using RowFn = std::int32_t (*)(std::uint8_t* d, const std::uint8_t* s, std::int32_t w);

// 32-bit pixels (B, G, R, and alpha or a spare byte) to R5G6B5, each channel
// rounded as the format tables round it.
RowFn rgb565_from_word32();

// The kernels the choice is made from (the AVX2 one only on processors that
// run it; null where it is not built); tests run each of them.
RowFn rgb565_from_word32_sse2();
RowFn rgb565_from_word32_avx2();

}  // namespace orvik::g::simd
