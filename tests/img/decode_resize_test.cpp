// The TGA and JPEG decoders read files from disk into target rectangles of
// other sizes: every mode, targets of the file's format and of others,
// source and target rectangles, and the longest and largest pictures; each
// equals the decode at the file's size followed by resize (and a blit).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "decode_support.h"
#include "img/image_row.h"
#include "img/jpg_decoder.h"
#include "img/tga_decoder.h"
#include "jpg_support.h"
#include "orvik/stream.h"

namespace g = orvik::g;
using decodetest::Bytes;
using decodetest::row_bytes;

namespace {

// A TGA file: type 1 (8-bit with a colour map of B, G, R entries), 2 or 10
// (true colour, the latter run-length coded one pixel per raw packet);
// pixels given top row first, stored bottom row first.
Bytes tga_file(int type, int depth, int w, int h, const Bytes& top_down, const Bytes& map = {}) {
  const int map_entries = int(map.size() / 3);
  Bytes f = {0, std::uint8_t(type == 1), std::uint8_t(type), 0, 0, std::uint8_t(map_entries), std::uint8_t(map_entries >> 8),
             std::uint8_t(type == 1 ? 24 : 0), 0, 0, 0, 0, std::uint8_t(w), std::uint8_t(w >> 8), std::uint8_t(h),
             std::uint8_t(h >> 8), std::uint8_t(depth), 0};
  f.insert(f.end(), map.begin(), map.end());
  const std::size_t row = std::size_t(w) * (depth / 8);
  for (int y = h - 1; y >= 0; --y)
    for (std::size_t b = 0; b < row; b += depth / 8) {
      if (type == 10) f.push_back(0);  // a raw packet of one pixel
      f.insert(f.end(), top_down.begin() + std::ptrdiff_t(y * row + b), top_down.begin() + std::ptrdiff_t(y * row + b + depth / 8));
    }
  return f;
}

Bytes noise(std::size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& v : b) v = std::uint8_t(rng());
  return b;
}

struct Picture {
  std::string name;
  Bytes file;
  bool jpeg;
};

std::unique_ptr<g::ImageDecoderI> decoder_for(const Picture& p) {
  if (p.jpeg) return std::make_unique<g::JpgDecoder>();
  return std::make_unique<g::TgaDecoder>();
}

// The expectation: the file at its own size, source rect cut out, resized
// and blitted into a copy of the target at the target rect.
void expected(const Picture& p, const std::string& path, const g::Rect& source, g::ImageRow& target,
              const g::Rect& dest, g::ResampleMode mode) {
  g::ImageRow whole;
  decoder_for(p)->load_file(path, whole);
  g::ImageRow cut;
  cut.create(source.width(), source.height(), whole.format);
  cut.blit(0, 0, whole, &source);
  cut.resize(dest.width(), dest.height(), mode);
  target.blit(dest.left, dest.top, cut, nullptr);
}

class DecodeResize : public ::testing::Test {
 protected:
  void SetUp() override {
    pictures.push_back({"tga24", tga_file(2, 24, 13, 9, noise(13 * 9 * 3, 1)), false});
    pictures.push_back({"tga32_rle", tga_file(10, 32, 10, 7, noise(10 * 7 * 4, 2)), false});
    pictures.push_back({"tga8_map", tga_file(1, 8, 11, 6, noise(11 * 6, 3), noise(256 * 3, 4)), false});
    pictures.push_back({"jpg_colour", jpgtest::compress(jpgtest::make_picture(21, 14, 3, 5)), true});
    pictures.push_back({"jpg_grey", jpgtest::compress(jpgtest::make_picture(17, 10, 1, 6)), true});
  }
  std::string write(const Picture& p) { return dir.write(p.name + (p.jpeg ? ".jpg" : ".tga"), p.file); }

  // Decodes source of the file at path into dest of a target of format id
  // (prefilled with a pattern) and compares it with the expectation.
  void check(const Picture& p, const std::string& path, const g::Rect* source, g::PelFmtId id, int tw, int th,
             const g::Rect* dest, g::ResampleMode mode) {
    auto decoder = decoder_for(p);
    orvik::io::IArcStream stream(path, orvik::io::open_raw, decodetest::kThrowing);
    decoder->open(stream);
    g::ImageInfo info;
    decoder->do_info(info);
    const g::Rect whole_source{0, 0, info.width, info.height}, whole_target{0, 0, tw, th};
    g::ImageRow got, want;
    got.create(tw, th, g::PelFmt(id));
    want.create(tw, th, g::PelFmt(id));
    std::memset(got.bits, 0x5C, std::size_t(got.pitch) * th);
    std::memset(want.bits, 0x5C, std::size_t(want.pitch) * th);
    decoder->decode_rect(source, got, dest, mode);
    decoder->close();
    expected(p, path, source ? *source : whole_source, want, dest ? *dest : whole_target, mode);
    EXPECT_EQ(row_bytes(got), row_bytes(want)) << p.name << " into " << tw << "x" << th << " format " << id
                                               << " mode " << mode;
  }

  decodetest::TempDir dir;
  std::vector<Picture> pictures;
};

TEST_F(DecodeResize, WholeFilesIntoOtherSizesInEveryMode) {
  for (const Picture& p : pictures) {
    const std::string path = write(p);
    g::ImageRow at_size;
    decoder_for(p)->load_file(path, at_size);
    const g::PelFmtId own = at_size.format.id;
    for (int mode = 0; mode <= 4; ++mode)
      for (auto [tw, th] : {std::pair{31, 5}, std::pair{4, 17}, std::pair{1, 1}, std::pair{at_size.width, 3}})
        check(p, path, nullptr, own, tw, th, nullptr, g::ResampleMode(mode));
  }
}

TEST_F(DecodeResize, RectanglesAndOtherFormats) {
  for (const Picture& p : pictures) {
    const std::string path = write(p);
    const g::Rect source{2, 1, 7, 6}, dest{3, 2, 12, 5};
    for (g::PelFmtId id : {g::fmt_rgb888, g::fmt_rgba8888, g::fmt_rgb565, g::fmt_rgbx4444}) {
      check(p, path, &source, id, 14, 8, &dest, g::resample_clamp);
      check(p, path, nullptr, id, 6, 9, nullptr, g::resample_wrap_xy);
    }
  }
}

// The longest TGA the decoder takes, to a few pixels and back, and a large
// JPEG to a few pixels (a footprint over a thousand pixels wide).
TEST_F(DecodeResize, LongestAndLargestPictures) {
  const Picture strip{"strip", tga_file(2, 24, 32767, 2, noise(32767 * 2 * 3, 9)), false};
  const Picture pair{"pair", tga_file(2, 32, 2, 1, {1, 2, 3, 4, 250, 240, 230, 220}), false};
  const Picture large{"large", jpgtest::compress(jpgtest::make_picture(2048, 1536, 3, 7)), true};
  const std::string strip_path = write(strip), pair_path = write(pair), large_path = write(large);
  for (g::ResampleMode mode : {g::resample_nearest, g::resample_clamp, g::resample_wrap_x}) {
    check(strip, strip_path, nullptr, g::fmt_rgb888, 7, 3, nullptr, mode);
    check(pair, pair_path, nullptr, g::fmt_rgba8888, 32767, 2, nullptr, mode);
  }
  check(large, large_path, nullptr, g::fmt_rgb888, 3, 2, nullptr, g::resample_clamp);
}

}  // namespace
