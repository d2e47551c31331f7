// The picture files: valid 24-bit BMPs, keyed pictures with the key colour
// at pel (0, 0), buttons of matching sizes, and the JPEG background.
#include <gtest/gtest.h>

#include "generated_data.h"
#include "tools/datagen/bytes.h"
#include "tools/datagen/image_files.h"

namespace {

using datagen::readLe16;
using datagen::readLe32;
using datagen_test::file;
using datagen_test::generated;
using datagen_test::picture;

// Magenta is the key colour.
bool isKey(const datagen::Rgb& p) { return p.r == 255 && p.g == 0 && p.b == 255; }

TEST(PictureFiles, EveryBmpHasAHeaderTheGameReads) {
  int count = 0;
  for (const auto& [name, data] : generated().files) {
    // Glyph sheets (.fnt) are BMPs too and are counted.
    if (!name.ends_with(".bmp") && !name.ends_with(".fnt")) continue;
    SCOPED_TRACE(name);
    ++count;
    ASSERT_GE(data.size(), 54u);
    EXPECT_EQ(datagen::readTag(data, 0, 2), "BM");
    // The file-size field at offset 2 must equal the real size.
    EXPECT_EQ(readLe32(data, 2), data.size()) << "file size";
    EXPECT_EQ(readLe32(data, 10), 54u) << "pels follow the header";
    EXPECT_EQ(readLe32(data, 14), 40u);
    const uint32_t w = readLe32(data, 18), h = readLe32(data, 22);
    EXPECT_GT(w, 0u);
    // A positive height means rows are stored bottom-up.
    EXPECT_GT(static_cast<int32_t>(h), 0) << "bottom-up rows";
    EXPECT_EQ(readLe16(data, 26), 1u);
    EXPECT_EQ(readLe16(data, 28), 24u);
    EXPECT_EQ(readLe32(data, 30), 0u) << "no compression";
    EXPECT_EQ(readLe32(data, 46), 0u) << "no palette";
    // Rows pad to a multiple of 4 bytes; for example width 5 gives 15 bytes padded to 16.
    const uint32_t row = (w * 3 + 3) / 4 * 4;
    EXPECT_EQ(readLe32(data, 34), row * h);
    EXPECT_EQ(data.size(), 54 + row * h);
  }
  // 8 cells, 22 button images, cursor, two banners, rules, glyph sheet.
  EXPECT_EQ(count, 8 + 22 + 5);
}

TEST(PictureFiles, ButtonsComeInReleasedAndPressedPairsOfOneSize) {
  std::vector<std::string> names = {"but_exit", "but_new", "but_help", "but_close"};
  for (int i = 1; i <= 7; ++i) names.push_back("but_color" + std::to_string(i));
  int files = 0;
  for (const auto& n : names) {
    const auto released = picture(n + "0.bmp"), pressed = picture(n + "1.bmp");
    files += 2;
    EXPECT_EQ(released.w, pressed.w) << n;
    EXPECT_EQ(released.h, pressed.h) << n;
    // The pressed picture must differ from the released one.
    EXPECT_NE(released.bgr, pressed.bgr) << n << ": pressing must show";
  }
  EXPECT_EQ(files, 22);
}

TEST(PictureFiles, KeyedPicturesCarryTheKeyAtTheirFirstPel) {
  for (const char* name : {"cursor.bmp", "game_over.bmp", "game_win.bmp", "rules.bmp", "color0.bmp", "color1.bmp",
                           "color2.bmp", "color3.bmp", "color4.bmp", "color5.bmp", "color6.bmp", "color7.bmp"}) {
    SCOPED_TRACE(name);
    const auto p = picture(name);
    EXPECT_TRUE(isKey(p.at(0, 0)));
    // Transparent around the rounded shape, drawn in the middle.
    EXPECT_TRUE(isKey(p.at(p.w - 1, p.h - 1)));
    // Counts keyed pels; some must exist and more than a quarter of the picture must be drawn.
    int keyed = 0;
    for (int y = 0; y < p.h; ++y)
      for (int x = 0; x < p.w; ++x) keyed += isKey(p.at(x, y));
    EXPECT_GT(keyed, 0);
    EXPECT_GT(p.w * p.h - keyed, p.w * p.h / 4) << "too little is drawn";
  }
  // The cursor's hot spot (1, 1) sits on the arrow's tip.
  const auto cursor = picture("cursor.bmp");
  EXPECT_FALSE(isKey(cursor.at(1, 1)));
}

TEST(PictureFiles, CellColoursAreDistinct) {
  std::vector<datagen::Rgb> centres;
  for (int c = 1; c <= 7; ++c) {
    const auto p = picture("color" + std::to_string(c) + ".bmp");
    // Samples each cell picture at (w/2, 3h/4).
    centres.push_back(p.at(p.w / 2, p.h * 3 / 4));
  }
  for (size_t i = 0; i < centres.size(); ++i)
    for (size_t j = i + 1; j < centres.size(); ++j) {
      // Sum of absolute channel differences, which must exceed 90 for every pair.
      const float d = std::abs(centres[i].r - centres[j].r) + std::abs(centres[i].g - centres[j].g) +
                      std::abs(centres[i].b - centres[j].b);
      EXPECT_GT(d, 90) << "colours " << i + 1 << " and " << j + 1 << " look alike";
    }
}

TEST(PictureFiles, BackgroundIsAColourJpegOfTheScreensSize) {
  const auto& jpg = file("bkg.jpg");
  ASSERT_GE(jpg.size(), 4u);
  // 0xFF 0xD8 is the JPEG start-of-image marker.
  EXPECT_EQ(jpg[0], 0xFF);
  EXPECT_EQ(jpg[1], 0xD8);
  const auto p = datagen::decodeJpeg(jpg);
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->w, 800);
  EXPECT_EQ(p->h, 600);
  bool coloured = false;
  // Samples every seventh pel in both directions and stops at the first one that is clearly not
  // grey.
  for (int y = 0; y < p->h && !coloured; y += 7)
    for (int x = 0; x < p->w; x += 7) {
      const datagen::Rgb c = p->at(x, y);
      coloured |= std::abs(c.r - c.b) > 20 || std::abs(c.g - c.b) > 20;
    }
  EXPECT_TRUE(coloured);
}

TEST(PictureFiles, EveryNameTheGameLoadsIsGenerated) {
  std::vector<std::string> names = {"bkg.jpg", "big-digits.fda", "big-digits.fnt", "cursor.bmp", "game_over.bmp",
                                    "game_win.bmp", "rules.bmp", "click.wav", "start.wav", "gameover.wav",
                                    "gamewin.wav", "music.mid", "board.txt"};
  for (int c = 0; c <= 7; ++c) names.push_back("color" + std::to_string(c) + ".bmp");
  for (const auto& n : names) EXPECT_TRUE(generated().files.count(n)) << n;
  // The 22 button pictures are not in the list, so nothing else may be generated.
  EXPECT_EQ(generated().files.size(), names.size() + 22);
}

}  // namespace
