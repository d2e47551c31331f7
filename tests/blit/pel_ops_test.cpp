// The pel packers and the named per-pixel operators: the worked values and
// every operator against the channel formulas on random pels.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "blit/pel_ops.h"
#include "blit/pel_pack.h"
#include "blit_reference.h"

TEST(PelPack, WorkedValues) {
  uint16_t w = 0;
  const uint8_t white[3] = {255, 255, 255}, dark[3] = {7, 3, 7}, black[3] = {0, 0, 0}, grey[3] = {248, 248, 248};
  // Packing keeps the top bits of each channel: white fills every field, while {7, 3, 7} is below
  // each field's step (7 >> 3 = 0, 3 >> 2 = 0) and packs to 0.
  EXPECT_EQ(*pelRgbTo565(&w, white), 0xFFFF);
  EXPECT_EQ(*pelRgbTo565(&w, dark), 0);
  // The 555 packer keeps the target's bit 15: from 0x0000 white gives 0x7FFF, from 0x8000 it gives
  // 0xFFFF.
  w = 0x0000;
  EXPECT_EQ(*pelRgbTo555(&w, white), 0x7FFF);
  w = 0x8000;
  EXPECT_EQ(*pelRgbTo555(&w, white), 0xFFFF);
  // The 1555 packers set bit 15 whatever the colour; grey 248 fills each 5-bit field because 248
  // >> 3 = 31.
  EXPECT_EQ(*pelRgbTo1555(&w, black), 0x8000);
  EXPECT_EQ(*pelRgbxTo1555(&w, black), 0x8000);
  EXPECT_EQ(*pelRgbTo1555(&w, grey), 0xFFFF);
  EXPECT_EQ(*pelRgbxTo1555(&w, grey), 0xFFFF);
  const uint8_t a127[4] = {255, 255, 255, 127}, a128[4] = {0, 0, 0, 128};
  // The source's fourth byte decides bit 15 at 128: 127 clears it, 128 sets it.
  EXPECT_EQ(*pelRgbaTo1555(&w, a127), 0x7FFF);
  EXPECT_EQ(*pelRgbaTo1555(&w, a128), 0x8000);
  const uint8_t key[4] = {0, 0, 0, 0};
  EXPECT_EQ(pelKeyTo1555(key), 0x8000);

  uint8_t out[4] = {1, 2, 3, 4};
  const uint16_t ffff = 0xFFFF, x7fff = 0x7FFF;
  // Unpacking shifts left with no fill of the low bits (31 << 3 = 248, 63 << 2 = 252); the Rgb
  // form leaves byte 3 at 4, the Rgba form writes 255 there.
  pel565ToRgb(out, &ffff);
  EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{248, 252, 248, 4}));
  pel555ToRgba(out, &ffff);
  EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{248, 248, 248, 255}));
  pel565ToRgba(out, &ffff);
  EXPECT_EQ(out[3], 255);
  pel555ToRgb(out, &x7fff);
  EXPECT_EQ(out[0], 248);
  // The 5-bit green is doubled into six bits, so 31 becomes 62, not 63.
  pel555To565(&w, &x7fff);
  EXPECT_EQ(w >> 11, 31);
  EXPECT_EQ((w >> 5) & 63, 62);
  EXPECT_EQ(w & 31, 31);
  w = 0;
  // The 565-to-555 unpacker keeps the target's bit 15, as the 555 packer does.
  EXPECT_EQ(*pel565To555(&w, &ffff), 0x7FFF);
  w = 0x8000;
  EXPECT_EQ(*pel565To555(&w, &ffff), 0xFFFF);
}

namespace {

// Kind codes: 1 Rgb, 3 Rgba, 4 565, 5 555, and 6 for any other form name, which here is 1555.
struct Parsed {
  int mode;  // 1 blend, 4..12
  int srcKind, dstKind;
};

// Mode, source and target form from an operator's name.
Parsed parse(std::string n) {
  // Drops the three-letter prefix of each name.
  n = n.substr(3);
  // Longer words sit before their prefixes, so "BlendPremul" is tried before "Blend", "Modulate4x"
  // before "Modulate" and "AddSigned2x" before "AddSigned" and "Add"; the break keeps the first
  // match.
  static const std::pair<const char*, int> words[] = {
      {"BlendPremul", 12}, {"Blend", 1},      {"Modulate4x", 6}, {"Modulate2x", 5}, {"Modulate", 4},
      {"AddSigned2x", 9},  {"AddSigned", 8}, {"AddSmooth", 11}, {"Add", 7},        {"Subtract", 10}};
  Parsed p{};
  for (auto& [w, m] : words) {
    if (n.rfind(w, 0) == 0) {
      p.mode = m;
      n = n.substr(std::strlen(w));
      break;
    }
  }
  // The rest splits at "To": "1555To565" gives source kind 6 and target kind 4.
  const size_t to = n.find("To");
  auto kind = [](const std::string& f, bool target) {
    if (f == "Rgb") return 1;
    if (f == "Rgba") return 3;
    if (f == "565") return 4;
    if (f == "555") return 5;
    return 6;
  };
  p.srcKind = kind(n.substr(0, to), false);
  p.dstKind = kind(n.substr(to + 2), true);
  return p;
}

}  // namespace

TEST(PelOps, NamesAreTheListedFamily) {
  // 152 entries with 152 distinct names; the first list must be present and the second absent.
  EXPECT_EQ(blit::kPelOpCount, 152);
  std::set<std::string> names;
  for (int i = 0; i < blit::kPelOpCount; ++i) names.insert(blit::kPelOps[i].name);
  EXPECT_EQ(names.size(), 152u);
  for (const char* n : {"pelAddSigned2xRgbTo565", "pelBlendPremul1555To565", "pelModulateRgbTo555",
                        "pelBlend1555To555", "pelBlendRgbaTo1555", "pelBlend555To565", "pelModulate2xRgbToRgb",
                        "pelBlend1555ToRgb", "pelBlendPremul1555To1555"})
    EXPECT_TRUE(names.count(n)) << n;
  for (const char* n : {"pelBlend565To565", "pelBlend1555To565", "pelBlend1555To1555", "pelModulateRgbToRgb",
                        "pelSubtractRgbToRgb", "pelBlendRgbToRgb", "pelModulate565ToRgb"})
    EXPECT_FALSE(names.count(n)) << n;
}

TEST(PelOps, EveryOperatorFollowsTheChannelFormulas) {
  // A fixed seed makes every failure repeat with the same pels.
  std::mt19937 rng(7);
  for (int i = 0; i < blit::kPelOpCount; ++i) {
    const blit::PelOpEntry& op = blit::kPelOps[i];
    const Parsed p = parse(op.name);
    SCOPED_TRACE(op.name);
    for (int n = 0; n < 300; ++n) {
      uint8_t d[4], s[4];
      for (auto& b : d) b = uint8_t(rng());
      for (auto& b : s) b = uint8_t(rng());
      // k runs over 0..256 inclusive, both ends of the factor range.
      const int k = int(rng() % 257);
      // An Rgb target is read as 4 bytes, so byte 3 is part of the compared value; sources are 3
      // bytes for Rgb, 4 for Rgba and 2 for the 16-bit forms.
      const int db = p.dstKind == 1 ? 4 : 2, sb = p.srcKind == 1 ? 3 : p.srcKind == 3 ? 4 : 2;
      const uint32_t old = ref::get(d, db);
      const ref::SrcPel sp{p.srcKind, false, ref::get(s, sb)};
      const uint32_t want = ref::opPel(sp, p.dstKind, old, p.mode, k, false, p.srcKind);
      op.fn(d, s, k);
      ASSERT_EQ(ref::get(d, db), want) << std::hex << "old " << old << " src " << sp.raw << std::dec << " k " << k;
    }
  }
}

TEST(PelOps, WorkedChannelValues) {
  // Sets all three target channels to d and the source to s, checks byte 3 is untouched and
  // returns the blue channel.
  auto rgb = [](void (*fn)(uint8_t*, const uint8_t*, int), int d, int s, int k = 0) {
    uint8_t t[4] = {uint8_t(d), uint8_t(d), uint8_t(d), 0x5A};
    const uint8_t src[3] = {uint8_t(s), uint8_t(s), uint8_t(s)};
    fn(t, src, k);
    EXPECT_EQ(t[3], 0x5A);
    return int(t[0]);
  };
  // Add clamps 100 + 200 to 255; Modulate2x gives 128 * 128 >> 7 = 128; AddSigned 200 + 100 - 128
  // = 172; AddSigned2x 2 * 200 - 256 = 144; AddSmooth 128 + (128 * 128 >> 8) = 192; BlendPremul
  // keeps the target at k 0 (100 + 50) and drops it at k 256.
  EXPECT_EQ(rgb(pelAddRgbToRgb, 100, 200), 255);
  EXPECT_EQ(rgb(pelModulate2xRgbToRgb, 128, 128), 128);
  EXPECT_EQ(rgb(pelModulate2xRgbToRgb, 255, 255), 255);
  EXPECT_EQ(rgb(pelModulate4xRgbToRgb, 64, 64), 64);
  EXPECT_EQ(rgb(pelModulate4xRgbToRgb, 128, 128), 255);
  EXPECT_EQ(rgb(pelAddSignedRgbToRgb, 100, 20), 0);
  EXPECT_EQ(rgb(pelAddSignedRgbToRgb, 200, 100), 172);
  EXPECT_EQ(rgb(pelAddSignedRgbToRgb, 250, 200), 255);
  EXPECT_EQ(rgb(pelAddSigned2xRgbToRgb, 64, 64), 0);
  EXPECT_EQ(rgb(pelAddSigned2xRgbToRgb, 100, 100), 144);
  EXPECT_EQ(rgb(pelAddSigned2xRgbToRgb, 128, 128), 255);
  EXPECT_EQ(rgb(pelAddSmoothRgbToRgb, 0, 77), 77);
  EXPECT_EQ(rgb(pelAddSmoothRgbToRgb, 255, 77), 255);
  EXPECT_EQ(rgb(pelAddSmoothRgbToRgb, 128, 128), 192);
  EXPECT_EQ(rgb(pelBlendPremulRgbToRgb, 100, 50, 0), 150);
  EXPECT_EQ(rgb(pelBlendPremulRgbToRgb, 100, 50, 256), 50);

  // Per channel: target 100, 200, 250 and source 20, 100, 200 under AddSigned.
  uint8_t t[3] = {250, 200, 100};  // B, G, R
  const uint8_t s[3] = {200, 100, 20};
  // Channels are independent: blue clamps high, green gives 172, red clamps low since 100 + 20 -
  // 128 < 0.
  pelAddSignedRgbToRgb(t, s);
  EXPECT_EQ(std::vector<int>(t, t + 3), (std::vector<int>{255, 172, 0}));

  // 16-bit sources and targets.
  uint8_t p[3] = {10, 10, 10};
  const uint16_t ffff = 0xFFFF;
  // White 565 widens to 248, 252, 248, so adding it to 10 clamps every channel.
  pelAdd565ToRgb(p, reinterpret_cast<const uint8_t*>(&ffff));
  EXPECT_EQ(std::vector<int>(p, p + 3), (std::vector<int>{255, 255, 255}));
  uint16_t w = 0x1234;
  pelAdd565To565(reinterpret_cast<uint8_t*>(&w), reinterpret_cast<const uint8_t*>(&ffff));
  EXPECT_EQ(w, 0xFFFF);
  w = 0xFFFF;
  // Fields are widened first: red 248 * 248 >> 8 = 240, then >> 3 = 30; green 252 * 252 >> 8 =
  // 248, then >> 2 = 62.
  pelModulate565To565(reinterpret_cast<uint8_t*>(&w), reinterpret_cast<const uint8_t*>(&ffff));
  EXPECT_EQ(w >> 11, 30);
  EXPECT_EQ((w >> 5) & 63, 62);
  EXPECT_EQ(w & 31, 30);
  uint16_t a = 0x8000 | 0x7C00, src = 0;  // red 31 under red 0, k 128
  // At k 128 red becomes 31 * 128 >> 8 = 15 plus a source of 0, and bit 15 is kept.
  pelBlend555To555(reinterpret_cast<uint8_t*>(&a), reinterpret_cast<const uint8_t*>(&src), 128);
  EXPECT_EQ(a, 0x8000 | (15 << 10));
  uint16_t g6 = 63 << 5, x = 0;
  // At k 256 the source alone remains: green 63 narrows to 31 by >> 1, and 31 widens to 62 by <<
  // 1.
  pelBlend565To555(reinterpret_cast<uint8_t*>(&x), reinterpret_cast<const uint8_t*>(&g6), 256);
  EXPECT_EQ((x >> 5) & 31, 31);
  uint16_t g5 = 31 << 5, y = 0;
  pelBlend555To565(reinterpret_cast<uint8_t*>(&y), reinterpret_cast<const uint8_t*>(&g5), 256);
  EXPECT_EQ((y >> 5) & 63, 62);
  uint16_t z = 0x1234;
  const uint8_t whiteRgb[3] = {255, 255, 255};
  pelBlendPremulRgbTo565(reinterpret_cast<uint8_t*>(&z), whiteRgb, 256);
  EXPECT_EQ(z, 0xFFFF);
  uint16_t keep = 0x8000 | 0x1234, same = 0x1234;
  // Subtracting equal colour fields zeroes them while bit 15 stays.
  pelSubtract1555To1555(reinterpret_cast<uint8_t*>(&keep), reinterpret_cast<const uint8_t*>(&same));
  EXPECT_EQ(keep, 0x8000);
}
