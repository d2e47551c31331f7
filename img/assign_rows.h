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
#include "img/simd_rows.h"
#include "img/simd_wide.h"

namespace orvik::g::copy_rows {

// Bytes of one source pixel (an index byte for palette sources).
template <class S>
constexpr int source_bytes() {
  if constexpr (std::is_same_v<S, Indexed>)
    return 1;
  else
    return PelTraits<S>::bytes;
}

// One row of w pixels from s to d. key: the source's key value (used when
// Keyed); lut: the palette converted to D, 256 entries (Indexed sources).
template <class D, class S, bool Keyed>
void row_reference(std::uint8_t* d, const std::uint8_t* s, std::int32_t w, std::uint32_t key,
                   const std::uint8_t* lut) {
  using TD = PelTraits<D>;
  constexpr int sb = source_bytes<S>();
  for (std::int32_t x = 0; x < w; ++x, d += TD::bytes, s += sb) {
    if constexpr (std::is_same_v<S, Indexed>) {
      if (Keyed && std::uint32_t(*s) == key) continue;
      std::memcpy(d, lut + std::size_t(*s) * TD::bytes, TD::bytes);
    } else {
      using TS = PelTraits<S>;
      const std::uint32_t v = TS::load(s);
      if (Keyed && (v & TS::key_mask) == (key & TS::key_mask)) continue;
      TD::store(d, assign_value<D, S>(TD::load(d), v));
    }
  }
}

template <class D, class S, bool Keyed>
void row_fast(std::uint8_t* d, const std::uint8_t* s, std::int32_t w, std::uint32_t key, const std::uint8_t* lut) {
  if constexpr (!Keyed && !std::is_same_v<S, Indexed> && copies_whole_pixel<D, S>) {
    std::memcpy(d, s, std::size_t(w) * PelTraits<D>::bytes);
  } else if constexpr (!Keyed && std::is_same_v<D, Rgb565> && simd::is_word32<S>) {
    const std::int32_t done = simd::rgb565_from_word32()(d, s, w);
    row_reference<D, S, false>(d + std::ptrdiff_t(done) * PelTraits<D>::bytes,
                               s + std::ptrdiff_t(done) * source_bytes<S>(), w - done, key, lut);
  } else if constexpr (!Keyed && simd::has_row<D, S>) {
    const std::int32_t done = simd::row<D, S>(d, s, w);
    row_reference<D, S, false>(d + std::ptrdiff_t(done) * PelTraits<D>::bytes,
                               s + std::ptrdiff_t(done) * source_bytes<S>(), w - done, key, lut);
  } else {
    row_reference<D, S, Keyed>(d, s, w, key, lut);
  }
}

}  // namespace orvik::g::copy_rows
