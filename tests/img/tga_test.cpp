// TGA decoder: files built here for every image type, depth, coding and
// origin, compared pixel by pixel; packets, palettes, rectangles, targets
// of other formats, files and the refusals of damaged or unsupported files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "decode_support.h"
#include "img/image_row.h"
#include "img/tga_decoder.h"
#include "orvik/exception.h"
#include "orvik/log_fixture.h"

namespace {

using decodetest::Bytes;
using decodetest::MemStream;
using decodetest::Noise;
using orvik::g::ImageRow;
using orvik::g::PelFmt;
using orvik::g::Rect;
using orvik::g::TgaDecoder;

using decodetest::kQuiet;
using decodetest::kThrowing;
using decodetest::row_bytes;

// Holds what build() writes: the header fields the tests vary, then the colour map and pixel bytes
// appended after the image ID. Types 9 and above get their pixels run-length coded on the way out.
struct TgaFile {
  int type = 2;
  int depth = 24;
  int width = 0, height = 0;
  int id_length = 0;
  int map_type = 0;
  int map_length = 0;
  int map_entry_bits = 0;
  bool top_origin = false;
  Bytes map;     // colour map bytes as stored
  Bytes pixels;  // pixel bytes in file order, depth / 8 bytes each
};

// Little-endian, low byte first: 258 is written as 0x02, 0x01.
void put16(Bytes& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Packets of a run-length coder: runs of 2 or more equal pixels, raw
// packets for the rest, at most 128 pixels each, across row ends.
Bytes rle_encode(const Bytes& pixels, int bpp) {
  // Each packet is one header byte and then pixel bytes. The header's low seven bits hold the
  // pixel count minus one, and its top bit marks a run.
  Bytes out;
  const std::size_t n = pixels.size() / bpp;
  auto same = [&](std::size_t a, std::size_t b) { return std::memcmp(&pixels[a * bpp], &pixels[b * bpp], bpp) == 0; };
  std::size_t i = 0;
  while (i < n) {
    std::size_t run = 1;
    while (i + run < n && run < 128 && same(i, i + run)) ++run;
    // A run stores one pixel after its header. For example, three equal pixels become 0x82 and
    // that pixel.
    if (run >= 2) {
      out.push_back(static_cast<std::uint8_t>(0x80 | (run - 1)));
      out.insert(out.end(), pixels.begin() + i * bpp, pixels.begin() + (i + 1) * bpp);
      i += run;
      continue;
    }
    // A raw packet stops before the first pair of equal pixels, so that pair can start the next
    // run. For A B C C, the loop takes A and B as 0x01 A B, then C C becomes 0x81 C. On the last
    // pixel no pair can follow, so it joins the raw packet.
    std::size_t raw = 1;
    while (i + raw < n && raw < 128 && !(i + raw + 1 < n && same(i + raw, i + raw + 1))) ++raw;
    out.push_back(static_cast<std::uint8_t>(raw - 1));
    out.insert(out.end(), pixels.begin() + i * bpp, pixels.begin() + (i + raw) * bpp);
    i += raw;
  }
  return out;
}

// Writes the 18-byte header in field order: ID length, map type, image type, map start (0), map
// length, map entry bits, x and y origin (0), width, height and depth. The descriptor byte follows
// at offset 17, and the RectTest cases patch that offset directly.
Bytes build(const TgaFile& f) {
  Bytes b;
  b.push_back(static_cast<std::uint8_t>(f.id_length));
  b.push_back(static_cast<std::uint8_t>(f.map_type));
  b.push_back(static_cast<std::uint8_t>(f.type));
  put16(b, 0);
  put16(b, f.map_length);
  b.push_back(static_cast<std::uint8_t>(f.map_entry_bits));
  put16(b, 0);
  put16(b, 0);
  put16(b, f.width);
  put16(b, f.height);
  b.push_back(static_cast<std::uint8_t>(f.depth));
  // The descriptor byte carries 8 alpha bits for 32-bit pictures and bit 0x20 for a top origin.
  b.push_back(static_cast<std::uint8_t>((f.depth == 32 ? 8 : 0) | (f.top_origin ? 0x20 : 0)));
  // The image ID is filler 'A', 'B', …; it must be skipped, not decoded.
  for (int i = 0; i < f.id_length; ++i) b.push_back(static_cast<std::uint8_t>('A' + i));
  b.insert(b.end(), f.map.begin(), f.map.end());
  if (f.type >= 9)
    for (std::uint8_t v : rle_encode(f.pixels, f.depth / 8)) b.push_back(v);
  else
    b.insert(b.end(), f.pixels.begin(), f.pixels.end());
  return b;
}

// Pixels with runs (rows of few values) and noise (rows of many).
Bytes make_pixels(int width, int height, int bpp, std::uint32_t seed) {
  // Odd rows keep only bits 0x81 of each byte, so each byte has four possible values and
  // neighbours often repeat, giving runs. Even rows are full noise, giving raw packets.
  Noise noise(seed);
  Bytes px;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < bpp; ++c)
        px.push_back(y % 2 ? static_cast<std::uint8_t>(noise.next() & 0x81) : noise.next());
  return px;
}

// The stored rows in reverse: the first stored row is the picture's bottom.
Bytes flip_rows(const Bytes& px, int width, int height, int bpp) {
  // With height 3, output row 0 is stored row 2 and output row 2 is stored row 0.
  Bytes out(px.size());
  const std::size_t row = std::size_t(width) * bpp;
  for (int y = 0; y < height; ++y) std::memcpy(&out[y * row], &px[(height - 1 - y) * row], row);
  return out;
}

// Expands each little-endian 16-bit value into three bytes: the low five bits come first, each
// field shifted left by 3, and the top bit is dropped. For example, 0x7FFF gives 248, 248, 248. A
// trailing odd byte is ignored.
Bytes expand555(const Bytes& px) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < px.size(); i += 2) {
    const unsigned v = px[i] | (px[i + 1] << 8);
    out.push_back(static_cast<std::uint8_t>((v & 31) << 3));
    out.push_back(static_cast<std::uint8_t>(((v >> 5) & 31) << 3));
    out.push_back(static_cast<std::uint8_t>(((v >> 10) & 31) << 3));
  }
  return out;
}

// The 256 palette records B, G, R, A that a colour map becomes.
Bytes palette_records(const TgaFile& f) {
  // Every record starts opaque, with alpha 255. Without a map the records form a grey ramp i, i,
  // i. With a map, entries past map_length stay 0, 0, 0, 255, and entries past 256 are not used.
  Bytes rec(256 * 4, 0);
  for (int i = 0; i < 256; ++i) rec[4 * i + 3] = 255;
  if (f.map_length == 0) {
    for (int i = 0; i < 256; ++i) rec[4 * i] = rec[4 * i + 1] = rec[4 * i + 2] = static_cast<std::uint8_t>(i);
    return rec;
  }
  // Entry size in bytes: 2 for 15- and 16-bit entries, 4 for 32-bit entries, and 3 otherwise.
  const int eb = f.map_entry_bits == 16 || f.map_entry_bits == 15 ? 2 : f.map_entry_bits == 32 ? 4 : 3;
  for (int i = 0; i < f.map_length && i < 256; ++i) {
    const std::uint8_t* e = &f.map[i * eb];
    if (eb == 2) {
      const Bytes x = expand555(Bytes{e[0], e[1]});
      std::memcpy(&rec[4 * i], x.data(), 3);
    } else {
      std::memcpy(&rec[4 * i], e, 3);  // a fourth byte is no alpha: entries stay opaque
    }
  }
  return rec;
}

// The decoded rows as 4-byte B, G, R, A pixels.
Bytes as_bgra(const Bytes& native, int depth, const Bytes& palette) {
  // Native rows hold one index per pixel for depth 8, four bytes for depth 32, and three bytes
  // otherwise. That includes 16-bit pictures, which the caller has already expanded to three
  // bytes.
  Bytes out;
  const int bpp = depth == 8 ? 1 : depth == 32 ? 4 : 3;
  for (std::size_t i = 0; i < native.size(); i += bpp) {
    if (bpp == 1)
      out.insert(out.end(), palette.begin() + native[i] * 4, palette.begin() + native[i] * 4 + 4);
    else
      out.insert(out.end(), {native[i], native[i + 1], native[i + 2], bpp == 4 ? native[i + 3] : std::uint8_t(255)});
  }
  return out;
}

// Returns an empty vector when there is no palette or its entries are not rgba8888. A comparison
// against expected records then fails instead of reading a different layout.
Bytes palette_of(const ImageRow& row) {
  const orvik::g::Palette* pal = row.format.palette;
  if (!pal || pal->entry_format != orvik::g::fmt_rgba8888) return {};
  return Bytes(pal->entries.begin(), pal->entries.end());
}

// The fields mirror TgaFile. PrintTo makes gtest show the case name instead of the struct's bytes.
struct Case {
  const char* name;
  int type, depth, map_entry_bits;
  bool top_origin;
  int id_length;
  int width, height;
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class TgaDecodeTable : public ::testing::TestWithParam<Case> {};

TEST_P(TgaDecodeTable, DecodesEveryPixelBottomRowFirst) {
  const Case& c = GetParam();
  TgaFile f;
  f.type = c.type;
  f.depth = c.depth;
  f.width = c.width;
  f.height = c.height;
  f.top_origin = c.top_origin;
  f.id_length = c.id_length;
  const int bpp = c.depth / 8;
  // The seed differs for each type and depth pair; for example, type 10 at depth 24 seeds 1024.
  f.pixels = make_pixels(c.width, c.height, bpp, c.type * 100 + c.depth);
  // A mapped case gets a full 256-entry map of noise. The entry size is rounded up to whole bytes,
  // so 16 bits take 2 bytes and 24 bits take 3.
  if (c.map_entry_bits) {
    f.map_type = 1;
    f.map_length = 256;
    f.map_entry_bits = c.map_entry_bits;
    Noise noise(7);
    const int eb = (c.map_entry_bits + 7) / 8;
    for (int i = 0; i < 256 * eb; ++i) f.map.push_back(noise.next());
  }
  const Bytes file = build(f);

  // Expected: rows in reverse file order, whatever the origin bit says.
  Bytes native = flip_rows(f.pixels, c.width, c.height, bpp);
  // The expansion runs after the flip because each 16-bit pixel is two bytes, the same unit
  // flip_rows moves.
  if (c.depth == 16) native = expand555(native);
  const Bytes palette = c.depth == 8 ? palette_records(f) : Bytes{};

  MemStream s(file, kThrowing);
  TgaDecoder decoder;
  ImageRow row;
  decoder.load(s.in, row);
  ASSERT_EQ(row.width, c.width);
  ASSERT_EQ(row.height, c.height);
  // Both mapped and grey pictures load as 8-bit indices; 16- and 24-bit pictures load as
  // three-byte pixels.
  const orvik::g::PelFmtId want = c.depth == 8 ? orvik::g::fmt_pel8 : c.depth == 32 ? orvik::g::fmt_rgba8888 : orvik::g::fmt_rgb888;
  ASSERT_EQ(row.format.id, want);
  // Rows carry no padding: width 7 at three bytes per pixel gives a pitch of 21.
  EXPECT_EQ(row.pitch, c.width * orvik::g::pel_bytes(want));
  EXPECT_EQ(row_bytes(row), native);
  if (c.depth == 8) EXPECT_EQ(palette_of(row), palette);
  // load() leaves the decoder closed again.
  EXPECT_EQ(decoder.opened, 0);

  // The same file into a B, G, R, A target of the same size: converted
  // through the palette or with alpha 255, or copied for 32-bit pictures.
  MemStream s2(file, kThrowing);
  // The explicit path needs open(), then decode(), then close(), on a fresh decoder and stream.
  TgaDecoder d2;
  d2.open(s2.in);
  ImageRow target;
  target.create(c.width, c.height, PelFmt(orvik::g::fmt_rgba8888));
  d2.decode(target, orvik::g::resample_clamp);
  d2.close();
  EXPECT_EQ(row_bytes(target), as_bgra(native, c.depth, palette));
}

// A width of 131 forces RLE rows past the 128-pixel packet limit. Non-zero ID lengths check that
// the ID is skipped, and the 1 x 1 grey case is the smallest picture.
const Case kCases[] = {
    {"true24", 2, 24, 0, false, 0, 7, 5},
    {"true24_top_origin", 2, 24, 0, true, 0, 7, 5},
    {"true24_rle", 10, 24, 0, false, 5, 131, 3},
    {"true32", 2, 32, 0, false, 0, 7, 5},
    {"true32_rle_top_origin", 10, 32, 0, true, 0, 131, 3},
    {"true16", 2, 16, 0, false, 3, 7, 5},
    {"true16_rle", 10, 16, 0, false, 0, 131, 3},
    {"mapped_map24", 1, 8, 24, false, 0, 7, 5},
    {"mapped_map16", 1, 8, 16, false, 5, 9, 4},
    {"mapped_map32", 1, 8, 32, true, 0, 9, 4},
    {"mapped_map24_rle", 9, 8, 24, false, 0, 131, 3},
    {"mapped_map16_rle", 9, 8, 16, true, 0, 131, 3},
    {"mapped_map32_rle", 9, 8, 32, false, 2, 131, 3},
    {"grey", 3, 8, 0, false, 0, 7, 5},
    {"grey_top_origin", 3, 8, 0, true, 1, 1, 1},
};

// Tests are named after each case's name field.
INSTANTIATE_TEST_SUITE_P(Tga, TgaDecodeTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// Returns only the header: no ID, map or pixel bytes, even for RLE types, whose empty pixel data
// encodes to nothing. Callers append the rest.
Bytes header(int type, int depth, int width, int height, int map_length = 0, int map_bits = 0, int map_type = 0) {
  TgaFile f;
  f.type = type;
  f.depth = depth;
  f.width = width;
  f.height = height;
  f.map_length = map_length;
  f.map_entry_bits = map_bits;
  f.map_type = map_type;
  return build(f);
}

Bytes load_bytes(const Bytes& file, ImageRow& row) {
  MemStream s(file, kThrowing);
  TgaDecoder decoder;
  decoder.load(s.in, row);
  return row_bytes(row);
}

TEST(TgaDecoder, RunAndRawPacketsOfOneAnd128Pixels) {
  // 8-bit grey, 258 x 1: run 0x80 (1), run 0xFF (128), raw 0x00 (1), raw 0x7F (128).
  Bytes file = header(9, 8, 258, 1);
  file.insert(file.end(), {0x80, 11, 0xFF, 22, 0x00, 33, 0x7F});
  for (int i = 0; i < 128; ++i) file.push_back(static_cast<std::uint8_t>(i));
  ImageRow row;
  const Bytes got = load_bytes(file, row);
  // The four packets give 1 + 128 + 1 + 128 = 258 bytes, the picture's width.
  Bytes want{11};
  want.insert(want.end(), 128, 22);
  want.push_back(33);
  for (int i = 0; i < 128; ++i) want.push_back(static_cast<std::uint8_t>(i));
  EXPECT_EQ(got, want);
}

// 0x7FFF has all three five-bit fields at 31, giving 248 each. 0x8000 sets only the top bit,
// giving black, and the target has no alpha to receive that bit.
TEST(TgaDecoder, SixteenBitValuesIgnoreTheTopBit) {
  Bytes file = header(2, 16, 2, 1);
  put16(file, 0x7FFF);
  put16(file, 0x8000);
  ImageRow row;
  EXPECT_EQ(load_bytes(file, row), (Bytes{248, 248, 248, 0, 0, 0}));
  EXPECT_EQ(row.format.id, orvik::g::fmt_rgb888);
}

TEST(TgaDecoder, GreyRampWithoutColourMap) {
  Bytes file = header(3, 8, 1, 1);
  file.push_back(200);
  ImageRow row;
  EXPECT_EQ(load_bytes(file, row), Bytes{200});
  const Bytes pal = palette_of(row);
  ASSERT_EQ(pal.size(), 256u * 4);
  // Record 200 starts at byte 800, four bytes per record.
  EXPECT_EQ(Bytes(pal.begin() + 800, pal.begin() + 804), (Bytes{200, 200, 200, 255}));
}

// The two map entries are 1, 2, 3 and 4, 5, 6. Pixel 1 picks the second entry, and pixel 250 lies
// past the map.
TEST(TgaDecoder, IndicesPastAShortColourMapReadOpaqueBlack) {
  // Two entries; pixels 1 and 250.
  Bytes file = header(1, 8, 2, 1, 2, 24, 1);
  file.insert(file.end(), {1, 2, 3, 4, 5, 6, 1, 250});
  ImageRow row;
  load_bytes(file, row);
  const Bytes pal = palette_of(row);
  ASSERT_EQ(pal.size(), 256u * 4);
  // Bytes 4 to 8 are record 1; bytes 1000 to 1004 are record 250.
  EXPECT_EQ(Bytes(pal.begin() + 4, pal.begin() + 8), (Bytes{4, 5, 6, 255}));
  EXPECT_EQ(Bytes(pal.begin() + 1000, pal.begin() + 1004), (Bytes{0, 0, 0, 255}));

  MemStream s(file, kThrowing);
  TgaDecoder decoder;
  decoder.open(s.in);
  ImageRow target;
  target.create(2, 1, PelFmt(orvik::g::fmt_rgba8888));
  decoder.decode(target, orvik::g::resample_clamp);
  EXPECT_EQ(row_bytes(target), (Bytes{4, 5, 6, 255, 0, 0, 0, 255}));
}

// Entry i is stored as i & 255, i >> 8, 9, so entry 255 is 255, 0, 9. All 900 map bytes must be
// consumed, or the pixel byte would be read from inside the map.
TEST(TgaDecoder, ColourMapsLongerThan256AreReadPastAndTrimmed) {
  Bytes file = header(1, 8, 1, 1, 300, 24, 1);
  for (int i = 0; i < 300; ++i) file.insert(file.end(), {std::uint8_t(i), std::uint8_t(i >> 8), 9});
  file.push_back(255);
  ImageRow row;
  EXPECT_EQ(load_bytes(file, row), Bytes{255});
  const Bytes pal = palette_of(row);
  // The last record starts at byte 1020 (255 × 4) and holds entry 255 with alpha 255.
  EXPECT_EQ(Bytes(pal.begin() + 1020, pal.end()), (Bytes{255, 0, 9, 255}));
}

// The decoder must skip the six map bytes even though a true-colour picture never uses them.
TEST(TgaDecoder, ColourMapOfATrueColourFileIsNotPixelData) {
  Bytes file = header(2, 24, 1, 1, 2, 24, 1);
  file.insert(file.end(), {9, 9, 9, 9, 9, 9});  // the map
  file.insert(file.end(), {1, 2, 3});
  ImageRow row;
  EXPECT_EQ(load_bytes(file, row), (Bytes{1, 2, 3}));
}

TEST(TgaDecoder, TopLeftOriginStillComesOutBottomRowFirst) {
  Bytes file = header(2, 24, 1, 2);
  // Offset 17 is the descriptor byte, and 0x20 is its top-origin bit.
  file[17] = 0x20;
  file.insert(file.end(), {1, 1, 1, 2, 2, 2});
  ImageRow row;
  EXPECT_EQ(load_bytes(file, row), (Bytes{2, 2, 2, 1, 1, 1}));
}

// Stored row 0 gets G = 2, so after the decoder reverses the rows, output row y has G = y.
class RectTest : public ::testing::Test {
 protected:
  // A 4 x 3 32-bit picture whose pixel (x, y) holds B = x, G = y.
  Bytes file() {
    Bytes f = header(2, 32, 4, 3);
    for (int stored = 0; stored < 3; ++stored)
      for (int x = 0; x < 4; ++x) f.insert(f.end(), {std::uint8_t(x), std::uint8_t(2 - stored), 7, 200});
    return f;
  }
  Bytes pixel(const ImageRow& img, int x, int y) {
    const int bpp = orvik::g::pel_bytes(img.format.id);
    const std::uint8_t* p = img.bits + y * img.pitch + x * bpp;
    return Bytes(p, p + bpp);
  }
  // Target pixel (x, y) inside dest reads source pixel (x − 1, y); for example, (2, 1) reads (1,
  // 1), giving B = 1 and G = 1. Every byte outside dest must keep its 0xEE fill.
  void check_rect_decode(orvik::g::PelFmtId target_format) {
    const Bytes f = file();
    MemStream s(f, kThrowing);
    TgaDecoder decoder;
    decoder.open(s.in);
    ImageRow target;
    target.create(5, 5, PelFmt(target_format));
    std::memset(target.bits, 0xEE, std::size_t(target.pitch) * 5);
    const Rect source{1, 1, 3, 3}, dest{2, 1, 4, 3};
    decoder.decode_rect(&source, target, &dest, orvik::g::resample_clamp);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 5; ++x) {
        const Bytes px = pixel(target, x, y);
        if (x >= 2 && x < 4 && y >= 1 && y < 3) {
          EXPECT_EQ(px[0], x - 1) << x << "," << y;
          EXPECT_EQ(px[1], y) << x << "," << y;
        } else {
          EXPECT_EQ(px, Bytes(px.size(), 0xEE)) << x << "," << y;
        }
      }
  }
};

TEST_F(RectTest, SourceRectIntoANarrowerTargetRectSameFormat) { check_rect_decode(orvik::g::fmt_rgba8888); }

TEST_F(RectTest, SourceRectIntoANarrowerTargetRectConverted) { check_rect_decode(orvik::g::fmt_rgb888); }

// A null source means the whole 4 x 3 picture, which matches dest's 4 x 3 size. Only target pixel
// (1, 1) lies inside both, and it takes source pixel (0, 0): B 0, G 0, R 7, A 200. The 16 bytes
// cleared assume the 2 x 2 target's pitch is 8.
TEST_F(RectTest, TargetRectReachingOutsideTheTargetIsClipped) {
  const Bytes f = file();
  MemStream s(f, kThrowing);
  TgaDecoder decoder;
  decoder.open(s.in);
  ImageRow target;
  target.create(2, 2, PelFmt(orvik::g::fmt_rgba8888));
  std::memset(target.bits, 0xEE, 16);
  const Rect dest{1, 1, 5, 4};
  decoder.decode_rect(nullptr, target, &dest, orvik::g::resample_clamp);
  EXPECT_EQ(pixel(target, 1, 1), (Bytes{0, 0, 7, 200}));
  EXPECT_EQ(pixel(target, 0, 0), Bytes(4, 0xEE));
}

TEST_F(RectTest, SourceRectOutsideThePictureIsRefusedAndOtherSizesResample) {
  const Bytes f = file();
  MemStream s(f, kThrowing);
  TgaDecoder decoder;
  decoder.open(s.in);
  ImageRow target;
  target.create(8, 8, PelFmt(orvik::g::fmt_rgba8888));
  // The rects are refused for, in order: a right edge of 5 past width 4, a negative left edge, a
  // bottom edge of 4 past height 3, and a right edge before the left edge.
  for (const Rect& bad : {Rect{0, 0, 5, 3}, Rect{-1, 0, 2, 2}, Rect{0, 2, 4, 4}, Rect{3, 0, 2, 1}}) {
    try {
      decoder.decode_rect(&bad, target, nullptr, orvik::g::resample_clamp);
      ADD_FAILURE() << "no throw";
    } catch (const orvik::Exception& e) {
      EXPECT_STREQ(e.what(), "Source rectangle outside the image");
    }
  }
  // Decoding into a target of another size must give exactly the bytes that loading and then
  // resizing with the same filter give.
  decoder.decode(target, orvik::g::resample_clamp);  // 4 x 3 into 8 x 8
  ImageRow loaded;
  MemStream again(f, kThrowing);
  TgaDecoder().load(again.in, loaded);
  loaded.resize(8, 8, orvik::g::resample_clamp);
  EXPECT_EQ(row_bytes(target), row_bytes(loaded));
}

// One decoder is reused across files with different formats. A missing file and a file one byte
// short both raise io::Failure.
TEST(TgaDecoder, LoadFileAndReopen) {
  decodetest::TempDir dir;
  Bytes a = header(2, 24, 1, 1);
  a.insert(a.end(), {1, 2, 3});
  Bytes b = header(3, 8, 2, 1);
  b.insert(b.end(), {4, 5});
  TgaDecoder decoder;
  ImageRow row;
  decoder.load_file(dir.write("a.tga", a), row);
  EXPECT_EQ(row_bytes(row), (Bytes{1, 2, 3}));
  decoder.load_file(dir.write("b.tga", b), row);
  EXPECT_EQ(row_bytes(row), (Bytes{4, 5}));
  EXPECT_EQ(row.format.id, orvik::g::fmt_pel8);
  EXPECT_THROW(decoder.load_file((dir.path / "missing.tga").string(), row), orvik::io::Failure);
  Bytes cut = a;
  cut.pop_back();
  EXPECT_THROW(decoder.load_file(dir.write("cut.tga", cut), row), orvik::io::Failure);
}

struct BadCase {
  const char* name;
  Bytes file;
  const char* text;  // over a stream whose mask throws nothing
  bool stream_failure;  // io::Failure over a stream whose mask covers bad and fail
};

Bytes with(Bytes b, std::initializer_list<std::uint8_t> tail) {
  b.insert(b.end(), tail);
  return b;
}

Bytes cut(Bytes b, std::size_t n) {
  b.resize(b.size() - n);
  return b;
}

// h24 is a 2 x 2 picture and needs 12 pixel bytes; short_pixels gives only 9.
std::vector<BadCase> bad_cases() {
  const Bytes h24 = header(2, 24, 2, 2);
  return {
      {"empty", {}, "Truncated TGA File", true},
      {"short_header", cut(header(2, 24, 1, 1), 8), "Truncated TGA File", true},
      {"short_id", Bytes{5, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 'a', 'b'}, "Truncated TGA File", true},
      {"short_pixels", with(h24, {1, 2, 3, 4, 5, 6, 7, 8, 9}), "Truncated TGA File", true},
      {"short_colour_map", with(header(1, 8, 1, 1, 4, 24, 1), {1, 2, 3, 4, 5}), "Truncated TGA File", true},
      {"short_rle", with(header(10, 24, 4, 1), {0x81, 1, 2, 3, 0x01, 4, 5}), "Truncated TGA File", true},
      {"no_rle_packets", header(9, 8, 4, 1), "Truncated TGA File", true},
      {"type_0", header(0, 24, 1, 1), "Unknown TGA Image Type", false},
      {"type_11", header(11, 8, 1, 1), "Unknown TGA Image Type", false},
      {"type_4", header(4, 24, 1, 1), "Unknown TGA Image Type", false},
      {"depth_15", header(2, 15, 1, 1), "Unsupported TGA Pixel Depth", false},
      {"depth_12", header(2, 12, 1, 1), "Unsupported TGA Pixel Depth", false},
      {"depth_0", header(3, 0, 1, 1), "Unsupported TGA Pixel Depth", false},
      {"wide", header(2, 8, 40000, 1), "TGA Image Too Large", false},
      {"huge", header(2, 32, 20000, 20000), "TGA Image Too Large", false},
      {"huge_16", header(10, 16, 65535, 65535), "TGA Image Too Large", false},
      {"raw_past_end_cut_short", with(header(9, 8, 3, 1), {0x00, 1, 0x02, 7, 8}), "Truncated TGA File", true},
  };
}

// A packet that reaches past the last pixel is read in full and the excess is dropped.
TEST(TgaDecoder, LastPacketReachingPastThePictureIsCut) {
  struct PastEnd {
    const char* name;
    Bytes file;
    Bytes pels;  // decoded, top row first
  };
  // In raw_across_rows, the run of three fills stored row 0 and the first pixel of stored row 1.
  // The raw packet then keeps only 4, 4, 4, and output lists stored row 1 before stored row 0.
  const PastEnd cases[] = {
      // A run of 3 pixels fills a 2 x 1 picture.
      {"run", with(header(10, 24, 2, 1), {0x82, 1, 2, 3}), {1, 2, 3, 1, 2, 3}},
      {"run_of_128", with(header(9, 8, 3, 1), {0xFF, 9}), {9, 9, 9}},
      // A raw packet of 3 after one pixel: its last pixel is read and dropped.
      {"raw", with(header(9, 8, 3, 1), {0x00, 1, 0x02, 7, 8, 9}), {1, 7, 8}},
      // 2 x 2: the bottom row is stored first; the raw packet of 3 pixels
      // starts on the last pixel.
      {"raw_across_rows", with(header(10, 24, 2, 2), {0x82, 1, 1, 1, 0x02, 4, 4, 4, 5, 5, 5, 6, 6, 6}),
       {1, 1, 1, 4, 4, 4, 1, 1, 1, 1, 1, 1}},
  };
  for (const PastEnd& c : cases) {
    SCOPED_TRACE(c.name);
    ImageRow row;
    EXPECT_EQ(load_bytes(c.file, row), c.pels);
  }
  // The same through a real file.
  decodetest::TempDir dir;
  TgaDecoder decoder;
  ImageRow row;
  decoder.load_file(dir.write("past.tga", cases[0].file), row);
  EXPECT_EQ(row_bytes(row), cases[0].pels);
}

TEST(TgaDecoder, RefusesDamagedAndUnsupportedFiles) {
  // Each case runs twice: over a stream that raises nothing, and over one that raises io::Failure
  // on bad or fail bits.
  for (const BadCase& c : bad_cases()) {
    SCOPED_TRACE(c.name);
    {
      // Here the decoder itself must notice truncation and throw its own text. After a refusal it
      // holds no pixels and stays closed.
      MemStream s(c.file, kQuiet);
      TgaDecoder decoder;
      ImageRow row;
      try {
        decoder.load(s.in, row);
        ADD_FAILURE() << "no throw";
      } catch (const orvik::io::Failure& e) {
        ADD_FAILURE() << "stream failure " << e.what();
      } catch (const orvik::Exception& e) {
        EXPECT_STREQ(e.what(), c.text);
      }
      EXPECT_EQ(decoder.pixels, nullptr);
      EXPECT_EQ(decoder.opened, 0);
    }
    {
      MemStream s(c.file, kThrowing);
      TgaDecoder decoder;
      ImageRow row;
      // Truncated files now fail inside the stream first. Header refusals still come from the
      // decoder with their own text.
      if (c.stream_failure) {
        EXPECT_THROW(decoder.load(s.in, row), orvik::io::Failure);
      } else {
        try {
          decoder.load(s.in, row);
          ADD_FAILURE() << "no throw";
        } catch (const orvik::Exception& e) {
          EXPECT_STREQ(e.what(), c.text);
        }
      }
    }
  }
}

class TgaLogTest : public orvik_test::LogFolderTest {};

// The exception channel names the throw site by its path in the project,
// never by the folders of the machine that built it.
TEST_F(TgaLogTest, ThrowSiteIsLoggedByItsPathInTheProject) {
  // Type 11 is refused while the header is opened, which is the do_open site the regex expects.
  MemStream s(header(11, 8, 1, 1), kThrowing);
  TgaDecoder decoder;
  ImageRow row;
  EXPECT_THROW(decoder.load(s.in, row), orvik::Exception);
  const std::string log = log_text();
  // The site line: the source file, its line, the function.
  const std::size_t at = log.find("tga_decoder.cpp(");
  ASSERT_NE(at, std::string::npos) << log;
  // If the site is on the first line, rfind returns npos, and adding 1 wraps it to 0, the start of
  // the log.
  const std::size_t line_start = log.rfind('\n', at) + 1;
  const std::string site = log.substr(line_start, log.find('\n', at) - line_start);
  // MatchesRegex must match the whole line: indent, the project path img/tga_decoder.cpp, the line
  // number in parentheses, then a function name ending in do_open.
  EXPECT_THAT(site, ::testing::MatchesRegex(" +img/tga_decoder\\.cpp\\([0-9]+\\) : .*do_open : ")) << log;
  EXPECT_THAT(log, ::testing::HasSubstr("Unknown TGA Image Type"));
}

// do_decode must throw with no file open, and again after open() fails. Over the quiet stream,
// open() fails because the three pixel bytes are missing.
TEST(TgaDecoder, DecodeWithoutOpenAndAfterAFailedOpen) {
  TgaDecoder decoder;
  ImageRow target;
  target.create(1, 1, PelFmt(orvik::g::fmt_rgb888));
  const Rect r{0, 0, 1, 1};
  EXPECT_THROW(decoder.do_decode(r, target, r, orvik::g::resample_clamp), orvik::Exception);
  MemStream s(header(2, 24, 1, 1), kQuiet);
  EXPECT_THROW(decoder.open(s.in), orvik::Exception);
  EXPECT_THROW(decoder.do_decode(r, target, r, orvik::g::resample_clamp), orvik::Exception);
}

}  // namespace
