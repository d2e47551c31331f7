// What the operations from a source onto a destination share (the copy,
// the alpha draw, the constant-weight blend): the second step of the
// dispatch, the choice between the keyed and the unkeyed loop, and the
// lookup table of an indexed source.
#pragma once
#include <cstdint>
#include <type_traits>

#include "img/image.h"
#include "img/op.h"
#include "img/pixel_format.h"

namespace orvik::g {

// The destination-side visit: builds Impl<D> from op and applies it to the
// source, whose format then picks the implementation's visit. Nothing
// happens while the source or the destination is unset.
template <template <class> class Impl, class D, class Operation>
void apply_to_source(const Operation& op) {
  if (!op.src || !op.dst) return;
  Impl<D> implementation(op);
  op.src->apply(implementation);
}

// Calls loop(std::bool_constant<keyed>, destination, x, y, source,
// source rect) with (x, y) the left and top of op's rectangle, the op's
// source rect (the whole source when null), keyed when the source has a
// colour key.
template <class Loop>
void run_pair(const BOp& op, Loop&& loop) {
  Image& source = *op.src;
  const Rect whole{0, 0, source.width, source.height};
  const Rect& source_rect = op.src_rect ? *op.src_rect : whole;
  if (source.key_flag)
    loop(std::true_type{}, *op.dst, op.rect->left, op.rect->top, source, source_rect);
  else
    loop(std::false_type{}, *op.dst, op.rect->left, op.rect->top, source, source_rect);
}

// An indexed source's palette converted to D (256 entries at least); null
// for a source without palette and for other source kinds.
template <class D, class S>
const std::uint8_t* source_lookup(Image& source) {
  if constexpr (std::is_same_v<S, Indexed>)
    return source.format.palette ? source.format.palette->entries_as(PelTraits<D>::id) : nullptr;
  else
    return nullptr;
}

}  // namespace orvik::g
