// The format-converting copy: both dispatch steps, the clipping of the two
// rectangles and the row loops of every (destination, source) pair.
#include "img/assign.h"

#include <algorithm>
#include <climits>

#include "img/assign_rows.h"

namespace orvik::g {
namespace {

// Limits the copy of sr to (x, y) to the parts inside both images. An empty
// result becomes a copy of nothing at the origins.
void clip_copy(const Image& dst, std::int32_t& x, std::int32_t& y, const Image& src, Rect& sr) {
  // Coordinates are widened to 64 bits, so right - left and the shifts below cannot overflow
  // before the result is known to fit.
  std::int64_t sl = sr.left, st = sr.top, dx = x, dy = y;
  std::int64_t w = std::int64_t(sr.right) - sr.left, h = std::int64_t(sr.bottom) - sr.top;
  // A negative source start moves the destination point right by as much and shortens the copy;
  // the next lines do the same for each other axis and image. Example: left -3, right 10, x 2
  // gives sl 0, dx 5, w 10.
  if (sl < 0) dx -= sl, w += sl, sl = 0;
  if (st < 0) dy -= st, h += st, st = 0;
  if (dx < 0) sl -= dx, w += dx, dx = 0;
  if (dy < 0) st -= dy, h += dy, dy = 0;
  // The width is then cut to what remains of both images from the moved starts, whichever is
  // least.
  w = std::min({w, std::int64_t(src.width) - sl, std::int64_t(dst.width) - dx});
  h = std::min({h, std::int64_t(src.height) - st, std::int64_t(dst.height) - dy});
  if (w <= 0 || h <= 0) {
    x = y = 0;
    sr = Rect{};
    return;
  }
  // Here sl + w and st + h lie within the source and dx, dy within the destination, so every
  // narrowing cast keeps its value.
  x = static_cast<std::int32_t>(dx);
  y = static_cast<std::int32_t>(dy);
  sr = Rect{static_cast<std::int32_t>(sl), static_cast<std::int32_t>(st), static_cast<std::int32_t>(sl + w),
            static_cast<std::int32_t>(st + h)};
}

template <class D, class S, bool Keyed>
void copy_rect(Image& dst, std::int32_t x, std::int32_t y, Image& src, const Rect& source_rect) {
  // Clipping runs on a copy of the rectangle, so the caller's rectangle and point are left as
  // given.
  Rect sr = source_rect;
  clip_copy(dst, x, y, src, sr);
  const std::int32_t w = sr.width(), h = sr.height();
  const std::uint8_t* lut = nullptr;
  if constexpr (std::is_same_v<S, Indexed>) {
    // An indexed source without a palette copies nothing; with one, its entries are converted to D
    // once, for all rows.
    if (!src.format.palette) return;
    lut = src.format.palette->entries_as(PelTraits<D>::id);
  }
  const Rect dr{x, y, x + w, y + h};
  // The destination is locked for reading too: keyed rows leave pixels unchanged and the per-pixel
  // rule is given each old destination pixel.
  Image::Lock dl(dst, &dr, lock_read_write);
  Image::Lock sl(src, &sr, lock_read);
  // A lock that yields no bits on either side ends the copy with nothing written.
  if (!dl.bits || !sl.bits) return;
  const std::uint32_t key = src.key_value;
  // Rows that follow each other without a gap in both images are one row.
  const std::int64_t dst_row = std::int64_t(w) * PelTraits<D>::bytes, src_row = std::int64_t(w) * copy_rows::source_bytes<S>();
  // When both pitches equal exactly w pixels, the rows are one run of w * h pixels and go through
  // one call. Example: 100 by 50 Rgbx8888 to Rgbx8888 at pitch 400 is one row of 5000 pixels. The
  // INT32_MAX bound keeps the count within row_fast's width type.
  if (h > 1 && dl.pitch == dst_row && sl.pitch == src_row && std::int64_t(w) * h <= INT32_MAX) {
    copy_rows::row_fast<D, S, Keyed>(dl.row(0), sl.row(0), w * h, key, lut);
    return;
  }
  for (std::int32_t r = 0; r < h; ++r) copy_rows::row_fast<D, S, Keyed>(dl.row(r), sl.row(r), w, key, lut);
}

// Takes the destination point from the left and top of op.rect only; its right and bottom are not
// read here.
template <class D, class S>
void copy_pair(const BOp& op) {
  Image& src = *op.source;
  const Rect whole{0, 0, src.width, src.height};
  // Without a source rectangle the whole source is copied.
  const Rect& sr = op.source_rect ? *op.source_rect : whole;
  // The key flag picks the instantiation; the key value itself is read from the source inside
  // copy_rect.
  if (src.key_flag)
    copy_rect<D, S, true>(*op.destination, op.rect->left, op.rect->top, src, sr);
  else
    copy_rect<D, S, false>(*op.destination, op.rect->left, op.rect->top, src, sr);
}

}  // namespace

void OpAssignStd::visit_indexed() { visit_Pel8(Pel8{}); }

void OpAssignStd::visit_Pel8(Pel8) {
  // Only a source whose format is fmt_pel8 is copied; any other source returns with nothing done.
  if (!source || !destination || !rect || source->format.id != fmt_pel8) return;
  copy_pair<Pel8, Pel8>(*this);
}

// The implementation is a copy of this operation, so its source, destination and rectangles reach
// the source-side visit that source->apply picks.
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
// Each channel-format source runs the (Dst, S) pair; indexed sources take visit_indexed instead.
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
