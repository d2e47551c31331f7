// Packed DIBs: creation layouts, clipped and overlapping copies, the
// converting copies, and rectangle intersection.
#include "base/dib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/rect.h"
#include "reports_ignored.h"

namespace {

// Holds one bitmap for the length of a test and hands it to dibFree when the scope ends, so
// bitmaps are released even when an ASSERT leaves the test early. The member p stays public for
// calls that want the raw header.
struct DibPtr {
  DibHeader* p = nullptr;
  explicit DibPtr(DibHeader* d = nullptr) : p(d) {}
  ~DibPtr() { dibFree(p); }
  DibHeader* operator->() const { return p; }
};

// Returns the start of logical row y, counted from the top. A positive biHeight means rows are
// stored bottom-up, so row y sits at storage index rows-1-y; a negative height is top-down and y
// is used as it is. Example: height 5, y 0 gives storage row 4, and height -5, y 0 gives storage
// row 0.
uint8_t* rowOf(DibHeader* d, int y) {
  const int rows = d->biHeight < 0 ? -d->biHeight : d->biHeight;
  return dibBits(d) + dibRowBytes(*d) * static_cast<size_t>(d->biHeight > 0 ? rows - 1 - y : y);
}

// Pixel access for 8, 16, 24 and 32 bits and for 1 and 4 bits.
uint32_t get(DibHeader* d, int x, int y) {
  // Below 8 bits, pixels are packed from the high bits of each byte down. For 4 bits, x 3 is in
  // byte 3*4/8 = 1 with shift 8-4*(3%2+1) = 0, the low nibble; for 1 bit, x 0 has shift 7. Wider
  // pixels are read little-endian, with byte k supplying bits 8k and up.
  const int bits = d->biBitCount;
  const uint8_t* row = rowOf(d, y);
  if (bits < 8) return (row[x * bits / 8] >> (8 - bits * (x % (8 / bits) + 1))) & ((1u << bits) - 1);
  uint32_t v = 0;
  for (int k = 0; k < bits / 8; ++k) v |= uint32_t{row[x * (bits / 8) + k]} << (8 * k);
  return v;
}
// Mirrors get. For packed pixels it clears only the target bits with mask and ORs in v, so the
// neighbours that share the byte keep their values. Wider pixels are written low byte first, so a
// later get returns v cut to the bit count.
void set(DibHeader* d, int x, int y, uint32_t v) {
  const int bits = d->biBitCount;
  uint8_t* row = rowOf(d, y);
  if (bits < 8) {
    const int shift = 8 - bits * (x % (8 / bits) + 1);
    const unsigned mask = ((1u << bits) - 1) << shift;
    row[x * bits / 8] = static_cast<uint8_t>((row[x * bits / 8] & ~mask) | ((v << shift) & mask));
    return;
  }
  for (int k = 0; k < bits / 8; ++k) row[x * (bits / 8) + k] = static_cast<uint8_t>(v >> (8 * k));
}

// Gives each pixel a value that depends on both coordinates and is cut to the bit count, so it
// comes back unchanged through set and get. At 32 bits the value is multiplied so that the high
// bytes are not zero. Example: x 2, y 1 at 4 bits gives 62+17+3 = 82, masked to 2.
uint32_t pattern(int x, int y, int bits) {
  const uint32_t v = static_cast<uint32_t>(x * 31 + y * 17 + 3);
  return bits >= 32 ? v * 0x01000193u : v & ((1ull << bits) - 1);
}

// Creates a bitmap and writes pattern into every pixel. It fills |h| rows whatever the row order,
// so a negative height gives a top-down bitmap that holds the same logical picture.
DibHeader* filled(int w, int h, int bits, int colors = 0) {
  DibHeader* d = dibCreate(w, h, bits, colors, true);
  for (int y = 0; y < (h < 0 ? -h : h); ++y)
    for (int x = 0; x < w; ++x) set(d, x, y, pattern(x, y, bits));
  return d;
}

// Reads the i-th 32-bit entry after the header; for a bit-field bitmap these are the channel
// masks. The memcpy avoids an unaligned read through a cast pointer.
uint32_t mask(const DibHeader* d, int i) {
  uint32_t m;
  std::memcpy(&m, dibColors(d) + 4 * i, 4);
  return m;
}

// The pixel offsets show the layout: a 40-byte header, then 12 bytes of masks for bit fields or 4
// bytes per colour-table entry. Ten pixels at 16 bits take 20 bytes per row, already a multiple of
// 4, so the image is 20*4 bytes.
TEST(DibCreate, HeaderAndLayout) {
  DibPtr d16(dibCreate(10, 4, 16, 3, true));
  EXPECT_EQ(d16->biCompression, dibBI_BITFIELDS);
  EXPECT_EQ(mask(d16.p, 0), 0xF800u);
  EXPECT_EQ(mask(d16.p, 1), 0x07E0u);
  EXPECT_EQ(mask(d16.p, 2), 0x001Fu);
  EXPECT_EQ(d16->biClrUsed, 0u);
  // The 40-byte header plus three 4-byte masks.
  EXPECT_EQ(dibBits(d16.p) - reinterpret_cast<uint8_t*>(d16.p), 52);
  EXPECT_EQ(d16->biSizeImage, 20u * 4);

  DibPtr d16rgb(dibCreate(10, 4, 16, 0, true));
  EXPECT_EQ(d16rgb->biCompression, dibBI_RGB);
  EXPECT_EQ(dibBits(d16rgb.p) - reinterpret_cast<uint8_t*>(d16rgb.p), 40);

  // A negative height is kept as given, which marks a top-down bitmap; at 32 bits red is the high
  // 8 of 24 bits.
  DibPtr d32(dibCreate(3, -2, 32, 3, true));
  EXPECT_EQ(d32->biCompression, dibBI_BITFIELDS);
  EXPECT_EQ(mask(d32.p, 0), 0xFF0000u);
  EXPECT_EQ(d32->biHeight, -2);

  DibPtr d24(dibCreate(5, 3, 24, 0, true));
  EXPECT_EQ(d24->biSizeImage, 16u * 3);  // 15 bytes padded to 16
  EXPECT_EQ(d24->biPlanes, 1);
  EXPECT_EQ(d24->biSize, 40u);

  // Entries above 256 count as 0; an 8-bit bitmap still gets its table,
  // so the pixels start where dibBits says.
  DibPtr d8(dibCreate(4, 4, 8, 300, true));
  EXPECT_EQ(d8->biClrUsed, 256u);
  // The full table takes 256 entries of 4 bytes, 1024 bytes.
  EXPECT_EQ(dibBits(d8.p) - reinterpret_cast<uint8_t*>(d8.p), 40 + 1024);
  DibPtr d8s(dibCreate(4, 4, 8, 16, true));
  EXPECT_EQ(d8s->biClrUsed, 16u);
  EXPECT_EQ(dibPaletteCount(*d8s.p), 16);
  // A 16-entry table takes only 64 bytes, so the pixels start at 104.
  EXPECT_EQ(dibBits(d8s.p) - reinterpret_cast<uint8_t*>(d8s.p), 40 + 64);

  // ReportsIgnored is in scope while the calls below fail. Each returns null: 7 bits per pixel is
  // refused, and so is a negative width.
  ReportsIgnored ignored;
  EXPECT_EQ(dibCreate(5, 5, 7, 0, true), nullptr);
  EXPECT_EQ(dibCreate(-1, 5, 8, 0, true), nullptr);
  EXPECT_EQ(dibCreate(0x7FFFFFFF, 0x7FFFFFFF, 32, 0, true), nullptr);  // beyond 2 GiB
}

// For each supported depth, a 12x12 request that runs off both bitmaps is copied, and only the
// overlap may be written.
TEST(DibCopy, ClipsToSourceAndTarget) {
  for (int bits : {1, 4, 8, 16, 24, 32}) {
    SCOPED_TRACE(bits);
    DibPtr src(filled(13, 9, bits));
    DibPtr dst(dibCreate(7, -6, bits, 0, true));
    // Source from -2, 1 and target at -1, 3: the visible part lands at 0, 3.
    ASSERT_EQ(dibCopy(dst.p, nullptr, -1, 3, src.p, nullptr, -2, 1, 12, 12), dst.p);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 7; ++x) {
        // This inverts the placement: target x reads source x - dstX + srcX, here x-1, and target
        // y reads y-2. Target x 1 reads source x 0, so target x 0 would need source -1 and stays
        // zero.
        const int sx = x - (-1) + (-2), sy = y - 3 + 1;
        // The new target starts all zero, so every pixel outside the overlap must still be 0.
        const uint32_t want = (y >= 3 && sx >= 0) ? pattern(sx, sy, bits) : 0;
        ASSERT_EQ(get(dst.p, x, y), want) << x << "," << y;
      }
    // Without a target: a new one of the clipped size, copy at 0, 0.
    DibPtr made(dibCopy(nullptr, nullptr, 5, 5, src.p, nullptr, 10, 5, 8, 8));
    ASSERT_NE(made.p, nullptr);
    // The 8x8 request from 10,5 is cut to the 13-10 = 3 columns and 9-5 = 4 rows left in the 13x9
    // source.
    EXPECT_EQ(made->biWidth, 3);
    EXPECT_EQ(made->biHeight, 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 3; ++x) ASSERT_EQ(get(made.p, x, y), pattern(10 + x, 5 + y, bits));
  }
}

// None of these calls has anything to copy: a zero width, a source start at the right edge, a
// target start at the far corner, and a source range that ends at x 0. A given target comes back
// unchanged; with no target nothing is made and null is returned.
TEST(DibCopy, EmptyRectanglesLeaveTheTarget) {
  DibPtr src(filled(4, 4, 8));
  DibPtr dst(dibCreate(4, 4, 8, 0, true));
  EXPECT_EQ(dibCopy(dst.p, nullptr, 0, 0, src.p, nullptr, 0, 0, 0, 4), dst.p);
  EXPECT_EQ(dibCopy(dst.p, nullptr, 0, 0, src.p, nullptr, 4, 0, 2, 2), dst.p);
  EXPECT_EQ(dibCopy(dst.p, nullptr, 4, 4, src.p, nullptr, 0, 0, 2, 2), dst.p);
  EXPECT_EQ(dibCopy(nullptr, nullptr, 0, 0, src.p, nullptr, -3, 0, 3, 2), nullptr);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(get(dst.p, x, y), 0u);
}

// Source and target are one bitmap. The 5x4 block at 2,2 moves by each of six offsets, in both row
// orders and at packed, byte and 3-byte depths. Every moved pixel must show the value it had
// before the copy started, even where the source and target areas overlap.
TEST(DibCopy, OverlappingCopyWithinOneBitmap) {
  for (int bits : {4, 8, 24})
    for (int height : {8, -8})
      for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {2, 3}, {-3, -2}}) {
        SCOPED_TRACE(testing::Message() << bits << " " << height << " " << dx << "," << dy);
        DibPtr d(filled(10, height, bits));
        std::vector<uint32_t> before(80);
        for (int y = 0; y < 8; ++y)
          for (int x = 0; x < 10; ++x) before[y * 10 + x] = get(d.p, x, y);
        dibCopy(d.p, nullptr, 2 + dx, 2 + dy, d.p, nullptr, 2, 2, 5, 4);
        for (int y = 0; y < 8; ++y)
          for (int x = 0; x < 10; ++x) {
            // Pixels in the moved block hold what was dx, dy away before the copy, and all others
            // keep their value. Example: with dx 1, target 3,2 must equal the old 2,2.
            const bool inside = x >= 2 + dx && x < 7 + dx && y >= 2 + dy && y < 6 + dy;
            const uint32_t want = inside ? before[(y - dy) * 10 + (x - dx)] : before[y * 10 + x];
            ASSERT_EQ(get(d.p, x, y), want) << x << "," << y;
          }
      }
}

// Cropping the same picture from a bottom-up and a top-down bitmap must give equal pixels, so row
// order affects only the storage.
TEST(DibCopy, TopDownAndBottomUpGiveTheSamePixels) {
  DibPtr up(filled(6, 5, 24)), down(filled(6, -5, 24));
  DibPtr a(dibCopy(nullptr, nullptr, 0, 0, up.p, nullptr, 1, 1, 4, 3));
  DibPtr b(dibCopy(nullptr, nullptr, 0, 0, down.p, nullptr, 1, 1, 4, 3));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(get(a.p, x, y), get(b.p, x, y));
}

// A 16-bit source into an 8-bit target is not a pair dibCopy converts, so it returns null.
TEST(DibCopy, UnsupportedPairIsRefused) {
  ReportsIgnored ignored;
  DibPtr src(filled(4, 4, 16));
  DibPtr dst(dibCreate(4, 4, 8, 0, true));
  EXPECT_EQ(dibCopy(dst.p, nullptr, 0, 0, src.p, nullptr, 0, 0, 4, 4), nullptr);
}

// Expected 16-bit value of B, G, R under 5-6-5 or 5-5-5.
uint16_t pack565(uint8_t b, uint8_t g, uint8_t r) { return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3); }
// Uses the same scheme as pack565, but green keeps only 5 bits and red starts at bit 10. Example:
// white, with all three at 255, gives 0x7FFF.
uint16_t pack555(uint8_t b, uint8_t g, uint8_t r) { return static_cast<uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | b >> 3); }

// All 256 table entries get distinct B,G,R values, and the pixels use indices 0 to 235 in steps of
// 5. Each converting copy must look up the entry and pack it.
TEST(DibConvert, EightBitsThroughTheColourTable) {
  DibPtr src(dibCreate(16, 3, 8, 0, true));
  for (int i = 0; i < 256; ++i) {
    uint8_t* e = dibColors(src.p) + 4 * i;
    // Entry i holds blue i, green 255-i and red i*7 cut to a byte; the fourth byte is left as
    // created.
    e[0] = static_cast<uint8_t>(i), e[1] = static_cast<uint8_t>(255 - i), e[2] = static_cast<uint8_t>(i * 7);
  }
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 16; ++x) set(src.p, x, y, static_cast<uint32_t>(y * 80 + x * 5));

  // Created 16-bit target: 5-6-5 bit fields.
  DibPtr t565(dibCopy(nullptr, nullptr, 0, 0, src.p, nullptr, 0, 0, 16, 3));
  ASSERT_NE(t565.p, nullptr);
  EXPECT_EQ(t565->biBitCount, 8);  // no target given: same bit count
  // dibConvert takes the target bit count as an argument, so the target it makes here has 16 bits
  // and uses bit fields.
  DibPtr c565(dibConvert(nullptr, nullptr, 0, 0, 16, src.p, nullptr, 0, 0, 8, 16, 3));
  ASSERT_NE(c565.p, nullptr);
  EXPECT_EQ(c565->biCompression, dibBI_BITFIELDS);
  // Given 16-bit target without bit fields: 5-5-5.
  DibPtr t555(dibCreate(16, 3, 16, 0, true));
  ASSERT_EQ(dibCopy(t555.p, nullptr, 0, 0, src.p, nullptr, 0, 0, 16, 3), t555.p);
  DibPtr t24(dibCreate(16, -3, 24, 0, true));
  // A top-down 24-bit target receives each entry's bytes in B,G,R order.
  ASSERT_EQ(dibCopy(t24.p, nullptr, 0, 0, src.p, nullptr, 0, 0, 16, 3), t24.p);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 16; ++x) {
      // The index read back selects the table entry that every target must have converted.
      const uint8_t* e = dibColors(src.p) + 4 * get(src.p, x, y);
      EXPECT_EQ(get(c565.p, x, y), pack565(e[0], e[1], e[2]));
      EXPECT_EQ(get(t555.p, x, y), pack555(e[0], e[1], e[2]));
      EXPECT_EQ(get(t24.p, x, y), uint32_t{e[0]} | e[1] << 8 | e[2] << 16);
    }
}

// Only 2 table entries exist, both white. Index 1 converts to white, and index 200, past the
// table, converts to 0.
TEST(DibConvert, IndexBeyondAShortTableIsBlack) {
  DibPtr src(dibCreate(4, 1, 8, 2, true));
  // These 8 bytes are the two 4-byte entries.
  std::memset(dibColors(src.p), 0xFF, 8);
  set(src.p, 0, 0, 1);
  set(src.p, 1, 0, 200);
  DibPtr t(dibConvert(nullptr, nullptr, 0, 0, 24, src.p, nullptr, 0, 0, 8, 4, 1));
  EXPECT_EQ(get(t.p, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(get(t.p, 1, 0), 0u);
}

// A 24-bit source converts to 5-6-5 when dibConvert makes the target, and to 5-5-5 when dibCopy is
// given a plain 16-bit target. b also checks that the copy lands at the 2,1 offset.
TEST(DibConvert, TwentyFourToSixteen) {
  DibPtr src(filled(7, 4, 24));
  DibPtr a(dibConvert(nullptr, nullptr, 0, 0, 16, src.p, nullptr, 0, 0, 24, 7, 4));
  DibPtr b(dibCreate(9, 5, 16, 0, true));
  ASSERT_EQ(dibCopy(b.p, nullptr, 2, 1, src.p, nullptr, 0, 0, 7, 4), b.p);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 7; ++x) {
      const uint32_t p = get(src.p, x, y);
      const uint8_t bl = p & 0xFF, g = (p >> 8) & 0xFF, r = (p >> 16) & 0xFF;
      EXPECT_EQ(get(a.p, x, y), pack565(bl, g, r));
      EXPECT_EQ(get(b.p, x + 2, y + 1), pack555(bl, g, r));
    }
  // Pixel 0,0 lies outside the copied block, so it keeps the zero of the new target.
  EXPECT_EQ(get(b.p, 0, 0), 0u);
}

// Each call is refused. The stated source bit count 8 does not match the 24-bit source, the stated
// target bit count 24 does not match the 16-bit target, and 24 to 8 and 24 to 32 return null.
TEST(DibConvert, BitCountsMustMatchThePair) {
  ReportsIgnored ignored;
  DibPtr s8(filled(4, 4, 8)), s24(filled(4, 4, 24)), t16(dibCreate(4, 4, 16, 3, true));
  EXPECT_EQ(dibConvert(nullptr, nullptr, 0, 0, 16, s24.p, nullptr, 0, 0, 8, 4, 4), nullptr);
  EXPECT_EQ(dibConvert(t16.p, nullptr, 0, 0, 24, s8.p, nullptr, 0, 0, 8, 4, 4), nullptr);
  EXPECT_EQ(dibConvert(nullptr, nullptr, 0, 0, 8, s24.p, nullptr, 0, 0, 24, 4, 4), nullptr);
  EXPECT_EQ(dibConvert(nullptr, nullptr, 0, 0, 32, s24.p, nullptr, 0, 0, 24, 4, 4), nullptr);
}

// Each case starts r at -1, so the checks show which fields rectIntersect writes. On overlap all
// four are written. When only the columns overlap, x and w are written and y and h keep -1. In the
// last case the right edges go past INT_MAX, and the result must still equal b.
TEST(RectIntersect, Cases) {
  struct C {
    imgRect a, b;
    int result;
    imgRect want;
  } cases[] = {
      {{0, 0, 10, 10}, {5, 5, 10, 10}, 1, {5, 5, 5, 5}},
      {{0, 0, 10, 10}, {2, 3, 4, 5}, 1, {2, 3, 4, 5}},
      {{0, 0, 10, 10}, {10, 0, 5, 5}, 0, {-1, -1, -1, -1}},  // touching edge
      {{0, 0, 10, 10}, {0, 10, 5, 5}, 0, {0, -1, 5, -1}},    // x and w written
      {{0, 0, 10, 10}, {-5, -5, 3, 3}, 0, {-1, -1, -1, -1}},
      {{0, 0, 0, 10}, {0, 0, 10, 10}, 0, {-1, -1, -1, -1}},
      {{0x7FFFFFF0, 0, 0x7FFFFFFF, 5}, {0x7FFFFFF8, 0, 100, 5}, 1, {0x7FFFFFF8, 0, 100, 5}},  // edges past INT_MAX
  };
  for (const C& c : cases) {
    imgRect r{-1, -1, -1, -1};
    EXPECT_EQ(rectIntersect(&r, c.a, c.b), c.result);
    EXPECT_EQ(r.x, c.want.x);
    EXPECT_EQ(r.y, c.want.y);
    EXPECT_EQ(r.w, c.want.w);
    EXPECT_EQ(r.h, c.want.h);
  }
}

}  // namespace
