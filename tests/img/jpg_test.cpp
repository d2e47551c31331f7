// JPEG decoder: pictures compressed here, decoded byte for byte as libjpeg
// decodes them itself; rectangles, other target formats, repeated decodes,
// files, and the messages of empty, truncated, corrupt and foreign input.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "decode_support.h"
#include "img/image_row.h"
#include "img/jpg_decoder.h"
#include "jpg_support.h"
#include "orvik/exception.h"

namespace {

using decodetest::Bytes;
using decodetest::MemStream;
using jpgtest::CompressOptions;
using orvik::g::ImageRow;
using orvik::g::JpgDecoder;
using orvik::g::PelFmt;
using orvik::g::Rect;

using decodetest::kQuiet;
using decodetest::kThrowing;
using decodetest::row_bytes;

// One row of the decode table. options go to compress, and name becomes both the printed value and
// the test's name.
struct Case {
  const char* name;
  int width, height, components;
  CompressOptions options;
  // Makes gtest print a case by its name instead of by its bytes.
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class JpgDecodeTable : public ::testing::TestWithParam<Case> {};

TEST_P(JpgDecodeTable, MatchesLibjpegByteForByte) {
  const Case& c = GetParam();
  // The width doubles as the noise seed, so each size gets a picture of its own.
  const Bytes jpeg = jpgtest::compress(jpgtest::make_picture(c.width, c.height, c.components, c.width), c.options);
  const Bytes want = jpgtest::reference_decode(jpeg);

  MemStream s(jpeg, kThrowing);
  JpgDecoder decoder;
  ImageRow row;
  // load reads the whole stream into row, creating it as rgb888 at the picture's size.
  decoder.load(s.in, row);
  EXPECT_EQ(row.width, c.width);
  EXPECT_EQ(row.height, c.height);
  EXPECT_EQ(row.format.id, orvik::g::fmt_rgb888);
  EXPECT_EQ(row.format.palette, nullptr);
  // The pitch has no padding, so row_bytes is the plain pixel buffer.
  EXPECT_EQ(row.pitch, 3 * c.width);
  EXPECT_EQ(row_bytes(row), want);
  // Grey input comes out as three equal bytes per pixel.
  if (c.components == 1) {
    const Bytes got = row_bytes(row);
    for (std::size_t i = 0; i < got.size(); i += 3) {
      ASSERT_EQ(got[i], got[i + 1]) << i;
      ASSERT_EQ(got[i], got[i + 2]) << i;
    }
  }
}

// The cases cover 1×1 pictures, sizes that are not multiples of the 8-pixel block, 4:4:4 chroma,
// progressive scans, quality 100 and grey.
const Case kCases[] = {
    {"colour_1x1", 1, 1, 3, {}},
    {"colour_17x9", 17, 9, 3, {}},
    {"colour_33x31", 33, 31, 3, {}},
    {"colour_64x48", 64, 48, 3, {}},
    {"colour_444_33x31", 33, 31, 3, {85, false, true}},
    {"colour_progressive_35x21", 35, 21, 3, {75, true, false}},
    {"colour_q100_13x5", 13, 5, 3, {100, false, false}},
    {"grey_1x1", 1, 1, 1, {}},
    {"grey_17x9", 17, 9, 1, {}},
    {"grey_progressive_40x33", 40, 33, 1, {60, true, false}},
};

// Test names come from Case::name, so each name must be unique and usable as a gtest name.
INSTANTIATE_TEST_SUITE_P(Jpg, JpgDecodeTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

class JpgFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    jpeg = jpgtest::compress(jpgtest::make_picture(width, height, 3, 5));
    reference = jpgtest::reference_decode(jpeg);
  }
  // Returns the B, G, R triple at (x, y) of the reference, whose rows are width × 3 bytes long.
  Bytes reference_pixel(int x, int y) const {
    const std::size_t at = (std::size_t(y) * width + x) * 3;
    return Bytes(reference.begin() + at, reference.begin() + at + 3);
  }
  const int width = 23, height = 27;
  Bytes jpeg, reference;
};

TEST_F(JpgFixture, SourceRectsCopyTheirScanlines) {
  MemStream s(jpeg, kThrowing);
  JpgDecoder decoder;
  decoder.open(s.in);
  // The rectangles are a full-width band, an inner block and the last pixel alone.
  for (const Rect& source : {Rect{0, 10, width, 20}, Rect{3, 5, 10, 9}, Rect{width - 1, height - 1, width, height}}) {
    ImageRow target;
    target.create(source.width(), source.height(), PelFmt(orvik::g::fmt_rgb888));
    // The target has the source's size and no dest is given, so each pixel must equal the
    // reference pixel offset by the source's left and top.
    decoder.decode_rect(&source, target, nullptr, orvik::g::resample_clamp);
    for (int y = 0; y < target.height; ++y)
      for (int x = 0; x < target.width; ++x) {
        const std::uint8_t* p = target.bits + y * target.pitch + x * 3;
        ASSERT_EQ(Bytes(p, p + 3), reference_pixel(source.left + x, source.top + y)) << x << "," << y;
      }
  }
  decoder.close();
}

TEST_F(JpgFixture, RepeatedDecodesReadTheStreamAgain) {
  MemStream s(jpeg, kThrowing);
  JpgDecoder decoder;
  decoder.open(s.in);
  // Three decodes follow one open, and each must match the reference. Every pass must therefore
  // start at the beginning of the data, not where the last pass stopped.
  for (int pass = 0; pass < 3; ++pass) {
    ImageRow target;
    target.create(width, height, PelFmt(orvik::g::fmt_rgb888));
    decoder.decode(target, orvik::g::resample_clamp);
    EXPECT_EQ(row_bytes(target), reference) << pass;
  }
}

TEST_F(JpgFixture, OtherFormatsConvertAndOtherSizesResample) {
  MemStream s(jpeg, kThrowing);
  JpgDecoder decoder;
  decoder.open(s.in);
  ImageRow bigger;
  bigger.create(width * 2, height, PelFmt(orvik::g::fmt_rgb888));
  decoder.decode(bigger, orvik::g::resample_clamp);
  // Wraps the reference bytes in place, with owns 0, as the source of the expected resize.
  ImageRow decoded(width, height, PelFmt(orvik::g::fmt_rgb888), reference.data(), width * 3);
  ImageRow resized;
  // Decoding into twice the width must equal libjpeg's picture resized in the same mode.
  resized.resize_from(decoded, width * 2, height, orvik::g::resample_clamp);
  EXPECT_EQ(row_bytes(bigger), row_bytes(resized));
  ImageRow rgba;
  rgba.create(width, height, PelFmt(orvik::g::fmt_rgba8888));
  decoder.decode(rgba, orvik::g::resample_clamp);
  const Bytes got = row_bytes(rgba);
  for (int i = 0; i < width * height; ++i) {
    ASSERT_EQ(Bytes(got.begin() + 4 * i, got.begin() + 4 * i + 3), Bytes(reference.begin() + 3 * i, reference.begin() + 3 * i + 3));
    // Converting to rgba8888 keeps B, G, R and makes alpha opaque.
    ASSERT_EQ(got[4 * i + 3], 255);
  }
  // Into part of a larger target of the decoder's format.
  ImageRow wide;
  wide.create(width + 4, height + 2, PelFmt(orvik::g::fmt_rgb888));
  std::memset(wide.bits, 0xEE, std::size_t(wide.pitch) * wide.height);
  const Rect dest{2, 1, width + 2, height + 1};
  // dest shifts the picture by 2 columns and 1 row; the 0xEE bytes around it must stay.
  decoder.decode_rect(nullptr, wide, &dest, orvik::g::resample_clamp);
  EXPECT_EQ(Bytes(wide.bits, wide.bits + 3), Bytes(3, 0xEE));
  // One pitch plus 2 × 3 bytes is row 1, column 2: the first pixel of dest.
  const std::uint8_t* p = wide.bits + wide.pitch + 6;
  EXPECT_EQ(Bytes(p, p + 3), reference_pixel(0, 0));
  // Row height and column width + 1 are dest's bottom − 1 and right − 1: the last pixel of dest.
  p = wide.bits + height * wide.pitch + (width + 1) * 3;
  EXPECT_EQ(Bytes(p, p + 3), reference_pixel(width - 1, height - 1));
  // The target's last pixel lies outside dest and keeps 0xEE.
  p = wide.bits + (height + 1) * wide.pitch + (width + 3) * 3;
  EXPECT_EQ(Bytes(p, p + 3), Bytes(3, 0xEE));
}

TEST_F(JpgFixture, LoadFileAndStreamFailures) {
  decodetest::TempDir dir;
  JpgDecoder decoder;
  ImageRow row;
  decoder.load_file(dir.write("pic.jpg", jpeg), row);
  EXPECT_EQ(row_bytes(row), reference);
  // A missing file throws io::Failure when the stream opens.
  EXPECT_THROW(decoder.load_file((dir.path / "missing.jpg").string(), row), orvik::io::Failure);
  // Through load_file a short file fails on the stream's own fail bit.
  Bytes cut = jpeg;
  cut.resize(cut.size() / 2);
  EXPECT_THROW(decoder.load_file(dir.write("cut.jpg", cut), row), orvik::io::Failure);
  EXPECT_THROW(decoder.load_file(dir.write("empty.jpg", {}), row), orvik::io::Failure);
  // None of the failures leaves the libjpeg core created.
  EXPECT_FALSE(decoder.core.created);
  // ... and the decoder loads again afterwards.
  decoder.load_file(dir.write("again.jpg", jpeg), row);
  EXPECT_EQ(row_bytes(row), reference);
}

std::string message_of(const Bytes& bytes) {
  // The quiet mask keeps the stream from throwing, so libjpeg's own errors come back as
  // orvik::Exception. Each such error must leave the decoder closed with its core destroyed.
  MemStream s(bytes, kQuiet);
  JpgDecoder decoder;
  ImageRow row;
  try {
    decoder.load(s.in, row);
  } catch (const orvik::io::Failure& e) {
    return std::string("stream failure: ") + e.what();
  } catch (const orvik::Exception& e) {
    EXPECT_FALSE(decoder.core.created);
    EXPECT_EQ(decoder.opened, 0);
    return e.what();
  }
  return "no throw";
}

TEST_F(JpgFixture, DamagedInputEndsWithLibjpegsMessage) {
  EXPECT_EQ(message_of({}), "Empty input file");
  Bytes cut = jpeg;
  cut.resize(cut.size() - 40);
  EXPECT_EQ(message_of(cut), "Premature end of JPEG file");
  cut.resize(300);  // inside the headers
  EXPECT_EQ(message_of(cut), "Premature end of JPEG file");
  EXPECT_EQ(message_of(Bytes{'h', 'e', 'l', 'l', 'o'}), "Not a JPEG file: starts with 0x68 0x65");
  EXPECT_EQ(message_of(Bytes{0xFF, 0xD8, 0xFF, 0xD9}), "JPEG datastream contains no image");

  // Entropy data cut short in the middle, the end-of-image marker kept.
  Bytes corrupt(jpeg.begin(), jpeg.end() - 100);
  corrupt.insert(corrupt.end(), {0xFF, 0xD9});
  EXPECT_EQ(message_of(corrupt), "Corrupt JPEG data: premature end of data segment");

  // Junk between the start-of-image marker and the next marker.
  Bytes junk = jpeg;
  junk.insert(junk.begin() + 2, {0x12, 0x34, 0x56});
  // The default compression writes the JFIF APP0 marker first, so the inserted bytes come before
  // marker 0xe0.
  EXPECT_EQ(message_of(junk), "Corrupt JPEG data: 3 extraneous bytes before marker 0xe0");

  // Noise over the scan: some libjpeg error or warning, never a crash.
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    Bytes noisy = jpeg;
    decodetest::Noise noise(seed);
    // Overwrites the second half of the file but keeps the last two bytes, the end-of-image
    // marker.
    for (std::size_t i = noisy.size() / 2; i < noisy.size() - 2; ++i) noisy[i] = noise.next();
    const std::string m = message_of(noisy);
    // Any message counts; the loop only requires that the decode does not pass.
    EXPECT_NE(m, "no throw") << seed;
  }
}

TEST_F(JpgFixture, PicturesPastTheLimitsAreRefusedAtOpen) {
  // The frame header (SOF0) holds the height and the width.
  Bytes big = jpeg;
  std::size_t sof = 0;
  // The search starts at byte 2, past the start-of-image marker.
  for (std::size_t i = 2; i + 1 < big.size(); ++i)
    if (big[i] == 0xFF && big[i + 1] == 0xC0) {
      sof = i;
      break;
    }
  ASSERT_NE(sof, 0u);
  // After the marker come two length bytes and one precision byte, so the big-endian height is at
  // sof + 5 and sof + 6.
  big[sof + 5] = 0xEA;  // height 60000
  big[sof + 6] = 0x60;
  // The size is refused at open, before any decoding.
  EXPECT_EQ(message_of(big), "JPEG Image Too Large");
}

TEST(JpgDecoder, DecodeWithoutOpenIsRefused) {
  JpgDecoder decoder;
  ImageRow target;
  target.create(1, 1, PelFmt(orvik::g::fmt_rgb888));
  try {
    // decode before open must throw instead of reading.
    decoder.decode(target, orvik::g::resample_clamp);
    ADD_FAILURE() << "no throw";
  } catch (const orvik::Exception& e) {
    EXPECT_STREQ(e.what(), "JPEG decoder is not open");
  }
}

}  // namespace
