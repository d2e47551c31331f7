// Bitmap fonts: the font data file, the glyph sheet, repacking and the font
// cache.
//
// A font is the data file "<name>.fda" and a picture of its glyphs, the
// sheet: "<name>.fnt" (a BMP file), "<name>.bmp" or "<name>.tga". The data
// file holds 4128 bytes, little-endian int32 fields:
//
//   0     magic 0x01746E66 ("fnt" and 1)
//   4     default glyph (0..255): stands for absent characters
//   8     spacing: pels added after every character
//   12    width of the space character
//   16    line height
//   20    not read
//   24    sheet slot (4 bytes in the file)
//   28    256 glyph records {x, y, w, h} of 16 bytes, for codes 0..255
//   4124  second sheet slot
//
// A glyph whose x equals the default glyph's x (other than the default
// glyph itself) is absent and shows the default glyph's picture. When a
// font is loaded its glyphs are repacked into a new sheet whose width is a
// power of two and the records are rewritten to point into it; the sheet's
// colour key is its pel at (0, 0).
//
// Fonts are shared through a cache with reference counts:
//
//   fontCacheInit();
//   fontDataFile* f = fontGet("DATA/%s", "digits");  // one reference
//   fontDrawString(f, "123", x, y, &clip, target, &prm);
//   fontRelease(f);
//   fontCacheFree();
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/rect.h"
#include "gfx/img.h"

enum : uint32_t { fontMAGIC = 0x01746E66 };
enum : int {
  fontFILE_SIZE = 4128,
  fontGLYPHS_OFFSET = 28,
  fontGLYPH_BYTES = 16,
  fontSHEET2_OFFSET = 4124,
  fontGLYPH_COUNT = 256,
};

struct fontGlyph {
  int32_t x, y, w, h;
};

// A font in memory: the data file's fields, with both sheet slots holding
// the sheet image (owned, the same image in both).
struct fontDataFile {
  uint32_t magic;
  int32_t defaultGlyph;
  int32_t spacing;
  int32_t spaceWidth;
  int32_t lineHeight;
  int32_t unused;
  imgCTy* sheet;
  fontGlyph glyphs[fontGLYPH_COUNT];
  imgCTy* sheet2;
};

// Reads the data file's bytes field by field into *out (sheet slots null).
// 0; -1 when fewer than 4128 bytes are given; -2 for a wrong magic; -3 for
// a default glyph outside 0..255. Nothing is reported.
int fontParseData(const uint8_t* bytes, size_t size, fontDataFile* out);
// Whether every glyph record lies inside a sheet of width x height pels
// (non-negative fields, x < width, x + w <= width, y + h <= height).
bool fontGlyphsInSheet(const fontDataFile* font, int width, int height);

// A font from the data file's bytes and a sheet already read into a plain
// image (not taken): parsed, checked against the sheet, repacked into a new
// imgRowCTy (or imgAlpha when alphaSheet is set), keyed. Null after a
// report at error level naming `name`: "Wrong font's version : %s" for a
// wrong magic, a default glyph outside 0..255, a file shorter than 4128
// bytes or glyph records outside the sheet.
fontDataFile* fontFromData(const uint8_t* bytes, size_t size, imgCTy* source, int alphaSheet, const char* name);

// Loads "<name>.fda" and its sheet. Null after a report: "Font's file not
// found : %s" (the .fda name, or the .fnt name when no sheet exists) or the
// reports of fontFromData.
fontDataFile* fontLoad(const char* name);
// Deletes the sheet image(s) and frees the font.
void fontFree(fontDataFile* font);

// The font of the formatted name (case ignored) from the cache with one
// more reference, or loaded into it with one reference; null on failure.
// Without a cache the font is created (and cached) all the same.
fontDataFile* fontGet(const char* format, ...);
// One reference less when the cache exists and holds the font; the font
// is freed at 0.
void fontRelease(fontDataFile* font);
// Creates the cache unless it exists.
void fontCacheInit();
// Frees every cached font and the cache; a second call does nothing.
void fontCacheFree();
// Number of cached fonts, and the references to a font (0: not cached).
int fontCacheCount();
int fontCacheRefs(const fontDataFile* font);

// Advance of character c: the space width for ' ', 1 for a tab, else the
// glyph's w + 1 (held to the sheet's right edge).
int fontCharWidth(const fontDataFile* font, unsigned char c);
// Height of character c's glyph.
int fontCharHeight(const fontDataFile* font, unsigned char c);
// Sum of (advance + spacing) over the text minus one spacing; 0 for a null
// font or text or an empty text.
int fontTextWidth(const fontDataFile* font, const char* text);
// Draws the text with its left edge at x and its top at y of the target,
// limited to the clip rectangle in text coordinates (0, 0 at the text's
// top left). Spaces and tabs draw nothing.
void fontDrawString(const fontDataFile* font, const char* text, int x, int y, const imgRect* clip, imgCTy* target,
                    const imgDrawPrm* prm);

// Repacks the glyphs of a font whose records point into `source` into the
// font's sheet (sized and filled here) and rewrites the records. The
// records must lie inside the source (fontGlyphsInSheet). 0, or -1 when
// the sheet could not be sized.
int fontPackGlyphs(fontDataFile* font, imgCTy* source);
// The sheet's colour key becomes its pel at (0, 0).
void fontSetSheetKey(fontDataFile* font);
