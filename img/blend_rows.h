// Row loops of the two blends, compiled per (destination, source, keyed).
// The *_reference rows are the plain per-pixel walk that defines the
// result; draw_row and alphak_row are what the operations run: they take
// the vector rows and whole-row shortcuts where those give the same bytes
// and finish with the reference. A row that shares memory with its source
// runs the reference alone.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "img/assign_rows.h"
#include "img/blend_pel.h"
#include "img/blend_simd.h"
#include "img/pixel_rows.h"

namespace orvik::g::blend {

// The format whose rule an indexed source follows: its entries are in D.
template <class D, class S>
using RuleSource = std::conditional_t<std::is_same_v<S, Indexed>, D, S>;

template <class D, class S, bool Keyed>
void draw_row_reference(std::uint8_t* d, const std::uint8_t* s, std::int32_t w, std::uint32_t key) {
  each_pixel<D, S, Keyed>(d, s, w, key, nullptr,
                          [](std::uint32_t old, std::uint32_t v) { return draw_value<D, S>(old, v); });
}

// k: 0 to 256; lut: the palette converted to D (indexed sources).
template <class D, class S, bool Keyed>
void alphak_row_reference(std::uint8_t* d, const std::uint8_t* s, std::int32_t w, std::uint32_t key,
                          const std::uint8_t* lut, std::uint32_t k) {
  each_pixel<D, S, Keyed>(d, s, w, key, lut, [k](std::uint32_t old, std::uint32_t v) {
    return alphak_value<D, RuleSource<D, S>>(old, v, k);
  });
}

// Runs the vector row of the slot when the level in use has one and the
// two rows share no memory (a vector row reads a block of source pixels
// before it writes any); returns the pixels it did.
template <class D, class S, class Slot, class... Args>
std::int32_t vector_part(bool keyed, std::uint8_t* d, const std::uint8_t* s, std::int32_t w, Args... args) {
  if constexpr (Slot::has) {
    if (const simd::Kernels* kernels = simd::kernels())
      if (auto row = (kernels->*Slot::member)[keyed ? 1 : 0])
        if (!rows_overlap<D, S>(d, s, w)) return row(d, s, w, args...);
  }
  return 0;
}

template <class D, class S, bool Keyed>
void draw_row(std::uint8_t* d, const std::uint8_t* s, std::int32_t w, std::uint32_t key) {
  const std::int32_t done = vector_part<D, S, simd::DrawSlot<D, S>>(Keyed, d, s, w, key);
  draw_row_reference<D, S, Keyed>(d + std::ptrdiff_t(done) * PelTraits<D>::bytes,
                                  s + std::ptrdiff_t(done) * source_bytes<S>(), w - done, key);
}

template <class D, class S, bool Keyed>
void alphak_row(std::uint8_t* d, const std::uint8_t* s, std::int32_t w, std::uint32_t key, const std::uint8_t* lut,
                std::uint32_t k) {
  if (k == 0) return;  // every rule keeps the destination
  if constexpr (alphak_rule<D, RuleSource<D, S>> == Rule::converted) {
    // The converted copy, unless the row shares memory with its source: the
    // copy may move such a row whole, where this walk reads what its
    // earlier steps wrote.
    if (k == 255 && !rows_overlap<D, S>(d, s, w)) {
      copy_rows::row_fast<D, S, Keyed>(d, s, w, key, lut);
      return;
    }
  }
  const std::int32_t done = vector_part<D, S, simd::AlphaKSlot<D, S>>(Keyed, d, s, w, k, key);
  alphak_row_reference<D, S, Keyed>(d + std::ptrdiff_t(done) * PelTraits<D>::bytes,
                                    s + std::ptrdiff_t(done) * source_bytes<S>(), w - done, key, lut, k);
}

}  // namespace orvik::g::blend
