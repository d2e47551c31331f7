// The text sprite sprDfStrCTy: fonts from the font cache, printf-formatted
// text, measuring with alignment, and drawing the part of the text under
// the source rectangle.
#include "gfx/spr_text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>

#include "base/mem.h"
#include "base/strfmt.h"

sprDfStrCTy::~sprDfStrCTy() {
  // Releases the cache reference AddFont took for each entry.
  for (fontDataFile* font : fonts) fontRelease(font);
  memFree(text);
}

int sprDfStrCTy::AddFont(const char* fileName) {
  const std::string name = fileName ? fileName : "";
  // The name and the font slot are kept even when fontGet fails, so fonts and fontNames stay
  // index-aligned with the returned count.
  fontNames.push_back(name);
  // The name is a plain name, not a format: pass it through "%s".
  fonts.push_back(fontGet("%s", name.c_str()));
  return fontCount++;
}

void sprDfStrCTy::SetAlign(int32_t alignment) {
  // Marked before and after the change so both the old and the new area get redrawn.
  Invalidate();
  align = alignment;
  Measure();
  Invalidate();
}

void sprDfStrCTy::Printf(const char* format, ...) {
  Invalidate();
  char buf[256];
  va_list args;
  va_start(args, format);
  strFormatV(buf, sizeof buf, format ? format : "", args);
  va_end(args);
  char* copy = strDup(buf);
  // When the copy fails the old text stays, and it is still measured and marked.
  if (copy) {
    memFree(text);
    text = copy;
  }
  Measure();
  Invalidate();
}

void sprDfStrCTy::Measure() {
  const fontDataFile* font = curFont >= 0 && curFont < int32_t(fonts.size()) ? fonts[size_t(curFont)] : nullptr;
  if (!text || !font) {
    width = 0;
    return;
  }
  // The sum runs in 64 bits and is clamped into the int32_t range.
  width = int32_t(std::clamp<int64_t>(int64_t(fontTextWidth(font, text)) + font->spacing, INT32_MIN, INT32_MAX));
  height = font->lineHeight;
  // Any other alignment value keeps the old x offset; centred, width 81 gives 40.
  if (align == sprALIGN_LEFT)
    xOffset = 0;
  else if (align == sprALIGN_CENTER)
    xOffset = width / 2;
  else if (align == sprALIGN_RIGHT)
    xOffset = width;
}

imgRect sprDfStrCTy::GetRect() { return {x - xOffset, y - yOffset, width, height}; }

void sprDfStrCTy::Draw() {
  const fontDataFile* font = curFont >= 0 && curFont < int32_t(fonts.size()) ? fonts[size_t(curFont)] : nullptr;
  DrawString(font, text, -xOffset, -yOffset);
}

void sprDfStrCTy::DrawString(const fontDataFile* font, const char* str, int32_t px, int32_t py) {
  if (!str || !font || !target) return;
  const int64_t areaWidth = int64_t(fontTextWidth(font, str)) + font->spacing;
  // The text's area in sprite coordinates is cut by srcRect and then moved to be relative to the
  // text's top left before it is passed on; the drawing point adds the sprite's origin in the
  // target.
  const imgRect areaRect = {px, py, int(std::clamp<int64_t>(areaWidth, 0, INT32_MAX)), font->lineHeight};
  imgRect r = imgRect::Intersect(areaRect, srcRect);
  if (r.Empty()) return;
  r.x -= px;
  r.y -= py;
  imgDrawPrm prm;
  prm.mode = dm_ALPHA;
  fontDrawString(font, str, targetX + px, targetY + py, &r, target, &prm);
}
