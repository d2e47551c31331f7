// Test helpers of the bitmap fonts: a font data file built in memory, a
// glyph sheet with coloured glyphs on a magenta key, and TGA writing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/font.h"
#include "gfx/img_row.h"

namespace fonttest {

using Bytes = std::vector<uint8_t>;

inline void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// Colours (B, G, R) of the sheet.
constexpr uint32_t kKey = 0xFF00FF, kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

// The font: default glyph '?' at x 1 (3 x 5, green but its top-left pel), '1' at x 6 (2 x 5,
// red), 'A' at x 10 (4 x 6, blue); every other code shares the default
// glyph's x. Spacing 1, space width 4, line height 7.
struct FontSpec {
  uint32_t magic = fontMAGIC;
  int32_t defaultGlyph = '?';
  int32_t spacing = 1, spaceWidth = 4, lineHeight = 7;
  fontGlyph glyphs[256];
  FontSpec() {
    for (auto& g : glyphs) g = {1, 0, 3, 5};
    glyphs['1'] = {6, 0, 2, 5};
    glyphs['A'] = {10, 0, 4, 6};
  }
  Bytes Build() const {
    Bytes b(fontFILE_SIZE, 0);
    Put32(b, 0, magic);
    Put32(b, 4, uint32_t(defaultGlyph));
    Put32(b, 8, uint32_t(spacing));
    Put32(b, 12, uint32_t(spaceWidth));
    Put32(b, 16, uint32_t(lineHeight));
    Put32(b, 20, 0xDEADBEEF);
    Put32(b, 24, 0x11111111);
    for (int c = 0; c < 256; ++c) {
      const size_t at = size_t(fontGLYPHS_OFFSET + 16 * c);
      Put32(b, at, uint32_t(glyphs[c].x));
      Put32(b, at + 4, uint32_t(glyphs[c].y));
      Put32(b, at + 8, uint32_t(glyphs[c].w));
      Put32(b, at + 12, uint32_t(glyphs[c].h));
    }
    Put32(b, fontSHEET2_OFFSET, 0x22222222);
    return b;
  }
};

// Colour of sheet pel (x, y) of a 20 x 8 sheet.
inline uint32_t SheetColour(int x, int y) {
  if (x == 1 && y == 0) return kKey;  // the default glyph's corner: the key once repacked
  if (x >= 1 && x < 4 && y < 5) return kGreen;
  if (x >= 6 && x < 8 && y < 5) return kRed;
  if (x >= 10 && x < 14 && y < 6) return kBlue;
  return kKey;
}

// The sheet as a plain R8G8B8 image.
inline void MakeSheet(imgRowCTy& img) {
  const imgPelFmt fmt(pel_FMT_R8G8B8);
  img.SetSize(20, 8, &fmt);
  img.Lock(nullptr, img_LOCK_RW);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 20; ++x) {
      uint8_t* p = img.data + (size_t(y) * img.pitch + x) * 3;
      const uint32_t c = SheetColour(x, y);
      p[0] = uint8_t(c);
      p[1] = uint8_t(c >> 8);
      p[2] = uint8_t(c >> 16);
    }
  img.Unlock();
}

// The sheet as a 32-bit bottom-up TGA file; key pels get alpha 0.
inline Bytes SheetTga() {
  Bytes b(18, 0);
  b[2] = 2;
  b[12] = 20;
  b[14] = 8;
  b[16] = 32;
  b[17] = 0x08;
  for (int y = 7; y >= 0; --y)
    for (int x = 0; x < 20; ++x) {
      const uint32_t c = SheetColour(x, y);
      b.push_back(uint8_t(c));
      b.push_back(uint8_t(c >> 8));
      b.push_back(uint8_t(c >> 16));
      b.push_back(c == kKey ? 0 : 255);
    }
  return b;
}

}  // namespace fonttest
