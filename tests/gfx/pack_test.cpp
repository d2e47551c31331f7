// The resource pack read from a file built here: header palette, items and
// their rows; hostile tables refused; and the resource table's release.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/mem.h"
#include "gfx/device.h"
#include "gfx/respack.h"
#include "image_fixtures.h"
#include "img/decode_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes v little-endian at byte at, growing the buffer when it is too short.
void Put32(Bytes& b, size_t at, uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4);
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// A pack of two items:
//   item 0: 6 x 2 at (3, 4); row 0 = literal 5 6, skip 2, repeat 9 x 2;
//           row 1 = repeat 7 x 6
//   item 1: 1 x 1; row 0 = literal 200
struct PackSpec {
  Bytes Build() const {
    Bytes b(resPACK_HEADER_SIZE, 0);
    // The first header word, read back as pack->first.
    Put32(b, 0, 5000);
    // Palette entries are stored as B, G, R and a fourth byte set to 0xEE. The palette check below
    // ignores that fourth byte.
    for (int i = 0; i < 256; ++i) {
      b[16 + 4 * i] = uint8_t(i);            // B
      b[16 + 4 * i + 1] = uint8_t(255 - i);  // G
      b[16 + 4 * i + 2] = uint8_t(i * 3);    // R
      b[16 + 4 * i + 3] = 0xEE;
    }
    const size_t table = resPACK_HEADER_SIZE;
    // The item table holds one offset per item; two entries make it 8 bytes long, so item 0
    // follows at once.
    const size_t item0 = table + 8;
    Put32(b, table, uint32_t(item0));
    // item 0
    Put32(b, item0 + 8, 3);
    Put32(b, item0 + 12, 4);
    Put32(b, item0 + 16, 6);
    Put32(b, item0 + 20, 2);
    const Bytes row0 = {0x82, 5, 6, 0x02, 0xC2, 9};
    const Bytes row1 = {0xC6, 7};
    // Row table: each row's offset from the start of the row data. Row 1 starts at 6, the length
    // of row 0.
    Put32(b, item0 + 48, 0);
    Put32(b, item0 + 52, uint32_t(row0.size()));
    b.insert(b.end(), row0.begin(), row0.end());
    b.insert(b.end(), row1.begin(), row1.end());
    // item 1
    const size_t item1 = b.size();
    // Item 1 goes after item 0's rows, so its table entry is filled in only now.
    Put32(b, table + 4, uint32_t(item1));
    Put32(b, item1 + 16, 1);
    Put32(b, item1 + 20, 1);
    Put32(b, item1 + 48, 0);
    // 0x81 is a literal of one index byte, 200.
    b.push_back(0x81);
    b.push_back(200);
    return b;
  }
};

}  // namespace

TEST(ResPack, ReadsPaletteAndItems) {
  decodetest::TempDir dir;
  const std::string path = dir.write("pack.res", PackSpec().Build());
  resPack* pack = resPackOpen(path.c_str());
  ASSERT_NE(pack, nullptr);
  EXPECT_EQ(pack->first, 5000);
  for (int i : {0, 1, 128, 255}) {
    // The palette word is laid out with red in the low byte and blue in the high byte, the reverse
    // of the file's B, G, R order.
    const uint32_t colorref = uint32_t(i * 3 & 255) | uint32_t(255 - i) << 8 | uint32_t(i) << 16;
    EXPECT_EQ(pack->pal16[i], uint16_t(grPackScreenColor(colorref))) << i;
  }
  resPackItem item;
  const uint8_t* rows = resPackGetItem(pack, 0, &item);
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(item.xOffset, 3);
  EXPECT_EQ(item.yOffset, 4);
  EXPECT_EQ(item.width, 6);
  EXPECT_EQ(item.height, 2);
  EXPECT_EQ(item.pal16, pack->pal16);
  // Row data starts right after the two-word row table.
  EXPECT_EQ(item.rowData, item.rowTable + 8);
  uint8_t pels[6];
  // Pels the skip code passes over must keep this 0xAA filler.
  std::fill(pels, pels + 6, 0xAA);
  EXPECT_EQ(resPackDecodeRow(&item, 0, pels, 6), 6);
  EXPECT_EQ(Bytes(pels, pels + 6), (Bytes{5, 6, 0xAA, 0xAA, 9, 9}));
  EXPECT_EQ(resPackDecodeRow(&item, 1, pels, 6), 6);
  EXPECT_EQ(Bytes(pels, pels + 6), (Bytes{7, 7, 7, 7, 7, 7}));
  // The repeat of 6 is cut to the 2 pels the destination holds.
  EXPECT_EQ(resPackDecodeRow(&item, 1, pels, 2), 2);  // clipped packet
  // The item has rows 0 and 1 only, so row 2 returns -1.
  EXPECT_EQ(resPackDecodeRow(&item, 2, pels, 6), -1);
  ASSERT_NE(resPackGetItem(pack, 1, &item), nullptr);
  EXPECT_EQ(resPackDecodeRow(&item, 0, pels, 1), 1);
  EXPECT_EQ(pels[0], 200);
  EXPECT_EQ(resPackGetItem(pack, 0, nullptr), nullptr);
  resPackClose(pack);
}

TEST(ResPack, HostileFilesAndTablesAreRefused) {
  ReportRecorder reports;
  decodetest::TempDir dir;
  EXPECT_EQ(resPackOpen((dir.path / "missing.res").string().c_str()), nullptr);
  auto taken = reports.Take();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].code, -17);
  const std::string shortPath = dir.write("short.res", Bytes(resPACK_HEADER_SIZE - 1, 0));
  EXPECT_EQ(resPackOpen(shortPath.c_str()), nullptr);
  taken = reports.Take();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].code, errCODE_DATA);

  const size_t item0 = resPACK_HEADER_SIZE + 8;
  struct Case {
    const char* what;
    int index;
    void (*mutate)(Bytes&);
  } cases[] = {
      {"index past the table", 2, [](Bytes& b) { b.resize(resPACK_HEADER_SIZE + 8 + 60); }},
      {"negative index", -1, [](Bytes&) {}},
      {"item offset past end", 0, [](Bytes& b) { Put32(b, resPACK_HEADER_SIZE, uint32_t(b.size())); }},
      {"negative item offset", 0, [](Bytes& b) { Put32(b, resPACK_HEADER_SIZE, 0x80000000u); }},
      {"header cut", 0, [](Bytes& b) { Put32(b, resPACK_HEADER_SIZE, uint32_t(b.size() - 40)); }},
      {"huge height", 0, [](Bytes& b) { Put32(b, item0 + 20, 0x7FFFFFFF); }},
      {"negative height", 0, [](Bytes& b) { Put32(b, item0 + 20, uint32_t(-1)); }},
      {"row past end", 0, [](Bytes& b) { Put32(b, item0 + 52, 100000); }},
      {"negative row", 0, [](Bytes& b) { Put32(b, item0 + 48, uint32_t(-8)); }},
  };
  for (const Case& c : cases) {
    Bytes bytes = PackSpec().Build();
    c.mutate(bytes);
    resPack* pack = resPackOpenMemory(bytes.data(), bytes.size());
    ASSERT_NE(pack, nullptr) << c.what;
    resPackItem item;
    item.width = 99;
    EXPECT_EQ(resPackGetItem(pack, c.index, &item), nullptr) << c.what;
    EXPECT_EQ(item.width, 0) << c.what;  // cleared
    taken = reports.Take();
    ASSERT_EQ(taken.size(), 1u) << c.what;
    EXPECT_EQ(taken[0].code, errCODE_DATA) << c.what;
    resPackClose(pack);
  }
  // A row whose code runs past the end of the file stops there.
  Bytes bytes = PackSpec().Build();
  bytes[bytes.size() - 2] = 0x85;  // literal of 5 with one index byte left
  resPack* pack = resPackOpenMemory(bytes.data(), bytes.size());
  resPackItem item;
  ASSERT_NE(resPackGetItem(pack, 1, &item), nullptr);
  uint8_t pel = 0;
  // No pel is decoded once the literal runs past the data.
  EXPECT_EQ(resPackDecodeRow(&item, 0, &pel, 1), 0);
  resPackClose(pack);
}

TEST(ResTable, ReleasesEveryKind) {
  resTableInit();
  // The running total starts from zero so the sum checked below is exact.
  resTotalBytes = 0;
  auto str = [](const char* s) { return strDup(s); };
  // Kind 1: two blocks, one with an owned buffer.
  auto** blocks = static_cast<resBlock**>(memAllocZero(2 * sizeof(resBlock*)));
  for (int i = 0; i < 2; ++i) {
    blocks[i] = static_cast<resBlock*>(memAllocZero(sizeof(resBlock)));
    blocks[i]->size = 100 * (i + 1);
    // Block 0 has no buffer; block 1 owns a 16-byte one.
    blocks[i]->ownsBuffer = i;
    blocks[i]->buffer = i ? memAlloc(16) : nullptr;
    resTotalBytes += blocks[i]->size;
  }
  ASSERT_EQ(resTableAdd({str("blocks"), str("b2"), 2, blocks, 0, resKIND_BLOCKS}), 0);
  // Kind 2: a pack.
  const Bytes bytes = PackSpec().Build();
  resPack* pack = resPackOpenMemory(bytes.data(), bytes.size());
  // The pack is counted by its first value, 5000, giving 100 + 200 + 5000 = 5300 in all.
  resTotalBytes += pack->first;
  ASSERT_EQ(resTableAdd({str("pack"), nullptr, 1, pack, 0, resKIND_PACK}), 0);
  // Kind 3: a list of items; kind 4: an array of items.
  auto makeItem = [&] {
    auto* it = static_cast<resItem*>(memAllocZero(sizeof(resItem)));
    it->a = str("a");
    it->b = str("b");
    it->c = str("c");
    return it;
  };
  auto* list = static_cast<resItemList*>(memAllocZero(sizeof(resItemList)));
  list->count = 2;
  list->items = static_cast<resItem**>(memAllocZero(2 * sizeof(resItem*)));
  list->items[0] = makeItem();
  list->items[1] = makeItem();
  ASSERT_EQ(resTableAdd({str("list"), str("l2"), 0, list, 0, resKIND_ITEM_LIST}), 0);
  auto** items = static_cast<resItem**>(memAllocZero(3 * sizeof(resItem*)));
  for (int i = 0; i < 3; ++i) items[i] = makeItem();
  ASSERT_EQ(resTableAdd({str("items"), str("i2"), 3, items, 0, resKIND_ITEMS}), 0);
  EXPECT_EQ(resTotalBytes, 5300);
  // The release takes the total back down to 0 and empties the table. It is then called a second
  // time on the emptied table.
  resTableFree();  // the sanitizer build checks that nothing is left
  EXPECT_EQ(resTotalBytes, 0);
  EXPECT_EQ(resTable, nullptr);
  resTableFree();
}
