// Bitmap fonts: the data file, the glyph sheet from BMP and TGA, repacking,
// measuring and drawing, the font cache, the text sprite, and refused
// files.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "font_fixture.h"
#include "gfx/img_alpha.h"
#include "gfx/spr_text.h"
#include "image_fixtures.h"
#include "img/decode_support.h"

using namespace fonttest;

namespace {

// Ties each font to fontFree as its deleter, so the font is freed however the test leaves the
// scope, including through a failed ASSERT.
std::unique_ptr<fontDataFile, void (*)(fontDataFile*)> Owned(fontDataFile* f) { return {f, fontFree}; }

// Builds the 20 x 8 sheet and the data bytes and parses them together. "test" is the name that any
// report would carry.
fontDataFile* FontFromSpec(const FontSpec& spec) {
  imgRowCTy sheet;
  MakeSheet(sheet);
  const Bytes bytes = spec.Build();
  return fontFromData(bytes.data(), bytes.size(), &sheet, 0, "test");
}

// Packs c[0] into the low byte and c[2] into the high byte, the same layout as kKey and the colour
// constants.
uint32_t Rgb(imgCTy* img, int x, int y) {
  uint8_t c[4];
  img->GetColorAtXY(c, x, y);
  return uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16;
}

// Writes a font's data file and BMP sheet into the folder; returns the name.
std::string WriteFont(const decodetest::TempDir& dir, const std::string& base, bool tga = false) {
  // The name carries no extension: the files are written as base + ".fda" and base + ".fnt" or
  // ".tga", and fontLoad is given the bare name.
  const std::string name = (dir.path / base).string();
  dir.write(base + ".fda", FontSpec().Build());
  if (tga) {
    dir.write(base + ".tga", SheetTga());
  } else {
    imgRowCTy sheet;
    MakeSheet(sheet);
    EXPECT_EQ(sheet.SaveBMP((name + ".fnt").c_str()), 0);
  }
  return name;
}

}  // namespace

// The glyphs are repacked left to right with a one-pel gap. '?' is 3 wide at 0, '1' at 3 + 1 = 4,
// and 'A' at 4 + 2 + 1 = 7. The height 6 is that of the tallest glyph, 'A'.
TEST(FontData, ParsesFieldsAndRepacksGlyphs) {
  auto font = Owned(FontFromSpec(FontSpec()));
  ASSERT_TRUE(font);
  EXPECT_EQ(font->defaultGlyph, '?');
  EXPECT_EQ(font->spacing, 1);
  EXPECT_EQ(font->spaceWidth, 4);
  EXPECT_EQ(font->lineHeight, 7);
  EXPECT_EQ(font->unused, int32_t(0xDEADBEEF));
  ASSERT_NE(font->sheet, nullptr);
  EXPECT_EQ(font->sheet, font->sheet2);
  // Widest glyph 4: a sheet of 64 pels; '?' at 0, '1' after it, then 'A'.
  EXPECT_EQ(font->sheet->width, 64);
  EXPECT_EQ(font->sheet->height, 6);
  const fontGlyph& d = font->glyphs['?'];
  const fontGlyph& one = font->glyphs['1'];
  const fontGlyph& a = font->glyphs['A'];
  EXPECT_EQ((std::vector<int>{d.x, d.y, d.w, d.h}), (std::vector<int>{0, 0, 3, 5}));
  EXPECT_EQ((std::vector<int>{one.x, one.y, one.w, one.h}), (std::vector<int>{4, 0, 2, 5}));
  EXPECT_EQ((std::vector<int>{a.x, a.y, a.w, a.h}), (std::vector<int>{7, 0, 4, 6}));
  // Absent glyphs share the default glyph's record.
  EXPECT_EQ(font->glyphs['B'].x, d.x);
  EXPECT_EQ(font->glyphs[0].w, d.w);
  // The pels moved with their records; the rest is colour 0; the key is
  // the pel at (0, 0).
  for (int v = 0; v < 5; ++v) {
    EXPECT_EQ(Rgb(font->sheet, 4, v), kRed);
    EXPECT_EQ(Rgb(font->sheet, 5, v), kRed);
    EXPECT_EQ(Rgb(font->sheet, 6, v), kKey);  // the column after the glyph
    EXPECT_EQ(Rgb(font->sheet, 0, v), v == 0 ? kKey : kGreen);
    EXPECT_EQ(Rgb(font->sheet, 7, v), kBlue);
  }
  EXPECT_EQ(Rgb(font->sheet, 7, 5), kBlue);
  // x 40 lies past every placed glyph and still holds colour 0.
  EXPECT_EQ(Rgb(font->sheet, 40, 2), 0u);
  EXPECT_EQ(font->sheet->hasColorKey, 1);
  EXPECT_EQ(font->sheet->keyPel, font->sheet->PelAtXY(0, 0));
  EXPECT_EQ(font->sheet->keyColor[0] | font->sheet->keyColor[1] << 8 | font->sheet->keyColor[2] << 16, int(kKey));
}

TEST(FontData, Measuring) {
  auto font = Owned(FontFromSpec(FontSpec()));
  ASSERT_TRUE(font);
  struct Case {
    const char* text;
    int width;
  } cases[] = {
      {"", 0}, {"1", 3}, {"11", 7}, {" ", 4}, {"\t", 1}, {"1 A", 3 + 1 + 4 + 1 + 5}, {"Z", 4},
  };
  // 'Z' is absent, so it is measured as the default glyph: 3 wide plus spacing 1 gives 4. A single
  // "1" is 2 plus 1, which gives 3.
  for (const Case& c : cases) EXPECT_EQ(fontTextWidth(font.get(), c.text), c.width) << c.text;
  // A null font or null text measures 0.
  EXPECT_EQ(fontTextWidth(nullptr, "1"), 0);
  EXPECT_EQ(fontTextWidth(font.get(), nullptr), 0);
  EXPECT_EQ(fontCharHeight(font.get(), 'A'), 6);
  // Hostile metrics are held to the int range instead of wrapping.
  FontSpec wide;
  wide.spacing = 0x7FFFFFFF;
  wide.spaceWidth = 0x7FFFFFFF;
  auto big = Owned(FontFromSpec(wide));
  ASSERT_TRUE(big);
  EXPECT_EQ(fontTextWidth(big.get(), "   "), 0x7FFFFFFF);
}

// The widths fit a rule where the height stays at or below four times the width. With 20 x 2
// glyphs and a gap of 1, a row of 64 holds 3 glyphs, and 86 rows of 2 give 172 ≤ 256. At height 3
// the total is 258 > 256, so the width doubles to 128.
TEST(FontData, RepackWidthGrowsWithGlyphsAndHeight) {
  struct Case {
    int glyphW, glyphH, sheetW;
  } cases[] = {{20, 2, 64}, {20, 3, 128}, {40, 2, 128}, {4, 1, 64}};
  for (const Case& c : cases) {
    // 256 distinct glyphs side by side.
    const int step = c.glyphW + 1;
    imgRowCTy source;
    const imgPelFmt fmt(pel_FMT_R8G8B8);
    source.SetSize(256 * step, c.glyphH, &fmt);
    // The record starts zeroed and its sheet points at a local image, which fontPackGlyphs fills
    // in.
    fontDataFile font{};
    font.magic = fontMAGIC;
    for (int i = 0; i < 256; ++i) font.glyphs[i] = {i * step, 0, c.glyphW, c.glyphH};
    imgRowCTy sheet;
    font.sheet = &sheet;
    ASSERT_EQ(fontPackGlyphs(&font, &source), 0);
    EXPECT_EQ(sheet.width, c.sheetW) << c.glyphW << "x" << c.glyphH;
    EXPECT_LE(sheet.height, 4 * sheet.width);
    EXPECT_TRUE(fontGlyphsInSheet(&font, sheet.width, sheet.height));
  }
}

// Each change to a valid file must make fontFromData return null and leave exactly one report
// naming "bad". Glyph records are four 32-bit values (x, y, w, h), so +8 is a width and +12 a
// height. For example, 'A' at x 10 with width 11 runs past the 20-wide sheet, and height 9 runs
// past its 8 rows.
TEST(FontData, HostileDataIsRefused) {
  ReportRecorder reports;
  imgRowCTy sheet;
  MakeSheet(sheet);
  struct Case {
    const char* what;
    void (*mutate)(FontSpec&, Bytes&);
  } cases[] = {
      {"short file", [](FontSpec&, Bytes& b) { b.resize(fontFILE_SIZE - 1); }},
      {"empty file", [](FontSpec&, Bytes& b) { b.clear(); }},
      {"magic", [](FontSpec&, Bytes& b) { b[3] = 2; }},
      {"default glyph", [](FontSpec&, Bytes& b) { Put32(b, 4, 256); }},
      {"negative default", [](FontSpec&, Bytes& b) { Put32(b, 4, uint32_t(-1)); }},
      {"glyph past right", [](FontSpec&, Bytes& b) { Put32(b, 28 + 16 * 'A' + 8, 11); }},
      {"glyph past bottom", [](FontSpec&, Bytes& b) { Put32(b, 28 + 16 * 'A' + 12, 9); }},
      {"negative x", [](FontSpec&, Bytes& b) { Put32(b, 28 + 16 * 'A', uint32_t(-3)); }},
      {"huge width", [](FontSpec&, Bytes& b) { Put32(b, 28 + 16 * 'B' + 8, 0x7FFFFFFF); }},
      {"absent glyph outside", [](FontSpec&, Bytes& b) { Put32(b, 28 + 16 * 200 + 4, 100); }},
  };
  for (const Case& c : cases) {
    FontSpec spec;
    Bytes bytes = spec.Build();
    c.mutate(spec, bytes);
    EXPECT_EQ(fontFromData(bytes.data(), bytes.size(), &sheet, 0, "bad"), nullptr) << c.what;
    EXPECT_EQ(reports.Texts(), std::vector<std::string>{"Wrong font's version : bad"}) << c.what;
  }
}

// The TGA sheet ends up as an imgAlpha and the BMP sheet as an imgRowCTy. Both are repacked the
// same way: width 64, with '1' at 4.
TEST(FontFiles, LoadsBmpAndTgaSheets) {
  decodetest::TempDir dir;
  for (bool tga : {false, true}) {
    const std::string name = WriteFont(dir, tga ? "tgafont" : "bmpfont", tga);
    auto font = Owned(fontLoad(name.c_str()));
    ASSERT_TRUE(font) << tga;
    EXPECT_EQ(font->lineHeight, 7);
    EXPECT_EQ(font->sheet->width, 64);
    EXPECT_EQ(font->glyphs['1'].x, 4);
    if (tga) {
      EXPECT_NE(dynamic_cast<imgAlpha*>(font->sheet), nullptr);
      EXPECT_EQ(Rgb(font->sheet, 4, 0), kRed);
    } else {
      EXPECT_NE(dynamic_cast<imgRowCTy*>(font->sheet), nullptr);
      EXPECT_EQ(Rgb(font->sheet, 0, 1), kGreen);
    }
  }
}

TEST(FontFiles, MissingFilesAreReported) {
  ReportRecorder reports;
  decodetest::TempDir dir;
  const std::string name = (dir.path / "none").string();
  EXPECT_EQ(fontLoad(name.c_str()), nullptr);
  EXPECT_EQ(reports.Texts(), std::vector<std::string>{"Font's file not found : " + name + ".fda"});
  // A data file without any sheet.
  dir.write("nosheet.fda", FontSpec().Build());
  const std::string bare = (dir.path / "nosheet").string();
  // The data file loads but no sheet exists, so the report names the ".fnt" path.
  EXPECT_EQ(fontLoad(bare.c_str()), nullptr);
  EXPECT_EQ(reports.Texts(), std::vector<std::string>{"Font's file not found : " + bare + ".fnt"});
  // A short data file.
  dir.write("short.fda", Bytes(100, 0));
  const std::string shortName = (dir.path / "short").string();
  EXPECT_EQ(fontLoad(shortName.c_str()), nullptr);
  EXPECT_EQ(reports.Texts(), std::vector<std::string>{"Wrong font's version : " + shortName});
}

// Lookup ignores letter case, so "DIGITS" finds the cached "digits" font. The reference count
// rises to 2, while each sprite keeps the name it was given. When both sprites are gone the cache
// is empty.
TEST(FontCache, SharesByNameAndReleases) {
  decodetest::TempDir dir;
  const std::string name = WriteFont(dir, "digits");
  fontCacheInit();
  {
    auto first = std::make_unique<sprDfStrCTy>();
    sprDfStrCTy second;
    EXPECT_EQ(first->AddFont(name.c_str()), 0);
    // Another letter case of the same name: from the cache, no file read.
    const std::string upper = (dir.path / "DIGITS").string();
    EXPECT_EQ(second.AddFont(upper.c_str()), 0);
    ASSERT_NE(first->fonts[0], nullptr);
    EXPECT_EQ(first->fonts[0], second.fonts[0]);
    EXPECT_EQ(fontCacheCount(), 1);
    EXPECT_EQ(fontCacheRefs(second.fonts[0]), 2);
    EXPECT_EQ(second.fontNames[0], upper);
    first.reset();
    EXPECT_EQ(fontCacheRefs(second.fonts[0]), 1);
  }
  EXPECT_EQ(fontCacheCount(), 0);
  // After the cache is gone releasing does nothing; a second free is harmless.
  fontDataFile* kept = fontGet("%s", name.c_str());
  ASSERT_NE(kept, nullptr);
  fontCacheFree();
  fontRelease(kept);
  fontCacheFree();
  EXPECT_EQ(fontCacheCount(), 0);
}

// The cache is set up before the font files are written. BlitScope routes draws through the
// software blitter for the whole test, and TearDown frees the cache.
class TextSprite : public ::testing::Test {
 protected:
  void SetUp() override {
    fontCacheInit();
    name = WriteFont(dir, "text");
  }
  void TearDown() override { fontCacheFree(); }
  BlitScope blit;
  decodetest::TempDir dir;
  std::string name;
};

// "11" is 8 wide, so centring puts the offset at 8 / 2 = 4 and right alignment at 8. "1 " is 9
// wide and centres at 9 / 2 = 4. GetRect moves left by the offset.
TEST_F(TextSprite, MeasuresAndAligns) {
  sprDfStrCTy spr;
  spr.Printf("%d", 11);
  // With no font yet the text cannot be measured and the width stays 0.
  EXPECT_EQ(spr.width, 0);  // no font yet
  spr.AddFont(name.c_str());
  spr.Move(50, 20);
  struct Case {
    int align;
    const char* text;
    int width, xOffset;
  } cases[] = {
      {sprALIGN_LEFT, "11", 8, 0},   {sprALIGN_CENTER, "11", 8, 4}, {sprALIGN_RIGHT, "11", 8, 8},
      {sprALIGN_CENTER, "1 ", 9, 4},  // odd width rounds toward zero
  };
  for (const Case& c : cases) {
    spr.SetAlign(c.align);
    spr.Printf("%s", c.text);
    EXPECT_STREQ(spr.text, c.text);
    EXPECT_EQ(spr.width, c.width) << c.text;
    EXPECT_EQ(spr.height, 7);
    EXPECT_EQ(spr.xOffset, c.xOffset) << c.align;
    const imgRect r = spr.GetRect();
    EXPECT_EQ(r.x, 50 - c.xOffset);
    EXPECT_EQ(r.y, 20);
  }
  spr.SetAlign(9);  // unknown: the offset stays
  EXPECT_EQ(spr.xOffset, 4);
}

TEST_F(TextSprite, DrawsGlyphsThroughTheKey) {
  sprsCTy set;
  set.SetupDirtyGrid(32, 16);
  sprDfStrCTy spr;
  spr.AddFont(name.c_str());
  set.Add(&spr);
  spr.SetAlign(sprALIGN_LEFT);
  spr.Move(2, 3);
  spr.Printf("1A B\t%c", '?');
  spr.Show();
  MemImage target(32, 16, pel_FMT_X8R8G8B8);
  target.FillAll(0x123456);
  set.Draw(&target, 0, 0, nullptr);
  // Pens: '1' 0, 'A' 4, ' ' 10, 'B' (default glyph) 15, tab 20, '?' 22.
  auto expected = [](int x, int y) -> uint32_t {
    const int u = x - 2, v = y - 3;
    if (v >= 0 && v < 5 && u >= 0 && u < 2) return kRed;
    if (v >= 0 && v < 6 && u >= 4 && u < 8) return kBlue;
    // 'B' and '?' both draw the default glyph. Its top-left pel is the key, so (15, 0) and (22, 0)
    // keep the background.
    if (v >= 0 && v < 5 && ((u >= 15 && u < 18) || (u >= 22 && u < 25)) && !(v == 0 && (u == 15 || u == 22)))
      return kGreen;
    return 0x123456;
  };
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x)
      ASSERT_EQ(*reinterpret_cast<uint32_t*>(target.At(x, y)) & 0xFFFFFF, expected(x, y)) << x << "," << y;
  // spr is destroyed before set, so it is taken out of the set while both still live.
  set.Remove(&spr);
}

TEST_F(TextSprite, DrawStringClipsToTheRectangle) {
  auto font = Owned(fontLoad(name.c_str()));
  ASSERT_TRUE(font);
  MemImage target(16, 8, pel_FMT_X8R8G8B8);
  imgDrawPrm prm;
  prm.mode = dm_ALPHA;
  // Clip from text column 5 to 6: only the middle of 'A'.
  const imgRect clip = {5, 1, 2, 3};
  fontDrawString(font.get(), "1A1", 0, 0, &clip, &target, &prm);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool in = x >= 5 && x < 7 && y >= 1 && y < 4;
      ASSERT_EQ(*reinterpret_cast<uint32_t*>(target.At(x, y)) & 0xFFFFFF, in ? kBlue : 0u) << x << "," << y;
    }
}
