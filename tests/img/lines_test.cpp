// The patterned lines: the documented cases as a table of written pixels,
// random horizontal and vertical lines against the pattern and clipping
// rules, random general lines against the stepping rule written out here,
// segment clipping, every pixel size, refused formats and bad geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <utility>

#include "blend_model.h"
#include "img/image_context.h"
#include "img/line_clip.h"
#include "img/lines.h"

namespace g = orvik::g;
using img_test::message_of;
using img_test::Surface;

namespace {

using Pixels = std::set<std::pair<int, int>>;

constexpr std::uint32_t kBackground = 0x5A5A5A5A;

enum class Kind { h, v, line };

struct Line {
  Kind kind;
  g::Point start{};
  std::int32_t length = 0;
  g::SegmentF segment{};
  std::uint32_t pattern = ~0u;
};

Line hline(int x, int y, int length, std::uint32_t pattern = ~0u) { return {Kind::h, {x, y}, length, {}, pattern}; }
Line vline(int x, int y, int length, std::uint32_t pattern = ~0u) { return {Kind::v, {x, y}, length, {}, pattern}; }
Line line(float x0, float y0, float x1, float y1, std::uint32_t pattern = ~0u) {
  return {Kind::line, {}, 0, {x0, y0, x1, y1}, pattern};
}

// Draws the line onto a w x h surface of format id (background everywhere),
// clipped to rect (null: the whole image) and to clip when given; returns
// the pixels that changed and checks that no byte outside them did and
// that each holds the colour.
Pixels draw(const Line& l, int w, int h, const g::Rect* rect = nullptr, std::optional<g::Rect> clip = {},
            int id = g::fmt_rgbx8888, std::uint32_t colour = 0xC0FFEE42) {
  // A fixed seed gives every call the same random stream, so two draws of one line build their
  // surfaces alike and their results can be compared.
  std::mt19937 rng(1);
  Surface s(w, h, g::PelFmt(g::PelFmtId(id)), id == g::fmt_rgb565, rng);
  // Every pixel starts as kBackground, so the only pixels reported below are those the line
  // changed.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.set(x, y, kBackground);
  // The clip rect is set on the row itself, apart from op->rect; a pixel is drawn only when it
  // lies inside both.
  if (clip) {
    s.row->clip_flag = 1;
    s.row->clip_rect = *clip;
  }
  // Snapshot of every byte before drawing; same_bytes compares the surface against it afterwards.
  const std::vector<std::uint8_t> before = s.mem;
  g::ImageContext& ctx = s.row->context();
  // The general line is built from the segment alone and ignores start and length; the axis lines
  // ignore the segment.
  g::Op* op = l.kind == Kind::h   ? static_cast<g::Op*>(ctx.new_hline(colour, l.start, l.length, l.pattern))
              : l.kind == Kind::v ? static_cast<g::Op*>(ctx.new_vline(colour, l.start, l.length, l.pattern))
                                  : ctx.new_line(colour, l.segment, l.pattern);
  // The op is pointed at the row and given the rect (null for the whole image) before apply; it
  // goes back to the context only after it has run.
  op->dst = s.row.get();
  op->rect = rect;
  s.row->apply(*op);
  ctx.release(op);
  Pixels out;
  // A pixel of 2 bytes keeps the low 16 bits of the colour and one of 3 bytes the low 24; 4 bytes
  // is a case of its own because shifting 1u by 32 is undefined.
  const std::uint32_t mask = s.bpp == 4 ? ~0u : (1u << (8 * s.bpp)) - 1;
  // The callback gives the value each pixel must hold: an unchanged pixel its old value, a changed
  // one the colour cut to the pixel's width. Along the way it collects the changed pixels.
  EXPECT_TRUE(img_test::same_bytes(s, before, [&](int x, int y, std::uint32_t old) {
    const std::uint32_t now = s.get(x, y);
    if (now != old) out.insert({x, y});
    return now == old ? old : colour & mask;
  }));
  return out;
}

// Both ends of each span are included, so {{0, 3}, {32, 35}} yields eight pixels on row y.
Pixels row_span(int y, std::initializer_list<std::pair<int, int>> spans) {
  Pixels out;
  for (auto [a, b] : spans)
    for (int x = a; x <= b; ++x) out.insert({x, y});
  return out;
}

}  // namespace

TEST(Lines, DocumentedCases) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // narrow has left equal to right, so it contains no pixel; fifty is wide enough for a 41-pixel
  // run; left0 starts at the image's left edge.
  const g::Rect ten{0, 0, 10, 10}, fifty{0, 0, 50, 10}, narrow{3, 0, 3, 10}, left0{0, 0, 20, 10};
  struct Case {
    const char* what;
    Line line;
    const g::Rect* rect;
    std::optional<g::Rect> clip;
    Pixels want;
  };
  // The pattern bit for a pixel is its signed distance from the start, taken mod 32. For hline(10,
  // 5, -3), pixel 7 lies at -3, which tests bit 29, and pixels 8 and 9 test bits 30 and 31. Over
  // 41 pixels, pattern 0xF repeats at 32, giving pixels 0-3 and 32-35.
  const Case cases[] = {
      {"length 0 is one pixel", hline(10, 5, 0, 1), nullptr, {}, {{10, 5}}},
      {"negative length runs left; 10 tests bit 0, 7 bit 29", hline(10, 5, -3, 1u | 1u << 29), nullptr, {}, {{7, 5}, {10, 5}}},
      {"bits 30 and 31 are pixels 8 and 9", hline(10, 5, -3, 3u << 30), nullptr, {}, {{8, 5}, {9, 5}}},
      {"pattern 0xF over 41 pixels", hline(0, 2, 40, 0xF), &fifty, {}, row_span(2, {{0, 3}, {32, 35}})},
      {"clipped at left 0, pixel 0 tests bit 5", hline(-5, 1, 10, 1u << 5), &left0, {}, {{0, 1}}},
      {"pattern 0 draws nothing", hline(0, 1, 10, 0), nullptr, {}, {}},
      {"upward vertical with pattern 1: only the start", vline(3, 9, -9, 1), &ten, {}, {{3, 9}}},
      {"its top clipped: the same pixel", vline(3, 9, -9, 1), nullptr, g::Rect{0, 4, 10, 10}, {{3, 9}}},
      {"its bottom clipped: nothing", vline(3, 9, -9, 1), nullptr, g::Rect{0, 0, 10, 9}, {}},
      {"downward in the last column from above", vline(9, -5, 10), &ten, {}, {{9, 0}, {9, 1}, {9, 2}, {9, 3}, {9, 4}, {9, 5}}},
      {"wholly outside", hline(12, 3, 5), &ten, {}, {}},
      {"a rect of zero width", vline(3, 0, 5), &narrow, {}, {}},
      {"a rect of zero width across", hline(0, 5, 9), &narrow, {}, {}},
      {"a general line across it", line(0, 5, 9, 5), &narrow, {}, {}},
      {"rect and clip rect both cut", hline(0, 4, 19), &ten, g::Rect{5, 0, 20, 10}, row_span(4, {{5, 9}})},
      {"general (0,0)-(4,2)", line(0, 0, 4, 2), &ten, {}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
      {"the same backwards", line(4, 2, 0, 0), &ten, {}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
      {"(0.5,0.5)-(3.5,1.5) reaches beyond its end", line(0.5f, 0.5f, 3.5f, 1.5f), &ten, {},
       {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}},
      {"(1,0)-(2,6) steps along y", line(1, 0, 2, 6), &ten, {},
       {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 6}}},
      {"enters through the top edge in the last column", line(7, -2, 10, 1), &ten, {}, {{9, 0}}},
      {"a line along the whole float range", line(-1e30f, 5.5f, 1e30f, 5.5f), &ten, {}, row_span(5, {{0, 9}})},
      {"general lines count the pattern along x", line(0, 5, 40, 5, 0xF), &fifty, {}, row_span(5, {{0, 3}, {32, 35}})},
      {"from their first end", line(40, 5, 0, 5, 0xF), &fifty, {}, row_span(5, {{8, 11}, {40, 40}})},
      {"steep ones along y", line(2, 0, 3, 9, 0x5), &ten, {}, {{2, 0}, {2, 2}}},
      {"an infinite end: the part the clipping finds", line(0, 0, kInf, 3), &ten, {}, row_span(0, {{0, 9}})},
      {"through infinity upward and downward", line(3, -kInf, 3, kInf), &ten, {},
       {{3, 0}, {3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 5}, {3, 6}, {3, 7}, {3, 8}, {3, 9}}},
      {"an infinite first end counts the pattern from 0", line(3, kInf, 3, -kInf, 0x5), &ten, {}, {{3, 0}, {3, 2}}},
      {"infinite ends along the row: no crossing found", line(-kInf, 5.5f, kInf, 5.5f), &ten, {}, {}},
      {"NaN: nothing", line(std::nanf(""), 0, 4, 4), &ten, {}, {}},
  };
  // Every case is drawn on a 50 x 10 image. A failing case is reported by its description.
  for (const Case& c : cases) EXPECT_EQ(draw(c.line, 50, 10, c.rect, c.clip), c.want) << c.what;
}

TEST(Lines, ColourIsWrittenUnchangedInEveryFormat) {
  // These are the formats that draw lines; indexed formats are refused in the next test.
  const int ids[] = {g::fmt_rgbx8888, g::fmt_rgba8888, g::fmt_rgb888, g::fmt_rgb565,
                     g::fmt_rgba5551, g::fmt_rgbx5551, g::fmt_rgba4444, g::fmt_rgbx4444};
  for (int id : ids)
    for (const Line& l : {hline(1, 2, 6, 0x55), vline(3, 0, 7, 0xAAAAAAAA), line(0.5f, 0.5f, 7.5f, 6.5f)}) {
      // The rgbx8888 draw is the reference: every other format must change the same pixels, and
      // draw itself checks that each holds 0x89ABCDEF cut to that format's width.
      Pixels want = draw(l, 8, 8, nullptr, {}, g::fmt_rgbx8888);
      EXPECT_EQ(draw(l, 8, 8, nullptr, {}, id, 0x89ABCDEF), want) << img_test::model(id).name;
    }
}

TEST(Lines, RefusedAndIgnoredDestinations) {
  g::Palette palette;
  const std::uint32_t entry = 0xFF000000;
  // One pel8 format gets this one-entry palette, so the indexed format is refused with or without
  // a palette.
  palette.set_entries(&entry, 1);
  for (const g::PelFmt& format : {g::PelFmt(g::fmt_pel8, &palette), g::PelFmt(g::fmt_pel8), g::PelFmt(g::fmt_pel16),
                                  g::PelFmt(g::fmt_pel32)}) {
    std::uint32_t mem[4] = {};
    g::ImageRow row(2, 2, format, mem, 8);
    g::ImageContext& ctx = row.context();
    // Each of the three line kinds must fail on each indexed format with the message NOT
    // IMPLEMENTED, writing nothing to mem.
    for (g::Op* op : {static_cast<g::Op*>(ctx.new_hline(~0u, {0, 0}, 1, ~0u)),
                      static_cast<g::Op*>(ctx.new_vline(~0u, {0, 0}, 1, ~0u)),
                      static_cast<g::Op*>(ctx.new_line(~0u, {0, 0, 1, 1}, ~0u))}) {
      op->dst = &row;
      EXPECT_EQ(message_of([&] { row.apply(*op); }), "NOT IMPLEMENTED") << format.id;
      ctx.release(op);
    }
    EXPECT_EQ(mem[0] | mem[1] | mem[2] | mem[3], 0u);
  }
  std::uint32_t mem = 7;
  // A default PelFmt has id fmt_none; applying a line to it neither throws nor writes, so mem
  // keeps its 7.
  g::ImageRow none(1, 1, g::PelFmt(), &mem, 4);
  g::UOpHLineStd* op = none.context().new_hline(1, {0, 0}, 0, ~0u);
  op->dst = &none;
  none.apply(*op);  // format 0: no visit
  none.context().release(op);
  EXPECT_EQ(mem, 7u);
}

// Random horizontal and vertical lines, with starts and lengths anywhere in
// the int range, against: a pixel on the segment inside the rect, the
// image and the clip rect is written when bit (distance from the start mod
// 32) of the pattern is set.
TEST(Lines, RandomAxisLinesFollowThePatternAndClipRules) {
  std::mt19937 rng(404);
  // A quarter of the coordinates come from anywhere in the int range; the rest fall in -20 to span
  // + 19, around the image.
  auto coordinate = [&](int span) {
    switch (rng() % 4) {
      case 0: return std::int32_t(rng());  // anywhere
      default: return std::int32_t(rng() % (span + 40)) - 20;
    }
  };
  for (int i = 0; i < 400; ++i) {
    const int w = 1 + int(rng() % 70), h = 1 + int(rng() % 12);
    const bool vertical = rng() & 1;
    const g::Point start{coordinate(w), coordinate(h)};
    // One length in five spans the whole int range; the rest fall in -70 to 69, so negative
    // lengths and zero both occur.
    const std::int32_t length = rng() % 5 == 0 ? std::int32_t(rng()) : std::int32_t(rng() % 140) - 70;
    const std::uint32_t pattern = rng() % 4 ? std::uint32_t(rng()) : ~0u;
    // Its ends are drawn independently, so the rect may be inverted or empty. The half-open test
    // below then counts no pixel as inside it.
    const g::Rect rect{coordinate(w), coordinate(h), coordinate(w), coordinate(h)};
    const bool use_rect = rng() & 1;
    std::optional<g::Rect> clip;
    // The clip rect's left and top lie inside the image, while its right and bottom may reach past
    // it or fall below left and top.
    if (rng() % 3 == 0) clip = g::Rect{int(rng() % w), int(rng() % h), int(rng() % (w + 5)), int(rng() % (h + 5))};
    const Line l = vertical ? vline(start.x, start.y, length, pattern) : hline(start.x, start.y, length, pattern);
    Pixels want;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // The arithmetic is 64-bit because from + length can pass the int32 range, for example
        // INT_MAX plus a positive length.
        const std::int64_t along = vertical ? y : x, across = vertical ? x : y;
        const std::int64_t from = vertical ? start.y : start.x, to = from + length;
        if (across != (vertical ? start.x : start.y) || along < std::min(from, to) || along > std::max(from, to)) continue;
        if (use_rect && !(x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom)) continue;
        if (clip && !(x >= clip->left && x < clip->right && y >= clip->top && y < clip->bottom)) continue;
        // & 31 on the 64-bit distance gives the distance mod 32 even when it is negative: -1 tests
        // bit 31.
        if ((pattern >> ((along - from) & 31)) & 1) want.insert({x, y});
      }
    // ASSERT stops at the first wrong line, so one fault cannot flood the output with 400
    // failures.
    ASSERT_EQ(draw(l, w, h, use_rect ? &rect : nullptr, clip), want)
        << (vertical ? "vertical" : "horizontal") << " from " << start.x << "," << start.y << " length " << length
        << " pattern " << std::hex << pattern;
  }
}

namespace {

// The general line's rules written out on their own: the float clipping of
// the segment (ends ordered by x; an inside end kept, else replaced by its
// side's edge crossings, the left or right edge's last) ...
std::optional<g::SegmentF> model_clip(g::SegmentF s, float l, float t, float r, float b) {
  // Putting the ends in x order makes p0 the left end and p1 the right one.
  if (s.x0 > s.x1) s = {s.x1, s.y1, s.x0, s.y0};
  auto inside = [&](float x, float y) { return x >= l && x < r && y >= t && y < b; };
  // Looks for the crossing with row e. A vertical segment crosses it at its own x if that x is
  // within l to r - 1 and e lies within its y range.
  auto horizontal = [&](float e, std::optional<std::pair<float, float>>& p) {
    if (s.x0 == s.x1) {
      if (s.x0 >= l && s.x0 <= r - 1 && e >= std::min(s.y0, s.y1) && e <= std::max(s.y0, s.y1)) p = {{s.x0, e}};
      return;
    }
    // A positive product means e lies beyond both ends, so the segment never reaches that row.
    if ((e - s.y1) * (e - s.y0) > 0) return;
    const float k = (s.y1 - s.y0) / (s.x1 - s.x0);
    // A horizontal segment is never given a row-edge crossing, even when it lies on the row.
    if (k == 0) return;
    const float x = s.x0 + (e - s.y0) / k;
    // Edges are taken at l and r - 1, the first and last pixel columns, not at r.
    if (x >= l && x <= r - 1) p = {{x, e}};
  };
  auto vertical = [&](float e, std::optional<std::pair<float, float>>& p) {
    // A vertical segment, or one with e outside its x range, has no crossing with column e.
    if (s.x0 == s.x1 || (e - s.x0) * (e - s.x1) > 0) return;
    const float y = s.y0 + ((s.y1 - s.y0) / (s.x1 - s.x0)) * (e - s.x0);
    if (y >= t && y <= b - 1) p = {{e, y}};
  };
  std::optional<std::pair<float, float>> p0, p1;
  if (inside(s.x0, s.y0)) p0 = {{s.x0, s.y0}};
  if (inside(s.x1, s.y1)) p1 = {{s.x1, s.y1}};
  // When either end is outside, both ends are reset from the edge crossings. The column edge is
  // tried after the row edge, so it wins when both hit. An inside end keeps its value only if none
  // of its edges is crossed.
  if (!(p0 && p1)) {
    // p0, the left end, takes the top row when the segment runs down and the last row when it runs
    // up; p1 takes the opposite row.
    horizontal(s.y0 < s.y1 ? t : b - 1, p0);
    vertical(l, p0);
    horizontal(s.y0 < s.y1 ? b - 1 : t, p1);
    vertical(r - 1, p1);
  }
  // With no crossing for one end, the segment misses the rect and nothing is drawn.
  if (!p0 || !p1) return {};
  return g::SegmentF{p0->first, p0->second, p1->first, p1->second};
}

// ... and the stepping along the longer axis from the first pixel, the
// minor coordinate a float relative to the bounds' corner; pixels outside
// the clipping rect are dropped, and the pattern counts along the longer
// axis of the given segment from its first end.
Pixels model_line(const g::SegmentF& seg, const g::Rect& clip, std::uint32_t pattern) {
  Pixels out;
  const auto c = model_clip(seg, float(clip.left), float(clip.top), float(clip.right), float(clip.bottom));
  if (!c) return out;
  // The spans are compared in double because the difference of two extreme floats, such as max and
  // lowest, would overflow a float.
  const bool pattern_x = std::abs(double(seg.x1) - seg.x0) >= std::abs(double(seg.y1) - seg.y0);
  // The pattern counts from the given first end, not the clipped one, so the pixels cut off at the
  // start still advance it.
  const long first = long(std::floor(pattern_x ? seg.x0 : seg.y0));
  auto put = [&](long x, long y) {
    if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom) return;
    if ((pattern >> (((pattern_x ? x : y) - first) & 31)) & 1) out.insert({int(x), int(y)});
  };
  double x0 = c->x0, y0 = c->y0, x1 = c->x1, y1 = c->y1;
  // l and t are the truncated corner of the clipped segment; the minor coordinate is stepped
  // relative to this corner.
  const long l = long(std::min(x0, x1)), t = long(std::min(y0, y1));
  // The spans are compared after truncation, so spans of 3.9 in x and 3.2 in y both count as 3 and
  // the line steps along x.
  const bool by_x = long(std::abs(x1 - x0)) >= long(std::abs(y1 - y0));
  // After the swaps, a is the major axis and runs upward from x0; plot swaps back when it writes.
  if (!by_x) std::swap(x0, y0), std::swap(x1, y1);
  if (x0 > x1) std::swap(x0, x1), std::swap(y0, y1);
  auto plot = [&](long a, long b) { by_x ? put(a, b) : put(b, a); };
  plot(long(x0), long(y0));
  // A clipped segment with no length along the major axis gives only its truncated start pixel.
  if (x0 == x1) return out;
  const long origin = by_x ? t : l;
  const float m = float((y1 - y0) / (x1 - x0));
  // r is the minor coordinate at the first whole major step, ceil(x0), relative to origin. For
  // (0.5,0.5)-(3.5,1.5): m = 1/3, so r = 0.5/3 + 0.5 ≈ 0.667 at a = 1.
  float r = float(((std::ceil(x0) - x0) * m + y0) - origin);
  // The loop runs up to ceil(x1) inclusive and can pass the end. Continuing the example, a = 1..4
  // gives r ≈ 0.667, 1.0, 1.333, 1.667, which yields (1,0), (2,1), (3,1), (4,1). When x0 is whole,
  // the first pixel is plotted twice; the set keeps one.
  for (long a = long(std::ceil(x0)); a <= long(std::ceil(x1)); ++a) {
    plot(a, origin + long(std::floor(r)));
    // r is rounded back to float after each step, so the error builds up the way a float
    // accumulator would.
    r = float(double(r) + m);
  }
  return out;
}

}  // namespace

TEST(Lines, RandomGeneralLinesFollowTheSteppingRule) {
  std::mt19937 rng(405);
  // x falls in -15 to 65 and, after the 0.6 scale, y falls in -9 to 39, so ends land on both sides
  // of every edge of the 40 x 30 image.
  std::uniform_real_distribution<float> in(-15.0f, 65.0f);
  for (int i = 0; i < 1000; ++i) {
    const int w = 40, h = 30;
    g::SegmentF seg{in(rng), in(rng) * 0.6f, in(rng), in(rng) * 0.6f};
    // One segment in four has its ends truncated to whole numbers, which tests the pixel-boundary
    // cases.
    if (rng() % 4 == 0) seg = {float(int(seg.x0)), float(int(seg.y0)), float(int(seg.x1)), float(int(seg.y1))};
    // Keep clear of the sliver with no finite slope that the rule leaves open.
    if (std::abs(seg.x1 - seg.x0) < 1 && std::abs(seg.y1 - seg.y0) < 1) continue;
    // Half the rects are the whole image. The others have left and top in 0-9, right in 20-39 and
    // bottom in 15-29.
    const g::Rect rect = rng() & 1 ? g::Rect{0, 0, w, h} : g::Rect{int(rng() % 10), int(rng() % 10), 20 + int(rng() % 20), 15 + int(rng() % 15)};
    const std::uint32_t pattern = rng() % 3 ? ~0u : std::uint32_t(rng());
    ASSERT_EQ(draw(line(seg.x0, seg.y0, seg.x1, seg.y1, pattern), w, h, &rect), model_line(seg, rect, pattern))
        << seg.x0 << "," << seg.y0 << " - " << seg.x1 << "," << seg.y1 << " in " << rect.left << "," << rect.top
        << "," << rect.right << "," << rect.bottom;
  }
}

// Lines in any geometry, the extreme ones too, write only inside the rect.
TEST(Lines, ExtremeGeometryStaysInside) {
  std::mt19937 rng(406);
  // The specials cover signed zeros, tiny and denormal values, values just under and at a pixel
  // edge, values beyond the int range, the float limits, both infinities and NaN.
  const float specials[] = {0.0f, -0.0f, 1e-30f, 0.5f, 9.999999f, 10.0f, 1e7f, -1e7f, 3e9f, 1e30f, -1e30f,
                            std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
                            std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
  // The other half of the picks are quarter steps from -10 to 19.75, around and inside the rect.
  auto pick = [&] { return rng() % 2 ? specials[rng() % std::size(specials)] : float(int(rng() % 30) - 10) + 0.25f * float(rng() % 4); };
  // The rect sits inside the 12 x 9 image, so a write outside it would still land in the image and
  // be caught here.
  const g::Rect rect{2, 1, 9, 7};
  for (int i = 0; i < 3000; ++i) {
    const g::SegmentF seg{pick(), pick(), pick(), pick()};
    for (const auto& [x, y] : draw(line(seg.x0, seg.y0, seg.x1, seg.y1), 12, 9, &rect))
      ASSERT_TRUE(x >= 2 && x < 9 && y >= 1 && y < 7) << seg.x0 << "," << seg.y0 << " - " << seg.x1 << "," << seg.y1;
  }
  // Ends beyond the int range, lines of millions of pixels: (start, length,
  // pixels written in a 12 x 9 image).
  struct Long {
    Line line;
    std::size_t written;
  };
  // Each count below is traced through the 12 x 9 image. INT_MAX - 3 plus INT_MIN ends at -4, so x
  // 0-11 give 12. INT_MIN + 3 plus INT_MAX ends at y 2, giving 3. 50'000'000 - 50'000'000 ends at
  // y 0, giving all 9 rows. -50'000'000 + 50'000'010 ends at x 10, giving 11. The diagonal crosses
  // all 9 rows once.
  for (const Long& c : {Long{hline(INT_MAX - 3, 2, INT_MAX), 0}, Long{hline(INT_MAX - 3, 2, INT_MIN), 12},
                        Long{hline(5, 2, -50'000'000), 6}, Long{hline(-50'000'000, 2, 50'000'010), 11},
                        Long{vline(4, INT_MIN + 3, INT_MAX), 3}, Long{vline(4, INT_MIN + 3, INT_MIN), 0},
                        Long{vline(4, 50'000'000, -50'000'000), 9}, Long{line(-3e4f, -3e4f, 3e4f, 3e4f), 9}})
    EXPECT_EQ(draw(c.line, 12, 9).size(), c.written) << c.line.start.x << "," << c.line.start.y << " " << c.line.length;
}

TEST(Lines, IntegerClippingIsTheInsidePart) {
  std::mt19937 rng(407);
  for (int i = 0; i < 5000; ++i) {
    // A rect's right or bottom may fall below its left or top, so empty and inverted rects are
    // part of the test.
    const g::Rect r{int(rng() % 20) - 5, int(rng() % 20) - 5, int(rng() % 30), int(rng() % 30)};
    const int a = int(rng() % 50) - 15, b = int(rng() % 50) - 15, c = int(rng() % 50) - 15;
    const bool vertical = rng() & 1;
    const g::Segment s = vertical ? g::Segment{c, a, c, b} : g::Segment{a, c, b, c};
    g::Segment out;
    const bool hit = g::clip_segment(s, r, out);
    // lo and hi are the first and last pixels of the overlap along the segment, with right and
    // bottom taken as exclusive.
    const int lo = std::max(std::min(a, b), vertical ? r.top : r.left);
    const int hi = std::min(std::max(a, b), (vertical ? r.bottom : r.right) - 1);
    const bool inside_across = vertical ? (c >= r.left && c < r.right) : (c >= r.top && c < r.bottom);
    // The clip must succeed exactly when the fixed coordinate lies inside the rect and the overlap
    // holds at least one pixel.
    ASSERT_EQ(hit, inside_across && lo <= hi) << i;
    if (!hit) continue;
    const g::Rect bounds = g::segment_bounds(out);
    EXPECT_EQ(vertical ? bounds.top : bounds.left, lo) << i;
    // segment_bounds gives an exclusive right or bottom, one past the last pixel.
    EXPECT_EQ(vertical ? bounds.bottom : bounds.right, hi + 1) << i;
  }
  g::Segment out;
  EXPECT_TRUE(g::clip_segment({INT_MIN, 3, INT_MAX, 3}, {0, 0, 10, 10}, out));
  // The one-row result has bottom 4, one past row 3.
  EXPECT_EQ(g::segment_bounds(out), (g::Rect{0, 3, 10, 4}));
  EXPECT_EQ(g::segment_bounds({INT_MIN, 0, INT_MAX, 0}).right, INT_MAX);  // saturated
  EXPECT_FALSE(g::clip_segment({0, 5, 9, 5}, {3, 0, 3, 10}, out));       // an empty rect
}

TEST(Lines, FloatClippingCases) {
  g::SegmentF out;
  // An inside end between right - 1 and right is replaced by the crossing
  // with the right edge when the other end is outside.
  ASSERT_TRUE(g::clip_segment_f({-2, 2, 9.5f, 2}, 0, 0, 10, 10, out));
  EXPECT_EQ((std::array{out.x0, out.y0, out.x1, out.y1}), (std::array{0.0f, 2.0f, 9.0f, 2.0f}));
  // The left end moves to the crossing with x = 0, which at slope 0.5 is y = 2. The inside end
  // (4,4) stays, because no edge on its side is crossed.
  ASSERT_TRUE(g::clip_segment_f({-2, 1, 4, 4}, 0, 0, 10, 10, out));
  EXPECT_EQ((std::array{out.x0, out.y0, out.x1, out.y1}), (std::array{0.0f, 2.0f, 4.0f, 4.0f}));
  // This segment never leaves the region left of x = 0.
  EXPECT_FALSE(g::clip_segment_f({-2, -2, -1, 5}, 0, 0, 10, 10, out));
  EXPECT_FALSE(g::clip_segment_f({std::nanf(""), 1, 4, 4}, 0, 0, 10, 10, out));
  // An empty rect has no inside, though a segment crosses both its edges.
  EXPECT_FALSE(g::clip_segment_f({0, 5, 9, 5}, 3, 0, 3, 10, out));
  const g::RectF b = g::segment_bounds_f({3.5f, 4, 1.5f, 2.25f});
  // Left and top are the smaller coordinates; right and bottom are the larger ones plus 1, so 3.5
  // + 1 = 4.5 and 4 + 1 = 5.
  EXPECT_EQ((std::array{b.left, b.top, b.right, b.bottom}), (std::array{1.5f, 2.25f, 4.5f, 5.0f}));
}
