// The generator's own writers and readers: BMP rows and padding, the byte
// writers, the configuration reader, and a deterministic, complete output
// that the build has put into the data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "generated_data.h"
#include "tools/datagen/bytes.h"
#include "tools/datagen/config_text.h"
#include "tools/datagen/image_files.h"

namespace {

using datagen::Bytes;

// Each case gives the width, the height and the expected stored row size: 3 bytes a pixel rounded
// up to a multiple of 4, so width 5 gives 15, padded to 16.
TEST(BmpWriter, RowsAreBottomUpAndPaddedToFourBytes) {
  struct Case {
    int w, h;
    uint32_t row;
  };
  for (const Case c : {Case{1, 1, 4}, Case{3, 2, 12}, Case{4, 3, 12}, Case{5, 2, 16}}) {
    datagen::Picture24 p{c.w, c.h, std::vector<uint8_t>(static_cast<size_t>(c.w) * c.h * 3)};
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) p.set(x, y, {float(x * 40), float(y * 60), 7});
    const Bytes f = datagen::encodeBmp(p);
    // 54 bytes of file and info header come before the pixel rows.
    ASSERT_EQ(f.size(), 54 + c.row * c.h) << c.w;
    // Offset 34 of the header holds the size of the pixel data: row size times height.
    EXPECT_EQ(datagen::readLe32(f, 34), c.row * c.h);
    // The first stored row is the picture's last row; B, G, R order.
    EXPECT_EQ(f[54], 7);
    // The green byte of the first stored pixel is the last row's y * 60; height 3 gives 120.
    EXPECT_EQ(f[55], (c.h - 1) * 60);
    EXPECT_EQ(f[56], 0);
    // Every byte between w * 3 and the row size must be zero; width 4 gives rows of 12 with no
    // padding.
    for (uint32_t pad = c.w * 3; pad < c.row; ++pad) EXPECT_EQ(f[54 + pad], 0) << "padding";
    const auto back = datagen::decodeBmp(f);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->bgr, p.bgr);
  }
}

TEST(ByteWriter, WritesBothByteOrdersAndPatchesSizes) {
  datagen::ByteWriter w;
  w.le16(0x1234);
  w.le32(0x89ABCDEF);
  w.be16(0x1234);
  w.be32(0);
  // Overwrites the four zero bytes that be32 put at offset 8, the way a size field is filled in
  // after its body is written.
  w.patchBe32(8, 0x01020304);
  const Bytes b = w.take();
  EXPECT_EQ(b, (Bytes{0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x89, 0x12, 0x34, 1, 2, 3, 4}));
  EXPECT_EQ(datagen::readLe32(b, 2), 0x89ABCDEFu);
  EXPECT_EQ(datagen::readBe32(b, 8), 0x01020304u);
  // Only bytes 10 and 11 exist, so the two missing high bytes read as 0, giving 0x0403.
  EXPECT_EQ(datagen::readLe32(b, 10), 0x0403u) << "reads past the end give 0";
}

TEST(ConfigText, ReadsLinesLikeTheGame) {
  // The text covers a comment line, blanks around the key and value, a trailing comment, a CRLF
  // ending, a line without '=' and one with an empty key; only Width and name remain, hence two
  // entries.
  const auto cfg = datagen::ConfigText::parse(
      "-- a comment\n  Width =  800  -- trailing\r\nbroken line\n=5\nname=text with blanks\n");
  // Keys are matched without regard to case: "WIDTH" finds "Width".
  EXPECT_EQ(cfg.integer("WIDTH"), 800);
  ASSERT_NE(cfg.value("name"), nullptr);
  EXPECT_EQ(*cfg.value("name"), "text with blanks");
  EXPECT_EQ(cfg.entries().size(), 2u);
  EXPECT_THROW(cfg.integer("name"), std::runtime_error);
  EXPECT_THROW(cfg.integer("missing"), std::runtime_error);
}

TEST(DataSet, IsTheSameEveryTime) {
  const datagen::DataSet again = datagen::makeDataSet(datagen_test::templateText());
  ASSERT_EQ(again.files.size(), datagen_test::generated().files.size());
  for (const auto& [name, data] : again.files) EXPECT_EQ(data, datagen_test::file(name)) << name;
}

TEST(DataSet, TheBuildPutItIntoTheDataFolder) {
  namespace fs = std::filesystem;
  // DATAGEN_BUILT_DATA is a path defined by the build.
  const fs::path dir = DATAGEN_BUILT_DATA;
  ASSERT_TRUE(fs::is_directory(dir)) << dir;
  for (const auto& [name, data] : datagen_test::generated().files) {
    std::ifstream in(dir / name, std::ios::binary);
    ASSERT_TRUE(in) << name;
    const Bytes onDisk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(onDisk, data) << name;
  }
  // The configuration file is expected in the parent of the data folder.
  EXPECT_TRUE(fs::exists(dir.parent_path() / "vantrel.cfg")) << "the configuration file beside DATA";
}

}  // namespace
