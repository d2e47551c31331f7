// Game pictures: the file chosen by name (BMP, then JPEG, then TGA), the
// BMP colour key, the TGA's per-pel alpha mode, placement by name, and
// reloading.
#include "game/picture.h"

#include <climits>
#include <locale>
#include <sstream>
#include <vector>

#include "base/cfg.h"
#include "game/game_objects.h"
#include "game/placement.h"
#include "gfx/img_alpha.h"
#include "gfx/img_row.h"
#include "game_support.h"

namespace gametest {
namespace {

class PictureTest : public GameTest {
 protected:
  // Pictures are written where the game looks for them, under the working folder's DATA/.
  fs::path data(const std::string& name) { return work / "DATA" / name; }
};

TEST_F(PictureTest, FilesAreTriedInOrderBmpJpegTga) {
  struct Case {
    bool bmp, jpg, tga;
    const char* used;  // "" : none
  };
  // Each case writes its files under its own name (pic0, pic1, ...), so files from earlier cases
  // cannot be picked.
  const Case cases[] = {
      {true, true, true, "bmp"}, {true, false, true, "bmp"}, {false, true, true, "jpg"},
      {false, false, true, "tga"}, {false, false, false, ""},
  };
  int i = 0;
  for (const Case& c : cases) {
    const std::string name = "pic" + std::to_string(i++);
    if (c.bmp) writeBmp(data(name + ".bmp"), 6, 4, Rgb{10, 20, 30}, Rgb{1, 1, 1});
    if (c.jpg) writeJpg(data(name + ".jpg"), 8, 8, Rgb{0, 0, 200});
    if (c.tga) writeTga(data(name + ".tga"), 5, 3, Rgb{0, 200, 0}, 128);
    PictureFile f = LoadPictureFile(name.c_str());
    // The chosen format is read from the last three characters of the path; an empty path means no
    // file was found.
    const std::string used = f.path.empty() ? "" : f.path.substr(f.path.size() - 3);
    EXPECT_EQ(used, c.used) << name;
    if (!f.image) {
      EXPECT_STREQ(c.used, "");
      continue;
    }
    if (used == "bmp") {
      EXPECT_NE(dynamic_cast<imgRowCTy*>(f.image.get()), nullptr);
      EXPECT_EQ(f.image->width, 6);
      // The BMP's corner {1, 1, 1} differs from its fill, so a key is set from the pel at (0, 0).
      EXPECT_TRUE(f.image->hasColorKey);  // the pel at (0, 0)
      EXPECT_EQ(f.prm.mode, dm_COPY);
    } else if (used == "jpg") {
      EXPECT_NE(dynamic_cast<imgRowCTy*>(f.image.get()), nullptr);
      EXPECT_EQ(f.image->width, 8);
      EXPECT_FALSE(f.image->hasColorKey);
      EXPECT_EQ(f.prm.mode, dm_COPY);
    } else {
      // Alpha 128 is neither fully opaque nor fully clear, and a TGA comes back as imgAlpha drawn
      // in dm_ALPHA.
      EXPECT_NE(dynamic_cast<imgAlpha*>(f.image.get()), nullptr);
      EXPECT_EQ(f.image->width, 5);
      EXPECT_EQ(f.prm.mode, dm_ALPHA);
    }
  }
}

TEST_F(PictureTest, BmpIsTransparentWhereItsPelsEqualTheCornerPel) {
  // Corner and a second pel in the key colour; the rest opaque.
  writeBmp(data("key.bmp"), 4, 1, Rgb{0, 200, 0}, Rgb{255, 0, 255});
  {
    imgRowCTy img;
    ASSERT_EQ(img.LoadBMP(data("key.bmp").string().c_str()), 0);
    img.Lock(nullptr, img_LOCK_RW);
    // Row 0 starts at data, so pel 2 is bytes 6 to 8, set to 255, 0, 255: the corner's B, G, R.
    img.data[2 * 3] = 255;  // pel 2 = (255, 0, 255) as the corner
    img.data[2 * 3 + 1] = 0;
    img.data[2 * 3 + 2] = 255;
    img.Unlock();
    ASSERT_EQ(img.SaveBMP(data("key.bmp").string().c_str()), 0);
  }
  Picture pic;
  pic.Load("key", 3);
  ASSERT_FALSE(pic.Empty());
  imgRowCTy target;
  const imgPelFmt fmt(pel_FMT_R8G8B8);
  target.SetSize(4, 1, &fmt);
  // Every pel the picture leaves alone keeps 0x112233, which shows where the key colour was
  // skipped.
  target.FillAll(0x112233);
  pic.Image()->Draw(&target, 0, 0, nullptr);
  EXPECT_EQ(target.PelAtXY(0, 0), 0x112233u);  // key: left alone
  // G = 200 becomes the middle byte, 0xC8, of the read pel.
  EXPECT_EQ(target.PelAtXY(1, 0), 0x00C800u);  // drawn (B, G, R = 0, 200, 0)
  EXPECT_EQ(target.PelAtXY(2, 0), 0x112233u);  // key
  EXPECT_EQ(target.PelAtXY(3, 0), 0x00C800u);
}

TEST_F(PictureTest, LoadPlacesByNameAndAMissingPictureStaysOutOfTheSet) {
  // The position comes from the "<name>_x" and "<name>_y" keys; a negative y is kept as given.
  keys("sign_x = 120\nsign_y = -7\n");
  gSprites.SetupDirtyGrid(800, 600);
  writeBmp(data("sign.bmp"), 10, 10, Rgb{1, 2, 3});
  Picture pic;
  // The second argument becomes the sprite's depth, z.
  pic.Load("sign", -42);
  EXPECT_EQ(pic.set, &gSprites);
  EXPECT_EQ(pic.sprite.set, &gSprites);
  EXPECT_EQ(pic.sprite.x, 120);
  EXPECT_EQ(pic.sprite.y, -7);
  EXPECT_EQ(pic.sprite.z, -42);
  EXPECT_TRUE(pic.IsVisible());
  EXPECT_EQ(pic.name, "sign");

  Picture none;
  none.Load("nothing_here", 1);
  EXPECT_TRUE(none.Empty());
  EXPECT_EQ(none.sprite.set, nullptr);
  EXPECT_FALSE(none.IsVisible());

  // Detaching takes the sprite out of the set, so the set's depth map ends up empty.
  pic.Detach();
  EXPECT_EQ(pic.sprite.set, nullptr);
  EXPECT_TRUE(gSprites.depthMap.empty());
}

TEST_F(PictureTest, ReloadSwitchesImagesOnlyForANewNameWithAFile) {
  gSprites.SetupDirtyGrid(800, 600);
  writeBmp(data("color3.bmp"), 10, 10, Rgb{3, 3, 3});
  writeBmp(data("color5.bmp"), 12, 12, Rgb{5, 5, 5});
  Picture pic;
  pic.Load("color3", -1);
  pic.MoveTo(40, 50);
  imgCTy* first = pic.Image();
  ASSERT_NE(first, nullptr);

  // The same name does not load again, so the image pointer stays the one seen before.
  pic.Reload("color3");  // the same name: nothing
  EXPECT_EQ(pic.Image(), first);
  EXPECT_EQ(pic.sprite.image, first);

  pic.Reload("color5");
  ASSERT_EQ(pic.images.size(), 1u);
  EXPECT_EQ(pic.Image()->width, 12);
  EXPECT_EQ(pic.sprite.image, pic.Image());
  // A reload changes only the image; the place set by MoveTo, the depth and the visibility remain.
  EXPECT_EQ(pic.sprite.x, 40);  // place, depth and visibility stay
  EXPECT_EQ(pic.sprite.z, -1);
  EXPECT_TRUE(pic.IsVisible());

  imgCTy* second = pic.Image();
  // With no color9 file the old image stays, but the name is still updated to color9.
  pic.Reload("color9");  // no file: the previous image stays
  EXPECT_EQ(pic.Image(), second);
  EXPECT_EQ(pic.sprite.image, second);
  EXPECT_EQ(pic.name, "color9");
}

TEST_F(PictureTest, OnlyATgaLoadSetsTheDrawParametersAndAReloadKeepsThem) {
  gSprites.SetupDirtyGrid(800, 600);
  writeTga(data("glow.tga"), 5, 3, Rgb{0, 200, 0}, 128);
  writeBmp(data("flat.bmp"), 6, 4, Rgb{10, 20, 30}, Rgb{1, 1, 1});

  Picture tga;
  tga.Load("glow", 1);
  EXPECT_EQ(tga.sprite.prm.mode, dm_ALPHA);
  // The BMP's image replaces the TGA's, but the dm_ALPHA mode from the TGA load stays on the
  // sprite.
  tga.Reload("flat");  // only the image switches
  ASSERT_EQ(tga.Image()->width, 6);
  EXPECT_EQ(tga.sprite.image, tga.Image());
  EXPECT_EQ(tga.sprite.prm.mode, dm_ALPHA);

  Picture bmp;
  // Set before the load, to show that a BMP load does not write the mode.
  bmp.sprite.prm.mode = dm_ADD;
  bmp.Load("flat", 1);  // a BMP leaves the parameters as they are
  EXPECT_EQ(bmp.sprite.prm.mode, dm_ADD);
  bmp.sprite.prm.mode = dm_COPY;
  // A reload onto a TGA swaps in the imgAlpha image but keeps the dm_COPY set by hand.
  bmp.Reload("glow");
  EXPECT_NE(dynamic_cast<imgAlpha*>(bmp.Image()), nullptr);
  EXPECT_EQ(bmp.sprite.image, bmp.Image());
  EXPECT_EQ(bmp.sprite.prm.mode, dm_COPY);
}

TEST_F(PictureTest, NumberToTextAndReadPosition) {
  EXPECT_EQ(NumberToText(0), "0");
  EXPECT_EQ(NumberToText(-17), "-17");
  EXPECT_EQ(NumberToText(2147483647), "2147483647");
  keys("board_x = 12\n");
  const GamePosition p = ReadPosition("board");
  EXPECT_EQ(p.x, 12);
  // A key that is not in the configuration reads as 0.
  EXPECT_EQ(p.y, 0);  // missing key
}

// The text is what a standard output stream writes, also under a global
// locale that groups digits: values below a thousand have no group.
TEST_F(PictureTest, NumberToTextIsTheStreamsText) {
  // A numpunct facet that groups by threes with an apostrophe, so 1000 prints as 1'000.
  struct Grouping : std::numpunct<char> {
    char do_thousands_sep() const override { return '\''; }
    std::string do_grouping() const override { return "\3"; }
  };
  const auto streamText = [](int32_t v) {
    std::ostringstream out;
    out << v;
    return out.str();
  };
  const std::vector<int32_t> values = {0, 7, -7, 999, -999, 1000, -1000, 123456, INT32_MIN, INT32_MAX};
  // Compared with the stream's text under the global locale before it is replaced.
  for (int32_t v = -1200; v <= 1200; ++v) EXPECT_EQ(NumberToText(v), streamText(v)) << v;
  // std::locale::global returns the previous global locale, kept here to restore it; streams built
  // afterwards pick up the grouping.
  const std::locale saved = std::locale::global(std::locale(std::locale::classic(), new Grouping));
  for (int32_t v : values) EXPECT_EQ(NumberToText(v), streamText(v)) << v;
  // With grouping, 1000 gets one separator, while 999 below has none.
  EXPECT_EQ(NumberToText(1000), "1'000");
  EXPECT_EQ(NumberToText(999), "999");
  // Only EXPECTs come before this line, so a failed check does not skip restoring the global
  // locale.
  std::locale::global(saved);
}

}  // namespace
}  // namespace gametest
