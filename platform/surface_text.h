// Text on surfaces: a small drawing context as the frame-rate line uses it
// (text and background colours, opaque or transparent background, text at
// a point) with a built-in 6 x 10 bitmap font. Colours are 0x00BBGGRR (red
// in the low byte).
#pragma once
#include <cstdint>

namespace plat {

class TextDC;

enum : int { TRANSPARENT = 1, OPAQUE = 2 };
constexpr uint32_t CLR_INVALID = 0xFFFFFFFFu;

constexpr int kFontCellWidth = 6;
constexpr int kFontCellHeight = 10;

// Each returns the previous value (CLR_INVALID, or 0 for the mode, when dc
// is null).
uint32_t set_text_color(TextDC* dc, uint32_t colorref);
uint32_t set_bk_color(TextDC* dc, uint32_t colorref);
int set_bk_mode(TextDC* dc, int mode);
// Origin added to every position (starts at 0, 0).
bool set_viewport_org(TextDC* dc, int x, int y);
// Draws len characters of text with their top-left at (x, y), clipped to
// the surface. Characters outside printable ASCII draw as a box.
bool text_out(TextDC* dc, int x, int y, const char* text, int len);
// Width and height of a text in pels.
int text_width(int len);

// Glyph rows of a character: bit 4 is the leftmost column, 8 rows (the
// last for descenders). Unknown characters give the box glyph.
const uint8_t* font_glyph(unsigned char c);

}  // namespace plat
