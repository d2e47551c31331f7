// Bitmap fonts: reading the font data file, checking its glyph records
// against the glyph sheet, repacking the glyphs into a sheet whose width is
// a power of two, loading a font with its sheet, and measuring and drawing
// text.
#include "gfx/font.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/err.h"
#include "base/mapfile.h"
#include "base/mem.h"
#include "base/strfmt.h"
#include "gfx/img_alpha.h"
#include "gfx/img_row.h"
#include "platform/files.h"

namespace {

// Assembles the four bytes little-endian whatever the host's byte order, so the bytes 66 6E 74 01
// give 0x01746E66, the magic.
int32_t readI32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

const char kNotFound[] = "Font's file not found : %s";
const char kWrongVersion[] = "Wrong font's version : %s";

// A null name is reported as an empty string, so the format's %s always receives a valid pointer.
void reportFont(const char* text, const char* name) {
  errDebugOnRetry(errReport(errLEVEL_ERROR, text, name ? name : ""));
}

// Advance of a glyph in a sheet of the given width while repacking.
int packAdvance(const fontGlyph& g, int sheetWidth) {
  // When the glyph and its one-pel gap would reach the source's last column, the advance is cut to
  // end there. With a sheet 64 wide, x 58 and w 5 give 58 + 5 + 1 = 64 >= 63, so the advance is 64
  // - 58 - 1 = 5 rather than 6.
  if (int64_t(g.x) + g.w + 1 >= int64_t(sheetWidth) - 1) return sheetWidth - g.x - 1;
  return g.w + 1;
}

// The default glyph itself never counts as sharing, so it is packed once and every absent glyph
// reuses its packed record.
bool sharesDefault(const fontDataFile* font, int c) {
  const int d = font->defaultGlyph;
  return c != d && font->glyphs[c].x == font->glyphs[d].x;
}

// Copies the rectangle of a plain source into a plain sheet of the same
// pel kind (a dm_COPY of an image without colour key), held to both.
void copyRect(imgCTy* source, const imgRect& from, imgCTy* sheet, int dx, int dy) {
  // A negative source origin moves the destination right and narrows the copy. For example, from.x
  // -3, w 10 and dx 5 become src.x 0, w 7 and x 8. A negative destination origin then moves the
  // source origin the same way.
  imgRect src = from;
  int x = dx, y = dy;
  // Hold to the source, then to the sheet.
  if (src.x < 0) { x -= src.x; src.w += src.x; src.x = 0; }
  if (src.y < 0) { y -= src.y; src.h += src.y; src.y = 0; }
  if (x < 0) { src.x -= x; src.w += x; x = 0; }
  if (y < 0) { src.y -= y; src.h += y; y = 0; }
  // The width is held to the columns left in both the source and the sheet; an empty result copies
  // nothing and takes no locks.
  int w = std::min({src.w, source->width - src.x, sheet->width - x});
  int h = std::min({src.h, source->height - src.y, sheet->height - y});
  if (w <= 0 || h <= 0) return;
  const int bpp = source->BytesPerPel();
  source->Lock(nullptr, img_LOCK_READ);
  sheet->Lock(nullptr, img_LOCK_RW);
  // Rows are copied only when both locks yielded pels, and both unlocks run either way. Pitch
  // counts pels, so each offset is multiplied by the pel size.
  if (source->data && sheet->data) {
    for (int row = 0; row < h; ++row) {
      std::memcpy(sheet->data + (int64_t(y + row) * sheet->pitch + x) * bpp,
                  source->data + (int64_t(src.y + row) * source->pitch + src.x) * bpp, size_t(w) * bpp);
    }
  }
  sheet->Unlock();
  source->Unlock();
}

// The pels of a plain image as 4-byte B, G, R, A pels (opaque where the
// kind has no alpha).
std::vector<uint8_t> toBgra(imgCTy* img) {
  // The buffer is sized before locking. When the lock gives no pels the loop does not run and
  // every pel stays zero.
  std::vector<uint8_t> out(size_t(img->width) * size_t(img->height) * 4);
  img->Lock(nullptr, img_LOCK_READ);
  const int bpp = img->BytesPerPel();
  for (int y = 0; y < img->height && img->data; ++y) {
    for (int x = 0; x < img->width; ++x) {
      const uint8_t* p = img->data + (int64_t(y) * img->pitch + x) * bpp;
      uint8_t* q = &out[(size_t(y) * img->width + x) * 4];
      // A8R8G8B8 pels are copied as they are. Any other kind goes through X8R8G8B8, whose low
      // three bytes are B, G and R, and its alpha is set to 255.
      if (img->pelFmt.kind == pel_FMT_A8R8G8B8) {
        std::memcpy(q, p, 4);
      } else {
        uint32_t pel = 0;
        std::memcpy(&pel, p, size_t(bpp));
        const uint32_t c = img->pelFmt.PelToColor(pel, pel_FMT_X8R8G8B8);
        q[0] = uint8_t(c);
        q[1] = uint8_t(c >> 8);
        q[2] = uint8_t(c >> 16);
        q[3] = 255;
      }
    }
  }
  img->Unlock();
  return out;
}

}  // namespace

int fontParseData(const uint8_t* bytes, size_t size, fontDataFile* out) {
  // Clearing first leaves the sheet slots null and gives every early return zeroed fields.
  std::memset(out, 0, sizeof *out);
  // Every read below ends before byte 4128 (the glyph records end at 28 + 256 * 16 = 4124), so
  // this one size check covers them all.
  if (!bytes || size < size_t(fontFILE_SIZE)) return -1;
  out->magic = uint32_t(readI32(bytes));
  out->defaultGlyph = readI32(bytes + 4);
  out->spacing = readI32(bytes + 8);
  out->spaceWidth = readI32(bytes + 12);
  out->lineHeight = readI32(bytes + 16);
  out->unused = readI32(bytes + 20);
  for (int c = 0; c < fontGLYPH_COUNT; ++c) {
    const uint8_t* p = bytes + fontGLYPHS_OFFSET + c * fontGLYPH_BYTES;
    out->glyphs[c] = {readI32(p), readI32(p + 4), readI32(p + 8), readI32(p + 12)};
  }
  // The magic is checked only after all fields are read, so *out holds the file's values even on
  // -2.
  if (out->magic != fontMAGIC) return -2;
  // Keeping the default glyph within 0..255 keeps later glyphs[defaultGlyph] lookups inside the
  // array.
  if (out->defaultGlyph < 0 || out->defaultGlyph >= fontGLYPH_COUNT) return -3;
  return 0;
}

bool fontGlyphsInSheet(const fontDataFile* font, int width, int height) {
  for (const fontGlyph& g : font->glyphs) {
    if (g.x < 0 || g.y < 0 || g.w < 0 || g.h < 0) return false;
    // The sums are done in 64 bits so that large fields cannot wrap. x must be below the width
    // even for a glyph of width 0.
    if (g.x >= width || int64_t(g.x) + g.w > width || int64_t(g.y) + g.h > height) return false;
  }
  return true;
}

int fontPackGlyphs(fontDataFile* font, imgCTy* source) {
  const int d = font->defaultGlyph;
  const fontGlyph& dg = font->glyphs[d];
  // a grows to the smallest power of two, at least 32, that covers every glyph's width. The loop
  // doubles it once more before the first layout, so a widest glyph of 40 gives a first try at
  // 128.
  int64_t a = 32;
  for (const fontGlyph& g : font->glyphs)
    while (g.w > a) a *= 2;
  fontGlyph packed[fontGLYPH_COUNT];
  int64_t sheetHeight = 0;
  // Each pass lays the glyphs out in rows of width a. When the resulting height exceeds 4 * a, the
  // width doubles and the layout is redone.
  for (;;) {
    a *= 2;
    std::memset(packed, 0, sizeof packed);
    // The default glyph goes at the origin. The pen starts one gap to its right, and the first row
    // is at least its height.
    packed[d] = {0, 0, dg.w, dg.h};
    int64_t penX = int64_t(dg.w) + 1, penY = 0, rowHeight = dg.h;
    for (int c = 0; c < fontGLYPH_COUNT; ++c) {
      if (c == d || sharesDefault(font, c)) {
        packed[c] = packed[d];
        continue;
      }
      const fontGlyph& g = font->glyphs[c];
      // A new row starts when the glyph plus its gap would reach the sheet width. The row advances
      // by the tallest glyph placed in the previous row.
      if (penX + g.w + 1 >= a) {
        penY += rowHeight;
        penX = 0;
        rowHeight = 0;
      }
      const int adv = packAdvance(g, source->width);
      // The packed width is adv - 1: the glyph's w, or less when packAdvance cut it at the
      // source's edge.
      packed[c] = {int32_t(penX), int32_t(penY), adv - 1, g.h};
      penX += adv;
      rowHeight = std::max<int64_t>(rowHeight, g.h);
    }
    sheetHeight = penY + rowHeight;
    if (sheetHeight <= 4 * a) break;
  }

  imgCTy* sheet = font->sheet;
  // SetSize may not give the size asked for, so the result is compared before anything is copied.
  sheet->SetSize(int(a), int(sheetHeight), &source->pelFmt);
  if (sheet->width != int(a) || sheet->height != int(sheetHeight)) return -1;
  // The sheet is cleared to the colour with all-zero bytes, so gaps between glyphs hold that pel.
  if (sheet->width > 0 && sheet->height > 0) {
    const uint8_t zero[4] = {0, 0, 0, 0};
    sheet->FillRGB(zero, nullptr);
  }
  // The default glyph is copied too, because sharesDefault is false for it. Each copy also takes
  // the column after the glyph, clipped at the source's edge.
  for (int c = 0; c < fontGLYPH_COUNT; ++c) {
    if (sharesDefault(font, c)) continue;
    const fontGlyph& g = font->glyphs[c];
    copyRect(source, {g.x, g.y, packAdvance(g, source->width), g.h}, sheet, packed[c].x, packed[c].y);
  }
  // The records are rewritten only now, because the copy loop above still reads each glyph's
  // position in the source from font->glyphs.
  std::memcpy(font->glyphs, packed, sizeof packed);
  return 0;
}

void fontSetSheetKey(fontDataFile* font) {
  imgCTy* sheet = font->sheet;
  // After packing, (0, 0) is where the default glyph's picture starts, so that pel becomes the
  // transparent one.
  if (!sheet || sheet->width < 1 || sheet->height < 1) return;
  sheet->SetColorKey(sheet->PelAtXY(0, 0));
}

fontDataFile* fontFromData(const uint8_t* bytes, size_t size, imgCTy* source, int alphaSheet, const char* name) {
  // The zeroed allocation keeps both sheet slots null until a sheet is attached.
  auto* font = static_cast<fontDataFile*>(memAllocZero(sizeof(fontDataFile)));
  if (!font) return nullptr;
  // A short file, a wrong magic, a bad default glyph, a null source and records outside the sheet
  // all lead to the same report.
  if (fontParseData(bytes, size, font) != 0 || !source ||
      !fontGlyphsInSheet(font, source->width, source->height)) {
    memFree(font);
    reportFont(kWrongVersion, name);
    return nullptr;
  }
  auto* plain = new (std::nothrow) imgRowCTy();
  // The sheet is attached before packing because fontPackGlyphs sizes and fills font->sheet. A
  // packing failure frees everything without a report.
  font->sheet = plain;
  if (!plain || fontPackGlyphs(font, source) != 0) {
    delete plain;
    memFree(font);
    return nullptr;
  }
  if (alphaSheet) {
    auto* alpha = new (std::nothrow) imgAlpha();
    const imgPelFmt fmt(pel_FMT_A8R8G8B8);
    if (alpha) alpha->SetSize(plain->width, plain->height, &fmt);
    // The temporary vector from toBgra lives until this full expression ends, so its pointer is
    // valid during Encode. The plain sheet is deleted once the alpha sheet has replaced it.
    if (!alpha || alpha->Encode(toBgra(plain).data()) != 0) {
      delete alpha;
      delete plain;
      memFree(font);
      return nullptr;
    }
    delete plain;
    font->sheet = alpha;
  }
  // Both slots hold the same image; fontFree compares them so that it deletes the image only once.
  font->sheet2 = font->sheet;
  fontSetSheetKey(font);
  return font;
}

namespace {

// Reads a sheet file into a plain image; false when it cannot be read.
bool readSheet(imgRowCTy* img, const std::string& path, bool tga) {
  // .fnt and .bmp sheets are read as BMP. A TGA load that throws counts as unreadable, except for
  // ErrUnwind, which is passed on.
  if (!plat::file_exists(path)) return false;
  if (!tga) return img->LoadBMP(path.c_str()) == 0;
  try {
    return img->LoadTGA(path.c_str()) == 0;
  } catch (const ErrUnwind&) {
    throw;
  } catch (...) {
    return false;
  }
}

}  // namespace

fontDataFile* fontLoad(const char* name) {
  char path[260];
  strFormat(path, sizeof path, "%s.fda", name ? name : "");
  MappedFile* file = fileOpenMapped(nullptr, path);
  if (!file) {
    reportFont(kNotFound, path);
    return nullptr;
  }
  // Only the first 4128 bytes are copied (fewer when the file is shorter), so the mapping can be
  // closed before parsing.
  std::vector<uint8_t> bytes(file->view, file->view + std::min<size_t>(file->size, fontFILE_SIZE));
  fileClose(file);

  // The probe checks the data file before any sheet is read; fontFromData parses the bytes again
  // into the real font.
  fontDataFile probe;
  if (fontParseData(bytes.data(), bytes.size(), &probe) != 0) {
    reportFont(kWrongVersion, name);
    return nullptr;
  }
  // The sheets are tried in the order .fnt, .bmp, .tga and the first readable one is used. Only a
  // TGA sheet produces an alpha sheet. When a readable sheet's font fails, the other sheets are
  // not tried.
  static const char* const kSheets[] = {"%s.fnt", "%s.bmp", "%s.tga"};
  for (int i = 0; i < 3; ++i) {
    char sheetPath[260];
    strFormat(sheetPath, sizeof sheetPath, kSheets[i], name ? name : "");
    // The source is a local image: fontFromData copies the glyphs out of it, and it is destroyed
    // when the loop iteration ends.
    imgRowCTy source;
    if (!readSheet(&source, sheetPath, i == 2)) continue;
    return fontFromData(bytes.data(), bytes.size(), &source, i == 2, name);
  }
  // When no sheet could be read, the report names the .fnt path.
  char fntPath[260];
  strFormat(fntPath, sizeof fntPath, kSheets[0], name ? name : "");
  reportFont(kNotFound, fntPath);
  return nullptr;
}

void fontFree(fontDataFile* font) {
  if (!font) return;
  // The second slot is deleted only when it differs from the first, so a shared image is not
  // deleted twice.
  if (font->sheet2 != font->sheet) delete font->sheet2;
  delete font->sheet;
  memFree(font);
}

// ---- measuring and drawing -------------------------------------------------

int fontCharWidth(const fontDataFile* font, unsigned char c) {
  if (c == ' ') return font->spaceWidth;
  if (c == '\t') return 1;
  const fontGlyph& g = font->glyphs[c];
  const int sheetWidth = font->sheet ? font->sheet->width : 0;
  // Held to the right edge like packAdvance, but against the font's own sheet. Without a sheet the
  // width is 0, so the result is -g.x - 1.
  if (int64_t(g.x) + g.w + 1 >= sheetWidth) return sheetWidth - g.x - 1;
  return g.w + 1;
}

int fontCharHeight(const fontDataFile* font, unsigned char c) { return font->glyphs[c].h; }

int fontTextWidth(const fontDataFile* font, const char* text) {
  if (!font || !text || !*text) return 0;
  // Summed wide and held to the int range: hostile metrics cannot overflow.
  int64_t width = 0;
  // With widths 5 and 6 and spacing 1, "ab" sums 6 + 7 = 13, and removing the trailing spacing
  // leaves 12.
  for (const char* p = text; *p; ++p) width += int64_t(fontCharWidth(font, uint8_t(*p))) + font->spacing;
  width -= font->spacing;
  return int(std::clamp<int64_t>(width, INT32_MIN, INT32_MAX));
}

void fontDrawString(const fontDataFile* font, const char* text, int x, int y, const imgRect* clip, imgCTy* target,
                    const imgDrawPrm* prm) {
  if (!font || !text || !clip || !target || !font->sheet) return;
  const int64_t clipEnd = int64_t(clip->x) + clip->w;
  int64_t pen = 0;
  const char* p = text;
  // Characters that end left of the clip are skipped, and the pen, in text coordinates, advances
  // past them.
  while (*p && pen + int64_t(fontCharWidth(font, uint8_t(*p))) < clip->x) {
    pen += int64_t(fontCharWidth(font, uint8_t(*p))) + font->spacing;
    ++p;
  }
  if (pen >= clipEnd) return;
  for (; *p; ++p) {
    const uint8_t c = uint8_t(*p);
    const int advance = fontCharWidth(font, c);
    if (c != ' ' && c != '\t') {
      // Drawing stops once the pen no longer fits an int, because the cell rectangle is built from
      // int fields.
      if (pen > INT32_MAX || pen < INT32_MIN) break;
      const imgRect cellRect = {int(pen), 0, advance, fontCharHeight(font, c)};
      imgRect cell;
      if (rectIntersect(&cell, cellRect, *clip)) {
        const fontGlyph& g = font->glyphs[c];
        // The clipped cell is moved into sheet coordinates. The destination below subtracts g.x
        // and g.y, so the pel drawn lands at x + cell.x, y + cell.y of the target.
        const imgRect part = {cell.x - int(pen) + g.x, cell.y + g.y, cell.w, cell.h};
        font->sheet->DrawEx(target, x + int(pen) - g.x, y - g.y, &part, prm);
      }
    }
    pen += int64_t(advance) + font->spacing;
    // Spaces and tabs still advance the pen. The loop ends as soon as the pen reaches the clip's
    // right end.
    if (pen >= clipEnd) break;
  }
}
