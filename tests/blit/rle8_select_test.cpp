// Routing of the RLE8 draws without pixels: the 229 row blitters and 235
// drivers by name, each driver calling the row blitter of its own name, the
// driver of every combination of target kind, mode, key, depth map and
// direction, the drivers of the five draw slots, and the driver parameter.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "blit/pel_pack.h"
#include "blit/rle8_draw.h"

namespace {

const char* const kModeWords[] = {"Copy",       "Blend", "Modulate",  "Modulate2x", "Modulate4x",
                                  "Add",        "AddSigned", "AddSigned2x", "Subtract", "AddSmooth"};
const int kModes[] = {0, 1, 4, 5, 6, 7, 8, 9, 10, 11};

// The members of the row-blitter family, group by group and mode by mode:
// 24 and 32 have plain, Key, Z, KeyZ, MirrorH, KeyMirrorH of Copy and modes
// 4..11 and the four without Z of Blend; 565 and 555 the same but only
// Key, KeyZ, KeyMirrorH of Copy; 16 has plain, Z and MirrorH of Copy.
std::vector<std::string> RowBlitterNames() {
  const std::vector<std::string> six = {"", "Key", "Z", "KeyZ", "MirrorH", "KeyMirrorH"};
  const std::vector<std::string> blend = {"", "Key", "MirrorH", "KeyMirrorH"};
  std::vector<std::string> out;
  for (std::string g : {"24", "32", "565", "555"})
    for (int m = 0; m < 10; ++m) {
      const bool narrowCopy = m == 0 && (g == "565" || g == "555");
      const auto& variants = m == 1 ? blend : narrowCopy ? std::vector<std::string>{"Key", "KeyZ", "KeyMirrorH"} : six;
      for (const auto& v : variants) out.push_back("rle8Row" + g + kModeWords[m] + v);
    }
  for (std::string v : {"", "Z", "MirrorH"}) out.push_back("rle8Row16Copy" + v);
  return out;
}

std::string Group(int kind) {
  return kind == 1 ? "24" : kind <= 3 ? "32" : kind == 4 ? "565" : kind <= 6 ? "555" : "";
}

// The driver the tables of the draw dispatchers name, or "" for none.
std::string ExpectedDriver(int kind, int mode, bool key, bool depth, bool mirrored) {
  if (kind < 1 || kind > 6) return "";
  const std::string g = Group(kind), sixteen = kind >= 4 ? "16" : g;
  if (mode == 13) return "drawRle8Rows" + sixteen + "Scaled" + (mirrored ? "MirrorH" : "");
  int m = -1;
  for (int i = 0; i < 10; ++i)
    if (kModes[i] == mode) m = i;
  if (m < 0) return "";
  const std::string group = m == 0 && !key ? sixteen : g;
  std::string name = "drawRle8Rows" + group + kModeWords[m] + (key ? "Key" : "");
  if (mirrored) return name + "MirrorH";
  if (depth && m != 1) name += "Z";
  return name;
}

}  // namespace

TEST(Rle8Names, EveryRowBlitterAndDriverOnce) {
  const std::vector<std::string> rows = RowBlitterNames();
  ASSERT_EQ(rows.size(), 229u);
  std::set<std::string> wantRows(rows.begin(), rows.end()), gotRows, gotDrivers;
  ASSERT_EQ(blit::rle8DriverCount(), 235);
  for (int i = 0; i < blit::rle8DriverCount(); ++i) {
    const blit::Rle8Driver* d = blit::rle8DriverAt(i);
    SCOPED_TRACE(d->name);
    EXPECT_TRUE(gotDrivers.insert(d->name).second);
    EXPECT_EQ(blit::rle8DriverNamed(d->name), d);
    if (d->shape == blit::Rle8Shape::Scaled) {
      EXPECT_STREQ(d->rowName, "");
      EXPECT_NE(d->scaled, nullptr);
      continue;
    }
    // A driver calls the row blitter with the words of its own name.
    EXPECT_EQ(std::string("drawRle8Rows") + (d->rowName + 7), d->name);
    EXPECT_TRUE(gotRows.insert(d->rowName).second);
    const bool depth = d->shape == blit::Rle8Shape::Depth;
    EXPECT_EQ(depth, std::string(d->name).find("Z") != std::string::npos);
    EXPECT_EQ(d->shape == blit::Rle8Shape::Mirrored, std::string(d->name).find("MirrorH") != std::string::npos);
    EXPECT_EQ(d->rows != nullptr && d->row != nullptr, !depth);
    EXPECT_EQ(d->rowsZ != nullptr && d->rowZ != nullptr, depth);
  }
  EXPECT_EQ(gotRows, wantRows);
  for (std::string s : {"drawRle8Rows24Scaled", "drawRle8Rows24ScaledMirrorH", "drawRle8Rows32Scaled",
                        "drawRle8Rows32ScaledMirrorH", "drawRle8Rows16Scaled", "drawRle8Rows16ScaledMirrorH"})
    EXPECT_TRUE(gotDrivers.count(s)) << s;
  EXPECT_EQ(blit::rle8DriverNamed("drawRle8Rows565Copy"), nullptr);
}

TEST(Rle8Select, EveryCombinationReachesTheDriverOfTheTables) {
  std::set<std::string> reached;
  for (int kind = -1; kind <= 11; ++kind)
    for (int mode = -2; mode <= 17; ++mode)
      for (int flags = 0; flags < 8; ++flags) {
        const bool key = flags & 1, depth = flags & 2, mirrored = flags & 4;
        SCOPED_TRACE("kind " + std::to_string(kind) + " mode " + std::to_string(mode) + " flags " +
                     std::to_string(flags));
        const blit::Rle8Driver* d = blit::rle8DriverSelect(kind, mode, key, depth, mirrored);
        EXPECT_EQ(d ? d->name : "", ExpectedDriver(kind, mode, key, depth, mirrored));
        if (d) reached.insert(d->name);
        // The slots: DrawEx and DrawExMirrorH (no depth test) by the mode.
        EXPECT_EQ(blit::rle8EntryDriver(rle8_DRAW_EX, kind, mode, key, depth),
                  blit::rle8DriverSelect(kind, mode, key, depth, false));
        EXPECT_EQ(blit::rle8EntryDriver(rle8_DRAW_EX_MIRROR_H, kind, mode, key, depth),
                  blit::rle8DriverSelect(kind, mode, key, false, true));
      }
  EXPECT_EQ(reached.size(), 235u);
}

TEST(Rle8Select, PlainSlotsCopyAndBlendWithoutKey) {
  struct Case {
    int kind;
    const char *draw, *alpha, *mirror;
  } cases[] = {
      {1, "drawRle8Rows24Copy", "drawRle8Rows24Blend", "drawRle8Rows24CopyMirrorH"},
      {2, "drawRle8Rows32Copy", "drawRle8Rows32Blend", "drawRle8Rows32CopyMirrorH"},
      {3, "drawRle8Rows32Copy", "drawRle8Rows32Blend", "drawRle8Rows32CopyMirrorH"},
      {4, "drawRle8Rows16Copy", "drawRle8Rows565Blend", "drawRle8Rows16CopyMirrorH"},
      {5, "drawRle8Rows16Copy", "drawRle8Rows555Blend", "drawRle8Rows16CopyMirrorH"},
      {6, "drawRle8Rows16Copy", "drawRle8Rows555Blend", "drawRle8Rows16CopyMirrorH"},
  };
  for (const Case& c : cases) {
    for (bool key : {false, true}) {
      // The slots' own mode and key flag count, not the draw's.
      EXPECT_STREQ(blit::rle8EntryDriver(rle8_DRAW, c.kind, dm_ADD, key, true)->name, c.draw);
      EXPECT_STREQ(blit::rle8EntryDriver(rle8_DRAW_ALPHA, c.kind, dm_STRETCH, key, true)->name, c.alpha);
      EXPECT_STREQ(blit::rle8EntryDriver(rle8_DRAW_MIRROR_H, c.kind, dm_BLEND, key, true)->name, c.mirror);
    }
  }
  for (int entry = 0; entry < 5; ++entry) EXPECT_EQ(blit::rle8EntryDriver(entry, pel_FMT_X4R4G4B4, 0, 0, 0), nullptr);
  EXPECT_EQ(blit::rle8EntryDriver(5, 1, 0, false, false), nullptr);
}

TEST(Rle8Select, TheParameterHoldsKAndTheKeyInTheTargetsForm) {
  imgRle8CTy img;
  const uint8_t key[4] = {0x1F, 0x84, 0xF9, 0x42};  // B, G, R, A
  std::memcpy(img.keyColor, key, 4);
  uint16_t w565 = 0, w555 = 0;
  pelRgbTo565(&w565, key);
  pelRgbTo555(&w555, key);
  struct Case {
    int kind;
    std::vector<uint8_t> form;
  } cases[] = {
      {1, {0x1F, 0x84, 0xF9, 0}},
      {2, {0x1F, 0x84, 0xF9, 0x42}},
      {3, {0x1F, 0x84, 0xF9, 0x42}},
      {4, {uint8_t(w565), uint8_t(w565 >> 8), 0, 0}},
      {5, {uint8_t(w555), uint8_t(w555 >> 8), 0, 0}},
      {6, {uint8_t(w555), uint8_t(w555 >> 8), 0, 0}},
  };
  for (const Case& c : cases) {
    const blit::Rle8Param p = blit::rle8ParamFor(&img, c.kind, 128);
    EXPECT_EQ(std::vector<uint8_t>(p.key, p.key + 4), c.form) << c.kind;
    EXPECT_EQ(p.k, 128);
  }
  EXPECT_EQ(w565, (0xF9 >> 3) << 11 | (0x84 >> 2) << 5 | 0x1F >> 3);
  EXPECT_EQ(blit::rle8ParamFor(&img, 1, 999).k, 256);
  EXPECT_EQ(blit::rle8ParamFor(&img, 1, -4).k, 0);
}
