// Text contexts over surfaces: colours, background mode, origin and text
// drawn with the built-in font, clipped to the surface.
#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/display_internal.h"

namespace plat {

// Only the low 24 bits (0x00BBGGRR) are stored, so any top byte of colorref is dropped; the value
// returned is the stored previous colour.
uint32_t set_text_color(TextDC* dc, uint32_t colorref) {
  if (!dc) return CLR_INVALID;
  return std::exchange(dc->text_color, colorref & 0xFFFFFF);
}

uint32_t set_bk_color(TextDC* dc, uint32_t colorref) {
  if (!dc) return CLR_INVALID;
  return std::exchange(dc->bk_color, colorref & 0xFFFFFF);
}

// Any mode other than TRANSPARENT or OPAQUE returns 0 and leaves the context unchanged; 0 is never
// a valid mode, so callers can tell a refusal from a previous mode.
int set_bk_mode(TextDC* dc, int mode) {
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  return std::exchange(dc->bk_mode, mode);
}

bool set_viewport_org(TextDC* dc, int x, int y) {
  if (!dc) return false;
  dc->org_x = x;
  dc->org_y = y;
  return true;
}

// Zero or negative lengths give 0; for example 5 characters give 30 pels at 6 per cell.
int text_width(int len) { return len > 0 ? len * kFontCellWidth : 0; }

bool text_out(TextDC* dc, int x, int y, const char* text, int len) {
  // A null text is accepted only with len 0; such a call then draws nothing, because cx0 equals
  // cx1, and still returns true.
  if (!dc || !dc->surface || (len > 0 && !text) || len < 0) return false;
  Surface::State& s = *dc->surface;
  if (s.lost) return false;
  PelView v;
  if (!s.view(v) || !v.bpp) return false;
  const uint32_t fg = detail::pack_colorref(v.kind, dc->text_color);
  const uint32_t bg = detail::pack_colorref(v.kind, dc->bk_color);
  const bool opaque = dc->bk_mode == OPAQUE;
  // Positions are widened to 64 bits so that adding the origin and len * cell width cannot
  // overflow int before clamping; for example x -10, origin 0 and len 4 give x0 -10, x1 14, cx0 0,
  // cx1 14.
  const int64_t x0 = static_cast<int64_t>(x) + dc->org_x;
  const int64_t y0 = static_cast<int64_t>(y) + dc->org_y;
  const int64_t x1 = x0 + static_cast<int64_t>(len) * kFontCellWidth, y1 = y0 + kFontCellHeight;
  const int cx0 = static_cast<int>(std::clamp<int64_t>(x0, 0, v.width));
  const int cx1 = static_cast<int>(std::clamp<int64_t>(x1, 0, v.width));
  const int cy0 = static_cast<int>(std::clamp<int64_t>(y0, 0, v.height));
  const int cy1 = static_cast<int>(std::clamp<int64_t>(y1, 0, v.height));
  // Text that lies wholly outside the surface is not an error: it returns true and leaves the
  // changed rectangle untouched.
  if (cx0 >= cx1 || cy0 >= cy1) return true;
  // Row by row, glyph by glyph: the pels of one row of each glyph cell
  // are its ink bits, then blank columns.
  auto draw = [&](auto put) {
    for (int py = cy0; py < cy1; ++py) {
      // row runs from -1 to 8 over the 10-pel cell; rows -1 and 8 read no glyph and take no ink,
      // so only background is drawn there when opaque.
      const int row = static_cast<int>(py - y0) - 1;  // glyph rows sit below one blank row
      uint8_t* line = v.bits + static_cast<size_t>(py) * v.pitch;
      // off is the distance from the text start to the first visible column; x0 -10 gives off 10,
      // glyph 1, col 4, so drawing starts inside the second glyph.
      int64_t off = cx0 - x0;
      int64_t glyph = off / kFontCellWidth;
      int col = static_cast<int>(off % kFontCellWidth);
      unsigned bits = row >= 0 && row < 8 ? font_glyph(static_cast<unsigned char>(text[glyph]))[row] : 0;
      for (int px = cx0; px < cx1; ++px) {
        // Only columns 0 to 4 can carry ink, with bit 4 leftmost; column 5 is the gap between
        // glyphs.
        const bool ink = col < 5 && ((bits >> (4 - col)) & 1);
        if (ink)
          put(line + static_cast<size_t>(px) * v.bpp, fg);
        else if (opaque)
          put(line + static_cast<size_t>(px) * v.bpp, bg);
        // The next glyph is fetched only when another pel follows on this row, so text is never
        // read past the last visible character.
        if (++col == kFontCellWidth && px + 1 < cx1) {
          col = 0;
          ++glyph;
          bits = row >= 0 && row < 8 ? font_glyph(static_cast<unsigned char>(text[glyph]))[row] : 0;
        }
      }
    }
  };
  // 4-byte and 2-byte pels are stored directly; every other depth goes through write_pel.
  switch (v.bpp) {
    case 4: draw([](uint8_t* p, uint32_t pel) { std::memcpy(p, &pel, 4); }); break;
    case 2:
      draw([](uint8_t* p, uint32_t pel) {
        const auto w = static_cast<uint16_t>(pel);
        std::memcpy(p, &w, 2);
      });
      break;
    default: draw([&](uint8_t* p, uint32_t pel) { detail::write_pel(p, v.bpp, pel); }); break;
  }
  // changed grows to the bounding box of every clipped rectangle drawn since touched was last
  // cleared.
  const Rect r{cx0, cy0, cx1, cy1};
  if (!dc->touched) {
    dc->changed = r;
    dc->touched = true;
  } else {
    dc->changed = {std::min(dc->changed.left, r.left), std::min(dc->changed.top, r.top),
                   std::max(dc->changed.right, r.right), std::max(dc->changed.bottom, r.bottom)};
  }
  return true;
}

}  // namespace plat
