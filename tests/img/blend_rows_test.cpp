// The vector rows of the blends equal the per-pixel rules bit for bit: every
// pair with a vector row, at both vector levels, every weight, keyed and
// unkeyed, at every width up to a few blocks past the widest vector and at
// odd addresses.
#include <gtest/gtest.h>

#include <random>

#include "format_model.h"
#include "img/blend_rows.h"

namespace g = orvik::g;
using img_test::load;
using img_test::random_bytes;

namespace {

// Source rows whose pixels often equal the key (exactly or in the compared
// bits only) and whose alpha is often 0 or full.
template <class S>
std::vector<std::uint8_t> source_row(std::mt19937& rng, int w, std::uint32_t key) {
  constexpr int sb = g::PelTraits<S>::bytes;
  std::vector<std::uint8_t> s = random_bytes(rng, std::size_t(w) * sb + 1);
  for (int x = 0; x < w; ++x) {
    std::uint32_t v = load(s.data() + x * sb, sb);
    switch (rng() % 6) {
      case 0: v = key; break;
      case 1: v = (key & g::PelTraits<S>::key_mask) | (v & ~g::PelTraits<S>::key_mask); break;
      case 2: if constexpr (g::PelTraits<S>::has_alpha) v |= g::low_bits(g::PelTraits<S>::a_bits) << g::PelTraits<S>::a_shift; break;
      case 3: if constexpr (g::PelTraits<S>::has_alpha) v &= ~(g::low_bits(g::PelTraits<S>::a_bits) << g::PelTraits<S>::a_shift); break;
      default: break;
    }
    g::PelTraits<S>::store(s.data() + x * sb, v);
  }
  return s;
}

// Widths: every one from 0 to 40 (up to two blocks of the widest vector
// and a tail) and 67, or only 67.
template <class D, class S, class Fast, class Reference>
void compare_rows(std::mt19937& rng, const char* what, bool every_width, Fast fast, Reference reference) {
  constexpr int db = g::PelTraits<D>::bytes;
  for (int level : {1, 2}) {
    g::blend::simd::set_level(level);
    std::vector<int> widths{67};
    for (int w = 0; every_width && w <= 40; ++w) widths.push_back(w);
    for (int w : widths)
      for (int offset : {0, 1}) {
        const std::uint32_t key = static_cast<std::uint32_t>(rng());
        std::vector<std::uint8_t> s = source_row<S>(rng, w, key);
        std::vector<std::uint8_t> d1 = random_bytes(rng, std::size_t(w) * db + 1), d2 = d1;
        fast(d1.data() + offset, s.data() + offset, w, key);
        reference(d2.data() + offset, s.data() + offset, w, key);
        ASSERT_EQ(d1, d2) << what << " " << g::PelTraits<D>::id << " <- " << g::PelTraits<S>::id << " width " << w
                          << " level " << level;
      }
  }
  g::blend::simd::set_level(2);
}

// Every weight at one width; the weights next to the shortcuts and the
// halves at every width.
template <class D, class S>
void check_alphak_rows(std::mt19937& rng) {
  for (std::uint32_t k = 1; k <= 256; ++k) {
    const bool every_width = k <= 2 || k == 127 || k == 128 || k == 129 || k >= 254;
    compare_rows<D, S>(
        rng, "alphak", every_width, [k](auto* d, auto* s, int w, std::uint32_t key) { g::blend::alphak_row<D, S, false>(d, s, w, key, nullptr, k); },
        [k](auto* d, auto* s, int w, std::uint32_t key) { g::blend::alphak_row_reference<D, S, false>(d, s, w, key, nullptr, k); });
    compare_rows<D, S>(
        rng, "alphak keyed", every_width, [k](auto* d, auto* s, int w, std::uint32_t key) { g::blend::alphak_row<D, S, true>(d, s, w, key, nullptr, k); },
        [k](auto* d, auto* s, int w, std::uint32_t key) { g::blend::alphak_row_reference<D, S, true>(d, s, w, key, nullptr, k); });
    if (::testing::Test::HasFatalFailure()) return;
  }
}

template <class D>
void check_draw_rows(std::mt19937& rng) {
  for (int i = 0; i < 8; ++i) {
    compare_rows<D, g::Rgba8888>(
        rng, "draw", true, [](auto* d, auto* s, int w, std::uint32_t key) { g::blend::draw_row<D, g::Rgba8888, false>(d, s, w, key); },
        [](auto* d, auto* s, int w, std::uint32_t key) { g::blend::draw_row_reference<D, g::Rgba8888, false>(d, s, w, key); });
    compare_rows<D, g::Rgba8888>(
        rng, "draw keyed", true, [](auto* d, auto* s, int w, std::uint32_t key) { g::blend::draw_row<D, g::Rgba8888, true>(d, s, w, key); },
        [](auto* d, auto* s, int w, std::uint32_t key) { g::blend::draw_row_reference<D, g::Rgba8888, true>(d, s, w, key); });
  }
}

}  // namespace

TEST(BlendRows, VectorRowsOfTheConstantWeightEqualThePerPixelRule) {
  std::mt19937 rng(31);
#define CHECK_PAIR(D, S) check_alphak_rows<g::D, g::S>(rng); if (HasFatalFailure()) return;
  ORVIK_G_ALPHAK_VECTOR_PAIRS(CHECK_PAIR)
#undef CHECK_PAIR
}

TEST(BlendRows, VectorRowsOfTheAlphaDrawEqualThePerPixelRule) {
  std::mt19937 rng(32);
#define CHECK_DEST(D) check_draw_rows<g::D>(rng); if (HasFatalFailure()) return;
  ORVIK_G_DRAW_VECTOR_DESTS(CHECK_DEST)
#undef CHECK_DEST
}

// Every 8-bit channel value through the vector narrowing onto each 16-bit
// format, at a weight that keeps the converted source whole.
TEST(BlendRows, EveryChannelValueNarrowsAsTheTables) {
  std::vector<std::uint8_t> s(256 * 4);
  for (std::uint32_t v = 0; v < 256; ++v) g::PelTraits<g::Rgbx8888>::store(s.data() + 4 * v, v * 0x010101u);
  auto check = [&](auto tag) {
    using D = decltype(tag);
    for (int level : {1, 2}) {
      g::blend::simd::set_level(level);
      std::vector<std::uint8_t> d1(256 * 2, 0x5A), d2 = d1;
      g::blend::alphak_row<D, g::Rgbx8888, false>(d1.data(), s.data(), 256, 0, nullptr, 256);
      g::blend::alphak_row_reference<D, g::Rgbx8888, false>(d2.data(), s.data(), 256, 0, nullptr, 256);
      EXPECT_EQ(d1, d2) << g::PelTraits<D>::id << " level " << level;
    }
    g::blend::simd::set_level(2);
  };
  check(g::Rgb565{});
  check(g::Rgbx5551{});
  check(g::Rgba5551{});
  check(g::Rgbx4444{});
  check(g::Rgba4444{});
}
