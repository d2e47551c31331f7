// Fuzz target: applies the imaging operations (the alpha draw, the
// constant-weight blend, the copy, the horizontal, vertical and general
// lines) with every parameter taken from the input: destination and source
// formats (the eight channel formats, indexed with a palette of any length,
// 8-bit without palette, Pel16, Pel32, none), sizes from 0 to 40, padded
// and bottom-up rows, colour keys, clip rects, operation and source
// rectangles partly or wholly outside, any weight, any line geometry
// (starts and lengths over the whole int range, end points NaN, infinite or
// huge), any pattern, an image drawn onto itself, and the vector level.
// Every image lives in a buffer of exactly its size, so a pixel touched
// outside it shows under the sanitizers; the row padding must stay as it
// was, no pixel outside the destination's clip rect (and, for lines,
// outside the operation's rect) may change, and only "NOT IMPLEMENTED" may
// be thrown.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "img/alpha_k.h"
#include "img/assign.h"
#include "img/blend_simd.h"
#include "img/draw.h"
#include "img/image_context.h"
#include "img/image_row.h"
#include "img/lines.h"
#include "orvik/exception.h"

namespace g = orvik::g;

namespace {

// The input as a stream of values; past its end every value is 0.
class Bytes {
 public:
  Bytes(const std::uint8_t* p, std::size_t n) : p_(p), n_(n) {}
  std::uint8_t u8() { return i_ < n_ ? p_[i_++] : 0; }
  std::uint32_t u32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(u8()) << (8 * i);
    return v;
  }
  int pick(int n) { return u8() % n; }
  // Small values mostly, now and then any int.
  std::int32_t coordinate() { return u8() < 240 ? std::int32_t(std::int8_t(u8())) : std::int32_t(u32()); }
  float real() {
    switch (pick(4)) {
      case 0: {
        const std::uint32_t bits = u32();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;  // anything, NaN and infinities included
      }
      default: return float(std::int8_t(u8())) + float(u8()) / 256.0f;
    }
  }

 private:
  const std::uint8_t* p_;
  std::size_t n_;
  std::size_t i_ = 0;
};

constexpr std::uint8_t kPad = 0xA5;

// An image over a buffer of exactly its rows: padding after each row but
// the last, rows top-down or bottom-up.
struct FuzzImage {
  std::unique_ptr<std::uint8_t[]> buf;
  std::size_t size = 0;
  int w = 0, h = 0, bpp = 0, stride = 0;
  bool bottom_up = false;
  g::Palette palette;
  std::unique_ptr<g::ImageRow> row;

  void build(Bytes& in) {
    w = in.pick(41);
    h = in.pick(41);
    const int kind = in.pick(13);  // 1-8 channels, 9 pel8, 10 pel16, 11 pel32, 12 indexed, 0 none
    g::PelFmt format = kind == 12 ? g::PelFmt(g::fmt_pel8, &palette) : g::PelFmt(g::PelFmtId(kind));
    if (kind == 12) {
      std::vector<std::uint8_t> records(std::size_t(in.pick(300)) * 4);
      for (auto& b : records) b = in.u8();
      palette.set_entries(records.data(), std::uint32_t(records.size() / 4));
    }
    bpp = g::pel_bytes(format.id);
    stride = w * bpp + in.pick(8);
    bottom_up = in.u8() & 1;
    size = h ? std::size_t(stride) * (h - 1) + std::size_t(w) * bpp : 0;
    buf.reset(new std::uint8_t[size ? size : 1]);
    std::memset(buf.get(), kPad, size);
    for (int y = 0; y < h; ++y)
      for (int i = 0; i < w * bpp; ++i) buf[std::size_t(y) * stride + i] = in.u8();
    std::uint8_t* first = bottom_up && h ? buf.get() + std::size_t(stride) * (h - 1) : buf.get();
    row = std::make_unique<g::ImageRow>(w, h, format, first, bottom_up ? -stride : stride);
    if (in.u8() & 1) row->set_colour_key(in.u8() & 1 ? in.u32() : (w && h ? row->pel_at(0, 0) : 0));
    if (in.pick(4) == 0) {
      row->clip_flag = 1;
      row->clip_rect = g::Rect{in.coordinate(), in.coordinate(), in.coordinate(), in.coordinate()};
    }
  }
  // Offset in buf of pixel (x, y).
  std::size_t at(int x, int y) const {
    return std::size_t(bottom_up ? h - 1 - y : y) * stride + std::size_t(x) * bpp;
  }
  bool padding(std::size_t i) const { return i % std::size_t(stride) >= std::size_t(w) * bpp; }
};

bool inside(const g::Rect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Whether n bytes at a and b are equal. An empty image's copy is an empty
// vector whose data() may be null, which memcmp must not be given even for
// a length of 0.
bool same(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) { return n == 0 || std::memcmp(a, b, n) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t n) {
  Bytes in(data, n);
  g::blend::simd::set_level(in.pick(3));
  const int op_kind = in.pick(6);  // draw, alpha k, copy, hline, vline, line
  FuzzImage dst, own_src;
  dst.build(in);
  const bool self = in.pick(8) == 0;
  if (!self) own_src.build(in);
  FuzzImage& src = self ? dst : own_src;

  std::optional<g::Rect> rect, src_rect;
  if (in.u8() & 1) rect = g::Rect{in.coordinate(), in.coordinate(), in.coordinate(), in.coordinate()};
  if (in.u8() & 1) src_rect = g::Rect{in.coordinate(), in.coordinate(), in.coordinate(), in.coordinate()};
  const std::vector<std::uint8_t> dst_before(dst.buf.get(), dst.buf.get() + dst.size);
  const std::vector<std::uint8_t> src_before(src.buf.get(), src.buf.get() + src.size);

  g::ImageContext& ctx = g::ImageContext::instance();
  g::Op* op = nullptr;
  const std::uint32_t colour = in.u32(), pattern = in.u8() & 1 ? ~0u : in.u32();
  const g::Point start{in.coordinate(), in.coordinate()};
  const std::int32_t length = in.u8() & 1 ? std::int32_t(in.u32()) : std::int32_t(std::int8_t(in.u8()));
  const g::SegmentF segment{in.real(), in.real(), in.real(), in.real()};
  std::int32_t k = std::int32_t(in.u32());
  if (in.u8() & 1) k = std::int32_t(in.pick(260));
  switch (op_kind) {
    case 0: op = ctx.new_draw(); break;
    case 1: op = ctx.new_alpha_k(k); break;
    case 2: op = ctx.new_assign(); break;
    case 3: op = ctx.new_hline(colour, start, length, pattern); break;
    case 4: op = ctx.new_vline(colour, start, length, pattern); break;
    default: op = ctx.new_line(colour, segment, pattern); break;
  }
  try {
    if (auto* bop = dynamic_cast<g::BOp*>(op)) {
      if (rect && (in.u8() & 1)) {
        dst.row->blit_rect(*rect, *src.row, src_rect ? &*src_rect : nullptr, *bop);
      } else if (in.u8() & 1) {
        dst.row->blit_at(start.x, start.y, *src.row, src_rect ? &*src_rect : nullptr, *bop);
      } else {  // the members set by hand
        bop->dst = dst.row.get();
        bop->src = src.row.get();
        bop->rect = rect ? &*rect : nullptr;
        bop->src_rect = src_rect ? &*src_rect : nullptr;
        dst.row->apply(*bop);
      }
    } else {
      op->dst = dst.row.get();
      op->rect = rect ? &*rect : nullptr;
      dst.row->apply(*op);
    }
  } catch (const orvik::Exception& e) {
    if (std::string(e.what()) != "NOT IMPLEMENTED") std::abort();
  }
  const bool line = op_kind >= 3;
  ctx.release(op);

  // What may have changed: pixels inside the destination's clip rect (and,
  // for lines, the operation's rect).
  for (std::size_t i = 0; i < dst.size; ++i)
    if (dst.padding(i) && dst.buf[i] != dst_before[i]) std::abort();
  for (int y = 0; y < dst.h; ++y)
    for (int x = 0; x < dst.w; ++x) {
      const bool allowed = (!dst.row->clip_flag || inside(dst.row->clip_rect, x, y)) && (!line || !rect || inside(*rect, x, y));
      if (!allowed && !same(dst.buf.get() + dst.at(x, y), dst_before.data() + dst.at(x, y), std::size_t(dst.bpp)))
        std::abort();
    }
  if (!self && !same(src.buf.get(), src_before.data(), src.size)) std::abort();
  return 0;
}
