// Palettes, their conversion cache and nearest-colour search; PelFmt's
// palette ownership and conversions.
#include <gtest/gtest.h>

#include "format_model.h"
#include "img/pel_fmt.h"
#include "img/pixel_format.h"

namespace g = orvik::g;

namespace {

// Each colour is stored as four bytes, low byte first; set_entries reads the buffer in that
// layout.
g::Palette palette_of(std::initializer_list<std::uint32_t> colours) {
  std::vector<std::uint8_t> records;
  for (std::uint32_t c : colours)
    for (int i = 0; i < 4; ++i) records.push_back(static_cast<std::uint8_t>(c >> (8 * i)));
  g::Palette p;
  p.set_entries(records.data(), static_cast<std::uint32_t>(colours.size()));
  return p;
}

}  // namespace

TEST(Palette, NewPaletteIsEmpty) {
  g::Palette p;
  // With no entries, nearest_index still answers index 0.
  EXPECT_EQ(p.entry_format, g::fmt_none);
  EXPECT_EQ(p.count, 0u);
  EXPECT_EQ(p.cache_format, g::fmt_none);
  const std::uint32_t c = 0x123456;
  EXPECT_EQ(p.nearest_index(&c), 0u);
}

TEST(Palette, SetEntriesReadsUnalignedRecords) {
  // Starting at buffer + 1 puts the records at an odd address.
  std::uint8_t buffer[1 + 8] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  g::Palette p;
  p.set_entries(buffer + 1, 2);
  EXPECT_EQ(p.entry_format, g::fmt_rgba8888);
  // Bytes 1, 2, 3, 4 read back low byte first as 0x04030201. Read as rgb888, the second record
  // loses its top byte and gives 0x070605.
  EXPECT_EQ(p.convert_entry(0, g::fmt_rgba8888), 0x04030201u);
  EXPECT_EQ(p.convert_entry(1, g::fmt_rgb888), 0x00070605u);
}

TEST(Palette, EntriesAsConvertsOnceAndCoversEveryIndex) {
  g::Palette p = palette_of({0xFF0000FF, 0x80FF8000, 0x00123456});
  // The table holds one 2-byte rgb565 value per index, in index order.
  const std::uint8_t* t = p.entries_as(g::fmt_rgb565);
  EXPECT_EQ(p.cache_format, g::fmt_rgb565);
  for (std::uint32_t i = 0; i < 3; ++i) {
    std::uint16_t v;
    std::memcpy(&v, t + 2 * i, 2);
    EXPECT_EQ(v, p.convert_entry(i, g::fmt_rgb565));
  }
  // Indices beyond the entries read zero pixels inside the table.
  ASSERT_GE(p.cache.size(), 256u * 2);
  // Every 8-bit index lands inside the table; indices with no entry read as zero.
  for (std::size_t i = 3 * 2; i < 256 * 2; ++i) EXPECT_EQ(t[i], 0);
  EXPECT_EQ(p.entries_as(g::fmt_rgb565), t);  // cached, not rebuilt
  // Asking for another format rebuilds the table. Entry 1, 0x80FF8000, comes out as rgbx8888 with
  // its top byte cleared.
  const std::uint8_t* t32 = p.entries_as(g::fmt_rgbx8888);
  std::uint32_t v;
  std::memcpy(&v, t32 + 4, 4);
  EXPECT_EQ(v, 0x00FF8000u);
  const std::uint32_t recs = 0x00000000;
  p.set_entries(&recs, 1);
  EXPECT_EQ(p.cache_format, g::fmt_none);  // set_entries invalidates the cache
  std::uint32_t first;
  std::memcpy(&first, p.entries_as(g::fmt_rgbx8888), 4);
  EXPECT_EQ(first, 0u);
}

TEST(Palette, ConvertEntryBeyondTheCountGivesZero) {
  g::Palette p = palette_of({0xFFFFFFFF});
  EXPECT_EQ(p.convert_entry(0, g::fmt_rgb888), 0xFFFFFFu);
  // The limit is the entry count, here 1, and an index of 0xFFFFFFFF also gives 0.
  EXPECT_EQ(p.convert_entry(1, g::fmt_rgb888), 0u);
  EXPECT_EQ(p.convert_entry(0xFFFFFFFF, g::fmt_rgb888), 0u);
}

TEST(Palette, NearestIndex) {
  g::Palette p = palette_of({0xFFFFFFFF, 0xFF000000});
  const std::uint32_t c60 = 0x003C3C3C, c50 = 0x00323232;
  EXPECT_EQ(p.nearest_index(&c60), 0u);  // both distances at or above 10000
  EXPECT_EQ(p.nearest_index(&c50), 1u);  // 7500 to black
  g::Palette twins = palette_of({0x00102030, 0x00102030, 0x00102030});
  const std::uint32_t exact = 0xAA102030;  // alpha ignored
  // Of three identical entries, the first one is chosen.
  EXPECT_EQ(twins.nearest_index(&exact), 0u);
  g::Palette ties = palette_of({0x00000010, 0x00000030});
  const std::uint32_t middle = 0x00000020;
  EXPECT_EQ(ties.nearest_index(&middle), 0u);  // equally close: the lower index
}

TEST(Palette, AssignCopiesEntries) {
  g::Palette a = palette_of({0x11223344, 0x55667788});
  // a's table is built first, to show that the cache is not copied by assign.
  a.entries_as(g::fmt_rgb565);
  g::Palette b;
  b.assign(a);
  EXPECT_EQ(b.count, 2u);
  EXPECT_EQ(b.entry_format, g::fmt_rgba8888);
  EXPECT_EQ(b.cache_format, g::fmt_none);
  EXPECT_EQ(b.entries, a.entries);
}

TEST(PelFmt, ConstructorsAndOwnership) {
  g::PelFmt none;
  EXPECT_EQ(none.id, g::fmt_none);
  EXPECT_EQ(none.palette, nullptr);
  EXPECT_EQ(none.owns, 0);
  // The borrowed palette lives outside the inner scope; its count is checked again after every
  // PelFmt that used it is gone.
  g::Palette borrowed = palette_of({0xFF00FF00});
  {
    g::PelFmt b(g::fmt_pel8, &borrowed);
    EXPECT_EQ(b.owns, 0);
    g::PelFmt copy(b);  // deep copy, owned
    EXPECT_NE(copy.palette, &borrowed);
    EXPECT_EQ(copy.owns, 1);
    EXPECT_EQ(copy.palette->entries, borrowed.entries);
    copy = copy;  // self-assignment keeps the palette
    ASSERT_NE(copy.palette, nullptr);
    copy = g::PelFmt(g::fmt_rgb565);  // deletes the owned palette (ASan checks the leak)
    EXPECT_EQ(copy.palette, nullptr);
    EXPECT_EQ(copy.id, g::fmt_rgb565);
    b = g::PelFmt(g::fmt_rgb888);  // a borrowed palette stays alive
  }
  EXPECT_EQ(borrowed.count, 1u);
}

TEST(PelFmt, ConvertToAndFromRgba) {
  // Neither fmt_none nor the indexed formats convert a bare value: every target gives 0.
  for (g::PelFmtId id : {g::fmt_none, g::fmt_pel8, g::fmt_pel16, g::fmt_pel32})
    for (g::PelFmtId t : {g::fmt_rgb888, g::fmt_rgba8888, g::fmt_rgb565})
      EXPECT_EQ(g::PelFmt(id).convert_to(0x12345678, t), 0u);
  // Low bytes of the value are the pixel.
  EXPECT_EQ(g::PelFmt(g::fmt_rgb565).convert_to(0xABCDFFFF, g::fmt_rgb888), 0xFFFFFFu);
  // rgb888 ignores the top byte of the value and comes out opaque.
  EXPECT_EQ(g::PelFmt(g::fmt_rgb888).convert_to(0xAB0000FF, g::fmt_rgba8888), 0xFF0000FFu);
  const std::uint32_t red = 0xFFFF0000;
  EXPECT_EQ(g::PelFmt(g::fmt_rgb565).from_rgba(&red), 0xF800u);
  // For opaque red in rgba4444, alpha and red are both full nibbles, which gives 0xFF00.
  EXPECT_EQ(g::PelFmt(g::fmt_rgba4444).from_rgba(&red), 0xFF00u);
  g::Palette pal = palette_of({0xFF000000, 0xFFFF0000});
  g::PelFmt indexed(g::fmt_pel8, &pal);
  // The indexed format maps the colour to its nearest palette index, here entry 1, which is the
  // red one.
  EXPECT_EQ(indexed.from_rgba(&red), 1u);
  EXPECT_EQ(indexed.convert_to(1, g::fmt_rgb565), 0xF800u);
  EXPECT_EQ(indexed.convert_to(300, g::fmt_rgb565), 0u);  // beyond the entries
}
