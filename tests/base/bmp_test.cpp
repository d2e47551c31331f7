// BMP loading: rectangles of files of every bit depth, row order, the pixel
// offset, and a table of malformed files that must be refused unread.
#include "base/bmp.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/process.h"
#include "reports_ignored.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Little-endian writes, as the BMP headers store their fields.
void put16(Bytes& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Pixel value at x, y (from the top) of the test images.
uint32_t pel(int x, int y, int bits) {
  // The pattern mixes x, y and x * y so that swapped rows, columns or coordinates give different
  // values.
  const uint32_t v = static_cast<uint32_t>(x * 7 + y * 13 + (x * y) % 5);
  // Below 32 bits the value is masked to the depth, e.g. 4 bits keeps v & 0xF; at 32 bits it is
  // multiplied by 0x01010101 so the high bytes are not zero.
  return bits >= 32 ? v * 0x01010101u : v & ((1ull << bits) - 1);
}

struct BmpShape {
  int width = 6, height = 5;  // negative height: top-down rows
  int bits = 24;
  uint32_t compression = 0;
  uint32_t colors = 0;  // biClrUsed
  uint32_t gap = 0;     // bytes between the colour table and the pixels
};

// Writes a BMP file of that shape with pel() pixels.
Bytes makeBmp(const BmpShape& s) {
  // The colour table has biClrUsed entries if given, otherwise 2^bits entries up to 8 bits, 3 mask
  // entries for bit fields, and none otherwise.
  int table = s.colors ? static_cast<int>(s.colors) : (s.bits <= 8 ? 1 << s.bits : (s.compression == 3 ? 3 : 0));
  const int rows = s.height < 0 ? -s.height : s.height;
  // Rows are padded to a multiple of 4 bytes: 19 pixels at 24 bits are 456 bits, (456 + 31) / 32 *
  // 4 = 60 bytes, 57 of them pixels.
  const size_t rowBytes = (static_cast<size_t>(s.bits) * s.width + 31) / 32 * 4;
  // 54 is the 14-byte file header plus the 40-byte info header, followed by the table and the
  // optional gap.
  const size_t offset = 54 + 4 * static_cast<size_t>(table) + s.gap;
  // Filling with 0xEE puts junk in the gap, so a reader that ignores the offset field would pick
  // up wrong pixels.
  Bytes b(offset + rowBytes * rows, 0xEE);
  b[0] = 'B', b[1] = 'M';
  put32(b, 2, static_cast<uint32_t>(b.size()));
  put32(b, 6, 0);
  put32(b, 10, static_cast<uint32_t>(offset));
  put32(b, 14, 40);
  put32(b, 18, static_cast<uint32_t>(s.width));
  put32(b, 22, static_cast<uint32_t>(s.height));
  put16(b, 26, 1);
  put16(b, 28, static_cast<uint32_t>(s.bits));
  put32(b, 30, s.compression);
  put32(b, 34, static_cast<uint32_t>(rowBytes * rows));
  put32(b, 38, 2835);
  put32(b, 42, 2835);
  put32(b, 46, s.colors);
  put32(b, 50, 0);
  // Table entry i is i * 0x030201, so entry 1 starts with byte 0x01, which the depth test checks
  // in the copied table.
  for (int i = 0; i < table; ++i) put32(b, 54 + 4 * i, static_cast<uint32_t>(i * 0x030201));
  if (s.compression == 3) {
    const uint32_t m16[3] = {0xF800, 0x07E0, 0x001F}, m32[3] = {0xFF0000, 0xFF00, 0xFF};
    // With bit fields, the three table slots hold the red, green and blue masks instead of
    // colours.
    for (int i = 0; i < 3; ++i) put32(b, 54 + 4 * i, s.bits == 16 ? m16[i] : m32[i]);
  }
  for (int y = 0; y < rows; ++y) {
    // A positive height stores the bottom row first, so picture row y goes to file row rows - 1 -
    // y.
    const size_t fileRow = s.height > 0 ? rows - 1 - y : y;
    uint8_t* row = b.data() + offset + fileRow * rowBytes;
    std::fill(row, row + rowBytes, 0);
    for (int x = 0; x < s.width; ++x) {
      const uint32_t v = pel(x, y, s.bits);
      if (s.bits < 8) {
        // Sub-byte pixels are packed from the high bits down: at 4 bits x = 0 shifts by 4 and x =
        // 1 by 0; at 1 bit x = 0 shifts by 7.
        const int shift = 8 - s.bits * (x % (8 / s.bits) + 1);
        row[x * s.bits / 8] |= static_cast<uint8_t>(v << shift);
      } else {
        // Pixels of 8 bits or more are written low byte first.
        for (int k = 0; k < s.bits / 8; ++k) row[x * (s.bits / 8) + k] = static_cast<uint8_t>(v >> (8 * k));
      }
    }
  }
  return b;
}

// Pixel x, y (from the top) of a loaded DIB.
uint32_t dibPel(const DibHeader* d, int x, int y) {
  const int rows = d->biHeight < 0 ? -d->biHeight : d->biHeight;
  // It undoes the row order the same way makeBmp set it, using the loaded DIB's own sign of
  // biHeight and its row stride.
  const uint8_t* row = dibBits(d) + dibRowBytes(*d) * static_cast<size_t>(d->biHeight > 0 ? rows - 1 - y : y);
  const int bits = d->biBitCount;
  if (bits < 8) return (row[x * bits / 8] >> (8 - bits * (x % (8 / bits) + 1))) & ((1u << bits) - 1);
  uint32_t v = 0;
  for (int k = 0; k < bits / 8; ++k) v |= uint32_t{row[x * (bits / 8) + k]} << (8 * k);
  return v;
}

// The destructor frees the DIB even when an ASSERT returns from the test early.
struct DibPtr {
  DibHeader* p = nullptr;
  ~DibPtr() { dibFree(p); }
};

// Checks the size and depth, then every pixel against pel() shifted by the rectangle's origin x0,
// y0 in the source image.
void expectRect(const DibHeader* d, int x0, int y0, int w, int h, int bits) {
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->biWidth, w);
  EXPECT_EQ(d->biHeight < 0 ? -d->biHeight : d->biHeight, h);
  EXPECT_EQ(d->biBitCount, bits);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) ASSERT_EQ(dibPel(d, x, y), pel(x0 + x, y0 + y, bits)) << x << "," << y;
}

TEST(BmpRead, RectanglesOfEveryDepthAndRowOrder) {
  for (int bits : {1, 4, 8, 16, 24, 32})
    for (int height : {21, -21})
      for (uint32_t compression : {0u, 3u}) {
        // Bit fields are only tried at 16 and 32 bits, the depths makeBmp writes masks for.
        if (compression == 3 && bits != 16 && bits != 32) continue;
        SCOPED_TRACE(testing::Message() << bits << " bits, height " << height << ", compression " << compression);
        BmpShape s{.width = 19, .height = height, .bits = bits, .compression = compression};
        const Bytes file = makeBmp(s);
        // Whole image, an inner rectangle at odd x, and one over the corner.
        struct R {
          // Requested x, y, w, h and the expected clipped result: {15, 18, 20, 20} on 19 × 21
          // keeps 19 - 15 = 4 by 21 - 18 = 3 pixels, and {-5, -4, 8, 6} keeps 8 - 5 = 3 by 6 - 4 =
          // 2 from the corner.
          int x, y, w, h, ex, ey, ew, eh;
        } rects[] = {{0, 0, 19, 21, 0, 0, 19, 21}, {3, 2, 9, 7, 3, 2, 9, 7}, {15, 18, 20, 20, 15, 18, 4, 3},
                     {-5, -4, 8, 6, 0, 0, 3, 2}};
        for (const R& r : rects) {
          DibPtr d;
          ASSERT_EQ(bmpRead(file.data(), file.size(), r.x, r.y, r.w, r.h, &d.p), 0);
          expectRect(d.p, r.ex, r.ey, r.ew, r.eh, bits);
          if (compression == 3) {
            EXPECT_EQ(d.p->biCompression, dibBI_BITFIELDS);
          }
          if (bits <= 8) {
            EXPECT_EQ(dibColors(d.p)[4 * 1], 0x01);  // colour table copied
          }
        }
      }
}

TEST(BmpRead, BottomRightCornerOf24BitImage) {
  const Bytes file = makeBmp({.width = 100, .height = 50, .bits = 24});
  DibPtr d;
  // Both x and y run past the image, so the result is clipped to 100 - 90 = 10 by 50 - 40 = 10
  // pixels.
  ASSERT_EQ(bmpRead(file.data(), file.size(), 90, 40, 20, 20, &d.p), 0);
  expectRect(d.p, 90, 40, 10, 10, 24);
}

TEST(BmpRead, RectangleOutsideGivesNothing) {
  const Bytes file = makeBmp({});
  // Rectangles that start at or past the edge, end at 0, or have zero or negative size: the call
  // returns 0 and writes null, as the junk preset of 1 shows.
  for (auto [x, y, w, h] : {std::array{6, 0, 5, 5}, {0, 5, 5, 5}, {-10, 0, 10, 5}, {0, 0, 0, 5}, {0, 0, 5, -1}}) {
    DibHeader* d = reinterpret_cast<DibHeader*>(1);
    EXPECT_EQ(bmpRead(file.data(), file.size(), x, y, w, h, &d), 0);
    EXPECT_EQ(d, nullptr);
  }
}

TEST(BmpRead, PixelsAreTakenFromTheFileOffset) {
  for (int bits : {8, 24}) {
    // A 68-byte gap of 0xEE sits between the table and the pixels, so the reader must honour the
    // offset field.
    const Bytes file = makeBmp({.width = 5, .height = 4, .bits = bits, .gap = 68});
    DibPtr d;
    ASSERT_EQ(bmpRead(file.data(), file.size(), 0, 0, 5, 4, &d.p), 0);
    expectRect(d.p, 0, 0, 5, 4, bits);
  }
  // An offset of 0 means right after the colour table.
  Bytes file = makeBmp({.width = 5, .height = 4, .bits = 8});
  // The offset field is set to 0 in an otherwise good file.
  put32(file, 10, 0);
  DibPtr d;
  ASSERT_EQ(bmpRead(file.data(), file.size(), 0, 0, 5, 4, &d.p), 0);
  expectRect(d.p, 0, 0, 5, 4, 8);
  // biClrUsed below 2^bits shortens the table.
  const Bytes small = makeBmp({.width = 5, .height = 4, .bits = 8, .colors = 16});
  DibPtr s;
  ASSERT_EQ(bmpRead(small.data(), small.size(), 0, 0, 5, 4, &s.p), 0);
  EXPECT_EQ(s.p->biClrUsed, 16u);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(dibPel(s.p, x, y), pel(x, y, 8));
}

TEST(BmpRead, MalformedFilesAreRefused) {
  const Bytes good = makeBmp({.width = 7, .height = 3, .bits = 8});
  // Each case spoils one field of a copy of a good 7 × 3 file at 8 bits; every one must return -5
  // and leave the output null.
  struct Bad {
    const char* what;
    std::function<void(Bytes&)> spoil;
  } cases[] = {
      {"not BM", [](Bytes& b) { b[1] = 'A'; }},
      {"core header", [](Bytes& b) { put32(b, 14, 12); }},
      {"v4 header", [](Bytes& b) { put32(b, 14, 108); }},
      {"v5 header", [](Bytes& b) { put32(b, 14, 124); }},
      {"0 bits", [](Bytes& b) { put16(b, 28, 0); }},
      {"2 bits", [](Bytes& b) { put16(b, 28, 2); }},
      {"64 bits", [](Bytes& b) { put16(b, 28, 64); }},
      {"RLE8", [](Bytes& b) { put32(b, 30, 1); }},
      {"RLE4", [](Bytes& b) { put32(b, 30, 2); }},
      {"bit fields at 8 bits", [](Bytes& b) { put32(b, 30, 3); }},
      {"JPEG", [](Bytes& b) { put32(b, 30, 4); }},
      {"zero width", [](Bytes& b) { put32(b, 18, 0); }},
      {"negative width", [](Bytes& b) { put32(b, 18, static_cast<uint32_t>(-7)); }},
      {"zero height", [](Bytes& b) { put32(b, 22, 0); }},
      {"most negative height", [](Bytes& b) { put32(b, 22, 0x80000000u); }},
      {"huge width", [](Bytes& b) { put32(b, 18, 0x7FFFFFFF); }},
      {"huge height", [](Bytes& b) { put32(b, 22, 0x7FFFFFFF); }},
      {"huge top-down height", [](Bytes& b) { put32(b, 22, static_cast<uint32_t>(-0x7FFFFFFF)); }},
      {"257 colours", [](Bytes& b) { put32(b, 46, 257); }},
      {"4 billion colours", [](Bytes& b) { put32(b, 46, 0xFFFFFFFF); }},
      {"offset past the end", [](Bytes& b) { put32(b, 10, static_cast<uint32_t>(b.size() + 1)); }},
      {"offset into the table", [](Bytes& b) { put32(b, 10, 60); }},
      {"offset leaves too few rows", [](Bytes& b) { put32(b, 10, static_cast<uint32_t>(b.size() - 8)); }},
      {"one byte short", [](Bytes& b) { b.pop_back(); }},
  };
  for (const Bad& c : cases) {
    Bytes file = good;
    c.spoil(file);
    DibHeader* d = nullptr;
    // Among the cases, offset 60 lands inside the 256-entry table that ends at byte 1078, and size
    // - 8 leaves fewer than the 3 × 8 = 24 row bytes.
    EXPECT_EQ(bmpRead(file.data(), file.size(), 0, 0, 7, 3, &d), -5) << c.what;
    EXPECT_EQ(d, nullptr) << c.what;
  }
  // Every shorter prefix of good files is refused (the buffer is exactly
  // that long, so the sanitizers catch any read past it).
  for (int bits : {1, 8, 16, 24, 32}) {
    // Top-down files of every depth, with bit fields at 16 bits.
    const Bytes file = makeBmp({.width = 7, .height = -3, .bits = bits, .compression = bits == 16 ? 3u : 0u});
    for (size_t n = 0; n < file.size(); ++n) {
      // Each prefix is its own vector of exactly n bytes.
      Bytes prefix(file.begin(), file.begin() + static_cast<ptrdiff_t>(n));
      DibHeader* d = nullptr;
      ASSERT_EQ(bmpRead(prefix.data(), prefix.size(), 0, 0, 7, 3, &d), -5) << bits << " bits, " << n << " bytes";
    }
  }
}

class BmpLoadFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The name uses the thread id and the fixture's address, so test runs at the same time use
    // different folders.
    dir_ = std::filesystem::path(plat::temp_dir()) /
           ("vantrel_bmp_" + std::to_string(plat::thread_id()) + "_" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string write(const char* name, const Bytes& b) {
    const std::string path = (dir_ / name).string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // With no bytes, the file is still created empty, because fopen with "wb" makes it.
    if (!b.empty()) std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
    return path;
  }
  std::filesystem::path dir_;
};

TEST_F(BmpLoadFile, LoadsFromDiskAndRefusesBadFiles) {
  DibPtr d;
  // bmpLoad reads the file at the path and cuts the rectangle at 1, 1 of size 5 × 5 out of a 9 × 8
  // image at 4 bits.
  d.p = bmpLoad(write("ok.bmp", makeBmp({.width = 9, .height = 8, .bits = 4})).c_str(), 1, 1, 5, 5);
  expectRect(d.p, 1, 1, 5, 5, 4);

  ReportsIgnored ignored;
  EXPECT_EQ(bmpLoad((dir_ / "missing.bmp").string().c_str(), 0, 0, 5, 5), nullptr);
  // A missing file, a folder, a bad signature and an empty file all give null.
  EXPECT_EQ(bmpLoad(dir_.string().c_str(), 0, 0, 5, 5), nullptr);  // a folder
  Bytes bad = makeBmp({});
  bad[0] = 'X';
  EXPECT_EQ(bmpLoad(write("bad.bmp", bad).c_str(), 0, 0, 5, 5), nullptr);
  EXPECT_EQ(bmpLoad(write("empty.bmp", {}).c_str(), 0, 0, 5, 5), nullptr);
}

}  // namespace
