// The nearest scalers, the dispatch by mode, format and key, and
// ImageRow::resize / resize_from: same size, in place and from another
// image, keys, palettes, formats without a scaler, refused sizes, and the
// largest reductions and enlargements; set_colour_key_rgb.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "img/image_row.h"
#include "img/resample.h"
#include "img/scale_nearest.h"
#include "orvik/exception.h"
#include "resample_support.h"

namespace g = orvik::g;
using resample_test::Block;

namespace {

// Throws orvik::Exception with exactly this text.
auto throws(const char* text) { return ::testing::ThrowsMessage<orvik::Exception>(::testing::StrEq(text)); }

std::uint32_t mask_of(int bytes) { return bytes == 4 ? 0xFFFFFFFFu : (1u << 8 * bytes) - 1; }

// The image's pixels as native values of their size, rows top first.
std::vector<std::uint32_t> pixels(const g::ImageRow& row) {
  std::vector<std::uint32_t> out;
  const int bytes = g::pel_bytes(row.format.id);
  for (int y = 0; y < row.height; ++y)
    for (int x = 0; x < row.width; ++x) out.push_back(img_test::load(row.bits + y * row.pitch + x * bytes, bytes));
  return out;
}

// row made a random owned image of format id.
void random_row(g::ImageRow& row, int id, int w, int h, std::mt19937& rng) {
  row.create(w, h, g::PelFmt(g::PelFmtId(id)));
  const int bytes = g::pel_bytes(id);
  for (int i = 0; i < w * h * bytes; ++i) row.bits[i] = static_cast<std::uint8_t>(rng());
}

TEST(NearestScalers, DocumentedColumnsAndTheModel) {
  // Columns taken: 4 -> 2: 1, 3; 2 -> 4: 0, 0, 1, 1; 3 -> 2: 0, 2; 4 -> 3: 0, 1, 3.
  struct Case {
    int sw, tw;
    std::vector<std::uint32_t> want;
  } cases[] = {{4, 2, {1, 3}}, {2, 4, {0, 0, 1, 1}}, {3, 2, {0, 2}}, {4, 3, {0, 1, 3}}};
  for (const Case& c : cases) {
    Block src(c.sw, 1, 1, 0, false), dst(c.tw, 1, 1, 0, false);
    for (int x = 0; x < c.sw; ++x) src.set(x, 0, std::uint32_t(x));
    g::scale_nearest_8(dst.first(), std::int32_t(dst.pitch), c.tw, 1, src.first(), std::int32_t(src.pitch), c.sw, 1);
    EXPECT_EQ(dst.pixels(), c.want) << c.sw << " -> " << c.tw;
  }
  using Fn = void (*)(std::uint8_t*, std::int32_t, std::int32_t, std::int32_t, const std::uint8_t*, std::int32_t,
                      std::int32_t, std::int32_t);
  const std::pair<int, Fn> scalers[] = {
      {1, g::scale_nearest_8}, {2, g::scale_nearest_16}, {3, g::scale_nearest_24}, {4, g::scale_nearest_32}};
  const int sizes[][4] = {{7, 5, 3, 11}, {5, 5, 17, 3}, {1, 1, 6, 4}, {9, 1, 4, 5}, {16, 16, 16, 16}, {3, 7, 1, 1}};
  std::mt19937 rng(3);
  int variant = 0;
  for (auto [bytes, fn] : scalers)
    for (const auto& z : sizes) {
      ++variant;
      Block src(z[0], z[1], bytes, variant % 3, variant % 2 == 0);
      for (int y = 0; y < z[1]; ++y)
        for (int x = 0; x < z[0]; ++x) src.set(x, y, rng() & mask_of(bytes));
      Block dst(z[2], z[3], bytes, variant % 5, variant % 3 == 0);
      fn(dst.first(), std::int32_t(dst.pitch), z[2], z[3], src.first(), std::int32_t(src.pitch), z[0], z[1]);
      const img_test::FormatModel f{"pel", 0, bytes};
      EXPECT_EQ(dst.pixels(), resample_model::nearest_scale(src.view(f), z[2], z[3])) << bytes << " bytes";
      EXPECT_TRUE(dst.guards_intact()) << bytes << " bytes";
    }
}

// Every mode 0 to 4 and format 1 to 9 runs the scaler of the table, keyed
// or not; other modes and formats run nothing.
TEST(ResampleDispatch, TableByModeFormatAndKey) {
  std::mt19937 rng(11);
  for (int mode = -1; mode <= 5; ++mode)
    for (int id = 0; id <= 11; ++id)
      for (bool keyed : {false, true}) {
        const int bytes = g::pel_bytes(id);
        g::ImageRow src;
  random_row(src, id, 7, 5, rng);
        Block dst(4, 9, bytes, 2, false);
        const std::vector<std::uint8_t> untouched = dst.mem;
        g::ImageRow target(4, 9, g::PelFmt(g::PelFmtId(id)), dst.first(), std::int32_t(dst.pitch));
        const std::uint32_t key = img_test::load(src.bits + 3 * bytes, bytes) | 0x5A000000u;  // pixel (3, 0)
        {
          g::Image::Lock t(target, nullptr, g::lock_write), s(src, nullptr, g::lock_read);
          (keyed ? g::resample_keyed : g::resample_unkeyed)(t, s, 4, 9, 7, 5, g::ResampleMode(mode), g::PelFmtId(id), key);
        }
        const std::string what = "mode " + std::to_string(mode) + " format " + std::to_string(id) + (keyed ? " keyed" : "");
        const img_test::FormatModel opaque{"pel", id, bytes};
        const resample_model::Block view{src.bits, src.pitch, 7, 5, id >= 1 && id <= 8 ? &img_test::model(id) : &opaque};
        std::vector<std::uint32_t> want;
        if (mode < 0 || mode > 4 || id < 1 || id > 9) {
          EXPECT_EQ(dst.mem, untouched) << what;
          continue;
        }
        if (mode == 0 || id == 9) {
          want = resample_model::nearest_scale(view, 4, 9);
        } else {
          const std::uint32_t handed = g::scaler_key(g::ResampleMode(mode), g::PelFmtId(id), key);
          want = resample_model::area_scale(view, 4, 9, mode == 2 || mode == 4, mode == 3 || mode == 4, keyed, handed);
        }
        EXPECT_EQ(dst.pixels(), want) << what;
        EXPECT_TRUE(dst.guards_intact()) << what;
      }
  // The key handed to the keyed scalers.
  EXPECT_EQ(g::scaler_key(g::resample_clamp, g::fmt_rgb888, 0xAB123456), 0x123456u);
  EXPECT_EQ(g::scaler_key(g::resample_wrap_xy, g::fmt_rgb565, 0xAB123456), 0x3456u);
  EXPECT_EQ(g::scaler_key(g::resample_wrap_y, g::fmt_rgba8888, 0x00FF00FF), 0x00FF00FFu);
  EXPECT_EQ(g::scaler_key(g::resample_wrap_xy, g::fmt_rgba8888, 0x00FF00FF), 0xFFFF00FFu);
  EXPECT_EQ(g::scaler_key(g::resample_wrap_xy, g::fmt_rgbx8888, 0x00FF00FF), 0x00FF00FFu);
}

TEST(Resize, SameSizeChangesNothingAndCopiesCarryTheKey) {
  std::mt19937 rng(21);
  g::ImageRow row;
  random_row(row, g::fmt_rgbx8888, 5, 4, rng);
  row.set_colour_key(0x00112233);
  const std::uint8_t* bits = row.bits;
  const std::vector<std::uint32_t> before = pixels(row);
  row.resize(5, 4, g::resample_clamp);
  EXPECT_EQ(row.bits, bits);
  EXPECT_EQ(pixels(row), before);
  EXPECT_EQ(row.key_flag, 1);

  // From another image of the same size: an exact copy with the key; its
  // key pixels (a spare byte that differs included) hold the key value.
  img_test::store(row.bits + 4 * 3, 4, 0xEE112233);
  g::ImageRow copy;
  copy.resize_from(row, 5, 4, g::resample_wrap_xy);
  std::vector<std::uint32_t> want = pixels(row);
  want[3] = 0x00112233;
  EXPECT_EQ(pixels(copy), want);
  EXPECT_EQ(copy.key_flag, 1);
  EXPECT_EQ(copy.key_value, 0x00112233u);
}

// In place and from another image give the same pixels in every mode;
// a wrapped row owns its new pixels and leaves the foreign ones alone.
TEST(Resize, InPlaceEqualsFromAnotherImage) {
  std::mt19937 rng(8);
  for (int id = g::fmt_rgb888; id <= g::fmt_pel8; ++id)
    for (int mode = 0; mode <= 4; ++mode)
      for (bool keyed : {false, true}) {
        if (keyed && id == g::fmt_pel8) continue;
        g::ImageRow src;
  random_row(src, id, 9, 6, rng);
        if (keyed) src.set_colour_key(img_test::load(src.bits + src.pitch, g::pel_bytes(id)));
        std::vector<std::uint8_t> foreign(src.bits, src.bits + src.pitch * 6);
        const std::vector<std::uint8_t> kept = foreign;
        g::ImageRow wrapped(9, 6, src.format, foreign.data(), src.pitch);
        if (keyed) wrapped.set_colour_key(src.key_value);
        g::ImageRow other;
        other.resize_from(src, 4, 11, g::ResampleMode(mode));
        wrapped.resize(4, 11, g::ResampleMode(mode));
        const std::string what = "format " + std::to_string(id) + " mode " + std::to_string(mode);
        EXPECT_EQ(pixels(wrapped), pixels(other)) << what;
        EXPECT_EQ(wrapped.owns, 1) << what;
        EXPECT_EQ(wrapped.key_flag, 0) << what;
        EXPECT_EQ(other.key_flag, 0) << what;
        EXPECT_EQ(foreign, kept) << what;
      }
}

TEST(Resize, KeyedImages) {
  // Mode 0 copies key pixels like others; an all-key footprint averages
  // to the key; the result has no key.
  g::ImageRow row;
  row.create(4, 2, g::PelFmt(g::fmt_rgb565));
  const std::uint16_t K = 0xF81F, P = 0x07E0;
  const std::uint16_t px[8] = {K, K, P, P, K, K, P, P};
  std::memcpy(row.bits, px, sizeof px);
  row.set_colour_key(K);
  g::ImageRow nearest;
  nearest.resize_from(row, 2, 1, g::resample_nearest);
  EXPECT_EQ(pixels(nearest), (std::vector<std::uint32_t>{K, P}));
  for (int mode = 1; mode <= 4; ++mode) {
    g::ImageRow averaged;
    averaged.resize_from(row, 2, 1, g::ResampleMode(mode));
    EXPECT_EQ(pixels(averaged), (std::vector<std::uint32_t>{K, P})) << mode;
    EXPECT_EQ(averaged.key_flag, 0);
  }

  // Rgba8888 keyed 0x00FF00FF (alpha 0): clamp leaves its pixels out,
  // wrap_xy looks for 0xFFFF00FF and so averages them.
  g::ImageRow rgba;
  rgba.create(2, 1, g::PelFmt(g::fmt_rgba8888));
  const std::uint32_t q[2] = {0x00FF00FF, 0xFF000000};
  std::memcpy(rgba.bits, q, sizeof q);
  rgba.set_colour_key(0x00FF00FF);
  g::ImageRow clamp, wrap;
  clamp.resize_from(rgba, 1, 1, g::resample_clamp);
  wrap.resize_from(rgba, 1, 1, g::resample_wrap_xy);
  EXPECT_EQ(pixels(clamp), std::vector<std::uint32_t>{0xFF000000});
  EXPECT_EQ(pixels(wrap), std::vector<std::uint32_t>{0x7F7F007F});
}

TEST(Resize, PalettesAndFormatsWithoutScalers) {
  std::mt19937 rng(4);
  // An unkeyed indexed image resizes by nearest pixels in every mode and
  // keeps its palette.
  g::Palette palette;
  std::uint8_t records[4 * 4] = {0, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255};
  palette.set_entries(records, 4);
  g::ImageRow indexed;
  indexed.create(4, 1, g::PelFmt(g::fmt_pel8, &palette));
  for (int x = 0; x < 4; ++x) indexed.bits[x] = std::uint8_t(x);
  for (int mode = 0; mode <= 4; ++mode) {
    g::ImageRow out;
    out.resize_from(indexed, 2, 1, g::ResampleMode(mode));
    EXPECT_EQ(pixels(out), (std::vector<std::uint32_t>{1, 3})) << mode;
    ASSERT_NE(out.format.palette, nullptr);
    EXPECT_EQ(out.format.palette->count, 4u);
  }
  // A keyed 8-bit image cannot be copied with its key: refused, unchanged.
  indexed.set_colour_key(2);
  EXPECT_THAT([&] { indexed.resize(2, 1, g::resample_clamp); }, throws("NOT IMPLEMENTED"));
  EXPECT_EQ(indexed.width, 4);
  EXPECT_EQ(pixels(indexed), (std::vector<std::uint32_t>{0, 1, 2, 3}));
  EXPECT_EQ(indexed.key_flag, 1);
  // The same for 8-bit pixels without a palette, Pel16 and Pel32, in any mode.
  for (int id : {g::fmt_pel8, g::fmt_pel16, g::fmt_pel32})
    for (int mode : {0, 1, 4}) {
      g::ImageRow row;
      random_row(row, id, 3, 2, rng);
      row.set_colour_key(1);
      const std::uint8_t* bits = row.bits;
      const std::vector<std::uint32_t> before = pixels(row);
      EXPECT_THAT([&] { row.resize(5, 1, g::ResampleMode(mode)); }, throws("NOT IMPLEMENTED")) << id;
      EXPECT_EQ(row.bits, bits);
      EXPECT_EQ(row.width, 3);
      EXPECT_EQ(pixels(row), before);
      EXPECT_EQ(row.key_flag, 1);
    }
  // From another image no copy is filled: the keyed 8-bit source resizes by
  // nearest pixels, and the result has no key; a same-size copy is refused
  // after this image took the new size, without a key.
  {
    g::ImageRow out;
    out.resize_from(indexed, 2, 1, g::resample_clamp);
    EXPECT_EQ(pixels(out), (std::vector<std::uint32_t>{1, 3}));
    EXPECT_EQ(out.key_flag, 0);
    g::ImageRow same;
    same.create(1, 1, g::PelFmt(g::fmt_rgb888));
    same.set_colour_key(0);
    EXPECT_THAT([&] { same.resize_from(indexed, 4, 1, g::resample_clamp); }, throws("NOT IMPLEMENTED"));
    EXPECT_EQ(same.width, 4);
    EXPECT_EQ(same.format.id, g::fmt_pel8);
    EXPECT_EQ(same.key_flag, 0);
  }
  // Pel16, Pel32 in any mode and mode 5 on a colour image: the new size,
  // no scaler.
  for (int id : {g::fmt_pel16, g::fmt_pel32, g::fmt_rgb888})
    for (int mode : {0, 1, 4, 5}) {
      if (id == g::fmt_rgb888 && mode != 5) continue;
      g::ImageRow row;
  random_row(row, id, 3, 3, rng);
      row.resize(5, 2, g::ResampleMode(mode));
      EXPECT_EQ(row.width, 5);
      EXPECT_EQ(row.height, 2);
      EXPECT_EQ(row.format.id, id);
      EXPECT_EQ(row.pitch, 5 * g::pel_bytes(id));
    }
}

TEST(Resize, RefusedSizesChangeNothing) {
  std::mt19937 rng(2);
  g::ImageRow row;
  random_row(row, g::fmt_rgb888, 3, 2, rng);
  const std::vector<std::uint32_t> before = pixels(row);
  struct Case {
    int w, h;
    const char* message;
  } cases[] = {{-1, 4, "ImageRow::resize: bad image size -1x4"},
               {4, INT_MIN, "ImageRow::resize: bad image size 4x-2147483648"},
               {32768, 1, "ImageRow::resize: bad image size 32768x1"},
               {2, 40000, "ImageRow::resize: bad image size 2x40000"}};
  for (const Case& c : cases) {
    EXPECT_THAT([&] { row.resize(c.w, c.h, g::resample_clamp); }, throws(c.message));
    EXPECT_EQ(pixels(row), before);
  }
  // A source too large to resample, or without pixels.
  std::vector<std::uint8_t> wide(32768 * 3);
  g::ImageRow huge(32768, 1, g::PelFmt(g::fmt_rgb888), wide.data(), 32768 * 3);
  EXPECT_THAT([&] { row.resize_from(huge, 2, 1, g::resample_clamp); }, throws("ImageRow::resize: source: bad image size 32768x1"));
  EXPECT_EQ(pixels(row), before);
  g::ImageRow empty;
  empty.create(0, 5, g::PelFmt(g::fmt_rgb888));
  EXPECT_THAT([&] { row.resize_from(empty, 2, 2, g::resample_nearest); }, throws("ImageRow::resize: the source has no pixels"));
  EXPECT_EQ(pixels(row), before);
  // The nearest scalers (mode 0, and 8-bit pixels in every mode) and the
  // formats without a scaler take targets wider or higher than 32767.
  struct Wide {
    int id, mode, w, h;
  } wides[] = {{g::fmt_rgb565, 0, 40000, 1},  {g::fmt_rgb888, 0, 1, 32768}, {g::fmt_pel8, 1, 40000, 2},
               {g::fmt_pel8, 4, 2, 33000},    {g::fmt_pel16, 1, 32768, 1},  {g::fmt_rgbx8888, 5, 1, 40000}};
  for (const Wide& c : wides) {
    g::ImageRow small;
    random_row(small, c.id, 3, 2, rng);
    g::ImageRow big;
    big.resize_from(small, c.w, c.h, g::ResampleMode(c.mode));
    const std::string what = "format " + std::to_string(c.id) + " mode " + std::to_string(c.mode);
    ASSERT_EQ(big.width, c.w) << what;
    ASSERT_EQ(big.height, c.h) << what;
    if (c.mode == 0 || c.id == g::fmt_pel8) {
      const img_test::FormatModel f{"pel", c.id, g::pel_bytes(c.id)};
      EXPECT_EQ(pixels(big), resample_model::nearest_scale({small.bits, small.pitch, 3, 2, &f}, c.w, c.h)) << what;
    }
  }
  // An empty target is fine: nothing to write.
  row.resize(0, 3, g::resample_clamp);
  EXPECT_EQ(row.width, 0);
  EXPECT_EQ(row.height, 3);
  empty.resize(4, 0, g::resample_clamp);
  EXPECT_EQ(empty.width, 4);
}

// 1 x 1 to 4096 x 4096 and back (the wrapped modes take the same paths as
// clamp at these sizes; the model tests cover them).
TEST(Resize, LargestEnlargementAndReduction) {
  for (g::ResampleMode mode : {g::resample_nearest, g::resample_clamp}) {
    g::ImageRow dot;
    dot.create(1, 1, g::PelFmt(g::fmt_rgbx8888));
    img_test::store(dot.bits, 4, 0x00345678);
    dot.resize(4096, 4096, mode);
    ASSERT_EQ(dot.width, 4096);
    std::vector<std::uint8_t> row(4096 * 4);
    for (int x = 0; x < 4096; ++x) img_test::store(&row[std::size_t(4 * x)], 4, 0x00345678);
    int wrong = 0;
    for (int y = 0; y < 4096; ++y) wrong += std::memcmp(dot.bits + std::size_t(y) * dot.pitch, row.data(), row.size()) != 0;
    EXPECT_EQ(wrong, 0) << mode;
  }
  // A 4096 x 4096 picture whose red is x & 255, green y & 255 and blue
  // 7: every channel's mean is 127.5, truncated.
  g::ImageRow big;
  big.create(4096, 4096, g::PelFmt(g::fmt_rgb888));
  for (int x = 0; x < 4096; ++x) {
    big.bits[3 * x] = 7;
    big.bits[3 * x + 2] = std::uint8_t(x);
  }
  for (int y = 1; y < 4096; ++y) std::memcpy(big.bits + std::size_t(y) * big.pitch, big.bits, std::size_t(big.pitch));
  for (int y = 0; y < 4096; ++y)
    for (int x = 0; x < 4096; ++x) big.bits[std::size_t(y) * big.pitch + 3 * x + 1] = std::uint8_t(y);
  g::ImageRow one, corner;
  one.resize_from(big, 1, 1, g::resample_clamp);
  EXPECT_EQ(pixels(one), std::vector<std::uint32_t>{0x7F7F07});
  corner.resize_from(big, 1, 1, g::resample_nearest);
  EXPECT_EQ(pixels(corner), std::vector<std::uint32_t>{0x000007});  // pixel (2048, 2048)
}

TEST(Image, SetColourKeyRgb) {
  g::ImageRow row;
  row.create(1, 1, g::PelFmt(g::fmt_rgb565));
  row.set_colour_key_rgb(0xFF00FF00);
  EXPECT_EQ(row.key_flag, 1);
  EXPECT_EQ(row.key_value, 0x07E0u);
  EXPECT_EQ(row.key_rgb, 0xFF00FF00u);
  g::Palette palette;
  std::uint8_t records[3 * 4] = {0, 0, 0, 255, 200, 10, 10, 255, 10, 10, 200, 255};  // B, G, R, A
  palette.set_entries(records, 3);
  g::ImageRow indexed;
  indexed.create(1, 1, g::PelFmt(g::fmt_pel8, &palette));
  indexed.set_colour_key_rgb(0x00C00505);  // nearest: entry 2 (red 200)
  EXPECT_EQ(indexed.key_value, 2u);
  EXPECT_EQ(indexed.key_rgb, 0x00C00505u);
}

}  // namespace
