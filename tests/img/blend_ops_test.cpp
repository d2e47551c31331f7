// OpDrawStd and BOpAlphaK through the whole operation, every destination
// format against every source kind, keyed and unkeyed, at the weights that
// matter, per pixel and with the widest vector rows (blend_rows_test.cpp
// holds the other level to the per-pixel rules), compared pixel for pixel
// with the rules written from their tables (blend_model.h): images with
// padded rows and guard bands, bottom-up sources, rectangles reaching
// outside both images and a destination clip rect.
#include <gtest/gtest.h>

#include <string>

#include "blend_model.h"
#include "img/alpha_k.h"
#include "img/assign.h"
#include "img/blend_simd.h"
#include "img/draw.h"
#include "img/image_context.h"

namespace g = orvik::g;
using namespace img_test;

namespace {

const int kDestinations[] = {2, 3, 1, 4, 6, 5, 8, 7};
const int kSources[] = {2, 3, 1, 4, 6, 5, 8, 7, kIndexedId};

struct Geometry {
  int src_w, src_h;
  g::Rect src_rect;
  int dst_w, dst_h, x, y;
  bool clip;  // the destination clips to {2, 1, dst_w - 3, dst_h - 1}
};

const Geometry kGeometries[] = {
    {29, 9, {3, 1, 27, 9}, 37, 11, 5, 1, false},       // inside both
    {40, 6, {-3, -2, 38, 9}, 30, 5, -4, 1, false},     // out on every side
    {53, 4, {0, 0, 53, 4}, 50, 6, 0, 2, true},         // clipped by the destination's clip rect
    {1, 1, {0, 0, 1, 1}, 3, 3, 2, 2, false},
};

const char* name_of(int id) { return id == kIndexedId ? "indexed" : model(id).name; }

// A source with alpha whose alpha field is 0, full or random in about equal
// parts, so the shortcuts and the blend all run.
void spread_alpha(Surface& s, int id, std::mt19937& rng) {
  const FormatModel& m = model(id);
  if (!m.ab) return;
  const std::uint32_t mask = ((1u << m.ab) - 1) << m.as;
  for (int y = 0; y < s.h; ++y)
    for (int x = 0; x < s.w; ++x) {
      const int pick = int(rng() % 3);
      const std::uint32_t a = pick == 0 ? 0 : pick == 1 ? mask : rng() & mask;
      s.set(x, y, (s.get(x, y) & ~mask) | a);
    }
}

// Plants the key in a third of the source's pixels, some of them differing
// from it in bits the key test ignores; returns the key.
std::uint32_t plant_key(Surface& s, int id, std::mt19937& rng) {
  const std::uint32_t key = s.get(0, 0);
  const std::uint32_t compared = id == kIndexedId ? 0xFF : model(id).key_mask;
  const std::uint32_t all = s.bpp == 4 ? ~0u : (1u << (8 * s.bpp)) - 1;
  for (int i = 0; i < s.w * s.h / 3 + 1; ++i)
    s.set(int(rng() % s.w), int(rng() % s.h), (key & compared) | (rng() & all & ~compared));
  return key;
}

struct Run {
  Surface src, dst;
  g::Palette palette;
  std::vector<std::uint8_t> before;
  std::uint32_t key;
};

std::unique_ptr<Run> prepare(int d, int s, bool keyed, const Geometry& geo, std::mt19937& rng) {
  static g::Palette palette;
  const std::vector<std::uint8_t> records = random_bytes(rng, 4 * 200);
  palette.set_entries(records.data(), 200);  // indices 200 to 255 read zero entries
  const g::PelFmt src_fmt = s == kIndexedId ? g::PelFmt(g::fmt_pel8, &palette) : g::PelFmt(g::PelFmtId(s));
  auto run = std::unique_ptr<Run>(new Run{Surface(geo.src_w, geo.src_h, src_fmt, true, rng),
                                          Surface(geo.dst_w, geo.dst_h, g::PelFmt(g::PelFmtId(d)), false, rng),
                                          {}, {}, 0});
  if (s != kIndexedId) spread_alpha(run->src, s, rng);
  if (keyed) {
    run->key = plant_key(run->src, s, rng);
    run->src.row->set_colour_key(run->key);
  }
  if (geo.clip) {
    run->dst.row->clip_flag = 1;
    run->dst.row->clip_rect = g::Rect{2, 1, geo.dst_w - 3, geo.dst_h - 1};
  }
  run->before = run->dst.mem;
  return run;
}

// The expectation of the destination pixel (x, y) whose old value is old:
// rule(source pixel) where the operation reaches it, else old.
std::uint32_t expected(Run& run, int s, bool keyed, const Geometry& geo, int x, int y, std::uint32_t old,
                       const std::function<std::uint32_t(std::uint32_t, std::uint32_t)>& rule) {
  const int u = x - geo.x + geo.src_rect.left, v = y - geo.y + geo.src_rect.top;
  const g::Rect& r = geo.src_rect;
  if (u < std::max(r.left, 0) || v < std::max(r.top, 0) || u >= std::min(r.right, geo.src_w) ||
      v >= std::min(r.bottom, geo.src_h))
    return old;
  if (geo.clip && !(x >= 2 && y >= 1 && x < geo.dst_w - 3 && y < geo.dst_h - 1)) return old;
  const std::uint32_t sp = run.src.get(u, v);
  if (keyed && (s == kIndexedId ? sp == run.key : ((sp ^ run.key) & model(s).key_mask) == 0)) return old;
  return rule(old, sp);
}

class PerPixelAndVector : public ::testing::Test {
 protected:
  void TearDown() override { g::blend::simd::set_level(2); }
};

}  // namespace

TEST_F(PerPixelAndVector, AlphaKEveryPairMatchesTheRules) {
  std::mt19937 rng(2024);
  for (int level : {0, 2}) {
    g::blend::simd::set_level(level);
    for (int d : kDestinations)
      for (int s : kSources)
        for (bool keyed : {false, true})
          for (int k : {0, 1, 127, 128, 255, 256})
            for (const Geometry& geo : kGeometries) {
              const std::string cell = std::string(model(d).name) + " <- " + name_of(s) + (keyed ? " keyed" : "") +
                                       " k=" + std::to_string(k) + " level " + std::to_string(level) +
                                       " geometry " + std::to_string(&geo - kGeometries);
              auto run = prepare(d, s, keyed, geo, rng);
              g::BOpAlphaK* op = run->dst.row->context().new_alpha_k(k);
              run->dst.row->blit_at(geo.x, geo.y, *run->src.row, &geo.src_rect, *op);
              g::ImageContext::instance().release(op);
              g::Palette* pal = s == kIndexedId ? run->src.row->format.palette : nullptr;
              ASSERT_TRUE(same_bytes(run->dst, run->before, [&](int x, int y, std::uint32_t old) {
                return expected(*run, s, keyed, geo, x, y, old, [&](std::uint32_t dv, std::uint32_t sv) {
                  return model_alphak(d, s, dv, pal ? pal->convert_entry(sv, g::PelFmtId(d)) : sv, k);
                });
              })) << cell;
            }
  }
}

TEST_F(PerPixelAndVector, WeightsOutsideTheRangeAreHeldToIt) {
  std::mt19937 rng(7);
  for (auto [k, held] : {std::pair{-5, 0}, std::pair{INT32_MIN, 0}, std::pair{257, 256}, std::pair{1000, 256}})
    for (int d : {2, 4, 6}) {
      auto run = prepare(d, 3, false, kGeometries[0], rng);
      auto twin = prepare(d, 3, false, kGeometries[0], rng);
      twin->src.mem = run->src.mem;
      twin->dst.mem = run->dst.mem;
      g::BOpAlphaK* op = g::ImageContext::instance().new_alpha_k(k);
      run->dst.row->blit_at(5, 1, *run->src.row, nullptr, *op);
      op->k = held;
      twin->dst.row->blit_at(5, 1, *twin->src.row, nullptr, *op);
      g::ImageContext::instance().release(op);
      EXPECT_EQ(run->dst.mem, twin->dst.mem) << "k " << k << " onto " << model(d).name;
    }
}

TEST_F(PerPixelAndVector, DrawEveryAlphaSourceMatchesTheRules) {
  std::mt19937 rng(77);
  for (int level : {0, 2}) {
    g::blend::simd::set_level(level);
    for (int d : kDestinations)
      for (int s : {3, 6, 8})
        for (bool keyed : {false, true})
          for (const Geometry& geo : kGeometries) {
            auto run = prepare(d, s, keyed, geo, rng);
            g::OpDrawStd* op = run->dst.row->context().new_draw();
            run->dst.row->blit_at(geo.x, geo.y, *run->src.row, &geo.src_rect, *op);
            g::ImageContext::instance().release(op);
            ASSERT_TRUE(same_bytes(run->dst, run->before, [&](int x, int y, std::uint32_t old) {
              return expected(*run, s, keyed, geo, x, y, old,
                              [&](std::uint32_t dv, std::uint32_t sv) { return model_draw(d, s, dv, sv); });
            })) << model(d).name << " <- " << name_of(s) << (keyed ? " keyed" : "") << " level " << level
                << " geometry " << (&geo - kGeometries);
          }
  }
}

// Sources without alpha, and indexed sources, are drawn exactly as the copy
// copies them, key pixels skipped alike.
TEST(OpDrawStd, OtherSourcesAreCopiedAsTheCopyDoes) {
  std::mt19937 rng(5);
  for (int d : kDestinations)
    for (int s : {2, 1, 4, 5, 7, kIndexedId})
      for (bool keyed : {false, true})
        for (const Geometry& geo : kGeometries) {
          auto run = prepare(d, s, keyed, geo, rng);
          Surface copy(geo.dst_w, geo.dst_h, g::PelFmt(g::PelFmtId(d)), false, rng);
          copy.mem = run->dst.mem;
          copy.row->clip_flag = run->dst.row->clip_flag;
          copy.row->clip_rect = run->dst.row->clip_rect;
          g::OpDrawStd* op = g::ImageContext::instance().new_draw();
          run->dst.row->blit_at(geo.x, geo.y, *run->src.row, &geo.src_rect, *op);
          g::ImageContext::instance().release(op);
          copy.row->blit(geo.x, geo.y, *run->src.row, &geo.src_rect);
          ASSERT_EQ(run->dst.mem, copy.mem) << model(d).name << " <- " << name_of(s) << (keyed ? " keyed" : "");
          if (!keyed) ASSERT_NE(run->dst.mem, run->before) << "drew nothing";
        }
}
