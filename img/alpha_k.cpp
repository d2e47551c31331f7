// The constant-weight blend: both dispatch steps and the row loops of every
// (destination, source) pair.
#include "img/alpha_k.h"

#include "img/blend_rows.h"
#include "img/copy_area.h"
#include "img/pair_ops.h"

namespace orvik::g {
namespace {

template <class D, class S, bool Keyed>
void alphak_rect(Image& dst, std::int32_t x, std::int32_t y, Image& src, const Rect& source_rect, std::int32_t k) {
  // An indexed source without a lookup table draws nothing.
  const std::uint8_t* lut = source_lookup<D, S>(src);
  if (std::is_same_v<S, Indexed> && !lut) return;
  // The weight is clamped once for the whole rectangle. The key is read here but only compared
  // when Keyed is set.
  const std::uint32_t key = src.key_value, weight = blend::clamp_weight(k);
  // walk_copy cuts the area to the source rectangle and the destination's writable area, then
  // calls the row loop once per row with that row's width.
  walk_copy(dst, x, y, src, source_rect, writable_area(dst),
            [&](std::uint8_t* d, const std::uint8_t* s, std::int32_t w) {
              blend::alphak_row<D, S, Keyed>(d, s, w, key, lut, weight);
            });
}

template <class D, class S>
void alphak_pair(const BOpAlphaK& op) {
  // run_pair chooses keyed or unkeyed. The tag's ::value turns that choice into the template
  // argument, and k is captured by value.
  run_pair(op, [k = op.k](auto keyed, Image& dst, std::int32_t x, std::int32_t y, Image& src, const Rect& sr) {
    alphak_rect<D, S, decltype(keyed)::value>(dst, x, y, src, sr, k);
  });
}

}  // namespace

// Each channel-format destination copies the operation into BOpAlphaKImplementation of its format,
// which then dispatches on the source.
#define ORVIK_G_DST_VISIT(D) \
  void BOpAlphaK::visit_##D(D) { apply_to_source<BOpAlphaKImplementation, D>(*this); }
ORVIK_G_CHANNEL_FORMATS(ORVIK_G_DST_VISIT)
#undef ORVIK_G_DST_VISIT

template <class Dst>
void BOpAlphaKImplementation<Dst>::visit_indexed() {
  // Indexed sources use the same row loop, reading through the palette table.
  alphak_pair<Dst, Indexed>(*this);
}
#define ORVIK_G_SRC_VISIT(S)                            \
  template <class Dst>                                  \
  void BOpAlphaKImplementation<Dst>::visit_##S(S) {     \
    alphak_pair<Dst, S>(*this);                         \
  }
ORVIK_G_CHANNEL_FORMATS(ORVIK_G_SRC_VISIT)
#undef ORVIK_G_SRC_VISIT

#define ORVIK_G_INSTANTIATE_IMPL(D) template class BOpAlphaKImplementation<D>;
ORVIK_G_CHANNEL_FORMATS(ORVIK_G_INSTANTIATE_IMPL)
#undef ORVIK_G_INSTANTIATE_IMPL

#define ORVIK_G_DEFINE_ALPHAK_LOOPS(D, S)                                                                 \
  void alphak_keyed_##D##_from_##S(Image& destination, std::int32_t x, std::int32_t y, Image& source,   \
                                   const Rect& source_rect, std::int32_t k) {                           \
    alphak_rect<D, ORVIK_G_TAG_##S, true>(destination, x, y, source, source_rect, k);                   \
  }                                                                                                     \
  void alphak_unkeyed_##D##_from_##S(Image& destination, std::int32_t x, std::int32_t y, Image& source, \
                                     const Rect& source_rect, std::int32_t k) {                         \
    alphak_rect<D, ORVIK_G_TAG_##S, false>(destination, x, y, source, source_rect, k);                  \
  }
ORVIK_G_COPY_CELLS(ORVIK_G_DEFINE_ALPHAK_LOOPS)
#undef ORVIK_G_DEFINE_ALPHAK_LOOPS

}  // namespace orvik::g
