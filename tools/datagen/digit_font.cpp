// Big digits: stroke skeletons, the glyph sheet and the font data file.
#include "tools/datagen/digit_font.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace datagen {

namespace {

// A 22 x 36 design box offset by 4 leaves 4 pels on the left and 6 on the right, and 4 at the top
// and 6 at the bottom, for the outline and shadow.
constexpr int kCellW = 30, kCellH = 46;      // one glyph's box
constexpr float kInnerX = 4, kInnerY = 4;    // skeleton origin in the box
constexpr float kStroke = 3.3f;              // half the stroke width
constexpr float kOutline = 2.0f;

struct Pt {
  float x, y;
};
using Stroke = std::vector<Pt>;

// Returns n + 1 points from angle a0 to a1 in degrees. With y pointing down, rising angles turn
// clockwise on screen. Ranges past 360, such as 195 to 380, keep turning.
Stroke arc(float cx, float cy, float rx, float ry, float a0, float a1, int n = 24) {
  Stroke s;
  for (int i = 0; i <= n; ++i) {
    float a = (a0 + (a1 - a0) * i / n) * 3.14159265f / 180.f;
    s.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
  }
  return s;
}

// distance() treats consecutive points as segments, so joining also draws a segment from a's last
// point to b's first.
Stroke join(Stroke a, const Stroke& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Skeletons in a 22 x 36 design box, y down.
std::vector<Stroke> skeleton(char c) {
  switch (c) {
    case '0': return {arc(11, 18, 8.5f, 15, 0, 360, 40)};
    case '1': return {{{5, 7.5f}, {12.5f, 2.5f}, {12.5f, 33.5f}}};
    case '2': return {join(arc(11, 10.5f, 8, 8, 195, 380), {{3, 33.5f}, {19.5f, 33.5f}})};
    case '3': return {arc(10.5f, 10, 7.5f, 7.5f, 205, 450), arc(10.5f, 25, 8.5f, 8.5f, 270, 515)};
    case '4': return {{{16, 33.5f}, {16, 2.5f}, {2.5f, 24}, {20, 24}}};
    case '5': return {join({{18.5f, 2.5f}, {5, 2.5f}, {4, 16}}, arc(11, 23.5f, 8.5f, 10, 232, 510))};
    case '6':
      return {{{17, 3}, {12, 3.5f}, {7.3f, 7}, {4.2f, 13}, {2.8f, 20}, {2.6f, 24}},
              arc(11, 24.5f, 8.4f, 9.3f, 0, 360, 40)};
    case '7': return {{{2.5f, 2.5f}, {19.5f, 2.5f}, {8, 33.5f}}};
    case '8': return {arc(11, 9.5f, 6.8f, 7, 0, 360, 32), arc(11, 25.2f, 8.3f, 8.3f, 0, 360, 36)};
    case '9': {
      // '9' is '6' turned half a circle about the design centre (11,18). For example, (17,3)
      // becomes (5,33).
      std::vector<Stroke> s = skeleton('6');
      for (Stroke& st : s)
        for (Pt& p : st) p = {22 - p.x, 36 - p.y};
      return s;
    }
    case '-': return {{{5, 19}, {17, 19}}};
    default: return {};
  }
}

// The least distance to any segment. A one-point or empty stroke adds none, and an empty set gives
// 1e9, so nothing is inked.
float distance(const std::vector<Stroke>& strokes, float x, float y) {
  float d = 1e9f;
  for (const Stroke& s : strokes)
    for (size_t i = 0; i + 1 < s.size(); ++i)
      d = std::min(d, sdSegment(x, y, s[i].x, s[i].y, s[i + 1].x, s[i + 1].y));
  return d;
}

}  // namespace

DigitFont makeDigitFont(Rgb displayColour) {
  DigitFont f;
  // Sets the sheet slots: space in slot 0, '-' in slot 1, and the digits from slot 2.
  const std::string_view order = " -0123456789";  // the default glyph first
  const int pitch = kCellW + 4;
  // 2 + 12 * 34 + 4 = 414 pels wide and 50 high. Each slot's 4 spare pels keep neighbouring glyphs
  // and their shadows apart.
  const int sheetW = 2 + static_cast<int>(order.size()) * pitch + 4;
  const int sheetH = kCellH + 4;
  Layer layer(sheetW, sheetH);
  f.spaceWidth = 16;
  f.lineHeight = kCellH;
  f.spacing = 0;
  f.defaultGlyph = ' ';
  for (size_t i = 0; i < order.size(); ++i) {
    const char c = order[i];
    // The space's box is only 16 wide and it has no strokes, so its slot stays empty.
    GlyphBox box{2 + static_cast<int>(i) * pitch, 2, c == ' ' ? f.spaceWidth : kCellW, kCellH};
    f.glyphs[static_cast<unsigned char>(c)] = box;
    const std::vector<Stroke> strokes = skeleton(c);
    if (strokes.empty()) continue;
    const float ox = box.x + kInnerX, oy = box.y + kInnerY;
    // Turns sheet coordinates into design-box coordinates before measuring.
    auto d = [&](float x, float y) { return distance(strokes, x - ox, y - oy); };
    const int x0 = box.x, y0 = box.y, x1 = box.x + box.w, y1 = box.y + box.h;
    // Soft shadow, dark outline, then the gradient face with a light rim.
    layer.shape([&](float x, float y) { return d(x - 1.5f, y - 2.f) - kStroke - kOutline; },
                [](float, float) { return rgb(0, 0, 0); }, 0.55f, 2.5f, x0, y0, x1, y1);
    // The outline reaches kStroke + kOutline = 5.3 pels from the skeleton.
    layer.shape([&](float x, float y) { return d(x, y) - kStroke - kOutline; },
                [](float, float) { return rgb(46, 26, 12); }, 1.f, 1.f, x0, y0, x1, y1);
    layer.shape([&](float x, float y) { return d(x, y) - kStroke; },
                [&](float, float y) {
                  // t runs from 0 at the design box top to 1 at its bottom. For example, t = 0.25
                  // gives halfway between the top and mid colours.
                  float t = clamp01((y - oy) / 36.f);
                  Rgb top = rgb(255, 251, 228), mid = rgb(255, 214, 110), bottom = rgb(246, 150, 40);
                  return t < 0.5f ? mix(top, mid, t * 2) : mix(mid, bottom, (t - 0.5f) * 2);
                },
                1.f, 1.f, x0, y0, x1, y1);
    // The rim is where a core thinned to 45% overlaps the full stroke moved 1.2 pels up and left.
    layer.shape([&](float x, float y) { return std::max(d(x, y) - kStroke * 0.45f, d(x + 1.2f, y + 1.2f) - kStroke); },
                [](float, float) { return rgb(255, 255, 255); }, 0.35f, 1.f, x0, y0, x1, y1);
  }
  // The sheet is flattened over the display colour, which the header names as the colour the glyph
  // edges are anti-aliased against.
  f.sheet = layer.flattenKeyed([&](int, int) { return displayColour; }, 0.08f);
  // Every character the font does not draw shares the default glyph.
  for (int c = 0; c < 256; ++c)
    if (f.glyphs[c].w == 0) f.glyphs[c] = f.glyphs[f.defaultGlyph];
  return f;
}

Bytes encodeFontData(const DigitFont& font) {
  ByteWriter w;
  // Seven header words, 256 records of four words and one trailing word: 28 + 4096 + 4 = 4128
  // bytes, which is kFontDataSize.
  w.le32(kFontMagic);
  w.le32(font.defaultGlyph);
  // A negative spacing is stored as its two's-complement bit pattern.
  w.le32(static_cast<uint32_t>(font.spacing));
  w.le32(font.spaceWidth);
  w.le32(font.lineHeight);
  w.le32(0);  // not read
  w.le32(0);  // sheet slot
  for (const GlyphBox& g : font.glyphs) {
    w.le32(g.x);
    w.le32(g.y);
    w.le32(g.w);
    w.le32(g.h);
  }
  w.le32(0);  // second sheet slot
  return w.take();
}

int fontTextWidth(const DigitFont& font, std::string_view text) {
  int width = 0;
  for (char c : text) {
    // For "12" with 30-wide glyphs and spacing 0, each glyph adds 31, giving 62. The last spacing
    // is taken off, and an empty text gives 0.
    width += (c == ' ' ? font.spaceWidth : font.glyphs[static_cast<unsigned char>(c)].w + 1) + font.spacing;
  }
  return text.empty() ? 0 : width - font.spacing;
}

}  // namespace datagen
