// Packed device-independent bitmaps: one memory block holding the 40-byte
// info header, the colour table and the pixel rows. Rows are padded to four
// bytes; a positive height stores them bottom-up, a negative one top-down.
// Coordinates always count from the top-left corner.
#pragma once
#include <cstddef>
#include <cstdint>

// The info header at the start of a packed DIB (the in-memory layout of the
// 40-byte header; files are read into it field by field).
struct DibHeader {
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
};
static_assert(sizeof(DibHeader) == 40);

enum : uint32_t { dibBI_RGB = 0, dibBI_RLE8 = 1, dibBI_RLE4 = 2, dibBI_BITFIELDS = 3 };
enum : int { dibHEADER_SIZE = 40, dibMAX_COLORS = 256 };

// Colour-table entries: biClrUsed, else 2^biBitCount up to 8 bits, else 0.
int dibPaletteCount(const DibHeader& header);
// Bytes of the colour table: 4 x entries, the three masks of a BI_BITFIELDS
// bitmap without biClrUsed included.
size_t dibPaletteBytes(const DibHeader& header);
// Bytes of one pixel row (padded to four bytes).
size_t dibRowBytes(const DibHeader& header);
// The colour table and the first pixel byte of a packed DIB.
uint8_t* dibColors(DibHeader* dib);
const uint8_t* dibColors(const DibHeader* dib);
uint8_t* dibBits(DibHeader* dib);
const uint8_t* dibBits(const DibHeader* dib);

// New packed DIB with a cleared header, colour table and pixels; null after a
// report (bad arguments -63, sizes beyond 2 GiB or no memory -2). Entries
// above 256 count as 0; 3 entries at 16 or 32 bits give BI_BITFIELDS with the
// 5-6-5 or 8-8-8 masks; a bitmap of up to 8 bits always has a colour table.
DibHeader* dibCreate(int width, int height, int bitCount, int colors, bool withPixels);
void dibFree(DibHeader* dib);

// Copies the rectangle sx, sy, w, h of src to dx, dy of dst, clipped to both.
// Without a target one of the clipped size is created (same bit count and
// colour table) and the copy lands at 0, 0. Differing bit counts go to
// dibConvert (8 to 16, 8 to 24, 24 to 16; others report -64 and give null).
// Pixel pointers given as null are taken from dibBits. Returns the target.
DibHeader* dibCopy(DibHeader* dst, uint8_t* dstBits, int dx, int dy, const DibHeader* src,
                   const uint8_t* srcBits, int sx, int sy, int w, int h);
// Converting copy for the pairs 8 to 16, 8 to 24 and 24 to 16. A created
// 16-bit target has the 5-6-5 bit-field masks; a 16-bit target without
// bit fields takes 5-5-5. A bit count other than the pair names reports -63
// and gives null.
DibHeader* dibConvert(DibHeader* dst, uint8_t* dstBits, int dx, int dy, int dstBitCount,
                      const DibHeader* src, const uint8_t* srcBits, int sx, int sy, int srcBitCount,
                      int w, int h);
