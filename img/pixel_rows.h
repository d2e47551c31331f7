// The plain per-pixel walk of one row from a source onto a destination,
// compiled per (destination, source, keyed) and per-pixel rule. It defines
// the result of every row loop of the copy and the blends; their fast rows
// are checked against it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "img/pixel_format.h"

namespace orvik::g {

// Bytes of one source pixel (an index byte for palette sources).
template <class S>
constexpr int source_bytes() {
  if constexpr (std::is_same_v<S, Indexed>)
    return 1;
  else
    return PelTraits<S>::bytes;
}

// Whether the source pixel v equals the key in the bits its format compares
// (an index against the whole key value).
template <class S>
constexpr bool matches_key(std::uint32_t v, std::uint32_t key) {
  if constexpr (std::is_same_v<S, Indexed>)
    return v == key;
  else
    return ((v ^ key) & PelTraits<S>::key_mask) == 0;
}

// Whether the w destination pixels at d and the w source pixels at s share
// a byte (an image onto itself, or two images over one memory). Only then
// does the order of the walk show: a step may read a source pixel that an
// earlier step wrote. Rows that share nothing give the same bytes in any
// order, so block rows may take them; rows that share bytes take the
// pixel-by-pixel walk.
template <class D, class S>
inline bool rows_overlap(const std::uint8_t* d, const std::uint8_t* s, std::int32_t w) {
  const std::uintptr_t da = reinterpret_cast<std::uintptr_t>(d), sa = reinterpret_cast<std::uintptr_t>(s);
  return w > 0 && da < sa + std::uintptr_t(w) * source_bytes<S>() && sa < da + std::uintptr_t(w) * PelTraits<D>::bytes;
}

// One row of w pixels from s to d: each destination pixel becomes
// rule(old value, source value), where the source value of an indexed
// source is its entry of lut (the palette converted to D, 256 entries).
// Keyed rows leave the pixel alone where the source equals key.
template <class D, class S, bool Keyed, class Rule>
inline void each_pixel(std::uint8_t* d, const std::uint8_t* s, std::int32_t w, std::uint32_t key,
                       const std::uint8_t* lut, Rule&& rule) {
  using TD = PelTraits<D>;
  constexpr int sb = source_bytes<S>();
  for (std::int32_t x = 0; x < w; ++x, d += TD::bytes, s += sb) {
    if constexpr (std::is_same_v<S, Indexed>) {
      if (Keyed && matches_key<S>(*s, key)) continue;
      TD::store(d, rule(TD::load(d), TD::load(lut + std::size_t(*s) * TD::bytes)));
    } else {
      const std::uint32_t v = PelTraits<S>::load(s);
      if (Keyed && matches_key<S>(v, key)) continue;
      TD::store(d, rule(TD::load(d), v));
    }
  }
}

}  // namespace orvik::g
