// The present's pel conversion gives SDL's own conversion, pel for pel: every
// 16-bit value into the 4-byte window formats, and a 3-byte source (through
// SDL), at odd widths and pitches; at every vector level and with the tables
// alone, for every 2-byte format SDL has into every 4-byte one.
#include "platform/pel_convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

struct Pair {
  Uint32 src, dst;
  int src_bytes, dst_bytes;
};

TEST(PelConvert, EqualsSdlForEveryValueAndShape) {
  const Pair pairs[] = {
      {SDL_PIXELFORMAT_RGB565, SDL_PIXELFORMAT_RGB888, 2, 4},
      {SDL_PIXELFORMAT_RGB565, SDL_PIXELFORMAT_ARGB8888, 2, 4},
      {SDL_PIXELFORMAT_RGB555, SDL_PIXELFORMAT_RGB888, 2, 4},
      {SDL_PIXELFORMAT_BGR24, SDL_PIXELFORMAT_RGB888, 3, 4},
  };
  struct Shape {
    int w, h, src_pad, dst_pad;
  } shapes[] = {{256, 256, 0, 0}, {1, 3, 1, 4}, {7, 5, 3, 0}, {33, 9, 2, 12}};
  std::mt19937 rng(7);
  plat::detail::PelConverter converter;  // one converter for all: it relearns on a new pair
  for (const Pair& p : pairs)
    for (const Shape& s : shapes) {
      const int sp = s.w * p.src_bytes + s.src_pad, dp = s.w * p.dst_bytes + s.dst_pad;
      std::vector<uint8_t> src(size_t(sp) * s.h);
      for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(rng());
      if (s.w == 256 && p.src_bytes == 2)  // every value once
        for (int v = 0; v < 65536; ++v) src[size_t(v) * 2] = uint8_t(v), src[size_t(v) * 2 + 1] = uint8_t(v >> 8);
      std::vector<uint8_t> ours(size_t(dp) * s.h, 0x5A), sdl(ours);
      converter.convert(s.w, s.h, p.src, src.data(), sp, p.dst, ours.data(), dp);
      ASSERT_EQ(SDL_ConvertPixels(s.w, s.h, p.src, src.data(), sp, p.dst, sdl.data(), dp), 0) << SDL_GetError();
      ASSERT_EQ(ours, sdl) << SDL_GetPixelFormatName(p.src) << " -> " << SDL_GetPixelFormatName(p.dst) << " " << s.w
                           << "x" << s.h;
    }
}

const Uint32 kSources16[] = {
    SDL_PIXELFORMAT_RGB565,   SDL_PIXELFORMAT_BGR565,   SDL_PIXELFORMAT_XRGB1555, SDL_PIXELFORMAT_XBGR1555,
    SDL_PIXELFORMAT_ARGB1555, SDL_PIXELFORMAT_RGBA5551, SDL_PIXELFORMAT_ABGR1555, SDL_PIXELFORMAT_BGRA5551,
    SDL_PIXELFORMAT_XRGB4444, SDL_PIXELFORMAT_XBGR4444, SDL_PIXELFORMAT_ARGB4444, SDL_PIXELFORMAT_RGBA4444,
    SDL_PIXELFORMAT_ABGR4444, SDL_PIXELFORMAT_BGRA4444,
};
const Uint32 kWindows32[] = {
    SDL_PIXELFORMAT_XRGB8888, SDL_PIXELFORMAT_XBGR8888, SDL_PIXELFORMAT_RGBX8888, SDL_PIXELFORMAT_BGRX8888,
    SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ABGR8888, SDL_PIXELFORMAT_RGBA8888, SDL_PIXELFORMAT_BGRA8888,
    SDL_PIXELFORMAT_ARGB2101010,
};

std::string pairName(Uint32 src, Uint32 dst, int level) {
  return std::string(SDL_GetPixelFormatName(src)) + " -> " + SDL_GetPixelFormatName(dst) + " level " +
         std::to_string(level);
}

// Every level from the tables alone (0) to the widest the processor runs
// gives SDL's bytes, so the levels give each other's: for all 65536 values in
// one wide image, then for every width up to 70 (each tail of a 16-pel
// block, and rows too narrow for one) at odd start addresses and source
// pitches (SDL's own conversion keeps 4-byte rows whole pels apart), with the
// padding between rows left as it was.
TEST(PelConvert, EveryLevelEqualsSdlForEvery16BitPair) {
  std::mt19937 rng(11);
  std::vector<uint8_t> values(65536 * 2);
  for (int v = 0; v < 65536; ++v) values[size_t(v) * 2] = uint8_t(v), values[size_t(v) * 2 + 1] = uint8_t(v >> 8);
  for (const Uint32 src_fmt : kSources16)
    for (const Uint32 dst_fmt : kWindows32)
      for (int level = 0; level <= plat::detail::pel_vector_widest(); ++level) {
        const std::string name = pairName(src_fmt, dst_fmt, level);
        plat::detail::PelConverter converter;
        converter.set_max_level(level);
        std::vector<uint8_t> ours(65536 * 4), sdl(65536 * 4);
        converter.convert(256, 256, src_fmt, values.data(), 512, dst_fmt, ours.data(), 1024);
        ASSERT_EQ(SDL_ConvertPixels(256, 256, src_fmt, values.data(), 512, dst_fmt, sdl.data(), 1024), 0)
            << SDL_GetError();
        ASSERT_EQ(ours, sdl) << name;
        EXPECT_LE(converter.level(), level) << name;
        for (int w = 1; w <= 70; ++w)
          for (const int skew : {0, 1, 3}) {  // start skew in bytes, and padding of the pitches
            const int h = 3, sp = w * 2 + skew, dp = w * 4 + 4 * skew;
            std::vector<uint8_t> src(size_t(sp) * h + skew);
            for (uint8_t& b : src) b = uint8_t(rng());
            std::vector<uint8_t> a(size_t(dp) * h + skew, 0x5A), b(a);
            converter.convert(w, h, src_fmt, src.data() + skew, sp, dst_fmt, a.data() + skew, dp);
            ASSERT_EQ(SDL_ConvertPixels(w, h, src_fmt, src.data() + skew, sp, dst_fmt, b.data() + skew, dp), 0);
            ASSERT_EQ(a, b) << name << " width " << w << " skew " << skew;
          }
      }
}

// The common pairs of a 2-byte back buffer and a window of 8-bit channels
// take the vector kernels wherever the processor has them.
TEST(PelConvert, CommonPairsTakeTheWidestLevel) {
  const Pair pairs[] = {
      {SDL_PIXELFORMAT_RGB565, SDL_PIXELFORMAT_XRGB8888, 2, 4},
      {SDL_PIXELFORMAT_RGB565, SDL_PIXELFORMAT_ARGB8888, 2, 4},
      {SDL_PIXELFORMAT_XRGB1555, SDL_PIXELFORMAT_XRGB8888, 2, 4},
      {SDL_PIXELFORMAT_RGB565, SDL_PIXELFORMAT_XBGR8888, 2, 4},
  };
  const int widest = plat::detail::pel_vector_widest();
  for (const Pair& p : pairs) {
    plat::detail::PelConverter converter;
    uint8_t in[32] = {}, out[64];
    converter.convert(16, 1, p.src, in, 32, p.dst, out, 64);
    EXPECT_EQ(converter.level(), widest) << pairName(p.src, p.dst, widest);
  }
}

// The closed form is taken only when its kernels give the table's pel for
// every one of the 65536 values: tables made by bit repetition and by
// rounding (R5G6B5 into X8R8G8B8 with alpha set) are taken, at every level;
// the same tables with one value changed, or with a green that no product
// gives, are not.
TEST(PelConvert, ClosedFormOnlyWhenEveryValueAgrees) {
  const uint32_t src_masks[4] = {0xF800, 0x07E0, 0x001F, 0}, dst_masks[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
  auto repeat = [](uint32_t v, int bits) { return bits == 5 ? (v << 3) | (v >> 2) : (v << 2) | (v >> 4); };
  auto rounded = [](uint32_t v, int bits) { return (v * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1); };
  auto oddGreen = [](uint32_t v, int bits) { return bits == 5 ? v << 3 : (v * v) >> 4; };
  struct Case {
    const char* name;
    uint32_t (*widen)(uint32_t v, int bits);
    int changed;  // a value whose pel is altered, or -1
    bool taken;
  } cases[] = {
      {"repeat", +repeat, -1, true},   {"rounded", +rounded, -1, true}, {"repeat, one changed", +repeat, 0x4321, false},
      {"rounded, one changed", +rounded, 0xFFFF, false}, {"green squared", +oddGreen, -1, false},
  };
  std::vector<uint16_t> values(65536);
  for (int v = 0; v < 65536; ++v) values[size_t(v)] = uint16_t(v);
  for (const Case& c : cases) {
    std::vector<uint32_t> table(65536);
    for (uint32_t v = 0; v < 65536; ++v)
      table[v] = 0xFF000000 | c.widen(v >> 11, 5) << 16 | c.widen((v >> 5) & 63, 6) << 8 | c.widen(v & 31, 5);
    if (c.changed >= 0) table[size_t(c.changed)] ^= 0x100;
    for (int level = 1; level <= plat::detail::pel_vector_widest(); ++level) {
      plat::detail::PelExpansion e;
      const plat::detail::PelExpandRows rows =
          plat::detail::pel_expand_learn(level, src_masks, dst_masks, table.data(), &e);
      ASSERT_EQ(rows != nullptr, c.taken) << c.name << " level " << level;
      if (!rows) continue;
      // Rows of 37 pels: a tail after the blocks of both levels.
      const int w = 37, h = 65536 / w;
      std::vector<uint32_t> out(size_t(w) * h);
      rows(e, w, h, reinterpret_cast<const uint8_t*>(values.data()), w * 2, reinterpret_cast<uint8_t*>(out.data()),
           w * 4);
      ASSERT_TRUE(std::equal(out.begin(), out.end(), table.begin())) << c.name << " level " << level;
    }
  }
}

// The kernels built for the numbers of a form give that form's pels at
// every level, whatever SDL's own widening: a table made from each form's
// numbers is fitted back to that form (so its kernel is the one taken) and
// converted alike for all 65536 values.
TEST(PelConvert, FormsWithTheirOwnKernelsGiveTheirPels) {
  using plat::detail::kPelForms;
  const uint32_t rgb565[4] = {0xF800, 0x07E0, 0x001F, 0}, xrgb1555[4] = {0x7C00, 0x03E0, 0x001F, 0};
  const uint32_t argb[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, abgr[4] = {0xFF, 0xFF00, 0xFF0000, 0xFF000000};
  struct Case {
    int form;
    const uint32_t *src, *dst;
  } cases[] = {{0, rgb565, argb}, {1, rgb565, abgr}, {2, xrgb1555, argb}, {3, xrgb1555, abgr}};
  static_assert(plat::detail::kPelFormCount == 4, "a case for each form");
  for (const Case& c : cases) {
    const plat::detail::PelExpansion& form = kPelForms[c.form];
    auto pieces = [](const plat::detail::PelPiece* p, int n, uint32_t v) {
      uint32_t out = 0;
      for (int i = 0; i < n; ++i)
        out |= (uint32_t(((v >> p[i].src_shift) & p[i].src_mask) * p[i].mul + p[i].add) & 0xFFFF) >> p[i].drop
               << p[i].dst_shift;
      return out;
    };
    std::vector<uint32_t> table(65536);
    for (uint32_t v = 0; v < 65536; ++v)
      table[v] = 0xFF000000 | pieces(form.lo, form.nlo, v) | pieces(form.hi, form.nhi, v) << 16;
    for (int level = 1; level <= plat::detail::pel_vector_widest(); ++level) {
      plat::detail::PelExpansion e;
      EXPECT_NE(plat::detail::pel_expand_learn(level, c.src, c.dst, table.data(), &e), nullptr)
          << "form " << c.form << " level " << level;
      EXPECT_TRUE(plat::detail::pel_same_pieces(e, form)) << "form " << c.form;
    }
  }
}

}  // namespace
