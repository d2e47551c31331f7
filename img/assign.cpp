// The format-converting copy: both dispatch steps, the clipping of the two
// rectangles and the row loops of every (destination, source) pair.
#include "img/assign.h"

#include "img/assign_rows.h"
#include "img/copy_area.h"

namespace orvik::g {
namespace {

template <class D, class S, bool Keyed>
void copy_rect(Image& dst, std::int32_t x, std::int32_t y, Image& src, const Rect& source_rect) {
  const std::uint8_t* lut = nullptr;
  if constexpr (std::is_same_v<S, Indexed>) {
    if (!src.format.palette) return;
    lut = src.format.palette->entries_as(PelTraits<D>::id);
  }
  const std::uint32_t key = src.key_value;
  walk_copy(dst, x, y, src, source_rect, Rect{0, 0, dst.width, dst.height},
            [&](std::uint8_t* d, const std::uint8_t* s, std::int32_t w) {
              copy_rows::row_fast<D, S, Keyed>(d, s, w, key, lut);
            });
}

template <class D, class S>
void copy_pair(const BOp& op) {
  Image& src = *op.source;
  const Rect whole{0, 0, src.width, src.height};
  const Rect& sr = op.source_rect ? *op.source_rect : whole;
  if (src.key_flag)
    copy_rect<D, S, true>(*op.destination, op.rect->left, op.rect->top, src, sr);
  else
    copy_rect<D, S, false>(*op.destination, op.rect->left, op.rect->top, src, sr);
}

}  // namespace

void OpAssignStd::visit_indexed() { visit_Pel8(Pel8{}); }

void OpAssignStd::visit_Pel8(Pel8) {
  if (!source || !destination || !rect || source->format.id != fmt_pel8) return;
  copy_pair<Pel8, Pel8>(*this);
}

#define ORVIK_G_DST_VISIT(D)                         \
  void OpAssignStd::visit_##D(D) {                   \
    if (!source || !destination) return;             \
    OpAssignStdImplementation<D> implementation(*this); \
    source->apply(implementation);                   \
  }
ORVIK_G_CHANNEL_FORMATS(ORVIK_G_DST_VISIT)
#undef ORVIK_G_DST_VISIT

template <class Dst>
void OpAssignStdImplementation<Dst>::visit_indexed() {
  copy_pair<Dst, Indexed>(*this);
}
template <class Dst>
void OpAssignStdImplementation<Dst>::visit_Pel8(Pel8 t) {
  not_implemented(t);
}
template <class Dst>
void OpAssignStdImplementation<Dst>::visit_Pel16(Pel16 t) {
  not_implemented(t);
}
template <class Dst>
void OpAssignStdImplementation<Dst>::visit_Pel32(Pel32 t) {
  not_implemented(t);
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
#define ORVIK_G_TAG_Rgbx8888 Rgbx8888
#define ORVIK_G_TAG_Rgba8888 Rgba8888
#define ORVIK_G_TAG_Rgb888 Rgb888
#define ORVIK_G_TAG_Rgb565 Rgb565
#define ORVIK_G_TAG_Rgba5551 Rgba5551
#define ORVIK_G_TAG_Rgbx5551 Rgbx5551
#define ORVIK_G_TAG_Rgba4444 Rgba4444
#define ORVIK_G_TAG_Rgbx4444 Rgbx4444
#define ORVIK_G_TAG_Pel8 Pel8
#define ORVIK_G_TAG_indexed Indexed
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
