// Pixel collectors and the named edge samples: the documented worked
// examples, the key comparisons by format, the key rules of the keyed
// interpolations, and which pixels each edge rule reads.
#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>
#include <vector>

#include "img/collector.h"
#include "img/edge_sample.h"

namespace g = orvik::g;

namespace {

template <class F>
F pel(std::uint32_t v) {
  F p;
  g::PelTraits<F>::store(&p, v);
  return p;
}
template <class F>
std::uint32_t value(const F& p) {
  return g::PelTraits<F>::load(&p);
}
g::Rgb888 grey(int v) { return pel<g::Rgb888>(std::uint32_t(v) * 0x010101u); }

static_assert(std::is_same_v<g::RGBCollector<g::Rgb565>, g::PelCollector<g::Rgb565, false>>);
static_assert(std::is_same_v<g::RGBACollectorVoid<g::Rgba4444>, g::PelCollector<g::Rgba4444, true>>);
static_assert(g::RGBCollector<g::Rgbx8888>::channels == 3 && g::RGBACollector<g::Rgba5551>::channels == 4);

TEST(Collector, MeansAreTruncatedInTheChannelsOwnWidths) {
  g::RGBCollector<g::Rgb888> c888;
  c888.add(pel<g::Rgb888>(0x1E140A));  // B, G, R = 10, 20, 30
  c888.add(pel<g::Rgb888>(0x1F150B));  // 11, 21, 31
  EXPECT_EQ(value(c888.result()), 0x1E140Au);

  c888.add_lerp(grey(0), grey(255), 32768);  // 127.5
  EXPECT_EQ(value(c888.result()), 0x7F7F7Fu);

  g::RGBCollector<g::Rgb565> c565;
  c565.add(pel<g::Rgb565>(31u << 11));
  c565.add(pel<g::Rgb565>(0));
  EXPECT_EQ(value(c565.result()), 0x7800u);

  g::RGBACollector<g::Rgba5551> c5551;
  c5551.add(pel<g::Rgba5551>(0x8000 | 0x1F));
  c5551.add(pel<g::Rgba5551>(0x001F));
  EXPECT_EQ(value(c5551.result()), 0x001Fu);  // alpha 1 only when every sample has it
  c5551.add(pel<g::Rgba5551>(0x8000));
  EXPECT_EQ(value(c5551.result()), 0x8000u);

  // Each result empties the collector.
  c888.add(grey(200));
  EXPECT_EQ(value(c888.result()), 0xC8C8C8u);

  // The 4-bit alpha of Rgba4444 is averaged like the colours.
  g::RGBACollector<g::Rgba4444> c4444;
  c4444.add(pel<g::Rgba4444>(0xF000));
  c4444.add(pel<g::Rgba4444>(0x2000));
  c4444.add(pel<g::Rgba4444>(0x0000));
  EXPECT_EQ(value(c4444.result()), 0x5000u);
}

TEST(Collector, KeyedCollectorsLeaveTheKeyOut) {
  const g::Rgb888 K = pel<g::Rgb888>(0xFF00FF), P = grey(100), Q = grey(40);
  g::RGBCollectorVoid<g::Rgb888> c(K);
  EXPECT_EQ(value(c.result()), 0xFF00FFu);  // no sample: the key
  c.add(K);
  EXPECT_EQ(c.count, 0);
  for (std::uint32_t f : {0u, 1u, 32768u, 65535u}) {
    c.add_lerp(K, P, f);  // P whatever f is
    EXPECT_EQ(value(c.result()), value(P)) << f;
    c.add_lerp(P, K, f);
    EXPECT_EQ(value(c.result()), value(P)) << f;
  }
  c.add_lerp(K, K, 100);
  EXPECT_EQ(c.count, 0);

  // A key pair hands the sample to the other pair: (100 + 200) / 2.
  c.add_bilinear(K, K, grey(100), grey(200), 32768, 16384);
  EXPECT_EQ(value(c.result()), value(grey(150)));
  c.add_bilinear(grey(100), grey(200), K, K, 32768, 50000);
  EXPECT_EQ(value(c.result()), value(grey(150)));
  // A key pixel within a pair hands its weight to its neighbour.
  c.add_bilinear(K, P, Q, Q, 0, 0);
  EXPECT_EQ(value(c.result()), value(P));
  c.add_bilinear(K, P, Q, K, 1000, 32768);  // upper P, lower Q: 70
  EXPECT_EQ(value(c.result()), value(grey(70)));
  c.add_bilinear(K, K, K, K, 100, 100);
  EXPECT_EQ(c.count, 0);

  // Plain collectors count key-coloured pixels like any other.
  g::RGBCollector<g::Rgb888> plain;
  plain.add(K);
  plain.add_lerp(K, K, 7);
  EXPECT_EQ(value(plain.result()), 0xFF00FFu);
}

TEST(Collector, KeyComparisonsByFormat) {
  struct Case {
    const char* what;
    bool key;
    bool got;
  };
  g::RGBCollectorVoid<g::Rgbx8888> x8888(0x00123456);
  g::RGBACollectorVoid<g::Rgba8888> a8888(0x80123456);
  g::RGBCollectorVoid<g::Rgbx5551> x5551(0x1234);
  g::RGBACollectorVoid<g::Rgba5551> a5551(0x1234);
  g::RGBCollectorVoid<g::Rgbx4444> x4444(0x0234);
  g::RGBACollectorVoid<g::Rgba4444> a4444(0x0234);
  g::RGBCollectorVoid<g::Rgb565> c565(0x1234);
  const Case cases[] = {
      {"Rgbx8888 top byte", true, x8888.is_key(0xFF123456)},
      {"Rgbx8888 blue", false, x8888.is_key(0x00123457)},
      {"Rgba8888 alpha", false, a8888.is_key(0x81123456)},
      {"Rgba8888 same", true, a8888.is_key(0x80123456)},
      {"Rgbx5551 bit 15", true, x5551.is_key(0x9234)},
      {"Rgba5551 bit 15", false, a5551.is_key(0x9234)},
      {"Rgbx4444 bits 15-12", true, x4444.is_key(0xF234)},
      {"Rgba4444 alpha", false, a4444.is_key(0xF234)},
      {"Rgb565 bit 15", false, c565.is_key(0x9234)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.key) << c.what;
  // Through the public operations: a pixel that differs from the key only
  // in the spare byte adds nothing.
  x8888.add(pel<g::Rgbx8888>(0xAB123456));
  EXPECT_EQ(x8888.count, 0);
}

// A 3 x 2 picture of distinct greys; the samples at the last column and row
// read their partners by the edge rule.
TEST(EdgeSamples, PartnersByEdgeRule) {
  const int w = 3, h = 2;
  std::vector<std::uint8_t> mem(std::size_t(w * h * 3));
  auto grey_at = [&](int x, int y) { return 10 * (1 + x + w * y); };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) std::memset(&mem[std::size_t(3 * (x + w * y))], grey_at(x, y), 3);
  const std::uint8_t* src = mem.data();
  const std::int32_t half = 32768;
  auto mean = [](g::RGBCollector<g::Rgb888>& c) { return int(value(c.result()) & 0xFF); };
  g::RGBCollector<g::Rgb888> c;

  // Wrapped both ways at the last column and row: (2,1), (0,1), (2,0), (0,0).
  g::sample_bilinear_wrap_xy_unkeyed_Rgb888(src, w * 3, w, h, (2 << 16) + half, (1 << 16) + half, c);
  EXPECT_EQ(mean(c), (grey_at(2, 1) + grey_at(0, 1) + grey_at(2, 0) + grey_at(0, 0)) / 4);
  g::sample_lerp_x_wrap_x_unkeyed_Rgb888(src, w * 3, w, h, (2 << 16) + half, 1 << 16, c);
  EXPECT_EQ(mean(c), (grey_at(2, 1) + grey_at(0, 1)) / 2);
  g::sample_lerp_y_wrap_y_unkeyed_Rgb888(src, w * 3, w, h, 1 << 16, (1 << 16) + half, c);
  EXPECT_EQ(mean(c), (grey_at(1, 1) + grey_at(1, 0)) / 2);
  // Clamped: at column w - 2 the partner is w - 1.
  g::sample_bilinear_clamp_unkeyed_Rgb888(src, w * 3, w, h, (1 << 16) + half, half, c);
  EXPECT_EQ(mean(c), (grey_at(1, 0) + grey_at(2, 0) + grey_at(1, 1) + grey_at(2, 1)) / 4);
  // Bottom-up rows (negative pitch) from the last row.
  g::sample_lerp_y_clamp_unkeyed_Rgb888(src + 3 * w, -w * 3, w, h, 0, half, c);
  EXPECT_EQ(mean(c), (grey_at(0, 1) + grey_at(0, 0)) / 2);
  // A keyed sample on a key pixel takes its partner, also at fraction 0.
  g::RGBCollectorVoid<g::Rgb888> k(std::uint32_t(grey_at(0, 0)) * 0x010101u);
  g::sample_lerp_x_clamp_keyed_Rgb888(src, w * 3, w, h, 0, 0, k);
  EXPECT_EQ(int(value(k.result()) & 0xFF), grey_at(1, 0));
  // Positions outside the picture add nothing.
  g::sample_bilinear_clamp_unkeyed_Rgb888(src, w * 3, w, h, 3 << 16, 0, c);
  g::sample_bilinear_clamp_unkeyed_Rgb888(src, w * 3, w, h, 0, -1, c);
  EXPECT_EQ(c.count, 0);
}

}  // namespace
