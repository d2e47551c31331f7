// A small 5 x 9 bitmap font (capitals and digits in rows 0 to 6, descenders
// in rows 7 and 8) kept as data, and text drawn with it into layers at any
// whole scale, with rounded outer corners and anti-aliased edges.
#pragma once
#include <string_view>

#include "tools/datagen/raster.h"

namespace datagen {

constexpr int kFontCols = 5;
constexpr int kFontRows = 9;
constexpr int kFontAdvance = 6;  // columns per character, gap included
constexpr int kFontCapRows = 7;

// Row bits of character c (bit 4 = leftmost column); blank for characters
// the font does not hold.
unsigned fontRow(char c, int row);
bool fontHas(char c);

// Width in pels of a text at a scale (the last character's gap excluded).
int textWidth(std::string_view text, int scale);

// Distance-like test for a point inside the glyph pels of a text drawn at
// (x, y) with the given scale: < 0 inside.
float sdText(std::string_view text, float x0, float y0, int scale, float px, float py);

// Draws text with its top-left corner at (x, y).
void drawText(Layer& layer, std::string_view text, float x, float y, int scale, const Paint& paint,
              float opacity = 1.f);
// Draws text with a soft drop shadow under it.
void drawTextShadowed(Layer& layer, std::string_view text, float x, float y, int scale, const Paint& paint,
                      Rgb shadow, float shadowOpacity, float offset);

}  // namespace datagen
