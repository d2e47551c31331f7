// The RLE8 row blitters called by name on single rows: where a width or a
// skip ends inside a packet, packets of no pels, the depth and key tests,
// what each group keeps of the target pel, the blend formulas, mirrored
// rows; plain copies of wide rows (taken whole through the table) at every
// vector level; each mode's member against the blitter's named pel
// operator; and the drivers' walk over rows (empty rows, depth maps of
// their own pitch, the scaled sampling).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/mem.h"
#include "blit/pel_ops.h"
#include "blit/rle8_draw.h"
#include "blit_reference.h"
#include "gfx/rle8_code.h"
#include "gfx/rle8_fixtures.h"
#include "simd_level.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Pels = std::vector<uint32_t>;

const blit::Rle8Driver* ByRow(const std::string& rowName) {
  for (int i = 0; i < blit::rle8DriverCount(); ++i)
    if (rowName == blit::rle8DriverAt(i)->rowName) return blit::rle8DriverAt(i);
  return nullptr;
}

int BytesOfRow(const std::string& name) {
  if (name.compare(7, 2, "24") == 0) return 3;
  if (name.compare(7, 2, "32") == 0) return 4;
  return 2;
}

// Eight table entries of a pel size: entry i is `entries[i]`.
Bytes TableOf(const Pels& entries, int bytes) {
  Bytes t(256 * size_t(bytes), 0);
  for (size_t i = 0; i < entries.size(); ++i) ref::put(t.data() + i * bytes, bytes, entries[i]);
  return t;
}

struct RowCase {
  const char* what;
  const char* row;
  Bytes code;
  int skip, width;
  Pels table;   // entries 0.. in the target's form
  Pels before;  // the target row; the blitter starts at pel `at`
  Pels after;
  int at = 0;   // first drawn pel (mirrored: the rightmost of the span)
  int k = 0;
  uint32_t key = 0;
  std::vector<int32_t> zs = {}, zd = {}, zdAfter = {};
};

void RunRow(const RowCase& c) {
  SCOPED_TRACE(std::string(c.what) + " (" + c.row + ")");
  const blit::Rle8Driver* d = ByRow(c.row);
  ASSERT_NE(d, nullptr);
  const int bytes = BytesOfRow(c.row);
  const Bytes table = TableOf(c.table, bytes);
  Bytes target(c.before.size() * bytes);
  for (size_t i = 0; i < c.before.size(); ++i) ref::put(target.data() + i * bytes, bytes, c.before[i]);
  blit::Rle8Param param;
  param.k = c.k;
  ref::put(param.key, 4, c.key);
  const void* p = std::string(c.row).find("Blend") != std::string::npos ? static_cast<const void*>(&param)
                                                                          : static_cast<const void*>(param.key);
  std::vector<int32_t> zd = c.zd;
  if (d->rowZ) {
    d->rowZ(c.code.data(), c.skip, c.width, reinterpret_cast<const uint8_t*>(c.zs.data()),
            reinterpret_cast<uint8_t*>(zd.data()), target.data() + c.at * bytes, table.data(), p);
    EXPECT_EQ(zd, c.zdAfter);
  } else {
    d->row(c.code.data(), c.skip, c.width, target.data() + c.at * bytes, table.data(), p);
  }
  Pels got(c.before.size());
  for (size_t i = 0; i < got.size(); ++i) got[i] = ref::get(target.data() + i * bytes, bytes);
  EXPECT_EQ(got, c.after);
}

constexpr uint32_t G = 0xAAAAAAAA;  // guard pel

}  // namespace

TEST(Rle8Rows, PacketsSkipsAndWidths) {
  const Pels t24 = {0, 0x010101, 0x020202, 0x030303, 0x040404, 0x050505, 0x060606, 0x070707};
  const uint32_t g = G & 0xFFFFFF;
  const RowCase cases[] = {
      {"a width that ends inside a packet cuts it", "rle8Row24Copy", {0xC4, 1, 0x82, 2, 3}, 0, 2, t24,
       {g, g, g, g, g}, {t24[1], t24[1], g, g, g}},
      {"a skip into a literal starts at the first index left", "rle8Row24Copy", {0x84, 1, 2, 3, 4}, 1, 2, t24,
       {g, g, g}, {t24[2], t24[3], g}},
      {"a skip into a repeat keeps its index", "rle8Row24Copy", {0xC4, 5, 0x81, 6}, 2, 3, t24, {g, g, g, g},
       {t24[5], t24[5], t24[6], g}},
      {"a skip into a skip counts its rest against the width", "rle8Row24Copy", {0x04, 0x82, 6, 7}, 2, 3, t24,
       {g, g, g, g}, {g, g, t24[6], g}},
      {"a skip of 0 or less draws from the first pel", "rle8Row24Copy", {0x82, 1, 2}, -3, 2, t24, {g, g, g},
       {t24[1], t24[2], g}},
      {"a width of 0 draws nothing", "rle8Row24Copy", {0x82, 1, 2}, 0, 0, t24, {g, g}, {g, g}},
      {"a negative width draws nothing", "rle8Row24Copy", {0x82, 1, 2}, 0, -1, t24, {g, g}, {g, g}},
      {"0x00, 0x80 and 0xC0 (its index passed over) draw nothing", "rle8Row24Copy",
       {0x00, 0x80, 0xC0, 5, 0x81, 7}, 0, 1, t24, {g, g}, {t24[7], g}},
      {"mirrored: column skip on the rightmost pel, skip + w - 1 on the leftmost", "rle8Row24CopyMirrorH",
       {0x84, 1, 2, 3, 4}, 1, 3, t24, {g, g, g, g, g}, {g, t24[4], t24[3], t24[2], g}, 3},
      {"mirrored skips move left", "rle8Row24AddMirrorH", {0x81, 1, 0x02, 0x81, 7}, 0, 4, t24, {0, 0, 0, 0, 0},
       {0, t24[7], 0, 0, t24[1]}, 4},
  };
  for (const RowCase& c : cases) RunRow(c);
}

// Plain copies onto 4- and 2-byte pels take rows of 8 to 1024 pels whole:
// indices first, then the table. Rows of every width around those bounds
// and around 16 (the literals' store), literals and repeats of every
// length up to 63, skips into the row, and pictures coded with a key (skip
// packets, which a draw without key test leaves to the packet walk), at
// every vector level; each against the pels looked up one by one, with
// guard pels after the row.
class Rle8WideRows : public ::testing::Test {
  SimdLevelKept level_;
};

TEST_F(Rle8WideRows, PlainCopiesEqualTheTableLookup) {
  std::mt19937 rng(5);
  const int widths[] = {7, 8, 9, 12, 15, 16, 17, 31, 33, 63, 64, 65, 100, 799, 1020, 1023, 1024, 1025, 1500};
  const int skips[] = {0, 3, 40};
  int rows = 0;
  for (const char* name : {"rle8Row32Copy", "rle8Row16Copy"}) {
    const blit::Rle8Driver* d = ByRow(name);
    ASSERT_NE(d, nullptr) << name;
    const int bytes = BytesOfRow(name);
    Bytes table(256 * size_t(bytes));
    for (auto& b : table) b = uint8_t(rng());
    for (int keyed = 0; keyed < 2; ++keyed)
      for (int width : widths)
        for (int skip : skips) {
          // Runs of one index (repeats from 3 on) between stretches of
          // distinct ones (literals), of lengths that cover 1..63 and more.
          const int n = skip + width;
          std::vector<uint8_t> pels;
          while (int(pels.size()) < n) {
            const int len = 1 + int(rng() % 70);
            if (rng() % 2) pels.insert(pels.end(), size_t(len), uint8_t(rng() % 8));
            else
              for (int i = 0; i < len; ++i) pels.push_back(uint8_t(rng()));
          }
          pels.resize(size_t(n));
          const int key = keyed ? 3 : rle8NO_KEY;
          int length = 0;
          uint8_t* code = imgRle8EncodeRow(pels.data(), n, key, &length);
          if (!code) continue;  // only key pels
          for (int level = 0; level < 4; ++level) {
            if (blit::simdSetLevel(level) != level) continue;
            Bytes target(size_t(width + 20) * bytes, 0xEE);
            Bytes want = target;
            for (int x = 0; x < width; ++x)
              if (pels[size_t(skip + x)] != key)
                std::memcpy(&want[size_t(x) * bytes], &table[pels[size_t(skip + x)] * size_t(bytes)], size_t(bytes));
            d->row(code, skip, width, target.data(), table.data(), nullptr);
            ASSERT_EQ(target, want) << name << " width " << width << " skip " << skip << " keyed " << keyed
                                    << " level " << level;
            ++rows;
          }
          memFree(code);
        }
  }
  EXPECT_GE(rows, 2 * 2 * 19 * 3 * 2);
}

TEST(Rle8Rows, DepthAndKeyTests) {
  const Pels t32 = {0, 0x11223344, 0x55667788, 0x01020304};
  const Pels t555 = {0, 0x8000 | 0x1234, 0x1234, 0x7FFF};
  const Pels t565 = {0, 0x1235, 0x1234};
  const RowCase cases[] = {
      {"equal depths lose; a greater depth draws and is stored", "rle8Row32CopyZ", {0x82, 1, 2}, 0, 2, t32,
       {G, G}, {G, t32[2]}, 0, 0, 0, {1, 2}, {1, 1}, {1, 2}},
      {"a key pel that wins stores its depth but not its colour", "rle8Row32CopyKeyZ", {0x82, 1, 2}, 0, 2, t32,
       {G, G}, {G, t32[2]}, 0, 0, t32[1], {3, 3}, {0, 0}, {3, 3}},
      {"skip packets touch no depth; the width cuts depths too", "rle8Row24CopyZ", {0x01, 0x83, 1, 1, 1}, 0, 3,
       {0, 0x0A0B0C}, {0, 0, 0, 0}, {0, 0x0A0B0C, 0x0A0B0C, 0}, 0, 0, 0, {5, 5, 5, 5}, {0, 0, 0, 0}, {0, 5, 5, 0}},
      {"555: an entry that differs from the key only in bit 15 is the key", "rle8Row555CopyKey", {0x82, 1, 2}, 0,
       2, t555, {7, 7}, {7, 7}, 0, 0, 0x1234},
      {"555: a key-coloured repeat is passed over whole", "rle8Row555AddKey", {0xC3, 1, 0x81, 3}, 0, 4, t555,
       {0, 0, 0, 0}, {0, 0, 0, 0x7FFF}, 0, 0, 0x1234},
      {"565: every bit counts", "rle8Row565CopyKey", {0x82, 1, 2}, 0, 2, t565, {7, 7}, {0x1235, 7}, 0, 0,
       0x1234},
      {"32: the fourth byte counts", "rle8Row32CopyKey", {0x82, 1, 3}, 0, 2, t32, {G, G}, {G, t32[3]}, 0, 0,
       0x11223344},
      {"32: B, G, R equal but not the fourth byte: drawn", "rle8Row32CopyKey", {0x81, 1}, 0, 1, t32, {G},
       {t32[1]}, 0, 0, 0xFF223344},
      {"blend with key: k then the key", "rle8Row24BlendKey", {0x82, 1, 2}, 0, 2, {0, 0x102030, 0x405060},
       {0, 0}, {0, 0x405060}, 0, 256, 0x102030},
  };
  for (const RowCase& c : cases) RunRow(c);
}

TEST(Rle8Rows, WhatEachGroupKeepsAndTheBlendFormulas) {
  const RowCase cases[] = {
      {"32 copy stores the fourth byte", "rle8Row32Copy", {0x81, 1}, 0, 1, {0, 0x7F102030}, {0xEE000000},
       {0x7F102030}},
      {"32 blend keeps it", "rle8Row32Blend", {0x81, 1}, 0, 1, {0, 0x7F102030}, {0xEE000000}, {0xEE102030}, 0,
       256},
      {"32 modulate keeps it", "rle8Row32Modulate", {0x81, 1}, 0, 1, {0, 0x7FFFFFFF}, {0xEE102030},
       {0xEE0F1F2F}},
      {"32 add keeps it", "rle8Row32Add", {0x81, 1}, 0, 1, {0, 0x7F010101}, {0xEE102030}, {0xEE112131}},
      {"k = 0 leaves the target", "rle8Row24Blend", {0x81, 1}, 0, 1, {0, 0xFFFFFF}, {0x102030}, {0x102030}, 0,
       0},
      {"555: k = 256 stores the entry's fields and keeps bit 15", "rle8Row555Blend", {0x81, 1}, 0, 1,
       {0, 0x7FFF}, {0x8000}, {0xFFFF}, 0, 256},
      {"24: 1 over 1 at k = 128 gives 0", "rle8Row24Blend", {0x81, 1}, 0, 1, {0, 0x010101}, {0x010101}, {0}, 0,
       128},
      {"32: 1 over 1 at k = 128 gives 1", "rle8Row32Blend", {0x81, 1}, 0, 1, {0, 0x010101}, {0x010101},
       {0x010101}, 0, 128},
      {"565: field 0 over 31 at k = 128 gives 15", "rle8Row565Blend", {0x81, 1}, 0, 1, {0, 0}, {0xF800},
       {0x7800}, 0, 128},
      {"32 Modulate2x doubles: 128 over 128 gives 128", "rle8Row32Modulate2x", {0x81, 1}, 0, 1, {0, 0x808080},
       {0x808080}, {0x808080}},
      {"32 Modulate: 128 over 128 gives 64", "rle8Row32Modulate", {0x81, 1}, 0, 1, {0, 0x808080}, {0x808080},
       {0x404040}},
      {"16 copy stores the entry whole", "rle8Row16Copy", {0x81, 1}, 0, 1, {0, 0x1234}, {0x8000}, {0x1234}},
  };
  for (const RowCase& c : cases) RunRow(c);
}

// Modes 4..11 onto 16-bit targets, the 555 blend and modes 5..9 and 11 onto
// byte targets are the named operators; modulate and subtract onto byte
// targets their formulas.
TEST(Rle8Rows, ModesAreTheNamedOperators) {
  const char* const words[] = {"Modulate", "Modulate2x", "Modulate4x", "Add",
                               "AddSigned", "AddSigned2x", "Subtract", "AddSmooth"};
  std::mt19937 rng(9);
  for (std::string group : {"24", "32", "565", "555"}) {
    const int bytes = group == "24" ? 3 : group == "32" ? 4 : 2;
    const std::string form = bytes >= 3 ? "Rgb" : group;
    for (int m = -1; m < 8; ++m) {
      const std::string word = m < 0 ? "Blend" : words[m];
      const std::string op = "pel" + word + form + "To" + form;
      const blit::PelOpFn* fn = nullptr;
      for (int i = 0; i < blit::kPelOpCount; ++i)
        if (op == blit::kPelOps[i].name) fn = &blit::kPelOps[i].fn;
      if (m < 0 && group != "555") continue;  // the other blends are the blitters' own
      if (!fn) {
        EXPECT_TRUE(bytes >= 3 && (word == "Modulate" || word == "Subtract")) << op;
      }
      const blit::Rle8Driver* d = ByRow("rle8Row" + group + word);
      ASSERT_NE(d, nullptr);
      for (int n = 0; n < 200; ++n) {
        uint8_t entry[4], target[4], want[4];
        for (int i = 0; i < 4; ++i) entry[i] = uint8_t(rng()), target[i] = want[i] = uint8_t(rng());
        Bytes table(256 * size_t(bytes));
        std::memcpy(table.data() + 5 * bytes, entry, size_t(bytes));
        const int k = int(rng() % 257);
        if (fn) {
          (*fn)(want, entry, k);
        } else {
          for (int c = 0; c < 3; ++c)
            want[c] = uint8_t(word == "Modulate" ? (want[c] * entry[c]) >> 8 : std::max(0, want[c] - entry[c]));
        }
        const Bytes code = {0x81, 5};
        blit::Rle8Param param;
        param.k = k;
        d->row(code.data(), 0, 1, target, table.data(), &param);
        ASSERT_EQ(0, std::memcmp(target, want, size_t(bytes))) << d->rowName << " and " << op;
      }
    }
  }
}

// The drivers: each stored row one pitch lower, empty rows passed over,
// depth maps walked by their own pitches; and the scaled sampling.
TEST(Rle8Drivers, RowsPitchesAndScaledSampling) {
  BlitScope blit;
  std::mt19937 rng(4);
  palCTy pal = RandomPalette(rng);
  // 4 x 3, key 0, the middle row empty.
  imgRle8CTy img;
  CodeRle8(img, 4, 3, {1, 2, 3, 4, 0, 0, 0, 0, 5, 5, 5, 6}, pal, 0);
  ASSERT_EQ(img.rowCount, 3);
  ASSERT_EQ(img.rows[1], nullptr);
  const uint8_t* table = img.BuildPalTbl(pel_FMT_X8R8G8B8);
  auto entry = [&](int i) { return ref::get(table + 4 * i, 4); };

  MemImage dst(6, 5, pel_FMT_X8R8G8B8);
  MemImage srcZ(9, 3, pel_FMT_FIXED16_16), dstZ(7, 3, pel_FMT_FIXED16_16);
  for (int i = 0; i < 27; ++i) ref::put(srcZ.pels.data() + 4 * i, 4, uint32_t(i % 9 < 4 ? 10 : 0));
  const imgRect all = {0, 0, 4, 3};
  dst.Lock(&all, img_LOCK_RW);
  srcZ.Lock(&all, img_LOCK_READ);
  dstZ.Lock(&all, img_LOCK_RW);
  const blit::Rle8Driver* d = blit::rle8DriverNamed("drawRle8Rows32CopyKeyZ");
  ASSERT_NE(d, nullptr);
  const blit::Rle8Param param = blit::rle8ParamFor(&img, pel_FMT_X8R8G8B8, 0);
  d->rowsZ(&img, &dst, &srcZ, &dstZ, &all, param.key);
  const imgRect none = {0, 0, 4, 0};
  d->rowsZ(&img, &dst, &srcZ, &dstZ, &none, param.key);  // a height of 0 calls nothing
  dst.Unlock();
  srcZ.Unlock();
  dstZ.Unlock();
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      const int i = y < 3 && x < 4 ? img.width * y + x : -1;
      const int index = i < 0 ? -1 : std::vector<int>{1, 2, 3, 4, 0, 0, 0, 0, 5, 5, 5, 6}[size_t(i)];
      EXPECT_EQ(ref::get(dst.At(x, y), 4), index > 0 ? entry(index) : 0u) << x << "," << y;
      if (x < 7 && y < 3) EXPECT_EQ(ref::get(dstZ.At(x, y), 4), index > 0 ? 10u : 0u) << x << "," << y;
    }

  // dm_STRETCH at 3: target column 3 still shows stored column 0, column 4
  // stored column 1; at 2 each stored pel fills two columns; at 0.5 every
  // second stored column shows. Only skips are transparent: the key index
  // never is in a code.
  struct Scale {
    float sx;
    std::vector<int> columns;  // stored column of target columns 0..5 of row 0
  } scales[] = {{3.0f, {0, 0, 0, 0, 1, 1}}, {2.0f, {0, 0, 1, 1, 2, 2}}, {0.5f, {0, 2, -1, -1, -1, -1}},
                {1.0f, {0, 1, 2, 3, -1, -1}}};
  for (const Scale& s : scales) {
    SCOPED_TRACE(s.sx);
    MemImage out(6, 1, pel_FMT_X8R8G8B8);
    imgDrawPrm prm;
    prm.mode = dm_STRETCH;
    prm.sx = s.sx;
    prm.sy = 1.0f;
    const imgRect r = {0, 0, 6, 1};
    img.DrawEx(&out, 0, 0, &r, &prm);
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(ref::get(out.At(x, 0), 4), s.columns[x] < 0 ? 0u : entry(s.columns[x] + 1)) << x;
  }
}
