// Per-pixel converters, value converters and key comparisons against the
// format model.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "format_model.h"
#include "img/pixel_format.h"

namespace g = orvik::g;
using img_test::model_convert;

namespace {

// d and s are the destination and source format ids, taken from PelTraits.
struct Converter {
  int d, s;
  std::string name;
  std::function<std::uint32_t(std::uint32_t, std::uint32_t)> run;  // (old dst, src) -> new dst
};

std::vector<Converter> all_converters() {
  std::vector<Converter> out;
// The macro expands once per pair listed by ORVIK_G_CONVERTERS. The lambda copies the raw value
// into each pixel type with memcpy, checks that assign_from_S returns the destination itself, and
// copies only sizeof d bytes back, so the unused high bytes of the result are zero.
#define CONV(D, S)                                                                                \
  out.push_back({g::PelTraits<g::D>::id, g::PelTraits<g::S>::id, #D "::assign_from_" #S,          \
                 [](std::uint32_t dst, std::uint32_t src) {                                       \
                   g::D d;                                                                        \
                   g::S s;                                                                        \
                   std::memcpy(&d, &dst, sizeof d);                                               \
                   std::memcpy(&s, &src, sizeof s);                                               \
                   g::D& r = d.assign_from_##S(s);                                                \
                   EXPECT_EQ(&r, &d);                                                             \
                   std::uint32_t v = 0;                                                           \
                   std::memcpy(&v, &d, sizeof d);                                                 \
                   return v;                                                                      \
                 }});
  ORVIK_G_CONVERTERS(CONV)
#undef CONV
  return out;
}

// Id 1 is the 3-byte format, so its mask keeps 24 bits; other formats are masked by their byte
// count.
std::uint32_t pixel_mask(int id) { return id == 1 ? 0xFFFFFF : img_test::model(id).bytes == 4 ? 0xFFFFFFFFu : 0xFFFF; }

}  // namespace

TEST(PixelConverters, FortyMembersFollowTheChannelRules) {
  const auto converters = all_converters();
  ASSERT_EQ(converters.size(), 40u);
  std::mt19937 rng(7);
  for (const Converter& c : converters) {
    SCOPED_TRACE(c.name);
    const std::uint32_t dmask = pixel_mask(c.d), smask = pixel_mask(c.s);
    // Sources of 2 bytes are checked over all 65536 values; the others get 0x20000 random values.
    const bool exhaustive = img_test::model(c.s).bytes == 2;
    const std::uint32_t n = exhaustive ? 0x10000 : 0x20000;
    int failures = 0;
    // A converter stops after five mismatches, which keeps the log short.
    for (std::uint32_t i = 0; i < n && failures < 5; ++i) {
      const std::uint32_t src = (exhaustive ? i : rng()) & smask;
      // The old destination is random, so the model must also account for the bits a converter
      // leaves alone.
      const std::uint32_t dst = rng() & dmask;  // spare bits set at random
      const std::uint32_t got = c.run(dst, src);
      const std::uint32_t want = model_convert(c.d, c.s, dst, src);
      if (got != want) {
        ++failures;
        ADD_FAILURE() << std::hex << "src " << src << " dst " << dst << " got " << got << " want " << want;
      }
    }
  }
}

TEST(ValueConverters, EverySourceToEveryTarget) {
  using Fn = std::uint32_t (*)(const void*, g::PelFmtId);
  const std::map<int, Fn> fns = {
#define FN(S) {g::PelTraits<g::S>::id, g::convert_pel_##S},
      ORVIK_G_CHANNEL_FORMATS(FN)
#undef FN
  };
  std::mt19937 rng(11);
  for (const auto& [s, fn] : fns) {
    // Targets -1 to 12 go beyond the valid ids on both sides; every id other than the source and 1
    // to 8 must give 0.
    for (int t = -1; t <= 12; ++t) {
      SCOPED_TRACE(std::string(img_test::model(s).name) + " -> " + std::to_string(t));
      for (int i = 0; i < 2000; ++i) {
        const std::uint32_t v = rng() & pixel_mask(s);
        std::uint32_t want = 0;
        if (t == s)
          want = s == g::fmt_rgbx8888 ? v & 0xFFFFFF : v;
        else if (t >= 1 && t <= 8)
          want = model_convert(t, s, 0, v);
        ASSERT_EQ(fn(&v, static_cast<g::PelFmtId>(t)), want) << std::hex << v;
        // convert_value, dispatching on the source id, must agree with the per-format function.
        ASSERT_EQ(g::convert_value(static_cast<g::PelFmtId>(s), v, static_cast<g::PelFmtId>(t)), want);
      }
    }
  }
  // Sources 0 and 9 to 12 have no channel converter, so their values give 0.
  for (int s : {0, 9, 10, 11, 12})
    EXPECT_EQ(g::convert_value(static_cast<g::PelFmtId>(s), 0x12345678, g::fmt_rgb888), 0u);
}

TEST(ValueConverters, DocumentedValues) {
  const std::uint16_t white = 0xFFFF, green32 = 0x0400;
  EXPECT_EQ(g::convert_pel_Rgb565(&white, g::fmt_rgb888), 0x00FFFFFFu);
  // 0x0400 holds green 32 of 63 in bits 5-10, which comes out as 130 in eight bits.
  EXPECT_EQ((g::convert_pel_Rgb565(&green32, g::fmt_rgb888) >> 8) & 0xFF, 130u);
  const std::uint16_t a0 = 0x7FFF, a1 = 0x8000;
  EXPECT_EQ(g::convert_pel_Rgba5551(&a0, g::fmt_rgba8888) >> 24, 0u);
  EXPECT_EQ(g::convert_pel_Rgba5551(&a1, g::fmt_rgba8888) >> 24, 255u);
  const std::uint32_t alpha127 = 0x7F000000, alpha128 = 0x80000000;
  // One alpha bit is set from 128 upward, so 127 clears it and 128 sets it.
  EXPECT_EQ(g::convert_pel_Rgba8888(&alpha127, g::fmt_rgba5551) >> 15, 0u);
  EXPECT_EQ(g::convert_pel_Rgba8888(&alpha128, g::fmt_rgba5551) >> 15, 1u);
  const std::uint16_t a7 = 0x7000, a8 = 0x8000;
  EXPECT_EQ(g::convert_pel_Rgba4444(&a7, g::fmt_rgba5551) >> 15, 0u);
  EXPECT_EQ(g::convert_pel_Rgba4444(&a8, g::fmt_rgba5551) >> 15, 1u);
  const std::uint8_t bgr[3] = {8, 16, 255};
  // The bytes are in memory order blue, green, red: red 255 becomes 31, green 16 becomes 4 and
  // blue 8 becomes 1.
  const std::uint32_t v565 = g::convert_pel_Rgb888(bgr, g::fmt_rgb565);
  EXPECT_EQ(v565 >> 11, 31u);
  EXPECT_EQ((v565 >> 5) & 63, 4u);
  EXPECT_EQ(v565 & 31, 1u);
  // A converter keeps the unused bit 15; the value converter gives it as 0.
  g::Rgbx5551 pel{0x8000};
  g::Rgb888 src{8, 16, 255};
  pel.assign_from_Rgb888(src);
  EXPECT_EQ(pel.word & 0x8000, 0x8000);
  EXPECT_EQ(g::convert_pel_Rgb888(&src, g::fmt_rgbx5551) & 0x8000, 0u);
  // Same format: the native value; Rgbx8888 without its spare byte.
  const std::uint32_t x = 0xAB123456;
  EXPECT_EQ(g::convert_pel_Rgbx8888(&x, g::fmt_rgbx8888), 0x00123456u);
  EXPECT_EQ(g::convert_pel_Rgba8888(&x, g::fmt_rgba8888), x);
  EXPECT_EQ(g::convert_pel_Rgbx8888(&x, g::fmt_rgba8888), 0xFF123456u);
}

TEST(KeyComparisons, CompareTheFieldsTheFormatDefines) {
  EXPECT_TRUE((g::Rgb565{0x1234} == g::Rgb565{0x1234}));
  EXPECT_TRUE((g::Rgb565{0x1234} != g::Rgb565{0x9234}));
  // Rgba5551 compares all 16 bits; Rgbx4444 skips its top nibble and Rgba4444 does not.
  EXPECT_FALSE((g::Rgba5551{0x1234} == g::Rgba5551{0x9234}));  // the alpha bit counts
  EXPECT_TRUE((g::Rgba5551{0x9234} == g::Rgba5551{0x9234}));
  EXPECT_TRUE((g::Rgbx4444{0x1234} == g::Rgbx4444{0xF234}));  // bits 15-12 do not
  EXPECT_FALSE((g::Rgbx4444{0x1234} != g::Rgbx4444{0xF234}));
  EXPECT_TRUE((g::Rgbx4444{0x1234} != g::Rgbx4444{0x1235}));
  EXPECT_FALSE((g::Rgba4444{0x1234} == g::Rgba4444{0xF234}));
}

TEST(PixelFormats, BytesPerPixelTable) {
  const int want[] = {4, 3, 4, 4, 2, 2, 2, 2, 2, 1, 2, 4};
  // Ids 0 to 11 map to the sizes in want; -1 and 12, outside the table, give 4.
  for (int id = 0; id < 12; ++id) EXPECT_EQ(g::pel_bytes(id), want[id]);
  EXPECT_EQ(g::pel_bytes(-1), 4);
  EXPECT_EQ(g::pel_bytes(12), 4);
}
