// Rescale tables against the rounding rule, every entry of every table.
#include <gtest/gtest.h>

#include "format_model.h"
#include "img/rescale.h"

namespace g = orvik::g;

TEST(Rescale, EveryTableFollowsTheRoundingRule) {
  struct Table {
    int a, b;
    const std::uint8_t* data;
    std::size_t size;
  };
// Each pair listed by ORVIK_G_RESCALE_TABLES becomes one Table of its source and target widths and
// its data; the trailing comma makes the list an array initializer.
#define TABLE(a, b) Table{a, b, g::rescale_##a##_##b.data(), g::rescale_##a##_##b.size()},
  const Table tables[] = {ORVIK_G_RESCALE_TABLES(TABLE)};
#undef TABLE
  ASSERT_EQ(std::size(tables), 16u);
  for (const Table& t : tables) {
    // A table maps every a-bit value, so it holds 2^a entries, 32 for five bits.
    ASSERT_EQ(t.size, std::size_t(1) << t.a);
    for (std::uint32_t v = 0; v < t.size; ++v) {
      // No exact halves: the distance to the rounded value is below one half.
      const double exact = double(v) * ((1 << t.b) - 1) / ((1 << t.a) - 1);
      EXPECT_NE(exact - std::floor(exact), 0.5);
      EXPECT_EQ(t.data[v], img_test::model_rescale(v, t.a, t.b)) << t.a << "->" << t.b << " v=" << v;
    }
  }
}

TEST(Rescale, SampleValues) {
  // Rounded v * 255 / 31: 16 gives 131.6, so 132.
  EXPECT_EQ((g::rescale<5, 8>(16)), 132u);
  EXPECT_EQ((g::rescale<5, 8>(31)), 255u);
  EXPECT_EQ((g::rescale<6, 8>(32)), 130u);
  EXPECT_EQ((g::rescale<5, 6>(16)), 33u);
  EXPECT_EQ((g::rescale<8, 5>(128)), 16u);
  // 127 / 255 is just below one half and rounds to 0; 128 / 255 is just above and rounds to 1.
  EXPECT_EQ((g::rescale<8, 1>(127)), 0u);
  EXPECT_EQ((g::rescale<8, 1>(128)), 1u);
  EXPECT_EQ((g::rescale<4, 8>(7)), 7u * 17);
  for (std::uint32_t v = 0; v < 16; ++v) EXPECT_EQ((g::rescale<4, 1>(v)), v >= 8 ? 1u : 0u);
  EXPECT_EQ((g::rescale<6, 6>(45)), 45u);
}
