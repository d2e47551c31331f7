// Image: colour key, pixel reads, opaque bounds, the first step of the
// operation dispatch, and the blit and fill entry points.
#include "img/image.h"

#include <memory>

#include "img/assign.h"
#include "img/fill.h"
#include "img/image_context.h"
#include "img/opaque_bounds.h"

namespace orvik::g {
namespace {

// Releases an operation made by the context on every path.
struct OpReleaser {
  // The context whose release deletes the operation held by an OpHolder.
  ImageContext* context;
  // Runs when the holder leaves scope, also when the blit or apply throws, so each created
  // operation is released exactly once.
  void operator()(Op* op) const { context->release(op); }
};
// A unique_ptr with OpReleaser as deleter; a null pointer from the factory never reaches release.
template <class T>
using OpHolder = std::unique_ptr<T, OpReleaser>;

}  // namespace

Image::~Image() = default;

// key_rgb is recomputed from the native value through the Rgbx8888 conversion, so it always
// follows key_value.
void Image::set_colour_key(std::uint32_t value) {
  key_flag = 1;
  key_value = value;
  key_rgb = format.convert_to(value, fmt_rgbx8888);
}

void Image::clear_colour_key() { key_flag = 0; }

// The colour is first turned into a native value by from_rgba, then key_rgb is overwritten with
// the caller's full 32 bits, alpha included, instead of the converted round trip.
void Image::set_colour_key_rgb(std::uint32_t colour) {
  set_colour_key(format.from_rgba(&colour));
  key_rgb = colour;
}

// Locks only the one pixel, read only; outside the image or on a failed lock the result is 0. The
// five 16-bit formats share PelTraits<Rgb565>::load, Rgbx8888 drops its top byte (0xAB112233 reads
// 0x00112233), and Pel16, Pel32 and unlisted ids give 0.
std::uint32_t Image::pel_at(std::int32_t x, std::int32_t y) {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  const Rect r{x, y, x + 1, y + 1};
  Lock lock(*this, &r, lock_read);
  if (!lock.bits) return 0;
  const std::uint8_t* p = lock.bits;
  switch (format.id) {
    case fmt_rgb888: return PelTraits<Rgb888>::load(p);
    case fmt_rgbx8888: return PelTraits<Rgbx8888>::load(p) & 0x00FFFFFFu;
    case fmt_rgba8888: return PelTraits<Rgba8888>::load(p);
    case fmt_rgb565:
    case fmt_rgbx5551:
    case fmt_rgba5551:
    case fmt_rgbx4444:
    case fmt_rgba4444: return PelTraits<Rgb565>::load(p);
    case fmt_pel8: return PelTraits<Pel8>::load(p);
    default: return 0;
  }
}

Rect& Image::get_rect(Rect& out) const {
  out = Rect{0, 0, width, height};
  return out;
}

// Rgba8888 is scanned by the Pel32 scanner. An unlisted format returns out untouched; a failed
// lock returns an empty Rect. The scanner gets key_value whether or not key_flag is set.
Rect& Image::opaque_bounds(Rect& out) {
  void (*scanner)(const std::uint8_t*, std::int32_t, std::int32_t, std::int32_t, std::uint32_t, Rect&) = nullptr;
  switch (format.id) {
    case fmt_rgb888: scanner = opaque_bounds_Rgb888; break;
    case fmt_rgbx8888: scanner = opaque_bounds_Rgbx8888; break;
    case fmt_rgba8888:
    case fmt_pel32: scanner = opaque_bounds_Pel32; break;
    case fmt_rgb565: scanner = opaque_bounds_Rgb565; break;
    case fmt_rgbx5551: scanner = opaque_bounds_Rgbx5551; break;
    case fmt_rgba5551: scanner = opaque_bounds_Rgba5551; break;
    case fmt_rgbx4444: scanner = opaque_bounds_Rgbx4444; break;
    case fmt_rgba4444: scanner = opaque_bounds_Rgba4444; break;
    case fmt_pel8: scanner = opaque_bounds_Pel8; break;
    case fmt_pel16: scanner = opaque_bounds_Pel16; break;
    default: return out;
  }
  // A null rectangle locks the whole image, which the scanners walk with the full width and
  // height.
  Lock lock(*this, nullptr, lock_read);
  if (!lock.bits) {
    out = Rect{};
    return out;
  }
  scanner(lock.bits, lock.pitch, width, height, key_value, out);
  return out;
}

ImageContext& Image::context() { return ImageContext::instance(); }

// The operation's rectangle defaults to the whole image; with clipping on it is replaced by its
// intersection with clip_rect, and an empty intersection skips the visit. apply never cuts the
// rectangle to the image bounds; the visits do that themselves.
void Image::apply(Op& op) {
  const Rect whole{0, 0, width, height};
  Rect clipped;
  // The rectangle pointer refers to these locals only while the visit runs.
  struct Restore {
    Op& op;
    const Rect* saved;
    ~Restore() { op.rect = saved; }
  } restore{op, op.rect};
  if (!op.rect) op.rect = &whole;
  if (clip_flag) {
    op.rect->intersection(clip_rect, clipped);
    if (clipped.empty()) return;
    op.rect = &clipped;
  }
  // A palette wins over format.id: any indexed image gets visit_indexed.
  if (format.palette) {
    op.visit_indexed();
    return;
  }
  switch (format.id) {
    case fmt_rgb888: op.visit_Rgb888(Rgb888{}); break;
    case fmt_rgbx8888: op.visit_Rgbx8888(Rgbx8888{}); break;
    case fmt_rgba8888: op.visit_Rgba8888(Rgba8888{}); break;
    case fmt_rgb565: op.visit_Rgb565(Rgb565{}); break;
    case fmt_rgbx5551: op.visit_Rgbx5551(Rgbx5551{}); break;
    case fmt_rgba5551: op.visit_Rgba5551(Rgba5551{}); break;
    case fmt_rgbx4444: op.visit_Rgbx4444(Rgbx4444{}); break;
    case fmt_rgba4444: op.visit_Rgba4444(Rgba4444{}); break;
    case fmt_pel8: op.visit_Pel8(Pel8{}); break;
    case fmt_pel16: op.visit_Pel16(Pel16{}); break;
    case fmt_pel32: op.visit_Pel32(Pel32{}); break;
    // An unknown format id runs no visit at all.
    default: break;
  }
}

// When clipping, the destination is cut to clip_rect and the source rectangle is moved by the same
// left and top offsets and sized to the cut. Example: destination {10,10,50,50}, clip
// {20,0,100,100} gives r {20,10,50,50}, dx 10, dy 0, so source {0,0,40,40} becomes {10,0,40,40}.
// Sums are done in 64 bits, then saturated to int32.
void Image::blit_rect(const Rect& destination, Image& source, const Rect* source_rect, BOp& bop) {
  Rect s = source_rect ? *source_rect : Rect{0, 0, source.width, source.height};
  if (clip_flag) {
    Rect r;
    destination.intersection(clip_rect, r);
    if (r.empty()) return;
    const std::int32_t dx = r.left - destination.left, dy = r.top - destination.top;
    const std::int64_t l = std::int64_t(s.left) + dx, t = std::int64_t(s.top) + dy;
    s = Rect{saturate_int32(l), saturate_int32(t), saturate_int32(l + r.width()), saturate_int32(t + r.height())};
  }
  // The uncut destination is passed; apply cuts it to clip_rect again. Destination and source stay
  // set on the operation after the call.
  bop.rect = &destination;
  bop.destination = this;
  bop.source = &source;
  bop.source_rect = &s;
  apply(bop);
  bop.rect = nullptr;  // both refer to locals of the caller and of this call
  bop.source_rect = nullptr;
}

// The destination rectangle has the source rectangle's size at (x, y), each edge saturated to
// int32; e.g. x 5, y 7 with a 20 x 10 source rectangle gives {5,7,25,17}. Without a source_rect,
// the whole source is used and its left and top are added to x and y.
void Image::blit_at(std::int32_t x, std::int32_t y, Image& source, const Rect* source_rect, BOp& bop) {
  Rect whole;
  if (!source_rect) {
    source_rect = &source.get_rect(whole);
    x = saturate_int32(std::int64_t(x) + whole.left);
    y = saturate_int32(std::int64_t(y) + whole.top);
  }
  const Rect destination{x, y, saturate_int32(std::int64_t(x) + source_rect->width()),
                         saturate_int32(std::int64_t(y) + source_rect->height())};
  blit_rect(destination, source, source_rect, bop);
}

// If the context returns no assign operation, nothing is copied and nothing is reported.
void Image::blit(std::int32_t x, std::int32_t y, Image& source, const Rect* source_rect) {
  ImageContext& ctx = context();
  OpHolder<OpAssignStd> bop(ctx.new_assign(), OpReleaser{&ctx});
  if (bop) blit_at(x, y, source, source_rect, *bop);
}

// A null rect is passed through unchanged; apply turns it into the whole image.
void Image::fill(std::uint32_t colour, const Rect* rect) {
  ImageContext& ctx = context();
  OpHolder<UOpFillStd> op(ctx.new_fill(colour), OpReleaser{&ctx});
  if (!op) return;
  op->destination = this;
  op->rect = rect;
  apply(*op);
}

}  // namespace orvik::g
