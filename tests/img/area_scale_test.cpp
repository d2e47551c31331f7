// The 64 area-average scalers against the slow model of resample_model.h on
// random pictures of every format, in every edge mode, keyed and unkeyed,
// at ratios up and down, whole and not, 1 x N and N x 1 included, from
// padded and bottom-up sources into guarded targets; the key never bleeds;
// the documented worked examples; sizes the scalers refuse.
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "img/area_scalers.h"
#include "resample_support.h"

namespace g = orvik::g;
using resample_test::Block;

namespace {

using Keyed = void (*)(std::uint8_t*, std::int32_t, std::int32_t, std::int32_t, const std::uint8_t*, std::int32_t,
                       std::int32_t, std::int32_t, std::uint32_t);
using Unkeyed = void (*)(std::uint8_t*, std::int32_t, std::int32_t, std::int32_t, const std::uint8_t*, std::int32_t,
                         std::int32_t, std::int32_t);

struct Scaler {
  std::string name;  // edge and format
  int format;
  bool wrap_x, wrap_y;
  Keyed keyed;
  Unkeyed unkeyed;
};

#define SCALER(P, E, F) \
  Scaler{#E "_" #F, g::PelTraits<g::F>::id, g::edge::E::wrap_x, g::edge::E::wrap_y, g::P##_##E##_keyed_##F, g::P##_##E##_unkeyed_##F},
const std::vector<Scaler> kScalers = {ORVIK_G_AREA_SCALERS(SCALER)};
#undef SCALER

// Runs the scaler from src into a fresh guarded block and returns it.
Block run(const Scaler& s, bool keyed, std::uint32_t key, const Block& src, int tw, int th, int pad, bool bottom_up) {
  Block dst(tw, th, src.bytes, pad, bottom_up);
  if (keyed)
    s.keyed(dst.first(), std::int32_t(dst.pitch), tw, th, src.first(), std::int32_t(src.pitch), src.width, src.height,
            key);
  else
    s.unkeyed(dst.first(), std::int32_t(dst.pitch), tw, th, src.first(), std::int32_t(src.pitch), src.width,
              src.height);
  return dst;
}

struct Size {
  int sw, sh, tw, th;
};

TEST(AreaScalers, EveryScalerMatchesTheModel) {
  ASSERT_EQ(kScalers.size(), 32u);
  const Size sizes[] = {
      {7, 5, 3, 11},  {16, 16, 16, 16}, {5, 5, 17, 3}, {8, 6, 4, 3},  {9, 4, 3, 4},  {12, 9, 5, 4}, {2, 2, 4, 2},
      {4, 4, 4, 3},   {5, 4, 2, 2},     {3, 8, 6, 3},  {1, 1, 4, 3},  {1, 7, 3, 2},  {6, 1, 2, 5}, {7, 3, 1, 1},
      {5, 6, 5, 1},   {11, 13, 13, 11}, {4, 6, 2, 7},  {20, 3, 7, 3}, {3, 20, 3, 6}, {6, 6, 1, 6},
      {600, 3, 2, 2}, {3, 520, 2, 3},   {1030, 2, 4, 1}, // footprints wider than 256 pixels
  };
  std::mt19937 rng(1234);
  int variant = 0;
  for (const Scaler& s : kScalers) {
    const auto& f = img_test::model(s.format);
    for (const Size& z : sizes)
      for (bool keyed : {false, true}) {
        ++variant;
        const bool src_up = variant % 3 == 1, dst_up = variant % 4 == 2;
        Block src(z.sw, z.sh, f.bytes, variant % 5, src_up);
        const std::uint32_t key = rng() & (f.bytes == 4 ? 0xFFFFFFFFu : (1u << 8 * f.bytes) - 1);
        resample_test::fill_random(src, f, rng, keyed, key);
        const Block dst = run(s, keyed, key, src, z.tw, z.th, variant % 7, dst_up);
        const std::vector<std::uint32_t> want =
            resample_model::area_scale(src.view(f), z.tw, z.th, s.wrap_x, s.wrap_y, keyed, key);
        const std::vector<std::uint32_t> got = dst.pixels();
        const std::string what = "scale_" + s.name + (keyed ? " keyed " : " unkeyed ") + std::to_string(z.sw) + "x" +
                                 std::to_string(z.sh) + " -> " + std::to_string(z.tw) + "x" + std::to_string(z.th);
        ASSERT_TRUE(dst.guards_intact()) << what;
        for (std::size_t i = 0; i < want.size(); ++i)
          ASSERT_EQ(got[i], want[i]) << what << " at " << resample_test::where(int(i) % z.tw, int(i) / z.tw);
      }
  }
}

// Pictures of one 8-bit grey channel (B = G = R) in Rgb888.
Block grey(int w, int h, const std::vector<int>& values) {
  Block b(w, h, 3, 0, false);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.set(x, y, std::uint32_t(values[std::size_t(y * w + x)]) * 0x010101u);
  return b;
}
std::vector<int> greys(const Block& b) {
  std::vector<int> out;
  for (std::uint32_t v : b.pixels()) {
    EXPECT_TRUE((v & 0xFF) == (v >> 8 & 0xFF) && (v & 0xFF) == (v >> 16)) << std::hex << v;
    out.push_back(int(v & 0xFF));
  }
  return out;
}
const Scaler& scaler(const std::string& name) {
  for (const Scaler& s : kScalers)
    if (s.name == name) return s;
  throw std::runtime_error("no scaler " + name);
}

TEST(AreaScalers, WorkedExamples) {
  struct Case {
    const char* edges;  // the edge modes the example holds for
    int sw, sh;
    std::vector<int> source;
    int tw, th;
    bool keyed;
    std::vector<int> want;
  } cases[] = {
      // Columns 0 and 255 enlarged: samples at 0, .25, .5, .75 when clamped;
      // at 0, .5, 1, 1.5 when x wraps (the last column's partner is column 0).
      {"clamp", 2, 2, {0, 255, 0, 255}, 4, 2, false, {0, 63, 127, 191, 0, 63, 127, 191}},
      {"wrap_x wrap_xy", 2, 2, {0, 255, 0, 255}, 4, 2, false, {0, 127, 255, 127, 0, 127, 255, 127}},
      // Box path; keyed with the key 10 the first block is 20, 50, 60.
      {"clamp wrap_x wrap_y wrap_xy", 4, 2, {10, 20, 30, 40, 50, 60, 70, 80}, 2, 1, false, {35, 55}},
      {"clamp wrap_x wrap_y wrap_xy", 4, 2, {10, 20, 30, 40, 50, 60, 70, 80}, 2, 1, true, {43, 55}},
      // Sample path: x samples 0, 1, 2 and 2.5, 3, 4.
      {"clamp wrap_x wrap_y wrap_xy", 5, 4, std::vector<int>{0, 50, 100, 150, 200, 0, 50, 100, 150, 200, 0, 50, 100, 150, 200, 0, 50, 100, 150, 200}, 2, 2, false, {50, 158, 50, 158}},
      // Width kept, height reduced by a fraction.
      {"wrap_x wrap_xy", 4, 4, std::vector<int>(4 * 4, 0), 4, 3, false, {}},
      {"clamp wrap_y", 4, 4, std::vector<int>(4 * 4, 0), 4, 3, false, {}},
      // One pixel of 100 among three key pixels, enlarged.
      {"clamp wrap_x wrap_y wrap_xy", 2, 2, {10, 10, 10, 100}, 4, 4, true, std::vector<int>(16, 100)},
  };
  for (Case& c : cases) {
    if (c.want.empty()) {  // the rows 0, 100, 200, 50
      for (int i = 0; i < 16; ++i) c.source[std::size_t(i)] = std::vector<int>{0, 100, 200, 50}[std::size_t(i % 4)];
      const std::vector<int> row = std::string(c.edges) == "clamp wrap_y" ? std::vector<int>{0, 87, 175, 162}
                                                                          : std::vector<int>{0, 100, 200, 50};
      for (int r = 0; r < 3; ++r) c.want.insert(c.want.end(), row.begin(), row.end());
    }
    const Block src = grey(c.sw, c.sh, c.source);
    std::string edges = std::string(c.edges) + " ";
    for (std::size_t at = 0, next; (next = edges.find(' ', at)) != std::string::npos; at = next + 1) {
      const Scaler& s = scaler(edges.substr(at, next - at) + "_Rgb888");
      const Block dst = run(s, c.keyed, 0x0A0A0A, src, c.tw, c.th, 0, false);
      EXPECT_EQ(greys(dst), c.want) << s.name << (c.keyed ? " keyed " : " ") << c.sw << "x" << c.sh << " -> " << c.tw
                                    << "x" << c.th;
    }
  }
}

// Key pixels of full red beside pixels without red: an average that let the
// key in would show red. A target pixel is the key itself or has no red.
TEST(AreaScalers, TheKeyNeverBleeds) {
  std::mt19937 rng(99);
  const Size sizes[] = {{9, 7, 4, 3}, {9, 7, 20, 17}, {8, 8, 4, 2}, {5, 5, 7, 3}, {2, 2, 5, 5}, {1, 6, 3, 4}, {7, 1, 3, 2}};
  for (const Scaler& s : kScalers) {
    const auto& f = img_test::model(s.format);
    const std::uint32_t red = ((1u << f.rb) - 1) << f.rs;
    const std::uint32_t key = red | (f.ab ? ((1u << f.ab) - 1) << f.as : 0);
    for (const Size& z : sizes) {
      Block src(z.sw, z.sh, f.bytes, 2, false);
      int keys = 0;
      for (int y = 0; y < z.sh; ++y)
        for (int x = 0; x < z.sw; ++x) {
          const bool is_key = (x + y) % 3 != 1 || rng() % 4 == 0;
          keys += is_key;
          src.set(x, y, is_key ? key : (rng() & f.key_mask & ~(((1u << f.rb) - 1) << f.rs)));
        }
      ASSERT_GT(keys, 0);
      const Block dst = run(s, true, key, src, z.tw, z.th, 1, false);
      for (int y = 0; y < z.th; ++y)
        for (int x = 0; x < z.tw; ++x) {
          const std::uint32_t p = dst.get(x, y);
          ASSERT_TRUE(p == key || (p & red) == 0)
              << "scale_" << s.name << " " << z.sw << "x" << z.sh << " -> " << z.tw << "x" << z.th << " at "
              << resample_test::where(x, y) << ": " << std::hex << p;
        }
      // An all-key picture gives the key everywhere.
      for (int y = 0; y < z.sh; ++y)
        for (int x = 0; x < z.sw; ++x) src.set(x, y, key);
      const Block all = run(s, true, key, src, z.tw, z.th, 0, true);
      for (std::uint32_t p : all.pixels()) ASSERT_EQ(p, key) << "scale_" << s.name;
    }
  }
}

// Sizes outside 1 to 32767 write nothing; 1 and 32767 work.
TEST(AreaScalers, SizeLimits) {
  const Scaler& s = scaler("clamp_Rgb565");
  Block src(4, 4, 2, 0, false);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) src.set(x, y, 0x1234);
  for (const Size& z : {Size{4, 4, 0, 3}, Size{4, 4, 3, 0}, Size{4, 4, -2, 3}, Size{0, 4, 3, 3}, Size{4, -1, 3, 3},
                        Size{4, 4, 32768, 1}, Size{32768, 1, 3, 1}}) {
    Block dst(3, 3, 2, 0, false);
    const std::vector<std::uint8_t> before = dst.mem;
    for (bool keyed : {false, true}) {
      if (keyed)
        s.keyed(dst.first(), std::int32_t(dst.pitch), z.tw, z.th, src.first(), std::int32_t(src.pitch), z.sw, z.sh, 0);
      else
        s.unkeyed(dst.first(), std::int32_t(dst.pitch), z.tw, z.th, src.first(), std::int32_t(src.pitch), z.sw, z.sh);
      EXPECT_EQ(dst.mem, before) << z.sw << "x" << z.sh << " -> " << z.tw << "x" << z.th;
    }
  }
  // The largest sides, against the model.
  std::mt19937 rng(5);
  for (const Size& z : {Size{32767, 2, 5, 1}, Size{2, 32767, 1, 3}, Size{3, 2, 32767, 1}, Size{2, 2, 1, 32767}}) {
    for (const char* name : {"clamp_Rgbx8888", "wrap_xy_Rgbx8888"}) {
      const Scaler& big = scaler(name);
      const auto& f = img_test::model(big.format);
      Block in(z.sw, z.sh, 4, 0, false);
      resample_test::fill_random(in, f, rng, false, 0);
      for (bool keyed : {false, true}) {
        const Block out = run(big, keyed, in.get(0, 0), in, z.tw, z.th, 0, false);
        EXPECT_TRUE(out.pixels() ==
                    resample_model::area_scale(in.view(f), z.tw, z.th, big.wrap_x, big.wrap_y, keyed, in.get(0, 0)))
            << name << " " << z.sw << "x" << z.sh << " -> " << z.tw << "x" << z.th;
      }
    }
  }
}

}  // namespace
