// Rectangles, image rows, locks, pixel reads, opaque bounds, the operation
// dispatch, fills and the image context.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "img/draw_ops.h"
#include "img/fill.h"
#include "img/assign.h"
#include "img/image_context.h"
#include "img/image_row.h"
#include "orvik/exception.h"

namespace g = orvik::g;

namespace {

// An image row that counts its locks and unlocks.
class CountingRow : public g::ImageRow {
 public:
  using ImageRow::ImageRow;
  // The override counts each call, then passes the same lock, rectangle and mode on to
  // ImageRow::lock, so the lock gets the plain row's pixels and pitch.
  // LockReleasesThroughUnlockOnlyWhenLocked compares this count with the count of unlocks.
  void lock(Lock& l, const g::Rect* r, g::LockMode m) override {
    ++locks;
    ImageRow::lock(l, r, m);
  }
  // The count is raised before the base unlock runs, so a count of one proves that the Lock
  // destructor reached this virtual method.
  void unlock(Lock& l) override {
    ++unlocks;
    ImageRow::unlock(l);
  }
  // Both counts start at zero for each row and are read after the locks have gone out of scope.
  int locks = 0, unlocks = 0;
};

// Records which visit ran and with what rectangle.
class RecordingOp : public g::UOp {
 public:
  // ApplyDispatchesOnTheFormat expects this visit whenever the format carries a palette, even for
  // rgb565 and none.
  void visit_indexed() override { seen("indexed"); }
// REC defines one override per tag that ORVIK_G_VISIT_TAGS lists and records the tag through #F.
// The expected names in the dispatch test must therefore be spelled exactly as the tags are.
#define REC(F) \
  void visit_##F(g::F) override { seen(#F); }
  ORVIK_G_VISIT_TAGS(REC)
#undef REC
  void seen(const char* name) {
    // This dereferences rect, so every visit relies on apply having set a non-null rectangle. The
    // copy keeps the value after apply puts its own local rectangle away.
    visits.push_back(name);
    rects.push_back(*rect);
  }
  // The two vectors run in parallel: entry i of each comes from the same visit.
  std::vector<std::string> visits;
  std::vector<g::Rect> rects;
};

// Returns the what() text of an orvik::Exception thrown by f, or "(no exception)". Exceptions of
// any other type pass through to the test.
std::string message_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const orvik::Exception& e) {
    return e.what();
  }
  return "(no exception)";
}

}  // namespace

TEST(Rect, IntersectNeverInverts) {
  g::Rect a{0, 0, 10, 10};
  // Disjoint rectangles give left and top 20 while right and bottom would stay 10. The expected
  // {20, 20, 20, 20} shows that right and bottom are raised to meet them, giving an empty
  // rectangle rather than an inverted one.
  a.intersect({20, 20, 30, 30});
  EXPECT_EQ(a, (g::Rect{20, 20, 20, 20}));
  EXPECT_TRUE(a.empty());
  g::Rect out;
  const g::Rect ten{0, 0, 10, 10}, other{5, -5, 15, 5};
  // intersection writes into out and returns a reference to it, so taking its address must give
  // &out.
  g::Rect* result = &ten.intersection(other, out);
  EXPECT_EQ(result, &out);
  // Left is max(0, 5) = 5, top is max(0, -5) = 0, right is min(10, 15) = 10 and bottom is min(10,
  // 5) = 5.
  EXPECT_EQ(out, (g::Rect{5, 0, 10, 5}));
  EXPECT_EQ((g::Rect{INT_MIN, 0, INT_MAX, 1}).width(), INT_MAX);  // saturated, no overflow
}

TEST(ImageRow, CreateAllocatesContiguousTopDownRows) {
  g::ImageRow row;
  EXPECT_EQ(row.bits, nullptr);
  row.create(5, 3, g::PelFmt(g::fmt_rgb888));
  // The pitch is width times pixel bytes, with no padding: 5 × 3 = 15 for rgb888.
  EXPECT_EQ(row.pitch, 15);
  EXPECT_EQ(row.owns, 1);
  EXPECT_EQ(row.width, 5);
  EXPECT_EQ(row.height, 3);
  // A null rectangle locks the whole image, so the lock's rect is {0, 0, 5, 3} and its bits are
  // the row's own.
  g::Image::Lock lock(row, nullptr, g::lock_read);
  EXPECT_EQ(lock.bits, row.bits);
  EXPECT_EQ(lock.pitch, 15);
  EXPECT_EQ(lock.rect, (g::Rect{0, 0, 5, 3}));
  // The key is set here so that the next check shows create turning key_flag back to 0.
  row.set_colour_key(0);
  row.create(2, 2, g::PelFmt(g::fmt_rgba4444));  // the first pixels are released (ASan)
  // 2 pixels × 2 bytes gives a pitch of 4.
  EXPECT_EQ(row.pitch, 4);
  EXPECT_EQ(row.key_flag, 0);
}

TEST(ImageRow, WrapsBottomUpMemoryWithNegativePitch) {
  const int w = 3, h = 4, stride = 16;  // rows padded to 16 bytes
  std::vector<std::uint8_t> mem(stride * h);
  // The first byte of each memory row holds that row's index, so later reads show which memory row
  // they reached.
  for (int r = 0; r < h; ++r) mem[r * stride] = static_cast<std::uint8_t>(r);
  // Memory row 3 is image row 0.
  g::ImageRow row(w, h, g::PelFmt(g::fmt_rgbx8888), mem.data() + 3 * stride, -stride);
  EXPECT_EQ(row.owns, 0);
  const g::Rect first{0, 0, w, 1};
  g::Image::Lock lock(row, &first, g::lock_read);
  EXPECT_EQ(lock.bits, mem.data() + 3 * stride);
  // row(1) steps one negative pitch from bits, which lands on memory row 2.
  EXPECT_EQ(lock.row(1), mem.data() + 2 * stride);
  // Image row 1 is memory row 2, whose pixel bytes are 2, 0, 0, 0, so the rgbx8888 read gives 2.
  EXPECT_EQ(row.pel_at(0, 1), 2u);
  const g::Rect inner{1, 2, 3, 4};
  g::Image::Lock l2(row, &inner, g::lock_read_write);
  // Image row 2 is memory row 3 − 2 = 1. Column 1 at 4 bytes per pixel adds 4, giving mem + 16 +
  // 4.
  EXPECT_EQ(l2.bits, mem.data() + 1 * stride + 4);
  // create on a wrapping row allocates its own pixels and leaves the memory alone.
  row.create(1, 1, g::PelFmt(g::fmt_rgb565));
  EXPECT_EQ(row.owns, 1);
  EXPECT_NE(row.bits, mem.data() + 3 * stride);
}

TEST(ImageRow, LockReleasesThroughUnlockOnlyWhenLocked) {
  std::uint8_t px[4] = {};
  CountingRow row(1, 1, g::PelFmt(g::fmt_rgbx8888), px, 4);
  {
    // A lock built without a rectangle argument locks nothing: bits stay null and leaving the
    // scope calls no unlock.
    g::Image::Lock unlocked(row, g::lock_read);
    EXPECT_EQ(unlocked.bits, nullptr);
  }
  EXPECT_EQ(row.unlocks, 0);
  { g::Image::Lock locked(row, nullptr, g::lock_read); }
  EXPECT_EQ(row.locks, 1);
  EXPECT_EQ(row.unlocks, 1);
}

TEST(ImageRow, BadSizesAreRefused) {
  g::ImageRow row;
  // A negative width is refused with the size in the message, and bits stay null.
  EXPECT_EQ(message_of([&] { row.create(-1, 5, g::PelFmt(g::fmt_rgb888)); }),
            "ImageRow::create: bad image size -1x5");
  EXPECT_EQ(row.bits, nullptr);
  // A row of 1073741823 × 4 bytes is past INT_MAX, and alloc_bits refuses it. Width stays 0, so
  // the failed create leaves no half-made row.
  EXPECT_EQ(message_of([&] { row.create(INT_MAX / 2, 2, g::PelFmt(g::fmt_rgba8888)); }),
            "ImageRow::alloc_bits: bad image size 1073741823x2");
  EXPECT_EQ(row.bits, nullptr);
  EXPECT_EQ(row.width, 0);
  std::uint8_t px[4];
  // The constructor that wraps memory checks the size as well and throws on a negative height.
  EXPECT_THROW(g::ImageRow(2, -3, g::PelFmt(g::fmt_rgb565), px, 4), orvik::Exception);
  row.create(0, 0, g::PelFmt(g::fmt_rgb888));  // an empty image is fine
  EXPECT_EQ(row.pitch, 0);
}

TEST(Image, PelAtByFormat) {
  std::uint8_t px[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  struct Case {
    g::PelFmtId id;
    std::uint32_t want;
  } cases[] = {{g::fmt_rgb888, 0x332211},    {g::fmt_rgbx8888, 0x332211}, {g::fmt_rgba8888, 0x44332211},
               {g::fmt_rgb565, 0x2211},      {g::fmt_rgba4444, 0x2211},   {g::fmt_pel8, 0x11},
               {g::fmt_pel16, 0},            {g::fmt_pel32, 0},           {g::fmt_none, 0}};
  for (const Case& c : cases) {
    g::ImageRow row(1, 1, g::PelFmt(c.id), px, 8);
    EXPECT_EQ(row.pel_at(0, 0), c.want) << c.id;
    // Coordinates outside the 1×1 image give 0 instead of reading px.
    EXPECT_EQ(row.pel_at(1, 0), 0u);   // outside the image
    EXPECT_EQ(row.pel_at(0, -1), 0u);
  }
}

TEST(Image, ColourKeyOfAnIndexedImage) {
  const std::uint32_t entries[2] = {0xFF000000, 0xFF123456};
  g::Palette pal;
  pal.set_entries(entries, 2);
  g::ImageRow row;
  row.create(1, 1, g::PelFmt(g::fmt_pel8, &pal));
  // Key 1 on an indexed image looks up palette entry 1 and keeps its colour 0x123456 in key_rgb,
  // without the 0xFF top byte.
  row.set_colour_key(1);
  EXPECT_EQ(row.key_flag, 1);
  EXPECT_EQ(row.key_value, 1u);
  EXPECT_EQ(row.key_rgb, 0x123456u);
  // Clearing only lowers the flag; key_value still holds 1.
  row.clear_colour_key();
  EXPECT_EQ(row.key_flag, 0);
  EXPECT_EQ(row.key_value, 1u);
}

TEST(Image, OpaqueBounds) {
  struct Case {
    g::PelFmtId id;
    std::uint32_t key, other;  // other is opaque
    std::uint32_t same;        // differs from the key only in ignored bits
  } cases[] = {
      {g::fmt_rgb888, 0x102030, 0x102031, 0x102030},   {g::fmt_rgbx8888, 0x102030, 0x112030, 0xFF102030},
      {g::fmt_rgba8888, 0x102030, 0x01102030, 0x102030}, {g::fmt_rgb565, 0x1234, 0x9234, 0x1234},
      {g::fmt_rgbx5551, 0x1234, 0x1235, 0x9234},        {g::fmt_rgba5551, 0x1234, 0x9234, 0x1234},
      {g::fmt_rgbx4444, 0x0234, 0x0235, 0xF234},        {g::fmt_rgba4444, 0x0234, 0xF234, 0x0234},
      {g::fmt_pel8, 7, 8, 7},                           {g::fmt_pel16, 0x1234, 0x9234, 0x1234},
      {g::fmt_pel32, 5, 0x80000005, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const int bpp = g::pel_bytes(c.id);
    g::ImageRow row;
    row.create(9, 8, g::PelFmt(c.id));
    auto put = [&](int x, int y, std::uint32_t v) {
      std::memcpy(row.bits + y * row.pitch + x * bpp, &v, bpp);
    };
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 9; ++x) put(x, y, (x + y) % 2 ? c.key : c.same);
    row.key_value = c.key;  // compared whether or not the key is on
    g::Rect out{1, 1, 1, 1};
    // When nothing is opaque, the result is {0, 0, 0, 0} and out's earlier value is overwritten.
    EXPECT_EQ(row.opaque_bounds(out), (g::Rect{0, 0, 0, 0}));
    put(3, 5, c.other);
    // One opaque pixel at (3, 5) gives the half-open bounds {3, 5, 4, 6}.
    EXPECT_EQ(row.opaque_bounds(out), (g::Rect{3, 5, 4, 6}));
    put(7, 1, c.other);
    // Adding (7, 1) widens the bounds to left 3, top 1, right 8 and bottom 6.
    EXPECT_EQ(row.opaque_bounds(out), (g::Rect{3, 1, 8, 6}));
  }
  g::ImageRow none;
  none.create(2, 2, g::PelFmt());
  g::Rect out{1, 2, 3, 4};
  EXPECT_EQ(none.opaque_bounds(out), (g::Rect{1, 2, 3, 4}));  // no scanner: unchanged
}

TEST(Image, ApplyDispatchesOnTheFormat) {
  const char* names[] = {nullptr,    "Rgb888",   "Rgbx8888", "Rgba8888", "Rgb565", "Rgbx5551",
                         "Rgba5551", "Rgbx4444", "Rgba4444", "Pel8",     "Pel16",  "Pel32"};
  for (int id = 0; id <= 12; ++id) {
    g::ImageRow row;
    row.create(4, 3, g::PelFmt(static_cast<g::PelFmtId>(id)));
    RecordingOp op;
    row.apply(op);
    // Ids 0 and 12 lie outside the dispatched formats, so apply makes no visit for them.
    if (id == 0 || id == 12) {
      EXPECT_TRUE(op.visits.empty());
    } else {
      ASSERT_EQ(op.visits.size(), 1u);
      EXPECT_EQ(op.visits[0], names[id]);
      EXPECT_EQ(op.rects[0], (g::Rect{0, 0, 4, 3}));
    }
    EXPECT_EQ(op.rect, nullptr);  // the default was a local of apply
  }
  g::Palette pal;
  // Once a palette is given, the indexed visit is chosen whatever the format id is.
  for (g::PelFmtId id : {g::fmt_pel8, g::fmt_rgb565, g::fmt_none}) {
    g::ImageRow row;
    row.create(1, 1, g::PelFmt(id, &pal));
    RecordingOp op;
    row.apply(op);
    EXPECT_EQ(op.visits, std::vector<std::string>{"indexed"});
  }
}

TEST(Image, ApplyClipsToTheClipRect) {
  g::ImageRow row;
  row.create(10, 10, g::PelFmt(g::fmt_rgb565));
  row.clip_flag = 1;
  row.clip_rect = {2, 2, 6, 6};
  RecordingOp op;
  const g::Rect r{0, 4, 10, 10};
  op.rect = &r;
  // apply intersects op.rect {0, 4, 10, 10} with the clip {2, 2, 6, 6}, which gives {2, 4, 6, 6}.
  // It then puts the op's own pointer back.
  row.apply(op);
  ASSERT_EQ(op.rects.size(), 1u);
  EXPECT_EQ(op.rects[0], (g::Rect{2, 4, 6, 6}));
  EXPECT_EQ(op.rect, &r);
  const g::Rect outside{7, 7, 9, 9};
  op.rect = &outside;
  row.apply(op);
  // outside does not overlap the clip, so the visit count stays at 1.
  EXPECT_EQ(op.visits.size(), 1u);  // empty intersection: no visit
}

TEST(Fill, FillsRectanglesByPixelSize) {
  g::ImageRow row;
  row.create(4, 3, g::PelFmt(g::fmt_rgb888));
  std::memset(row.bits, 0xEE, 36);
  // Each pixel takes the colour's low three bytes in memory order, 11 22 33, so byte i holds 0x11
  // + 0x11 × (i % 3).
  row.fill(0x00332211, nullptr);
  for (int i = 0; i < 36; ++i) EXPECT_EQ(row.bits[i], 0x11 + 0x11 * (i % 3)) << i;
  // This rectangle has zero width, so nothing is written. Byte 15 (row 1, pixel 1) keeps 0x11.
  const g::Rect empty{1, 1, 1, 3};
  row.fill(0, &empty);
  EXPECT_EQ(row.bits[15], 0x11);

  g::ImageRow r16;
  r16.create(5, 2, g::PelFmt(g::fmt_rgb565));
  std::memset(r16.bits, 0xEE, 20);
  const g::Rect three{1, 0, 4, 2};
  // A 16-bit format keeps only the low half, 0x1234, and only columns 1 to 3 change.
  r16.fill(0xABCD1234, &three);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(r16.pel_at(x, y), x >= 1 && x < 4 ? 0x1234u : 0xEEEEu) << x;

  g::ImageRow r32;
  r32.create(3, 3, g::PelFmt(g::fmt_rgba8888));
  std::memset(r32.bits, 0, 36);
  const g::Rect partly{-2, 1, 2, 9};  // reaches outside: clipped to the image
  r32.fill(0x80FF0000, &partly);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(r32.pel_at(x, y), x < 2 && y >= 1 ? 0x80FF0000u : 0u);
}

TEST(Fill, UnsupportedFormats) {
  g::Palette pal;
  for (g::PelFmt fmt : {g::PelFmt(g::fmt_pel8, &pal), g::PelFmt(g::fmt_pel8), g::PelFmt(g::fmt_pel16),
                        g::PelFmt(g::fmt_pel32)}) {
    g::ImageRow row;
    row.create(2, 2, fmt);
    std::memset(row.bits, 0, 2 * row.pitch);
    // Palette and pel formats throw before writing, which the following loop checks through
    // all-zero bytes.
    EXPECT_EQ(message_of([&] { row.fill(1, nullptr); }), "NOT IMPLEMENTED");
    for (int i = 0; i < 2 * row.pitch; ++i) EXPECT_EQ(row.bits[i], 0);
  }
  g::ImageRow none;
  none.create(1, 1, g::PelFmt());
  none.bits[0] = 9;
  // Format none neither throws nor writes.
  none.fill(0, nullptr);
  EXPECT_EQ(none.bits[0], 9);
}

TEST(ImageContext, FactoriesMakeTheirOperations) {
  g::ImageRow a, b;
  // Every row hands out the same context object.
  EXPECT_EQ(&a.context(), &b.context());
  g::ImageContext& ctx = a.context();
  int x = 0;
  EXPECT_EQ(ctx.identity(&x), &x);
  // release takes null without complaint.
  ctx.release(nullptr);

  // new_fill sets only the colour and leaves rect and destination null. The object goes back
  // through release.
  g::UOpFillStd* fill = ctx.new_fill(0x1234);
  EXPECT_EQ(typeid(*fill), typeid(g::UOpFillStd));
  EXPECT_EQ(fill->colour, 0x1234u);
  EXPECT_EQ(fill->rect, nullptr);
  EXPECT_EQ(fill->destination, nullptr);
  ctx.release(fill);

  g::UOpHLineStd* h = ctx.new_hline(1, {2, 3}, 4, 5);
  EXPECT_NE(dynamic_cast<g::UOp*>(h), nullptr);
  EXPECT_EQ(typeid(*h), typeid(g::UOpHLineStd));
  // The arguments land in colour, x, y, length and pattern, in that order.
  EXPECT_EQ((std::array{h->colour, std::uint32_t(h->x), std::uint32_t(h->y), std::uint32_t(h->length), h->pattern}),
            (std::array<std::uint32_t, 5>{1, 2, 3, 4, 5}));
  ctx.release(h);
  g::UOpVLineStd* v = ctx.new_vline(6, {7, 8}, 9, 10);
  EXPECT_EQ(typeid(*v), typeid(g::UOpVLineStd));
  // 7 + 8 + 9 = 24.
  EXPECT_EQ(v->x + v->y + v->length, 24);
  EXPECT_EQ(v->pattern, 10u);
  ctx.release(v);
  g::UOpLineStd* l = ctx.new_line(11, {1, 2, 3, 4}, 12);
  EXPECT_EQ(typeid(*l), typeid(g::UOpLineStd));
  EXPECT_EQ(l->segment.x1 + l->segment.y1, 7);
  // 11 + 12 = 23.
  EXPECT_EQ(l->colour + l->pattern, 23u);
  ctx.release(l);

  g::OpAssignStd* assign = ctx.new_assign();
  EXPECT_EQ(typeid(*assign), typeid(g::OpAssignStd));
  // assign and draw are binary operations, so they carry a source as well as a destination.
  EXPECT_NE(dynamic_cast<g::BOp*>(assign), nullptr);
  EXPECT_EQ(assign->source, nullptr);
  EXPECT_EQ(assign->source_rect, nullptr);
  ctx.release(assign);
  g::OpDrawStd* draw = ctx.new_draw();
  EXPECT_EQ(typeid(*draw), typeid(g::OpDrawStd));
  EXPECT_NE(dynamic_cast<g::BOp*>(draw), nullptr);
  ctx.release(draw);
  g::BOpAlphaK* k = ctx.new_alpha_k(77);
  EXPECT_EQ(typeid(*k), typeid(g::BOpAlphaK));
  EXPECT_EQ(k->k, 77);
  ctx.release(k);
}

TEST(ImageContext, OperationsWithoutDrawingAnswerNotImplemented) {
  g::ImageRow row, src;
  row.create(2, 2, g::PelFmt(g::fmt_rgb565));
  src.create(2, 2, g::PelFmt(g::fmt_rgb565));
  g::ImageContext& ctx = row.context();
  std::unique_ptr<g::Op> ops[] = {std::unique_ptr<g::Op>(ctx.new_hline(0, {}, 1, ~0u)),
                                  std::unique_ptr<g::Op>(ctx.new_vline(0, {}, 1, ~0u)),
                                  std::unique_ptr<g::Op>(ctx.new_line(0, {}, ~0u)),
                                  std::unique_ptr<g::Op>(ctx.new_draw()),
                                  std::unique_ptr<g::Op>(ctx.new_alpha_k(128))};
  for (auto& op : ops) {
    op->destination = &row;
    // Binary operations are given a source so that each one fails only on its missing drawing.
    if (auto* b = dynamic_cast<g::BOp*>(op.get())) b->source = &src;
    // All five operations throw the same message on an rgb565 destination.
    EXPECT_EQ(message_of([&] { row.apply(*op); }), "NOT IMPLEMENTED");
  }
  g::ImageRow none;
  none.create(1, 1, g::PelFmt());
  none.apply(*ops[0]);  // format 0: no visit, nothing thrown
}
