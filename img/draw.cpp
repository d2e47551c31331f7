// The alpha-weighted draw: both dispatch steps and the row loops of the
// sources with alpha; the other sources go to the copy.
#include "img/draw.h"

#include "img/assign.h"
#include "img/blend_rows.h"
#include "img/copy_area.h"
#include "img/pair_ops.h"

namespace orvik::g {
namespace {

template <class D, class S, bool Keyed>
void draw_rect(Image& dst, std::int32_t x, std::int32_t y, Image& src, const Rect& source_rect) {
  // The key is read once and captured by value, so every row of the walk, or the one long row,
  // compares against the same value.
  const std::uint32_t key = src.key_value;
  walk_copy(dst, x, y, src, source_rect, writable_area(dst),
            [key](std::uint8_t* d, const std::uint8_t* s, std::int32_t w) { blend::draw_row<D, S, Keyed>(d, s, w, key); });
}

// The copy operation with the same four members.
OpAssignStd as_copy(const BOp& op) {
  // Only the BOp part of op is assigned into a default-built copy operation.
  OpAssignStd copy;
  static_cast<BOp&>(copy) = op;
  return copy;
}

// op's visit for the format of tag.
template <class F>
void visit_with(Op& op, F tag) {
// Picks, at compile time, the one visit whose tag type is F; a type among none of the tags calls
// nothing.
#define ORVIK_G_VISIT_WITH(G) \
  if constexpr (std::is_same_v<F, G>) op.visit_##G(tag);
  ORVIK_G_VISIT_TAGS(ORVIK_G_VISIT_WITH)
#undef ORVIK_G_VISIT_WITH
}

template <class D, class S>
void draw_source(const OpDrawStd& op) {
  // A source without alpha draws exactly as it copies, so the copy implementation for D is visited
  // with S's tag instead.
  if constexpr (PelTraits<S>::has_alpha) {
    // run_pair hands keyed over as a type whose value chooses the keyed or unkeyed row at compile
    // time.
    run_pair(op, [](auto keyed, Image& dst, std::int32_t x, std::int32_t y, Image& src, const Rect& sr) {
      draw_rect<D, S, decltype(keyed)::value>(dst, x, y, src, sr);
    });
  } else {
    OpAssignStdImplementation<D> copy(as_copy(op));
    visit_with(copy, S{});
  }
}

}  // namespace

// Indexed and Pel8 destinations are always copied, whatever the source.
void OpDrawStd::visit_indexed() { as_copy(*this).visit_indexed(); }
void OpDrawStd::visit_Pel8(Pel8 tag) { as_copy(*this).visit_Pel8(tag); }

// First dispatch step: a channel-format destination D visits the source's format through
// OpDrawStdImplementation<D>.
#define ORVIK_G_DST_VISIT(D) \
  void OpDrawStd::visit_##D(D) { apply_to_source<OpDrawStdImplementation, D>(*this); }
ORVIK_G_CHANNEL_FORMATS(ORVIK_G_DST_VISIT)
#undef ORVIK_G_DST_VISIT

template <class Dst>
void OpDrawStdImplementation<Dst>::visit_indexed() {
  // An indexed source onto a channel-format destination is copied as well.
  OpAssignStdImplementation<Dst>(as_copy(*this)).visit_indexed();
}
#define ORVIK_G_SRC_VISIT(S)                          \
  template <class Dst>                                \
  void OpDrawStdImplementation<Dst>::visit_##S(S) {   \
    draw_source<Dst, S>(*this);                       \
  }
// Second dispatch step: the source format S selects draw_source<Dst, S>, which blends or copies.
ORVIK_G_CHANNEL_FORMATS(ORVIK_G_SRC_VISIT)
#undef ORVIK_G_SRC_VISIT

#define ORVIK_G_INSTANTIATE_IMPL(D) template class OpDrawStdImplementation<D>;
ORVIK_G_CHANNEL_FORMATS(ORVIK_G_INSTANTIATE_IMPL)
#undef ORVIK_G_INSTANTIATE_IMPL

#define ORVIK_G_DEFINE_DRAW_LOOPS(D, S)                                                                \
  void draw_keyed_##D##_from_##S(Image& destination, std::int32_t x, std::int32_t y, Image& source,  \
                                 const Rect& source_rect) {                                          \
    draw_rect<D, S, true>(destination, x, y, source, source_rect);                                   \
  }                                                                                                  \
  void draw_unkeyed_##D##_from_##S(Image& destination, std::int32_t x, std::int32_t y, Image& source,\
                                   const Rect& source_rect) {                                        \
    draw_rect<D, S, false>(destination, x, y, source, source_rect);                                  \
  }
ORVIK_G_DRAW_CELLS(ORVIK_G_DEFINE_DRAW_LOOPS)
#undef ORVIK_G_DEFINE_DRAW_LOOPS

}  // namespace orvik::g
