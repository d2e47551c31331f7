// Row loops of the format-converting copy, compiled per (destination,
// source, keyed) triple. row_reference is the plain per-pixel path that
// defines the result; row_fast is what the copy runs: it takes whole-row
// and SIMD shortcuts where they give the same bytes and falls back to the
// reference otherwise.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "img/pixel_format.h"
#include "img/pixel_rows.h"
#include "img/simd_rows.h"
#include "img/simd_wide.h"

namespace orvik::g::copy_rows {

// One row of w pixels from s to d. key: the source's key value (used when
// Keyed); lut: the palette converted to D, 256 entries (Indexed sources).
template <class D, class S, bool Keyed>
void row_reference(std::uint8_t* d, const std::uint8_t* s, std::int32_t w, std::uint32_t key,
                   const std::uint8_t* lut) {
  each_pixel<D, S, Keyed>(d, s, w, key, lut, [](std::uint32_t old, std::uint32_t v) {
    if constexpr (std::is_same_v<S, Indexed>)
      return v;
    else
      return assign_value<D, S>(old, v);
  });
}

// The block rows of the pair: whole blocks from the row's start, the
// pixels done returned.
template <class D, class S>
inline constexpr bool has_block_row = (std::is_same_v<D, Rgb565> && simd::is_word32<S>) || simd::has_row<D, S>;

template <class D, class S>
std::int32_t block_row(std::uint8_t* d, const std::uint8_t* s, std::int32_t w) {
  if constexpr (std::is_same_v<D, Rgb565> && simd::is_word32<S>)
    return simd::rgb565_from_word32()(d, s, w);
  else
    return simd::row<D, S>(d, s, w);
}

template <class D, class S, bool Keyed>
void row_fast(std::uint8_t* d, const std::uint8_t* s, std::int32_t w, std::uint32_t key, const std::uint8_t* lut) {
  if constexpr (!Keyed && !std::is_same_v<S, Indexed> && copies_whole_pixel<D, S>) {
    std::memmove(d, s, std::size_t(w) * PelTraits<D>::bytes);  // an image may be copied onto itself
  } else if constexpr (!Keyed && has_block_row<D, S>) {
    // A block row reads a block of source pixels before it stores any: a
    // row sharing memory with its source (two images over one memory) is
    // walked pixel by pixel.
    const std::int32_t done = rows_overlap<D, S>(d, s, w) ? 0 : block_row<D, S>(d, s, w);
    row_reference<D, S, false>(d + std::ptrdiff_t(done) * PelTraits<D>::bytes,
                               s + std::ptrdiff_t(done) * source_bytes<S>(), w - done, key, lut);
  } else {
    row_reference<D, S, Keyed>(d, s, w, key, lut);
  }
}

}  // namespace orvik::g::copy_rows
