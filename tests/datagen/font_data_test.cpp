// The big-digits font: the 4128-byte data file and its glyph sheet.
#include <gtest/gtest.h>

#include "generated_data.h"
#include "tools/datagen/bytes.h"
#include "tools/datagen/digit_font.h"

namespace {

using datagen::readLe32;
using datagen_test::file;
using datagen_test::picture;

// One glyph record: four little-endian 32-bit fields x, y, w, h.
struct Record {
  int x, y, w, h;
};

Record glyph(int c) {
  const auto& f = file("big-digits.fda");
  // Records are 16 bytes each from offset 28, so '0' (48) sits at 28 + 768 = 796.
  const size_t at = 28 + 16 * static_cast<size_t>(c);
  return {static_cast<int>(readLe32(f, at)), static_cast<int>(readLe32(f, at + 4)),
          static_cast<int>(readLe32(f, at + 8)), static_cast<int>(readLe32(f, at + 12))};
}

TEST(FontData, HeaderHasTheLayoutTheLoaderReads) {
  const auto& f = file("big-digits.fda");
  // 4128 = 28-byte header + 256 * 16-byte records + a final 4-byte slot at 4124.
  ASSERT_EQ(f.size(), 4128u);
  // The first word is checked both whole and as its leading three bytes read as a tag.
  EXPECT_EQ(readLe32(f, 0), 0x01746E66u);
  EXPECT_EQ(datagen::readTag(f, 0, 3), "fnt");
  const uint32_t defaultGlyph = readLe32(f, 4);
  // The default glyph must name one of the 256 records.
  EXPECT_LT(defaultGlyph, 256u);
  EXPECT_GT(static_cast<int>(readLe32(f, 12)), 0) << "space width";
  EXPECT_GT(static_cast<int>(readLe32(f, 16)), 20) << "line height of big digits";
  EXPECT_EQ(readLe32(f, 24), 0u) << "sheet slot";
  EXPECT_EQ(readLe32(f, 4124), 0u) << "second sheet slot";
}

TEST(FontData, EveryGlyphLiesInsideTheSheetAwayFromItsRightEdge) {
  const auto sheet = picture("big-digits.fnt");
  const int lineHeight = static_cast<int>(readLe32(file("big-digits.fda"), 16));
  // Every one of the 256 character codes has a record that must satisfy these bounds.
  for (int c = 0; c < 256; ++c) {
    const Record g = glyph(c);
    EXPECT_GE(g.x, 0) << c;
    EXPECT_GE(g.y, 0) << c;
    EXPECT_GT(g.w, 0) << c;
    EXPECT_GT(g.h, 0) << c;
    EXPECT_LE(g.h, lineHeight) << c;
    // The loader copies one column past the glyph; keep it off the edge.
    EXPECT_LT(g.x + g.w + 1, sheet.w - 1) << c;
    EXPECT_LE(g.y + g.h, sheet.h) << c;
  }
}

TEST(FontData, DigitsHaveTheirOwnPicturesAndOthersShareTheDefault) {
  const auto& f = file("big-digits.fda");
  const Record d = glyph(static_cast<int>(readLe32(f, 4)));
  // A single string, walked character by character.
  for (const char* chars : {"0123456789-"})
    for (const char* c = chars; *c; ++c) {
      const Record g = glyph(static_cast<unsigned char>(*c));
      // Glyphs are told apart by x, so a digit sharing the default's x would count as absent.
      EXPECT_NE(g.x, d.x) << "'" << *c << "' would be taken for an absent glyph";
      for (const char* o = chars; *o; ++o)
        if (o != c) EXPECT_NE(g.x, glyph(static_cast<unsigned char>(*o)).x) << *c << " and " << *o;
    }
  // Sample codes without glyphs, including both ends of the range.
  for (int c : {int('A'), int('z'), int('%'), 0, 255}) EXPECT_EQ(glyph(c).x, d.x) << c;
}

TEST(FontData, SheetIsKeyedAndTheDefaultGlyphIsBlank) {
  const auto sheet = picture("big-digits.fnt");
  const datagen::Rgb key = sheet.at(0, 0);
  EXPECT_EQ(key.r, 255);
  EXPECT_EQ(key.g, 0);
  EXPECT_EQ(key.b, 255);
  // After repacking, the default glyph's top-left pel becomes the sheet's
  // pel (0, 0), which names the key: the default glyph is blank.
  const Record d = glyph(static_cast<int>(readLe32(file("big-digits.fda"), 4)));
  // The bound is inclusive, so the extra column after the glyph is checked as well.
  for (int y = d.y; y < d.y + d.h; ++y)
    for (int x = d.x; x <= d.x + d.w; ++x) {
      const datagen::Rgb p = sheet.at(x, y);
      ASSERT_TRUE(p.r == key.r && p.g == key.g && p.b == key.b) << x << "," << y;
    }
  // Each digit draws something, and its column after the glyph is clear.
  for (char c = '0'; c <= '9'; ++c) {
    const Record g = glyph(c);
    int drawn = 0;
    for (int y = g.y; y < g.y + g.h; ++y) {
      for (int x = g.x; x < g.x + g.w; ++x) {
        const datagen::Rgb p = sheet.at(x, y);
        drawn += !(p.r == key.r && p.g == key.g && p.b == key.b);
      }
      const datagen::Rgb edge = sheet.at(g.x + g.w, y);
      EXPECT_TRUE(edge.r == key.r && edge.g == key.g && edge.b == key.b) << c;
    }
    // More than an eighth of the box must be drawn; for example a 20x30 glyph needs more than 75
    // pels.
    EXPECT_GT(drawn, g.w * g.h / 8) << c;
  }
}

TEST(FontData, TextWidthFollowsTheGlyphAdvances) {
  const datagen::DigitFont font = datagen::makeDigitFont({0, 0, 0});
  // A glyph advances its width plus one.
  const int w1 = font.glyphs['1'].w + 1;
  EXPECT_EQ(datagen::fontTextWidth(font, ""), 0);
  EXPECT_EQ(datagen::fontTextWidth(font, "1"), w1);
  EXPECT_EQ(datagen::fontTextWidth(font, "11"), 2 * w1 + font.spacing);
  // The space advances spaceWidth and also takes a spacing, so "1 1" holds two spacings.
  EXPECT_EQ(datagen::fontTextWidth(font, "1 1"), 2 * w1 + font.spaceWidth + 2 * font.spacing);
}

}  // namespace
