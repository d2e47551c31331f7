// Packed DIBs: creation, clipped rectangle copies (overlap-safe, exact for
// 1-bit and 4-bit pixels) and the converting copies 8 to 16, 8 to 24 and
// 24 to 16 bits per pixel.
#include "base/dib.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "base/err.h"
#include "base/mem.h"
#include "base/rect.h"
#include "platform/process.h"

namespace {

void report(int code) {
  if (errReportCode(code) == errANSWER_RETRY) plat::debug_break();
}

bool validBitCount(int bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// The sign of the height only marks the row order, so the row count is its magnitude.
int absHeight(const DibHeader& h) { return h.biHeight < 0 ? -h.biHeight : h.biHeight; }

// Row y (from the top) of a bitmap's pixels.
template <typename Byte>
Byte* rowAt(const DibHeader& h, Byte* bits, int y) {
  // A positive height stores rows bottom-up, so top row y is stored row height-1-y (height 10, y 0
  // gives row 9); a negative height stores them top-down.
  const size_t row = h.biHeight > 0 ? static_cast<size_t>(h.biHeight - 1 - y) : static_cast<size_t>(y);
  return bits + row * dibRowBytes(h);
}

// A pixel of 1 or 4 bits, the leftmost in the byte's high bits.
unsigned getSubPixel(const uint8_t* row, int x, int bits) {
  const int perByte = 8 / bits;
  // At 4 bits there are two pixels per byte, so x 3 is in byte 1 with shift 8-4*2 = 0, the low
  // nibble. At 1 bit, x 0 has shift 7, the top bit.
  const int shift = 8 - bits * (x % perByte + 1);
  return (row[x / perByte] >> shift) & ((1u << bits) - 1);
}

void setSubPixel(uint8_t* row, int x, int bits, unsigned v) {
  const int perByte = 8 / bits;
  const int shift = 8 - bits * (x % perByte + 1);
  // The mask keeps the byte's other pixels, and the value is masked so that extra high bits cannot
  // spill into them.
  const unsigned mask = ((1u << bits) - 1) << shift;
  row[x / perByte] = static_cast<uint8_t>((row[x / perByte] & ~mask) | ((v << shift) & mask));
}

struct MemFree {
  void operator()(void* p) const { memFree(p); }
};

// Clips src rectangle to the source image and, after placing it at dx, dy,
// to the target image; moves both by the same amount. False when empty.
bool clipBoth(const DibHeader& src, int& sx, int& sy, int& w, int& h, const DibHeader* dst, int& dx, int& dy) {
  imgRect r;
  // For a 100x50 source with sx -10 and w 30, the clip gives x 0 and w 20, and dx moves by +10 so
  // the pixels stay paired. The target clip below moves sx by the same amount.
  if (!rectIntersect(&r, {sx, sy, w, h}, {0, 0, src.biWidth, absHeight(src)})) return false;
  dx += r.x - sx;
  dy += r.y - sy;
  sx = r.x, sy = r.y, w = r.w, h = r.h;
  if (!dst) return true;
  imgRect t;
  if (!rectIntersect(&t, {dx, dy, w, h}, {0, 0, dst->biWidth, absHeight(*dst)})) return false;
  sx += t.x - dx;
  sy += t.y - dy;
  dx = t.x, dy = t.y, w = t.w, h = t.h;
  return true;
}

// Places an 8-bit channel under a colour mask by its top bits.
uint32_t channelToMask(uint32_t c, uint32_t mask) {
  if (!mask) return 0;
  // top is the mask's highest set bit. The channel is first placed with its top bit at bit 15 and
  // then shifted to that bit. For mask 0x7C00 (top 14, shift 1), 0xFF gives 0xFF00>>1 & 0x7C00 =
  // 0x7C00; for 0xFF0000 the shift is -8.
  const int top = 31 - std::countl_zero(mask);
  const uint32_t v = c << 8;  // channel's top bit at bit 15
  const int shift = 15 - top;
  return (shift >= 0 ? v >> shift : v << -shift) & mask;
}

struct Masks {
  uint32_t r, g, b;
};

Masks targetMasks(const DibHeader& dst) {
  if (dst.biCompression == dibBI_BITFIELDS) {
    // Colour-table words are little-endian, as in the file form.
    const uint8_t* t = dibColors(&dst);
    auto word = [t](int i) {
      return uint32_t{t[4 * i]} | uint32_t{t[4 * i + 1]} << 8 | uint32_t{t[4 * i + 2]} << 16 | uint32_t{t[4 * i + 3]} << 24;
    };
    return {word(0), word(1), word(2)};
  }
  // A 16-bit target without bit fields uses the 5-5-5 layout.
  return {0x7C00, 0x03E0, 0x001F};
}

}  // namespace

int dibPaletteCount(const DibHeader& h) {
  // A non-zero biClrUsed decides the count. Otherwise up to 8 bits has a full table (8 bits gives
  // 256 entries) and above 8 bits has none.
  if (h.biClrUsed) return static_cast<int>(h.biClrUsed);
  if (h.biBitCount <= 8) return 1 << h.biBitCount;
  return 0;
}

size_t dibPaletteBytes(const DibHeader& h) {
  int n = dibPaletteCount(h);
  // A bit-field image with no table entries still holds three mask words, which is 12 bytes.
  if (n == 0 && h.biCompression == dibBI_BITFIELDS) n = 3;
  return 4 * static_cast<size_t>(n);
}

size_t dibRowBytes(const DibHeader& h) {
  // Rows are padded to a multiple of 4 bytes. Width 3 at 24 bits is 72 bits, so (72+31)/32*4 = 12
  // bytes, of which 9 are used.
  return (static_cast<size_t>(h.biBitCount) * static_cast<size_t>(h.biWidth) + 31) / 32 * 4;
}

uint8_t* dibColors(DibHeader* dib) { return reinterpret_cast<uint8_t*>(dib) + dibHEADER_SIZE; }
const uint8_t* dibColors(const DibHeader* dib) { return reinterpret_cast<const uint8_t*>(dib) + dibHEADER_SIZE; }
// The pixels follow the header and table directly, so biClrUsed, biBitCount and biCompression must
// be set before this is used.
uint8_t* dibBits(DibHeader* dib) { return dibColors(dib) + dibPaletteBytes(*dib); }
const uint8_t* dibBits(const DibHeader* dib) { return dibColors(dib) + dibPaletteBytes(*dib); }

DibHeader* dibCreate(int width, int height, int bitCount, int colors, bool withPixels) {
  // Refuses a negative width and a height whose magnitude does not fit an int.
  if (width < 0 || height == INT32_MIN || !validBitCount(bitCount)) {
    report(-63);
    return nullptr;
  }
  if (colors < 0 || colors > dibMAX_COLORS) colors = 0;
  // colors 3 at 16 or 32 bits means three masks rather than a table; biClrUsed is then 0.
  const bool bitFields = colors == 3 && (bitCount == 16 || bitCount == 32);
  // Up to 8 bits the pixels index a table: it is always there.
  if (bitCount <= 8 && colors == 0) colors = 1 << bitCount;

  const uint64_t rowBytes = (uint64_t{static_cast<uint32_t>(bitCount)} * static_cast<uint32_t>(width) + 31) / 32 * 4;
  const uint64_t imageBytes = rowBytes * static_cast<uint64_t>(height < 0 ? -int64_t{height} : height);
  const uint64_t headerBytes = dibHEADER_SIZE + 4 * static_cast<uint64_t>(colors);
  // The total is kept below 2^31 so it fits size_t and biSizeImage; anything larger is reported as
  // -2.
  if (imageBytes > 0x7FFFFFFFu - headerBytes) {
    report(-2);
    return nullptr;
  }
  // Without pixels only the header and table are allocated, though biSizeImage still records the
  // full image size.
  const size_t total = static_cast<size_t>(headerBytes + (withPixels ? imageBytes : 0));
  auto* dib = static_cast<DibHeader*>(memAllocZero(total));
  if (!dib) return nullptr;  // reported by the allocator
  dib->biSize = dibHEADER_SIZE;
  dib->biWidth = width;
  dib->biHeight = height;
  dib->biPlanes = 1;
  dib->biBitCount = static_cast<uint16_t>(bitCount);
  dib->biCompression = dibBI_RGB;
  dib->biSizeImage = static_cast<uint32_t>(imageBytes);
  dib->biClrUsed = bitFields ? 0 : static_cast<uint32_t>(colors);
  if (bitFields) {
    // The masks are 5-6-5 for 16 bits and 8-8-8 for 32 bits, stored as little-endian bytes, the
    // form targetMasks reads.
    const uint32_t masks[3] = {bitCount == 16 ? 0xF800u : 0xFF0000u, bitCount == 16 ? 0x07E0u : 0xFF00u,
                               bitCount == 16 ? 0x001Fu : 0xFFu};
    uint8_t* t = dibColors(dib);
    for (int i = 0; i < 12; ++i) t[i] = static_cast<uint8_t>(masks[i / 4] >> (8 * (i % 4)));
    dib->biCompression = dibBI_BITFIELDS;
  }
  return dib;
}

void dibFree(DibHeader* dib) { memFree(dib); }

DibHeader* dibCopy(DibHeader* dst, uint8_t* dstBits, int dx, int dy, const DibHeader* src,
                   const uint8_t* srcBits, int sx, int sy, int w, int h) {
  if (w <= 0 || h <= 0 || !src) return dst;
  // Differing bit counts go to dibConvert only for the pairs it handles; every other pair is
  // reported as -64.
  if (dst && dst->biBitCount != src->biBitCount) {
    const int from = src->biBitCount, to = dst->biBitCount;
    if ((from == 8 && (to == 16 || to == 24)) || (from == 24 && to == 16))
      return dibConvert(dst, dstBits, dx, dy, to, src, srcBits, sx, sy, from, w, h);
    report(-64);
    return nullptr;
  }
  if (!srcBits) srcBits = dibBits(src);
  // The first clip is against the source only, so a target made here gets exactly the visible
  // size.
  if (!clipBoth(*src, sx, sy, w, h, nullptr, dx, dy)) return dst;
  std::unique_ptr<DibHeader, MemFree> created;  // freed unless handed out
  if (!dst) {
    int colors = dibPaletteCount(*src);
    if (colors == 0 && src->biCompression == dibBI_BITFIELDS) colors = 3;
    created.reset(dibCreate(w, h, src->biBitCount, colors, true));
    dst = created.get();
    if (!dst) return nullptr;
    // The smaller of the two table sizes limits the table copy.
    std::memcpy(dibColors(dst), dibColors(src), std::min(dibPaletteBytes(*src), dibPaletteBytes(*dst)));
    dstBits = nullptr;
    dx = dy = 0;
  }
  if (!dstBits) dstBits = dibBits(dst);
  // A target made here is returned even when this clip is empty.
  if (!clipBoth(*src, sx, sy, w, h, dst, dx, dy)) return created ? created.release() : dst;

  const int bits = src->biBitCount;
  // Bytes per copied row, used only for 8 or more bits, where whole pixels are copied with memcpy.
  const size_t rowBytes = bits >= 8 ? static_cast<size_t>(w) * (bits / 8) : (static_cast<size_t>(w) * bits + 7) / 8;

  // Source and target pixels in one block: copy through a buffer.
  const uint8_t* srcLo = srcBits;
  const uint8_t* srcHi = srcBits + dibRowBytes(*src) * absHeight(*src);
  const uint8_t* dstLo = dstBits;
  const uint8_t* dstHi = dstBits + dibRowBytes(*dst) * absHeight(*dst);
  std::unique_ptr<uint8_t, MemFree> staged;
  DibHeader stagedHeader{};
  // The pixel blocks overlap when these half-open ranges intersect. Copying in place could then
  // read pixels already overwritten, so the rectangle is first copied into a top-down buffer.
  if (srcLo < dstHi && dstLo < srcHi) {
    stagedHeader = *src;
    stagedHeader.biWidth = w;
    stagedHeader.biHeight = -h;  // top-down rows
    staged.reset(static_cast<uint8_t*>(memAlloc(dibRowBytes(stagedHeader) * h)));
    if (!staged) return nullptr;
    for (int y = 0; y < h; ++y) {
      const uint8_t* from = rowAt(*src, srcBits, sy + y);
      uint8_t* to = rowAt(stagedHeader, staged.get(), y);
      if (bits >= 8)
        std::memcpy(to, from + static_cast<size_t>(sx) * (bits / 8), rowBytes);
      else
        for (int x = 0; x < w; ++x) setSubPixel(to, x, bits, getSubPixel(from, sx + x, bits));
    }
    // From here on the buffer is the source, with its rectangle at 0, 0.
    src = &stagedHeader;
    srcBits = staged.get();
    sx = sy = 0;
  }

  for (int y = 0; y < h; ++y) {
    const uint8_t* from = rowAt(*src, srcBits, sy + y);
    uint8_t* to = rowAt(*dst, dstBits, dy + y);
    if (bits >= 8) {
      const size_t bpp = static_cast<size_t>(bits / 8);
      std::memcpy(to + static_cast<size_t>(dx) * bpp, from + static_cast<size_t>(sx) * bpp, rowBytes);
    } else {
      // Pixels of 1 or 4 bits go one at a time because source and target may start at different
      // bit positions within a byte.
      for (int x = 0; x < w; ++x) setSubPixel(to, dx + x, bits, getSubPixel(from, sx + x, bits));
    }
  }
  // Hands a target made here to the caller instead of freeing it.
  if (created) created.release();
  return dst;
}

DibHeader* dibConvert(DibHeader* dst, uint8_t* dstBits, int dx, int dy, int dstBitCount,
                      const DibHeader* src, const uint8_t* srcBits, int sx, int sy, int srcBitCount,
                      int w, int h) {
  const bool pairOk = (srcBitCount == 8 && (dstBitCount == 16 || dstBitCount == 24)) ||
                      (srcBitCount == 24 && dstBitCount == 16);
  // The declared bit counts must match the headers; a mismatch or an unsupported pair is reported
  // as -63.
  if (!pairOk || !src || src->biBitCount != srcBitCount || (dst && dst->biBitCount != dstBitCount)) {
    report(-63);
    return nullptr;
  }
  if (w <= 0 || h <= 0) return dst;
  if (!srcBits) srcBits = dibBits(src);
  if (!clipBoth(*src, sx, sy, w, h, nullptr, dx, dy)) return dst;
  if (!dst) {
    // A new 16-bit target gets 5-6-5 bit-field masks (colors 3); a 24-bit target gets no table.
    dst = dibCreate(w, h, dstBitCount, dstBitCount == 16 ? 3 : 0, true);
    if (!dst) return nullptr;
    dstBits = nullptr;
    dx = dy = 0;
  }
  if (!dstBits) dstBits = dibBits(dst);
  if (!clipBoth(*src, sx, sy, w, h, dst, dx, dy)) return dst;

  // Colour table of an 8-bit source, padded to 256 entries with black.
  uint8_t colors[256 * 4] = {};
  if (srcBitCount == 8) {
    const int n = std::min(dibPaletteCount(*src), 256);
    std::memcpy(colors, dibColors(src), static_cast<size_t>(n) * 4);
  }
  const Masks m = targetMasks(*dst);
  auto pack16 = [&m](uint32_t b, uint32_t g, uint32_t r) {
    return static_cast<uint16_t>(channelToMask(r, m.r) | channelToMask(g, m.g) | channelToMask(b, m.b));
  };
  uint16_t table16[256];
  // For 8 to 16 bits all 256 results are packed once, so each pixel is a single lookup.
  if (srcBitCount == 8 && dstBitCount == 16)
    for (int i = 0; i < 256; ++i) table16[i] = pack16(colors[4 * i], colors[4 * i + 1], colors[4 * i + 2]);

  for (int y = 0; y < h; ++y) {
    const uint8_t* from = rowAt(*src, srcBits, sy + y);
    uint8_t* to = rowAt(*dst, dstBits, dy + y);
    for (int x = 0; x < w; ++x) {
      const int s = sx + x, d = dx + x;
      if (srcBitCount == 8 && dstBitCount == 16) {
        const uint16_t v = table16[from[s]];
        // 16-bit pixels are written little-endian, low byte first.
        to[2 * d] = static_cast<uint8_t>(v);
        to[2 * d + 1] = static_cast<uint8_t>(v >> 8);
      } else if (srcBitCount == 8) {
        const uint8_t* c = colors + 4 * from[s];
        // The first three bytes of a table entry are blue, green and red, the same order as a
        // 24-bit pixel.
        std::memcpy(to + 3 * static_cast<size_t>(d), c, 3);
      } else {
        const uint8_t* p = from + 3 * static_cast<size_t>(s);
        // 24-bit source pixels are read as blue, green and red, matching pack16's argument order.
        const uint16_t v = pack16(p[0], p[1], p[2]);
        to[2 * d] = static_cast<uint8_t>(v);
        to[2 * d + 1] = static_cast<uint8_t>(v >> 8);
      }
    }
  }
  return dst;
}
