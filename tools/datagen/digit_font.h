// The "big-digits" font of the number displays: large outlined digits drawn
// from stroke skeletons into a keyed glyph sheet, and the 4128-byte font
// data file that describes the glyphs in the sheet.
#pragma once
#include <array>
#include <string_view>

#include "tools/datagen/bytes.h"
#include "tools/datagen/raster.h"

namespace datagen {

struct GlyphBox {
  int x = 0, y = 0, w = 0, h = 0;
};

struct DigitFont {
  Picture24 sheet;                 // pel (0, 0) is the key colour
  std::array<GlyphBox, 256> glyphs{};
  int defaultGlyph = ' ';
  int spacing = 0;
  int spaceWidth = 0;
  int lineHeight = 0;
};

constexpr uint32_t kFontMagic = 0x01746E66;
constexpr size_t kFontDataSize = 4128;

// Draws the digits 0-9 and '-' (anti-aliased against the display colour).
DigitFont makeDigitFont(Rgb displayColour);

// The font data file: header, 256 glyph records, trailing sheet slot.
Bytes encodeFontData(const DigitFont& font);

// Advance of a text in the font, as the text sprite measures it (the sum of
// glyph width + 1 and spacing per character, one spacing less).
int fontTextWidth(const DigitFont& font, std::string_view text);

}  // namespace datagen
