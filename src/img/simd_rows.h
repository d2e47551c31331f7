// SSE2 row converters for the common copies between 32-bit and 16-bit
// formats. Each takes the rescale of the channel tables in closed form
// (exact for every input, checked against the tables by the tests) and
// handles as many whole blocks of 8 pixels as the row holds; it returns how
// many pixels it converted so that the caller finishes the tail.
#pragma once
#include <cstdint>
#include <type_traits>

#include "img/pixel_format.h"

namespace orvik::g::simd {

template <class D, class S>
inline constexpr bool has_row = false;

template <class D, class S>
std::int32_t row(std::uint8_t* d, const std::uint8_t* s, std::int32_t w);

}  // namespace orvik::g::simd
