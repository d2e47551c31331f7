// The format-converting copy: both dispatch steps, the clipping of the two
// rectangles and the row loops of every (destination, source) pair.
#include "img/assign.h"

#include "img/assign_rows.h"
#include "img/copy_area.h"
#include "img/pair_ops.h"

namespace orvik::g {
namespace {

template <class D, class S, bool Keyed>
void copy_rect(Image& dst, std::int32_t x, std::int32_t y, Image& src, const Rect& source_rect) {
  const std::uint8_t* lut = source_lookup<D, S>(src);
  if (std::is_same_v<S, Indexed> && !lut) return;
  const std::uint32_t key = src.key_value;
  walk_copy(dst, x, y, src, source_rect, writable_area(dst),
            [&](std::uint8_t* d, const std::uint8_t* s, std::int32_t w) {
              copy_rows::row_fast<D, S, Keyed>(d, s, w, key, lut);
            });
}

template <class D, class S>
void copy_pair(const BOp& op) {
  run_pair(op, [](auto keyed, Image& dst, std::int32_t x, std::int32_t y, Image& src, const Rect& sr) {
    copy_rect<D, S, decltype(keyed)::value>(dst, x, y, src, sr);
  });
}

}  // namespace

void OpAssignStd::visit_indexed() { visit_Pel8(Pel8{}); }

void OpAssignStd::visit_Pel8(Pel8) {
  if (!src || !dst || !rect || src->format.id != fmt_pel8) return;
  copy_pair<Pel8, Pel8>(*this);
}

#define ORVIK_G_DST_VISIT(D) \
  void OpAssignStd::visit_##D(D) { apply_to_source<OpAssignStdImplementation, D>(*this); }
ORVIK_G_CHANNEL_FORMATS(ORVIK_G_DST_VISIT)
#undef ORVIK_G_DST_VISIT

template <class Dst>
void OpAssignStdImplementation<Dst>::visit_indexed() {
  copy_pair<Dst, Indexed>(*this);
}
#define ORVIK_G_SRC_VISIT(S)                              \
  template <class Dst>                                    \
  void OpAssignStdImplementation<Dst>::visit_##S(S) {     \
    copy_pair<Dst, S>(*this);                             \
  }
ORVIK_G_CHANNEL_FORMATS(ORVIK_G_SRC_VISIT)
#undef ORVIK_G_SRC_VISIT

#define ORVIK_G_INSTANTIATE_IMPL(D) template class OpAssignStdImplementation<D>;
ORVIK_G_CHANNEL_FORMATS(ORVIK_G_INSTANTIATE_IMPL)
#undef ORVIK_G_INSTANTIATE_IMPL

// The named row loops.
#define ORVIK_G_DEFINE_COPY_LOOPS(D, S)                                                                      \
  void assign_keyed_##D##_from_##S(Image& destination, std::int32_t x, std::int32_t y, Image& source,      \
                                   const Rect& source_rect) {                                              \
    copy_rect<D, ORVIK_G_TAG_##S, true>(destination, x, y, source, source_rect);                           \
  }                                                                                                        \
  void assign_unkeyed_##D##_from_##S(Image& destination, std::int32_t x, std::int32_t y, Image& source,    \
                                     const Rect& source_rect) {                                            \
    copy_rect<D, ORVIK_G_TAG_##S, false>(destination, x, y, source, source_rect);                          \
  }
ORVIK_G_COPY_CELLS(ORVIK_G_DEFINE_COPY_LOOPS)
ORVIK_G_DEFINE_COPY_LOOPS(Pel8, Pel8)
#undef ORVIK_G_DEFINE_COPY_LOOPS

}  // namespace orvik::g
