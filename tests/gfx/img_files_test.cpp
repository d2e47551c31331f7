// Picture files of the image classes: BMP files written and read back
// byte for byte, hostile BMP files refused without touching the image, TGA
// and JPEG pictures through the decoders, and float grids.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gfx/img_row.h"
#include "image_fixtures.h"
#include "img/decode_support.h"
#include "img/jpg_support.h"
#include "orvik/exception.h"
#include "orvik/stream.h"

namespace {

using Bytes = std::vector<uint8_t>;
using decodetest::MemStream;
using decodetest::TempDir;

// Little-endian readers and writers matching the BMP header fields.
uint32_t Get32(const Bytes& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint32_t Get16(const Bytes& b, size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8; }
void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
void Put16(Bytes& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An image of the kind whose pel bytes count up from a seed.
void FillPattern(imgCTy& img, uint8_t seed) {
  img.Lock(nullptr, img_LOCK_RW);
  const int bytes = img.BytesPerPel();
  for (int y = 0; y < img.height; ++y)
    for (int i = 0; i < img.width * bytes; ++i) img.data[int64_t(y) * img.pitch * bytes + i] = uint8_t(seed + 17 * y + i);
  img.Unlock();
}

Bytes PelsOf(imgCTy& img) {
  Bytes out;
  img.Lock(nullptr, img_LOCK_READ);
  const int bytes = img.BytesPerPel();
  // Only `width × bytes` bytes of each row are taken, leaving out any padding up to the pitch.
  // With no data pointer the result is empty.
  if (img.data)
    for (int y = 0; y < img.height; ++y) {
      const uint8_t* row = img.data + int64_t(y) * img.pitch * bytes;
      out.insert(out.end(), row, row + img.width * bytes);
    }
  img.Unlock();
  return out;
}

// What a refused load must leave as it was.
struct Snapshot {
  int width, height, kind, hasKey;
  uint32_t keyPel;
  Bytes pels;
  // Everything a refused load must leave alone: size, pel kind, key state and pels.
  explicit Snapshot(imgCTy& img)
      : width(img.width), height(img.height), kind(img.pelFmt.kind), hasKey(img.hasColorKey), keyPel(img.keyPel),
        pels(PelsOf(img)) {}
  void ExpectSame(imgCTy& img) const {
    EXPECT_EQ(img.width, width);
    EXPECT_EQ(img.height, height);
    EXPECT_EQ(img.pelFmt.kind, kind);
    EXPECT_EQ(img.hasColorKey, hasKey);
    EXPECT_EQ(img.keyPel, keyPel);
    EXPECT_EQ(PelsOf(img), pels);
  }
};

imgRowCTy MakeRow(int w, int h, int kind, palCTy* palette = nullptr) {
  imgRowCTy img;
  imgPelFmt fmt(kind, palette);
  img.SetSize(w, h, &fmt);
  return img;
}

palCTy SmallPalette() {
  palCTy pal;
  // Three records of blue, green, red and a zero fourth byte.
  const uint8_t records[] = {10, 20, 30, 0, 40, 50, 60, 0, 70, 80, 90, 0};
  pal.SetEntries(records, 3);
  return pal;
}

// ---- SaveBMP: the header fields ---------------------------------------------

struct SaveCase {
  int kind, w, h;
  bool palette;
  // `colours` is the value at offset 46, `offset` is where the pels start, and `rowSize` is one
  // file row padded to a multiple of 4.
  uint32_t bitCount, compression, colours, offset, rowSize;
};

class SaveBmpHeader : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SaveBmpHeader, WritesTheDocumentedFields) {
  const SaveCase c = GetParam();
  TempDir dir;
  palCTy pal = SmallPalette();
  imgRowCTy img = MakeRow(c.w, c.h, c.kind, c.palette ? &pal : nullptr);
  FillPattern(img, 1);
  const std::string path = (dir.path / "out.bmp").string();
  ASSERT_EQ(img.SaveBMP(path.c_str()), 0);
  const Bytes file = ReadFile(path);

  const uint32_t imageSize = c.rowSize * uint32_t(c.h);
  ASSERT_EQ(file.size(), size_t(c.offset) + imageSize);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  // Offsets 2, 10, 14, 18, 22, 26, 28, 30, 34 and 46 hold the file size, pel offset, info size 40,
  // width, height, 1 plane, bits, compression, image size and colours used.
  EXPECT_EQ(Get32(file, 2), c.offset + imageSize);
  EXPECT_EQ(Get32(file, 6), 0u);
  EXPECT_EQ(Get32(file, 10), c.offset);
  EXPECT_EQ(Get32(file, 14), 40u);
  EXPECT_EQ(Get32(file, 18), uint32_t(c.w));
  EXPECT_EQ(Get32(file, 22), uint32_t(c.h));
  EXPECT_EQ(Get16(file, 26), 1u);
  EXPECT_EQ(Get16(file, 28), c.bitCount);
  EXPECT_EQ(Get32(file, 30), c.compression);
  EXPECT_EQ(Get32(file, 34), imageSize);
  EXPECT_EQ(Get32(file, 38), 0u);
  EXPECT_EQ(Get32(file, 42), 0u);
  EXPECT_EQ(Get32(file, 46), c.colours);
  EXPECT_EQ(Get32(file, 50), 0u);
  // Compression 3 adds three 32-bit masks after the 54-byte header, which is why those cases have
  // offset 66.
  if (c.kind == pel_FMT_R5G6B5) {
    EXPECT_EQ(Get32(file, 54), 0xF800u);
    EXPECT_EQ(Get32(file, 58), 0x07E0u);
    EXPECT_EQ(Get32(file, 62), 0x001Fu);
  }
  if (c.kind == pel_FMT_X8R8G8B8) {
    EXPECT_EQ(Get32(file, 54), 0x00FF0000u);
    EXPECT_EQ(Get32(file, 58), 0x0000FF00u);
    EXPECT_EQ(Get32(file, 62), 0x000000FFu);
  }
  if (c.colours) {
    for (uint32_t i = 0; i < c.colours; ++i) {
      const size_t at = 54 + 4 * i;
      if (c.palette) {
        EXPECT_EQ(file[at], pal.Entry(i)[0]);
        EXPECT_EQ(file[at + 1], pal.Entry(i)[1]);
        EXPECT_EQ(file[at + 2], pal.Entry(i)[2]);
      } else {
        // An 8-bit image without a palette is written with a grey ramp, entry i = i × 0x010101.
        EXPECT_EQ(Get32(file, at), i * 0x010101u) << "grey ramp entry " << i;
      }
      EXPECT_EQ(file[at + 3], 0);
    }
  }
  // Rows bottom-up, each the image's bytes then zero padding.
  const Bytes pels = PelsOf(img);
  const size_t pelRow = size_t(c.w) * img.BytesPerPel();
  for (int r = 0; r < c.h; ++r) {
    const size_t at = c.offset + size_t(r) * c.rowSize;
    const size_t src = size_t(c.h - 1 - r) * pelRow;
    EXPECT_EQ(Bytes(file.begin() + at, file.begin() + at + pelRow), Bytes(pels.begin() + src, pels.begin() + src + pelRow))
        << "file row " << r;
    // Each file row is padded with zero bytes up to `rowSize`.
    for (size_t i = pelRow; i < c.rowSize; ++i) EXPECT_EQ(file[at + i], 0) << "padding of row " << r;
  }
}

// 3 pels × 3 bytes = 9, padded to 12. 5-6-5 at 3 wide is 6 bytes, padded to 8. The 3-entry palette
// gives 54 + 12 = 66, and the ramp gives 54 + 1024 = 1078. The fixed-point kind is written as 32
// bits, and A8R8G8B8 as 32 bits with no masks.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SaveBmpHeader,
    ::testing::Values(SaveCase{pel_FMT_R8G8B8, 3, 2, false, 24, 0, 0, 54, 12},
                      SaveCase{pel_FMT_X8R8G8B8, 2, 2, false, 32, 3, 0, 66, 8},
                      SaveCase{pel_FMT_A8R8G8B8, 3, 1, false, 32, 0, 0, 54, 12},
                      SaveCase{pel_FMT_R5G6B5, 3, 2, false, 16, 3, 0, 66, 8},
                      SaveCase{pel_FMT_X1R5G5B5, 1, 3, false, 16, 0, 0, 54, 4},
                      SaveCase{pel_FMT_A1R5G5B5, 2, 2, false, 16, 0, 0, 54, 4},
                      SaveCase{pel_FMT_P8, 5, 2, true, 8, 0, 3, 66, 8},
                      SaveCase{pel_FMT_P8, 4, 2, false, 8, 0, 256, 1078, 4},
                      SaveCase{pel_FMT_FIXED16_16, 2, 1, false, 32, 0, 0, 54, 8}));

TEST(SaveBmp, EightBitFilesHoldAtMost256AndAtLeastOneEntries) {
  // A palette longer than an 8-bit file can hold is cut to 256 entries; an
  // empty one is written as its 256 zeroed entries, so the file still reads.
  TempDir dir;
  for (uint32_t count : {300u, 0u}) {
    SCOPED_TRACE(count);
    palCTy pal;
    // Four spare bytes keep `data()` valid when the count is 0.
    std::vector<uint8_t> records(size_t(count) * 4 + 4, 0x40);
    pal.SetEntries(records.data(), count);
    imgRowCTy img = MakeRow(2, 2, pel_FMT_P8, &pal);
    FillPattern(img, 3);
    const std::string path = (dir.path / "p.bmp").string();
    ASSERT_EQ(img.SaveBMP(path.c_str()), 0);
    const Bytes file = ReadFile(path);
    EXPECT_EQ(Get32(file, 46), 256u);
    EXPECT_EQ(Get32(file, 10), 54u + 1024u);
    EXPECT_EQ(file.size(), 54u + 1024u + 8u);
    imgRowCTy back;
    ASSERT_EQ(back.LoadBMP(path.c_str()), 0);
    EXPECT_EQ(PelsOf(back), PelsOf(img));
    // The cut palette keeps its 0x40 bytes, while the empty one comes back as zeros.
    EXPECT_EQ(back.pelFmt.palette->Entry(0)[0], count ? 0x40 : 0);
  }
}

TEST(SaveBmp, UncreatableFileIsReportedAndWritesNothing) {
  ReportRecorder rec;
  TempDir dir;
  imgRowCTy img = MakeRow(2, 2, pel_FMT_R8G8B8);
  const std::string path = (dir.path / "no_such_folder" / "x.bmp").string();
  // The folder does not exist, so the file can't be created; exactly one report names the path.
  EXPECT_EQ(img.SaveBMP(path.c_str()), errCODE_CANT_CREATE);
  const auto texts = rec.Texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "Can't create file '" + path + "'");
}

// ---- round trips -------------------------------------------------------------

struct TripCase {
  int savedKind, readKind;
  bool palette;
};

class BmpRoundTrip : public ::testing::TestWithParam<TripCase> {};

TEST_P(BmpRoundTrip, LoadGivesThePelsBack) {
  const TripCase c = GetParam();
  TempDir dir;
  palCTy pal = SmallPalette();
  imgRowCTy img = MakeRow(5, 3, c.savedKind, c.palette ? &pal : nullptr);
  FillPattern(img, 7);
  const std::string path = (dir.path / "trip.bmp").string();
  ASSERT_EQ(img.SaveBMP(path.c_str()), 0);

  imgRowCTy back;
  ASSERT_EQ(back.LoadBMP(path.c_str()), 0);
  EXPECT_EQ(back.width, 5);
  EXPECT_EQ(back.height, 3);
  EXPECT_EQ(back.pelFmt.kind, c.readKind);
  EXPECT_EQ(PelsOf(back), PelsOf(img));
  if (c.savedKind == pel_FMT_P8) {
    ASSERT_NE(back.pelFmt.palette, nullptr);
    // A saved palette comes back with its 3 entries. A saved grey ramp comes back as 256 entries
    // with blue and red equal to the index.
    EXPECT_EQ(back.pelFmt.palette->count, c.palette ? 3u : 256u);
    for (uint32_t i = 0; i < back.pelFmt.palette->count; ++i) {
      const uint8_t* e = back.pelFmt.palette->Entry(i);
      if (c.palette) {
        EXPECT_EQ(0, std::memcmp(e, pal.Entry(i), 3));
      } else {
        EXPECT_EQ(e[0], i);
        EXPECT_EQ(e[2], i);
      }
      // Loaded palette entries get 255 as their fourth byte, although the file held 0.
      EXPECT_EQ(e[3], 255);
    }
  }
}

// X8R8G8B8 reads back as A8R8G8B8 and A1R5G5B5 as X1R5G5B5; the other kinds keep their own kind.
INSTANTIATE_TEST_SUITE_P(Kinds, BmpRoundTrip,
                         ::testing::Values(TripCase{pel_FMT_R8G8B8, pel_FMT_R8G8B8, false},
                                           TripCase{pel_FMT_X8R8G8B8, pel_FMT_A8R8G8B8, false},
                                           TripCase{pel_FMT_A8R8G8B8, pel_FMT_A8R8G8B8, false},
                                           TripCase{pel_FMT_R5G6B5, pel_FMT_R5G6B5, false},
                                           TripCase{pel_FMT_X1R5G5B5, pel_FMT_X1R5G5B5, false},
                                           TripCase{pel_FMT_A1R5G5B5, pel_FMT_X1R5G5B5, false},
                                           TripCase{pel_FMT_P8, pel_FMT_P8, true},
                                           TripCase{pel_FMT_P8, pel_FMT_P8, false}));

// ---- reading files made by hand ---------------------------------------------

// A bottom-up BMP: the 54-byte header, `extra` bytes (masks, palette), rows.
Bytes MakeBmp(int32_t w, int32_t h, uint16_t bits, uint32_t compression, uint32_t colours, const Bytes& extra,
              const Bytes& rows) {
  Bytes b(54, 0);
  b[0] = 'B';
  b[1] = 'M';
  // The offset and sizes are worked out from the parts. Offsets 38 to 45 and 50 stay zero.
  Put32(b, 2, uint32_t(54 + extra.size() + rows.size()));
  Put32(b, 10, uint32_t(54 + extra.size()));
  Put32(b, 14, 40);
  Put32(b, 18, uint32_t(w));
  Put32(b, 22, uint32_t(h));
  Put16(b, 26, 1);
  Put16(b, 28, bits);
  Put32(b, 30, compression);
  Put32(b, 34, uint32_t(rows.size()));
  Put32(b, 46, colours);
  b.insert(b.end(), extra.begin(), extra.end());
  b.insert(b.end(), rows.begin(), rows.end());
  return b;
}

TEST(ReadBmp, SixteenBitsWithBitFieldsAreR5G6B5WhateverTheMasks) {
  Bytes masks(12, 0);
  // These masks describe 5-5-5, but the reader is expected to give 5-6-5 anyway.
  Put32(masks, 0, 0x7C00);
  Put32(masks, 4, 0x03E0);
  Put32(masks, 8, 0x001F);
  const Bytes rows = {0x34, 0x12, 0, 0};  // one pel, padded to 4
  MemStream s(MakeBmp(1, 1, 16, 3, 0, masks, rows), 0);
  imgRowCTy img;
  ASSERT_EQ(img.ReadBMP(s.in), 0);
  EXPECT_EQ(img.pelFmt.kind, pel_FMT_R5G6B5);
  // The two stored bytes 0x34, 0x12 read back as the pel 0x1234.
  EXPECT_EQ(img.PelAtXY(0, 0), 0x1234u);
}

TEST(ReadBmp, EightBitsWithoutColourCountReadTheFull256Entries) {
  Bytes table(1024);
  for (int i = 0; i < 256; ++i) {
    table[4 * i] = uint8_t(i);
    table[4 * i + 1] = uint8_t(255 - i);
    table[4 * i + 2] = 9;
  }
  const Bytes rows = {200, 0, 0, 0};
  MemStream s(MakeBmp(1, 1, 8, 0, 0, table, rows), 0);
  imgRowCTy img;
  ASSERT_EQ(img.ReadBMP(s.in), 0);
  ASSERT_NE(img.pelFmt.palette, nullptr);
  EXPECT_EQ(img.pelFmt.palette->count, 256u);
  EXPECT_EQ(img.PelAtXY(0, 0), 200u);
  const uint8_t* e = img.pelFmt.palette->Entry(200);
  EXPECT_EQ(e[0], 200);
  EXPECT_EQ(e[1], 55);
  EXPECT_EQ(e[2], 9);
  // The file's zero fourth byte is read back as 255.
  EXPECT_EQ(e[3], 255);
}

TEST(ReadBmp, PelsStartAtTheFilesOffsetAndTopDownRowsKeepTheirOrder) {
  // 2 x 2, 24 bits, top-down (negative height), 6 junk bytes before the pels.
  const Bytes rows = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
  // The six 0xEE bytes sit between header and pels, and the offset field points past them. Each
  // row is 6 pel bytes plus 2 padding bytes.
  Bytes file = MakeBmp(2, -2, 24, 0, 0, Bytes(6, 0xEE), rows);
  MemStream s(file, 0);
  imgRowCTy img;
  ASSERT_EQ(img.ReadBMP(s.in), 0);
  EXPECT_EQ(PelsOf(img), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));

  // The same rows bottom-up come out the other way round.
  Put32(file, 22, 2);
  MemStream s2(file, 0);
  ASSERT_EQ(img.ReadBMP(s2.in), 0);
  EXPECT_EQ(PelsOf(img), (Bytes{7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}));
}

TEST(ReadBmp, LaterInfoHeadersAreSkipped) {
  // A 108-byte info header holds its own masks; the pels follow at the offset.
  Bytes file = MakeBmp(1, 1, 32, 3, 0, Bytes(68, 0), {1, 2, 3, 4});
  // 40 + 68 = 108, so the offset 54 + 68 lands on the pels. Compression 3 at 32 bits reads as
  // A8R8G8B8.
  Put32(file, 14, 108);
  MemStream s(file, 0);
  imgRowCTy img;
  ASSERT_EQ(img.ReadBMP(s.in), 0);
  EXPECT_EQ(img.pelFmt.kind, pel_FMT_A8R8G8B8);
  EXPECT_EQ(img.PelAtXY(0, 0), 0x04030201u);
}

struct HostileCase {
  const char* name;
  Bytes file;
};

std::vector<HostileCase> HostileBmps() {
  // 2 × 2 at 24 bits is 8 bytes per padded row, 16 in all. Each case changes one field of this
  // good file.
  const Bytes good = MakeBmp(2, 2, 24, 0, 0, {}, Bytes(16, 0x55));
  auto with32 = [&](size_t at, uint32_t v) {
    Bytes b = good;
    Put32(b, at, v);
    return b;
  };
  auto with16 = [&](size_t at, uint32_t v) {
    Bytes b = good;
    Put16(b, at, v);
    return b;
  };
  // 60000 × 60000 at 3 bytes is about 10.8 × 10⁹ bytes, over 2 GiB. 20000 × 20000 × 3 = 1.2 × 10⁹
  // fits, but the file has only 16 pel bytes. 16 colours need 64 bytes where 20 are given, and
  // three masks need 12 where 6 are given.
  std::vector<HostileCase> out = {
      {"empty", {}},
      {"short header", Bytes(good.begin(), good.begin() + 30)},
      {"not BM", [&] { Bytes b = good; b[1] = 'A'; return b; }()},
      {"core header", with32(14, 12)},
      {"odd header size", with32(14, 44)},
      {"4 bits", with16(28, 4)},
      {"1 bit", with16(28, 1)},
      {"RLE8", with32(30, 1)},
      {"bit fields at 24 bits", with32(30, 3)},
      {"zero width", with32(18, 0)},
      {"negative width", with32(18, uint32_t(-2))},
      {"zero height", with32(22, 0)},
      {"most negative height", with32(22, 0x80000000u)},
      {"colour table with direct colours", with32(46, 2)},
      {"pels beyond 2 GiB", [&] { Bytes b = with32(18, 60000); Put32(b, 22, 60000); return b; }()},
      {"offset inside the header", with32(10, 40)},
      {"offset past the end", with32(10, 5000)},
      {"rows cut short", Bytes(good.begin(), good.end() - 1)},
      {"largest size", [&] { Bytes b = with32(18, 0x7FFFFFFF); Put32(b, 22, 0x7FFFFFFF); return b; }()},
      {"huge size cut short", [&] { Bytes b = with32(18, 20000); Put32(b, 22, 20000); return b; }()},
      {"too many colours", MakeBmp(1, 1, 8, 0, 257, Bytes(257 * 4, 0), {0, 0, 0, 0})},
      {"palette cut short", MakeBmp(1, 1, 8, 0, 16, Bytes(20, 0), {})},
      {"bit fields cut short", MakeBmp(1, 1, 16, 3, 0, Bytes(6, 0), {})},
  };
  return out;
}

TEST(ReadBmp, HostileFilesAreRefusedAndLeaveTheImage) {
  for (const HostileCase& c : HostileBmps()) {
    SCOPED_TRACE(c.name);
    ReportRecorder rec;
    imgRowCTy img = MakeRow(3, 1, pel_FMT_R5G6B5);
    FillPattern(img, 3);
    const uint8_t key[4] = {0, 0, 255, 0};
    // A key is set so that the snapshot also checks that the key state survives a refused load.
    img.SetColorKeyRGB(key);
    const Snapshot before(img);
    MemStream s(c.file, 0);
    EXPECT_EQ(img.ReadBMP(s.in), errCODE_DATA);
    before.ExpectSame(img);
    const auto texts = rec.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "Data error");
  }
}

TEST(ReadBmp, ShortStreamWithExceptionsThrowsAndLeavesTheImage) {
  const Bytes good = MakeBmp(2, 2, 24, 0, 0, {}, Bytes(16, 0x55));
  imgRowCTy img = MakeRow(1, 1, pel_FMT_P8);
  FillPattern(img, 9);
  const Snapshot before(img);
  // `default_mask` makes the short stream throw, so the failure comes out as an exception instead
  // of a return code; the image is still untouched.
  MemStream s(Bytes(good.begin(), good.end() - 3), orvik::io::Stream::default_mask);
  EXPECT_THROW(img.ReadBMP(s.in), orvik::io::Failure);
  before.ExpectSame(img);
}

TEST(LoadBmp, MissingFileReportsOpenThenDataErrorAndLeavesTheImage) {
  ReportRecorder rec;
  TempDir dir;
  imgRowCTy img = MakeRow(2, 2, pel_FMT_R8G8B8);
  FillPattern(img, 5);
  const Snapshot before(img);
  const std::string path = (dir.path / "missing.bmp").string();
  // A missing file gives two reports, the open failure and then a data error.
  EXPECT_EQ(img.LoadBMP(path.c_str()), errCODE_CANT_OPEN);
  before.ExpectSame(img);
  const auto texts = rec.Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "Can't open file '" + path + "'");
  EXPECT_EQ(texts[1], "Data error");
}

TEST(LoadBmp, NameIsResolvedWithoutCaseAndWithBackslashes) {
  TempDir dir;
  std::filesystem::create_directories(dir.path / "DATA");
  imgRowCTy img = MakeRow(2, 1, pel_FMT_R8G8B8);
  FillPattern(img, 2);
  ASSERT_EQ(img.SaveBMP((dir.path / "DATA" / "Pic.bmp").string().c_str()), 0);
  imgRowCTy back;
  // The path is given with backslashes and a different case. It still finds `DATA/Pic.bmp`.
  ASSERT_EQ(back.LoadBMP((dir.path.string() + "\\data\\pic.BMP").c_str()), 0);
  EXPECT_EQ(PelsOf(back), PelsOf(img));
}

TEST(LoadBmp, ColourKeyFollowsTheLoadedKind) {
  // The key stays the same colour; its pel is recomputed for the file's kind.
  TempDir dir;
  imgRowCTy pic = MakeRow(2, 2, pel_FMT_R5G6B5);
  FillPattern(pic, 0);
  const std::string path = (dir.path / "k.bmp").string();
  ASSERT_EQ(pic.SaveBMP(path.c_str()), 0);

  imgRowCTy img = MakeRow(1, 1, pel_FMT_R8G8B8);
  const uint8_t red[4] = {0, 0, 255, 0};
  img.SetColorKeyRGB(red);
  // In R8G8B8, pure red is the pel 0xFF0000.
  EXPECT_EQ(img.keyPel, 0xFF0000u);
  ASSERT_EQ(img.LoadBMP(path.c_str()), 0);
  EXPECT_EQ(img.hasColorKey, 1);
  EXPECT_EQ(0, std::memcmp(img.keyColor, red, 4));
  // After loading 5-6-5 pels, the key keeps its colour bytes, and its pel becomes red 31 << 11 =
  // 0xF800.
  EXPECT_EQ(img.keyPel, 0xF800u);

  // A key set from a pel of the loaded image names that pel's colour.
  img.SetColorKey(img.PelAtXY(0, 0));
  EXPECT_EQ(img.keyPel, img.PelAtXY(0, 0));
  const uint32_t colour = img.pelFmt.PelToColor(img.keyPel, pel_FMT_X8R8G8B8);
  // Going the other way, the key colour's red byte is bits 16 to 23 of the key pel turned into
  // X8R8G8B8.
  EXPECT_EQ(img.keyColor[2], uint8_t(colour >> 16));
}

// ---- TGA and JPEG through the decoders ----------------------------------------

// An uncompressed true-colour or grey TGA, rows stored bottom-up.
Bytes MakeTga(int type, int bits, int w, int h, const Bytes& pels) {
  // Width and height are written as single low bytes, so this helper only serves sizes below 256.
  // Descriptor 0 means rows are stored bottom-up.
  Bytes b(18, 0);
  b[2] = uint8_t(type);
  b[12] = uint8_t(w);
  b[14] = uint8_t(h);
  b[16] = uint8_t(bits);
  b.insert(b.end(), pels.begin(), pels.end());
  return b;
}

TEST(LoadTga, PicturesTakeTheDecodersFormatAsKind) {
  TempDir dir;
  // 2 x 2 at 24 bits: stored bottom row first.
  const Bytes stored24 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  imgRowCTy img;
  ASSERT_EQ(img.LoadTGA(dir.write("a.tga", MakeTga(2, 24, 2, 2, stored24)).c_str()), 0);
  EXPECT_EQ(img.width, 2);
  EXPECT_EQ(img.height, 2);
  EXPECT_EQ(img.pelFmt.kind, pel_FMT_R8G8B8);
  // The bottom row was stored first, so the two 6-byte rows swap.
  EXPECT_EQ(PelsOf(img), (Bytes{7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}));

  const Bytes stored32 = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(img.LoadTGA(dir.write("b.tga", MakeTga(2, 32, 2, 1, stored32)).c_str()), 0);
  EXPECT_EQ(img.pelFmt.kind, pel_FMT_A8R8G8B8);
  EXPECT_EQ(PelsOf(img), stored32);

  // Grey pictures become 8-bit images without a palette.
  MemStream s(MakeTga(3, 8, 3, 1, {9, 99, 199}), orvik::io::Stream::default_mask);
  ASSERT_EQ(img.ReadTGA(s.in), 0);
  EXPECT_EQ(img.pelFmt.kind, pel_FMT_P8);
  EXPECT_EQ(img.pelFmt.palette, nullptr);
  EXPECT_EQ(PelsOf(img), (Bytes{9, 99, 199}));
}

TEST(LoadTga, FailuresPassOutOfTheLoaderAndLeaveTheImage) {
  TempDir dir;
  imgRowCTy img = MakeRow(2, 1, pel_FMT_R8G8B8);
  FillPattern(img, 4);
  const Snapshot before(img);
  EXPECT_THROW(img.LoadTGA((dir.path / "missing.tga").string().c_str()), orvik::io::Failure);
  // A 12-bit true-colour TGA is refused by the decoder, which throws an exception that passes out
  // of `LoadTGA`.
  EXPECT_THROW(img.LoadTGA(dir.write("bad.tga", MakeTga(2, 12, 2, 2, Bytes(8, 0))).c_str()), orvik::Exception);
  before.ExpectSame(img);
}

TEST(LoadJpg, ColourPictureDecodesToBgrRows) {
  TempDir dir;
  const jpgtest::Picture pic = jpgtest::make_picture(9, 5, 3, 11);
  const Bytes jpeg = jpgtest::compress(pic);
  imgRowCTy img;
  ASSERT_EQ(img.LoadJPG(dir.write("p.jpg", jpeg).c_str()), 0);
  EXPECT_EQ(img.width, 9);
  EXPECT_EQ(img.height, 5);
  EXPECT_EQ(img.pelFmt.kind, pel_FMT_R8G8B8);
  // The image must match the bytes the reference decoder gives for the same JPEG.
  EXPECT_EQ(PelsOf(img), jpgtest::reference_decode(jpeg));
}

TEST(LoadJpg, DamagedOrMissingFilesThrowAndLeaveTheImage) {
  TempDir dir;
  imgRowCTy img = MakeRow(3, 2, pel_FMT_R5G6B5);
  FillPattern(img, 8);
  const Snapshot before(img);
  Bytes jpeg = jpgtest::compress(jpgtest::make_picture(16, 16, 3, 2));
  // Cutting the JPEG in half makes it undecodable.
  jpeg.resize(jpeg.size() / 2);
  EXPECT_THROW(img.LoadJPG(dir.write("cut.jpg", jpeg).c_str()), orvik::Exception);
  EXPECT_THROW(img.LoadJPG((dir.path / "missing.jpg").string().c_str()), orvik::io::Failure);
  before.ExpectSame(img);
}

// ---- float grids ---------------------------------------------------------------

struct GridCase {
  const char* text;
  int result;
  int w, h;
  std::vector<uint32_t> pels;
};

class FloatGrid : public ::testing::TestWithParam<GridCase> {};

TEST_P(FloatGrid, ReadsOrRefuses) {
  const GridCase c = GetParam();
  ReportRecorder rec;
  TempDir dir;
  const std::string text = c.text;
  // The text gives width and height, then width × height numbers, read into 16.16 fixed-point
  // pels.
  const std::string path = dir.write("grid.txt", Bytes(text.begin(), text.end()));
  imgRowCTy img = MakeRow(1, 1, pel_FMT_R8G8B8);
  FillPattern(img, 1);
  const Snapshot before(img);
  EXPECT_EQ(img.LoadFloatGrid(path.c_str()), c.result);
  if (c.result != 0) {
    before.ExpectSame(img);
    const auto texts = rec.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "Data error");
    return;
  }
  EXPECT_TRUE(rec.Take().empty());
  EXPECT_EQ(img.width, c.w);
  EXPECT_EQ(img.height, c.h);
  EXPECT_EQ(img.pelFmt.kind, pel_FMT_FIXED16_16);
  std::vector<uint32_t> got;
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) got.push_back(img.PelAtXY(x, y));
  EXPECT_EQ(got, c.pels);
}

// 1.5 × 65536 = 0x18000, -0.5 = 0xFFFF8000 and 2 = 0x20000. 1e-3 × 65536 = 65.5, cut to 0x41.
// 40000 and -1e30 are held to the largest and smallest values. Lines may end with CR LF. A grid of
// 0 × 0 is accepted. Missing numbers, words, nan, negative sizes and sizes too large for memory or
// for the numbers given are all refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, FloatGrid,
    ::testing::Values(
        GridCase{"2 2\n1.5 0.00001\n-0.5 2\n", 0, 2, 2, {0x00018000u, 0x8AD00000u, 0xFFFF8000u, 0x00020000u}},
        GridCase{"3\r\n1\r\n0 -0.00001 1e-3\r\n", 0, 3, 1, {0x8AD00000u, 0x8AD00000u, 0x41u}},
        GridCase{"1 1 40000", 0, 1, 1, {0x7FFFFFFFu}},
        GridCase{"1 1 -1e30", 0, 1, 1, {0x80000000u}},
        GridCase{"0 0\n", 0, 0, 0, {}},
        GridCase{"2 2\n1 2 3\n", errCODE_DATA, 0, 0, {}},
        GridCase{"2 1\n1 x\n", errCODE_DATA, 0, 0, {}},
        GridCase{"1 1\nnan\n", errCODE_DATA, 0, 0, {}},
        GridCase{"-1 2\n", errCODE_DATA, 0, 0, {}},
        GridCase{"", errCODE_DATA, 0, 0, {}},
        GridCase{"wide 2\n", errCODE_DATA, 0, 0, {}},
        GridCase{"100000 100000\n1\n", errCODE_DATA, 0, 0, {}},
        GridCase{"30000 30000\n1 2\n", errCODE_DATA, 0, 0, {}},
        GridCase{"2147483647 2147483647\n1\n", errCODE_DATA, 0, 0, {}}));

TEST(FloatGridFile, MissingFileIsReported) {
  ReportRecorder rec;
  TempDir dir;
  imgRowCTy img;
  const std::string path = (dir.path / "none.txt").string();
  // A missing file gives one open report and leaves the default image with width 0.
  EXPECT_EQ(img.LoadFloatGrid(path.c_str()), errCODE_CANT_OPEN);
  const auto texts = rec.Texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "Can't open file '" + path + "'");
  EXPECT_EQ(img.width, 0);
}

}  // namespace
