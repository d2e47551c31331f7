// Random generators: known first values, ranges and the seeded generator.
#include "base/rng.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

namespace {

TEST(RngMultiplicative, FirstValuesFromStartState) {
  rngReset();
  // s1 = 11 * 40014 = 440154, s2 = 21 * 40692 = 854532.
  EXPECT_EQ(rngNextPositive(), 0xD0034u);
  rngReset();
  EXPECT_EQ(rngNext(), 0xD0034u);  // bit 30 of s1 is still clear
  // The next step, computed by hand in 64 bits.
  const uint64_t s1 = 440154ull * 40014 % 2147483563, s2 = 854532ull * 40692 % 2147483399;
  EXPECT_EQ(rngNext(), static_cast<uint32_t>(((s1 & 0xFFFF8000u) << 1) | ((s2 >> 14) & 0xFFFF)));
  // rngReset restarts the same sequence.
  rngReset();
  std::vector<uint32_t> a, b;
  for (int i = 0; i < 100; ++i) a.push_back(rngNext());
  rngReset();
  for (int i = 0; i < 100; ++i) b.push_back(rngNext());
  EXPECT_EQ(a, b);
}

TEST(RngMultiplicative, RangesAndFloats) {
  rngReset();
  for (int i = 0; i < 1000; ++i) {
    EXPECT_EQ(rngRandom(1), 0u);
    // A range of 0 or 1 returns 0 rather than dividing.
    EXPECT_EQ(rngRandom(0), 0u);  // no division by zero
    EXPECT_LT(rngRandom(7), 7u);
    EXPECT_LT(rngNextPositive(), 0x80000000u);
    const float f = rngFloat();
    EXPECT_GE(f, 0.0f);
    EXPECT_LT(f, 1.0f);
    const double d = rngDouble();
    EXPECT_GE(d, 0.0);
    EXPECT_LT(d, 1.0);
  }
  // rngRandom spreads over the whole range.
  std::set<uint32_t> seen;
  // 1000 draws over 10 values are expected to hit every value.
  for (int i = 0; i < 1000; ++i) seen.insert(rngRandom(10));
  EXPECT_EQ(seen.size(), 10u);
}

TEST(RngMultiplicative, FloatTakesLow23BitsOfNext) {
  rngReset();
  const uint32_t v = rngNext();
  rngReset();
  const float f = rngFloat();
  uint32_t bits;
  const float one = f + 1.0f;
  std::memcpy(&bits, &one, sizeof bits);
  // Adding 1.0f puts the value in [1, 2) with exponent bits 0x3F800000. Its 23 mantissa bits must
  // equal the low 23 bits of the matching rngNext, so rngFloat is those bits divided by 2^23.
  EXPECT_EQ(bits, 0x3F800000u | (v & 0x7FFFFF));
}

TEST(RngSubtractWithBorrow, StartStateIsTheStartSeed) {
  // The value in hand of the start state comes out first.
  rngSwbSeed(rngSWB_START_SEED);
  EXPECT_EQ(rngSwbNext(), 0x122A70C3u);
  std::vector<uint32_t> a;
  for (int i = 0; i < 200; ++i) a.push_back(rngSwbNext());
  rngSwbSeed(rngSWB_START_SEED);
  // Skips the value already in hand, so the next 200 must repeat the first run exactly.
  rngSwbNext();
  for (int i = 0; i < 200; ++i) EXPECT_EQ(rngSwbNext(), a[i]) << i;
}

TEST(RngSubtractWithBorrow, ReturnsThePreviousStep) {
  // Reference: the same generator written out plainly here.
  struct Ref {
    uint32_t t[43];
    int cur = 42, lag = 21;
    uint32_t borrow = 0, weyl = 7654321, hand = 0;
    explicit Ref(uint32_t seed) {
      // The seed is cut into four starting values, each at least 1, that drive the bit-by-bit
      // filling of the 43-word table.
      uint32_t x = seed & 0x0FFFFFFF, q = (x / 10000) & 0x3FFF, r = x % 10000;
      uint32_t a = q / 100 + 1, b = q % 100 + 1, c = r / 100 + 1, d = r % 100 + 1;
      for (auto& w : t) {
        w = 0;
        for (int k = 0; k < 32; ++k) {
          uint32_t s = ((c * b) % 179 * d) % 179;
          d = c, c = b, b = s;
          a = (53 * a + 1) % 169;
          // Each table word is built from 32 bits. A bit is set when (a * s) mod 64 lands in its
          // upper half.
          w = w << 1 | ((a * s) % 64 >= 32);
        }
      }
      step();
    }
    uint32_t step() {
      // The difference is taken in 64 bits so its sign gives the borrow exactly. A borrowing step
      // is lowered by 5 more.
      int64_t diff = int64_t{t[lag]} - t[cur] - borrow;
      borrow = diff < 0;
      uint32_t x = static_cast<uint32_t>(diff) - (borrow ? 5 : 0);
      t[cur] = x;
      // Adding 42 modulo 43 moves both indices back one slot.
      cur = (cur + 42) % 43;
      lag = (lag + 42) % 43;
      weyl -= 362436069u;
      uint32_t prev = hand;
      // Each step returns the previous hand, so output lags one step behind the table. The
      // constructor's step sets the first hand, and the seeded generator returns that value first.
      hand = x - weyl;
      return prev;
    }
  };
  for (uint32_t seed : {0u, 1u, 12345u, 0xFFFFFFFFu}) {
    Ref ref(seed);
    rngSwbSeed(seed);
    const uint32_t seededStep = ref.hand;
    EXPECT_EQ(rngSwbNext(), seededStep) << seed;
    ref.step();
    for (int i = 0; i < 500; ++i) ASSERT_EQ(rngSwbNext(), ref.step()) << seed << " " << i;
  }
}

TEST(RngSubtractWithBorrow, Ranges) {
  rngSwbSeed(42);
  for (int i = 0; i < 1000; ++i) {
    EXPECT_LT(rngSwbNextPositive(), 0x80000000u);
    EXPECT_EQ(rngSwbRandom(1), 0u);
    EXPECT_EQ(rngSwbRandom(0), 0u);
    EXPECT_LT(rngSwbRandom(13), 13u);
  }
}

}  // namespace
