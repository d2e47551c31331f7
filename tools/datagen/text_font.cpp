// The 5 x 9 bitmap font and the text drawing over it.
#include "tools/datagen/text_font.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace datagen {

namespace {

// Pairs a character with its row string; fontRow decodes the string on every call.
struct Glyph {
  char c;
  const char* rows;  // up to 9 rows of two hex digits, separated by blanks
};

// Each row: five pels, bit 4 the leftmost.
constexpr Glyph kGlyphs[] = {
    {'0', "0E 11 13 15 19 11 0E"}, {'1', "04 0C 04 04 04 04 0E"}, {'2', "0E 11 01 02 04 08 1F"},
    {'3', "1F 02 04 02 01 11 0E"}, {'4', "02 06 0A 12 1F 02 02"}, {'5', "1F 10 1E 01 01 11 0E"},
    {'6', "06 08 10 1E 11 11 0E"}, {'7', "1F 01 02 04 08 08 08"}, {'8', "0E 11 11 0E 11 11 0E"},
    {'9', "0E 11 11 0F 01 02 0C"},
    {'A', "0E 11 11 11 1F 11 11"}, {'B', "1E 11 11 1E 11 11 1E"}, {'C', "0E 11 10 10 10 11 0E"},
    {'D', "1C 12 11 11 11 12 1C"}, {'E', "1F 10 10 1E 10 10 1F"}, {'F', "1F 10 10 1E 10 10 10"},
    {'G', "0E 11 10 17 11 11 0F"}, {'H', "11 11 11 1F 11 11 11"}, {'I', "0E 04 04 04 04 04 0E"},
    {'J', "07 02 02 02 02 12 0C"}, {'K', "11 12 14 18 14 12 11"}, {'L', "10 10 10 10 10 10 1F"},
    {'M', "11 1B 15 15 11 11 11"}, {'N', "11 11 19 15 13 11 11"}, {'O', "0E 11 11 11 11 11 0E"},
    {'P', "1E 11 11 1E 10 10 10"}, {'Q', "0E 11 11 11 15 12 0D"}, {'R', "1E 11 11 1E 14 12 11"},
    {'S', "0F 10 10 0E 01 01 1E"}, {'T', "1F 04 04 04 04 04 04"}, {'U', "11 11 11 11 11 11 0E"},
    {'V', "11 11 11 11 0A 0A 04"}, {'W', "11 11 11 15 15 15 0A"}, {'X', "11 11 0A 04 0A 11 11"},
    {'Y', "11 11 11 0A 04 04 04"}, {'Z', "1F 01 02 04 08 10 1F"},
    {'a', "00 00 0E 01 0F 11 0F"}, {'b', "10 10 16 19 11 11 1E"}, {'c', "00 00 0E 10 10 11 0E"},
    {'d', "01 01 0D 13 11 11 0F"}, {'e', "00 00 0E 11 1F 10 0E"}, {'f', "06 09 08 1C 08 08 08"},
    {'g', "00 00 0F 11 11 11 0F 01 0E"}, {'h', "10 10 16 19 11 11 11"}, {'i', "04 00 0C 04 04 04 0E"},
    {'j', "02 00 06 02 02 02 02 12 0C"}, {'k', "10 10 12 14 18 14 12"}, {'l', "0C 04 04 04 04 04 0E"},
    {'m', "00 00 1A 15 15 15 15"}, {'n', "00 00 16 19 11 11 11"}, {'o', "00 00 0E 11 11 11 0E"},
    {'p', "00 00 1E 11 11 11 1E 10 10"}, {'q', "00 00 0F 11 11 11 0F 01 01"}, {'r', "00 00 16 19 10 10 10"},
    {'s', "00 00 0F 10 0E 01 1E"}, {'t', "08 08 1C 08 08 09 06"}, {'u', "00 00 11 11 11 13 0D"},
    {'v', "00 00 11 11 11 0A 04"}, {'w', "00 00 11 11 15 15 0A"}, {'x', "00 00 11 0A 04 0A 11"},
    {'y', "00 00 11 11 11 11 0F 01 0E"}, {'z', "00 00 1F 02 04 08 1F"},
    {'!', "04 04 04 04 04 00 04"}, {'\'', "04 04 08"}, {'"', "0A 0A"}, {'(', "02 04 08 08 08 04 02"},
    {')', "08 04 02 02 02 04 08"}, {',', "00 00 00 00 00 0C 04 08"}, {'-', "00 00 00 1F"},
    {'.', "00 00 00 00 00 0C 0C"}, {'/', "01 01 02 04 08 10 10"}, {':', "00 0C 0C 00 0C 0C"},
    {';', "00 0C 0C 00 0C 04 08"}, {'?', "0E 11 01 02 04 00 04"}, {'+', "00 04 04 1F 04 04"},
    {'=', "00 00 1F 00 1F"},
};

}  // namespace

// Reads only digits and capital letters; any other character counts as 0.
static int hexValue(char h) {
  if (h >= '0' && h <= '9') return h - '0';
  if (h >= 'A' && h <= 'F') return h - 'A' + 10;
  return 0;
}

// Linear search where the first match wins; the result is nullptr for a character not in the
// table, the blank included.
static const char* glyphRows(char c) {
  for (const Glyph& g : kGlyphs)
    if (g.c == c) return g.rows;
  return nullptr;
}

// The blank has no glyph, yet it counts as held: fontRow returns 0 for it, so it advances without
// drawing.
bool fontHas(char c) { return c == ' ' || glyphRows(c) != nullptr; }

unsigned fontRow(char c, int row) {
  const char* rows = glyphRows(c);
  if (!rows || row < 0 || row >= kFontRows) return 0;
  // Rows are pairs of hex digits separated by one blank: row r starts at 3r.
  size_t at = static_cast<size_t>(row) * 3;
  // A glyph with fewer than nine rows has blank lower rows; a seven-row string has length 20, so
  // row 7 (digits at 21 and 22) fails this check and yields 0.
  if (std::strlen(rows) < at + 2) return 0;
  return static_cast<unsigned>(hexValue(rows[at]) * 16 + hexValue(rows[at + 1])) & 0x1F;
}

int textWidth(std::string_view text, int scale) {
  if (text.empty()) return 0;
  // Each character advances six columns, and the trailing gap of the last one is dropped; for
  // example, "AB" at scale 2 gives (12 - 1) * 2 = 22.
  return (static_cast<int>(text.size()) * kFontAdvance - 1) * scale;
}

static bool pelOn(char c, int col, int row) {
  // Anything outside the 5 x 9 cell, the gap column 5 included, reads as off, so the corner test
  // treats a glyph's border as empty.
  if (col < 0 || col >= kFontCols || row < 0 || row >= kFontRows) return false;
  return (fontRow(c, row) >> (kFontCols - 1 - col)) & 1;
}

float sdText(std::string_view text, float x0, float y0, int scale, float px, float py) {
  // Moves the point into unscaled glyph-grid units relative to the text origin.
  float gx = (px - x0) / scale, gy = (py - y0) / scale;
  int index = static_cast<int>(std::floor(gx / kFontAdvance));
  // The result is only ±1, an inside/outside test rather than a distance; drawText's supersampling
  // supplies the anti-aliasing.
  if (index < 0 || index >= static_cast<int>(text.size()) || gy < 0 || gy >= kFontRows) return 1.f;
  char c = text[index];
  float lx = gx - index * kFontAdvance;
  int col = static_cast<int>(std::floor(lx)), row = static_cast<int>(std::floor(gy));
  if (!pelOn(c, col, row)) return 1.f;
  // Round the outer corners of the pel where both neighbours on that side
  // are empty.
  float fx = lx - col, fy = gy - row;
  float r = 0.45f;
  // Picks which quadrant of the pel the point lies in, and thus which corner and neighbours to
  // test.
  int sx = fx < 0.5f ? -1 : 1, sy = fy < 0.5f ? -1 : 1;
  bool open = !pelOn(c, col + sx, row) && !pelOn(c, col, row + sy) && !pelOn(c, col + sx, row + sy);
  if (open) {
    float cx = sx < 0 ? r : 1 - r, cy = sy < 0 ? r : 1 - r;
    bool inCorner = (sx < 0 ? fx < cx : fx > cx) && (sy < 0 ? fy < cy : fy > cy);
    // The arc's centre sits 0.45 in from the corner on each axis; at fx = fy = 0.05 near an open
    // top-left corner, the distance to (0.45, 0.45) is about 0.566 > 0.45, so the point is
    // outside.
    if (inCorner && std::hypot(fx - cx, fy - cy) > r) return 1.f;
  }
  return -1.f;
}

void drawText(Layer& layer, std::string_view text, float x, float y, int scale, const Paint& paint,
              float opacity) {
  // The box starts one pel early and ends three pels past the width, so a fractional origin still
  // covers every touched pel.
  const int x0 = static_cast<int>(std::floor(x)) - 1, y0 = static_cast<int>(std::floor(y)) - 1;
  const int x1 = x0 + textWidth(text, scale) + 3, y1 = y0 + kFontRows * scale + 3;
  // 4 x 4 samples per pel give the coverage.
  for (int py = y0; py < y1; ++py)
    for (int px = x0; px < x1; ++px) {
      int hits = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx)
          if (sdText(text, x, y, scale, px + (sx + 0.5f) / 4, py + (sy + 0.5f) / 4) < 0) ++hits;
      // Coverage is the share of the 16 samples inside; 8 hits at opacity 1 blend at 0.5. The
      // paint is sampled once, at the pel centre.
      if (hits) layer.blend(px, py, paint(px + 0.5f, py + 0.5f), opacity * hits / 16.f);
    }
}

void drawTextShadowed(Layer& layer, std::string_view text, float x, float y, int scale, const Paint& paint,
                      Rgb shadow, float shadowOpacity, float offset) {
  // The shadow is drawn first so the text composites over it; its paint ignores position, and the
  // text itself uses the default opacity of 1.
  drawText(layer, text, x + offset, y + offset, scale, [&](float, float) { return shadow; }, shadowOpacity);
  drawText(layer, text, x, y, scale, paint);
}

}  // namespace datagen
