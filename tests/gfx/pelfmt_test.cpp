// Pel kinds, the pel-format conversions, palettes with their conversion
// table and nearest-colour search, and the stream forms of both.
#include "gfx/pelfmt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/rwbuf.h"
#include "image_fixtures.h"

namespace {

// Each colour is passed to SetEntries as one 4-byte record; the SetEntries test below shows the
// fourth byte is replaced by 255, so the alpha given here never matters.
palCTy MakePalette(std::vector<uint32_t> colours) {
  palCTy pal;
  pal.SetEntries(colours.data(), uint32_t(colours.size()));
  return pal;
}

// The table is indexed by kind: the 5-6-5, 5-5-5 and 4-4-4-4 kinds take 2 bytes, R8G8B8 takes 3,
// P8 takes 1, and any kind outside 0..10 (here -1 and 11) falls back to 4.
TEST(PelKinds, BytesPerPel) {
  const int expected[] = {4, 3, 4, 4, 2, 2, 2, 2, 2, 1, 4};
  for (int kind = 0; kind < pel_FMT_COUNT; ++kind) EXPECT_EQ(pelBytes(kind), expected[kind]) << kind;
  EXPECT_EQ(pel_FMT_P8, 9);
  EXPECT_EQ(pel_FMT_FIXED16_16, 10);
  EXPECT_EQ(pelBytes(-1), 4);
  EXPECT_EQ(pelBytes(11), 4);
}

// Colour B 200, G 100, R 50, A 128 into each kind and the kind's pel back
// into a colour.
struct ConversionCase {
  int kind;
  uint32_t pel;        // ColorToPel of the colour
  uint32_t back;       // PelToColor of that pel into kind 2
};

// Kind 2 (X8R8G8B8) is the 32-bit colour form. A conversion happens only when the other side is
// that form; any other target returns its input unchanged, as the last two checks of each case
// assert.
TEST(PelFmtConversion, ColourToPelAndBackForEveryKind) {
  const uint32_t colour = Bgra(200, 100, 50, 128);
  // Worked 5-6-5 case: R 50>>3=6, G 100>>2=25, B 200>>3=25. Back, each field is shifted left only,
  // so 6<<3 gives 48, 25<<2 gives 100 and 25<<3 gives 200. For 5-5-5, G is 100>>3=12, which comes
  // back as 96. R8G8B8 drops the top byte, and its colour comes back with alpha 255. Kinds with no
  // packing, such as 4-4-4-4, P8 without a palette, FIXED16_16 and NONE, pass the colour through
  // both ways.
  const ConversionCase cases[] = {
      {pel_FMT_NONE, colour, colour},
      {pel_FMT_R8G8B8, 0x003264C8, Bgra(200, 100, 50, 255)},
      {pel_FMT_X8R8G8B8, colour, colour},
      {pel_FMT_A8R8G8B8, colour, colour},
      {pel_FMT_R5G6B5, (6u << 11) | (25u << 5) | 25u, Bgra(200, 100, 48, 255)},
      {pel_FMT_X1R5G5B5, (6u << 10) | (12u << 5) | 25u, Bgra(200, 96, 48, 255)},
      {pel_FMT_A1R5G5B5, (6u << 10) | (12u << 5) | 25u, Bgra(200, 96, 48, 255)},
      {pel_FMT_X4R4G4B4, colour, colour},
      {pel_FMT_A4R4G4B4, colour, colour},
      {pel_FMT_P8, colour, colour},
      {pel_FMT_FIXED16_16, colour, colour},
  };
  for (const auto& c : cases) {
    imgPelFmt fmt(c.kind);
    EXPECT_EQ(fmt.ColorToPel(colour, pel_FMT_X8R8G8B8), c.pel) << "kind " << c.kind;
    EXPECT_EQ(fmt.PelToColor(c.pel, pel_FMT_X8R8G8B8), c.back) << "kind " << c.kind;
    // Only a 32-bit colour converts, and only into a 32-bit colour.
    EXPECT_EQ(fmt.ColorToPel(colour, pel_FMT_R8G8B8), colour) << "kind " << c.kind;
    // A pel asked for in a non-32-bit target comes back as the pel itself, even for the 16-bit
    // kinds.
    EXPECT_EQ(fmt.PelToColor(c.pel, pel_FMT_R5G6B5), c.pel) << "kind " << c.kind;
  }
}

// White packs to every field at its maximum: 31<<11|63<<5|31 is 0xFFFF. The 5-5-5 pel stops at
// 0x7FFF because bit 15 is not set from the colour.
TEST(PelFmtConversion, ExtremesAndAlphaBit) {
  const uint32_t white = Bgra(255, 255, 255, 0);
  EXPECT_EQ(imgPelFmt(pel_FMT_R5G6B5).ColorToPel(white, 2), 0xFFFFu);
  EXPECT_EQ(imgPelFmt(pel_FMT_R8G8B8).ColorToPel(white, 2), 0xFFFFFFu);
  EXPECT_EQ(imgPelFmt(pel_FMT_X1R5G5B5).ColorToPel(white, 2), 0x7FFFu);
  // Expanding shifts without filling the low bits, so full red 0xF800 gives 31<<3 = 248, not 255.
  EXPECT_EQ(imgPelFmt(pel_FMT_R5G6B5).PelToColor(0xF800, 2), Bgra(0, 0, 248, 255));
  EXPECT_EQ(imgPelFmt(pel_FMT_R5G6B5).PelToColor(0xFFFF, 2), Bgra(248, 252, 248, 255));
  // Bit 15 of a 5-5-5 pel is not carried.
  EXPECT_EQ(imgPelFmt(pel_FMT_A1R5G5B5).PelToColor(0xFFFF, 2), Bgra(248, 248, 248, 255));
  // The top byte of a 3-byte pel is not part of it.
  EXPECT_EQ(imgPelFmt(pel_FMT_R8G8B8).PelToColor(0xAB010203, 2), Bgra(3, 2, 1, 255));
}

// For P8 with a palette, ColorToPel searches for the nearest entry. Bgra(199, 101, 52) differs
// from entry 1 by 1, 1 and 2 per channel and lies far from entry 0. The colour with alpha 99
// matches entry 0 exactly, because alpha is not compared.
TEST(PelFmtConversion, PalettedPelsAreIndices) {
  palCTy pal = MakePalette({Bgra(10, 20, 30, 0), Bgra(200, 100, 50, 7)});
  imgPelFmt fmt(pel_FMT_P8, &pal);
  EXPECT_EQ(fmt.ColorToPel(Bgra(199, 101, 52, 0), 2), 1u);
  EXPECT_EQ(fmt.ColorToPel(Bgra(10, 20, 30, 99), 2), 0u);
  // With a palette, PelToColor reads entry 1 and packs it into the target kind, using the same
  // packings as the colour cases above. Alpha is 255 because SetEntries stored it so, not the 7
  // passed in.
  EXPECT_EQ(fmt.PelToColor(1, pel_FMT_R8G8B8), 0x003264C8u);
  EXPECT_EQ(fmt.PelToColor(1, pel_FMT_X8R8G8B8), Bgra(200, 100, 50, 255));
  EXPECT_EQ(fmt.PelToColor(1, pel_FMT_A8R8G8B8), Bgra(200, 100, 50, 255));
  EXPECT_EQ(fmt.PelToColor(1, pel_FMT_R5G6B5), (6u << 11) | (25u << 5) | 25u);
  EXPECT_EQ(fmt.PelToColor(1, pel_FMT_X1R5G5B5), (6u << 10) | (12u << 5) | 25u);
  EXPECT_EQ(fmt.PelToColor(1, pel_FMT_A1R5G5B5), (6u << 10) | (12u << 5) | 25u);
  // A FIXED16_16 target returns the index itself, not a colour.
  EXPECT_EQ(fmt.PelToColor(1, pel_FMT_FIXED16_16), 1u);
  // Indices past the entries read as zero bytes, never outside the palette.
  EXPECT_EQ(fmt.PelToColor(200, pel_FMT_X8R8G8B8), 0u);
  // A value far beyond 255 also gives 0 rather than reading past the entries.
  EXPECT_EQ(fmt.PelToColor(0x12345678, pel_FMT_X8R8G8B8), 0u);
  // Built from a pointer, the format borrows the palette and will not free it.
  EXPECT_FALSE(fmt.ownsPalette);
}

// Copy construction and Assign both make a palette of the format's own with the same entries.
// Assign to itself keeps the palette as it is. Clear drops the palette and the ownership flag
// together.
TEST(PelFmt, CopiesOwnTheirPalette) {
  palCTy pal = MakePalette({Bgra(1, 2, 3, 0)});
  imgPelFmt borrowed(pel_FMT_P8, &pal);
  imgPelFmt copy(borrowed);
  ASSERT_NE(copy.palette, nullptr);
  EXPECT_NE(copy.palette, &pal);
  EXPECT_TRUE(copy.ownsPalette);
  EXPECT_EQ(copy.kind, pel_FMT_P8);
  EXPECT_EQ(std::memcmp(copy.palette->Entry(0), pal.Entry(0), 4), 0);

  imgPelFmt other(pel_FMT_R5G6B5);
  other.Assign(copy);
  EXPECT_NE(other.palette, copy.palette);
  other.Assign(other);  // itself: nothing changes
  EXPECT_EQ(other.palette->count, 1u);

  palCTy* own = other.palette;
  other.SetPalette(MakePalette({Bgra(9, 9, 9, 0), Bgra(8, 8, 8, 0)}));
  EXPECT_EQ(other.palette, own);  // an owned palette is refilled in place
  EXPECT_EQ(other.palette->count, 2u);
  other.Clear();
  EXPECT_EQ(other.palette, nullptr);
  EXPECT_FALSE(other.ownsPalette);
}

// SetEntries keeps the first three bytes of each 4-byte record and writes 255 in the fourth.
// Entries past the count stay zero in the fixed storage of 256.
TEST(Palette, SetEntriesTakesBgrAndMakesAlphaOpaque) {
  const uint8_t records[] = {1, 2, 3, 4, 5, 6, 7, 8};
  palCTy pal;
  pal.SetEntries(records, 2);
  ASSERT_EQ(pal.count, 2u);
  const uint8_t expected[] = {1, 2, 3, 255, 5, 6, 7, 255};
  EXPECT_EQ(std::memcmp(pal.entries, expected, 8), 0);
  // Storage holds 256 entries whatever the count.
  EXPECT_EQ(std::memcmp(pal.Entry(255), "\0\0\0\0", 4), 0);

  palCTy copy;
  pal.entries[3] = 17;  // Assign copies all four bytes
  copy.Assign(pal);
  EXPECT_EQ(copy.count, 2u);
  EXPECT_EQ(copy.entries[3], 17);
  // Assign copies into the palette's own storage rather than sharing the source's.
  EXPECT_NE(copy.entries, pal.entries);
}

// Reference packing of one entry into a target kind, written out from the
// pel layouts.
std::vector<uint8_t> Reference(const uint8_t* e, int kind) {
  // The reference packings are e[0] as blue: kind 1 takes three bytes as stored, kinds 2 and 3
  // take all four, kind 4 is 5-6-5 and any other kind is 5-5-5. The 16-bit values are written low
  // byte first.
  const unsigned b = e[0], g = e[1], r = e[2];
  switch (kind) {
    case 1:
      return {e[0], e[1], e[2]};
    case 2:
    case 3:
      return {e[0], e[1], e[2], e[3]};
    case 4: {
      const unsigned v = (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
      return {uint8_t(v), uint8_t(v >> 8)};
    }
    default: {
      const unsigned v = (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
      return {uint8_t(v), uint8_t(v >> 8)};
    }
  }
}

// For each kind, BuildTbl must give count packed entries followed by zero padding out to 256
// entries of pelBytes(kind) bytes, and must record the kind in tableKind.
TEST(Palette, BuildTblForKindsOneToSix) {
  palCTy pal = MakePalette({Bgra(0, 0, 0, 0), Bgra(255, 255, 255, 0), Bgra(200, 100, 50, 0), Bgra(7, 130, 249, 0)});
  for (int kind = 1; kind <= 6; ++kind) {
    const uint8_t* table = pal.BuildTbl(kind);
    ASSERT_NE(table, nullptr) << kind;
    EXPECT_EQ(pal.tableKind, kind);
    const int bytes = pelBytes(kind);
    for (uint32_t i = 0; i < pal.count; ++i) {
      const auto want = Reference(pal.Entry(i), kind);
      EXPECT_EQ(std::vector<uint8_t>(table + i * bytes, table + (i + 1) * bytes), want) << kind << " entry " << i;
    }
    // Padded to 256 entries of zero bytes, so any index is a valid lookup.
    for (int i = int(pal.count) * bytes; i < 256 * bytes; ++i) ASSERT_EQ(table[i], 0) << kind << " byte " << i;
  }
}

// A table is cached by kind: asking again for the same kind returns the same buffer untouched.
// SetEntries and Assign both reset tableKind to 0, so the next BuildTbl packs the new entries.
TEST(Palette, BuildTblKeepsItsTableUntilTheEntriesChange) {
  palCTy pal = MakePalette({Bgra(1, 2, 3, 0)});
  uint8_t* first = pal.BuildTbl(pel_FMT_R5G6B5);
  EXPECT_EQ(pal.BuildTbl(pel_FMT_R5G6B5), first);
  first[0] = 0xAA;  // not rebuilt: the mark stays
  EXPECT_EQ(pal.BuildTbl(pel_FMT_R5G6B5)[0], 0xAA);

  // One record with its first byte 0x10; as R8G8B8 the first table byte is that byte, which shows
  // the table was rebuilt from the new entry.
  pal.SetEntries("\x10\x20\x30\x00", 1);
  EXPECT_EQ(pal.tableKind, 0);
  EXPECT_EQ(pal.BuildTbl(pel_FMT_R8G8B8)[0], 0x10);

  palCTy other = MakePalette({Bgra(0x40, 0, 0, 0)});
  pal.Assign(other);
  EXPECT_EQ(pal.tableKind, 0);
  EXPECT_EQ(pal.BuildTbl(pel_FMT_R8G8B8)[0], 0x40);
}

TEST(Palette, BuildTblReportsOtherKindsOnceAndKeepsTheirTable) {
  ReportRecorder rec;
  palCTy pal = MakePalette({Bgra(1, 2, 3, 0)});
  ASSERT_NE(pal.BuildTbl(pel_FMT_R8G8B8), nullptr);
  // Kind 42 is out of range, so like the others it gets 256 x 4 zero bytes, since pelBytes falls
  // back to 4 for it.
  for (int kind : {0, 7, 8, 9, 10, 42}) {
    // The table is made and its kind recorded before the report.
    const uint8_t* table = pal.BuildTbl(kind);
    ASSERT_NE(table, nullptr) << kind;
    EXPECT_EQ(pal.tableKind, kind);
    for (int i = 0; i < 256 * pelBytes(kind); ++i) ASSERT_EQ(table[i], 0) << kind << " byte " << i;
    const auto texts = rec.Texts();
    ASSERT_EQ(texts.size(), 1u) << kind;
    EXPECT_EQ(texts[0], "palCTy::BuildTbl: not impelmetned yet");
    // Asked again: the same table at once, without a message.
    EXPECT_EQ(pal.BuildTbl(kind), table) << kind;
    EXPECT_TRUE(rec.Texts().empty()) << kind;
  }
  // A supported kind afterwards is built again.
  const uint8_t* rgb = pal.BuildTbl(pel_FMT_R8G8B8);
  EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 3), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_TRUE(rec.Texts().empty());

  // With a TRY frame open the report unwinds; the table is kept all the same.
  palCTy framed = MakePalette({Bgra(4, 5, 6, 0)});
  // Inside a TRY frame the report jumps to errCATCH, and errRESET clears the pending error.
  // tableKind is already set by then, so the second call inside a frame returns the kept table
  // without reporting.
  errTRY {
    framed.BuildTbl(pel_FMT_FIXED16_16);
    ADD_FAILURE() << "the report did not unwind";
  }
  errCATCH(e) {
    errRESET();
  }
  EXPECT_EQ(framed.tableKind, pel_FMT_FIXED16_16);
  errTRY {
    EXPECT_NE(framed.BuildTbl(pel_FMT_FIXED16_16), nullptr);
  }
  errCATCH(e) {
    errRESET();
    ADD_FAILURE() << "reported again";
  }
  rec.Take();

  // A P8 format with no palette has nothing to build from: BuildTbl returns nullptr and makes one
  // report.
  imgPelFmt noPalette(pel_FMT_P8);
  EXPECT_EQ(noPalette.BuildTbl(pel_FMT_R8G8B8), nullptr);
  EXPECT_EQ(rec.Take().size(), 1u);
}

// With no entries, BuildTbl still returns 256 x 4 zero bytes, and FindNearest falls back to index
// 0.
TEST(Palette, EmptyPaletteStillGivesA256EntryTable) {
  palCTy pal;
  const uint8_t* table = pal.BuildTbl(pel_FMT_A8R8G8B8);
  ASSERT_NE(table, nullptr);
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(table[i], 0);
  const uint8_t black[3] = {0, 0, 0};
  EXPECT_EQ(pal.FindNearest(black), 0);
}

struct NearestCase {
  const char* what;
  std::vector<uint32_t> entries;
  uint8_t b, g, r;
  int expected;
};

// The first exact match is returned at once, so index 1 wins over its duplicate at 2. For (58, 58,
// 58), entry 2 is off by 2 per channel and entry 1 by 8. (11, 11, 10) is equally far from entries
// 1 and 2, so the lower index wins. The threshold cases fit a sum of squared differences: 100
// squared is 10000 and falls back to 0, while 99 squared is 9801 and is accepted.
TEST(Palette, FindNearest) {
  const NearestCase cases[] = {
      {"exact match wins at once", {Bgra(10, 10, 11, 0), Bgra(10, 10, 10, 0), Bgra(10, 10, 10, 0)}, 10, 10, 10, 1},
      {"closest of several", {Bgra(0, 0, 0, 0), Bgra(50, 50, 50, 0), Bgra(60, 60, 60, 0)}, 58, 58, 58, 2},
      {"ties go to the lower index", {Bgra(0, 0, 0, 0), Bgra(12, 10, 10, 0), Bgra(10, 12, 10, 0)}, 11, 11, 10, 1},
      {"alpha is ignored", {Bgra(90, 0, 0, 0), Bgra(5, 5, 5, 0)}, 5, 5, 5, 1},
      {"all at 10000 or more give 0", {Bgra(255, 255, 255, 0), Bgra(0, 0, 100, 0)}, 0, 0, 0, 0},
      {"just below 10000 counts", {Bgra(255, 255, 255, 0), Bgra(0, 0, 99, 0)}, 0, 0, 0, 1},
      {"empty palette", {}, 1, 2, 3, 0},
  };
  for (const auto& c : cases) {
    palCTy pal = MakePalette(c.entries);
    const uint8_t colour[3] = {c.b, c.g, c.r};
    EXPECT_EQ(pal.FindNearest(colour), c.expected) << c.what;
  }
}

// ---- stream forms ----------------------------------------------------------

std::vector<uint8_t> Bytes(const RwBuffer& buf) { return std::vector<uint8_t>(buf.data, buf.data + buf.size); }

// Empties the buffer, writes the bytes and seeks to 0 so that Read starts at the first byte. An
// empty form skips the write entirely.
void Load(RwBuffer& buf, const std::vector<uint8_t>& bytes) {
  buf.size = buf.position = 0;
  if (!bytes.empty()) ASSERT_EQ(bufWrite(&buf, bytes.data(), bytes.size()), 0);
  ASSERT_TRUE(bufSeek(&buf, 0));
}

// A form is two little-endian 32-bit values: the pel kind, then a palette kind. 0 means no
// palette, 2 a borrowed one written without entries, and 1 an owned one. An owned palette is
// followed by a 32-bit count and three bytes per entry in reverse of the stored order, so Bgra(1,
// 2, 3) is written 3, 2, 1.
TEST(PelFmtStream, FormsAsWritten) {
  RwBuffer buf;
  imgPelFmt plain(pel_FMT_R5G6B5);
  ASSERT_EQ(plain.Write(&buf), 0);
  EXPECT_EQ(Bytes(buf), (std::vector<uint8_t>{4, 0, 0, 0, 0, 0, 0, 0}));

  palCTy pal = MakePalette({Bgra(1, 2, 3, 0), Bgra(4, 5, 6, 0)});
  imgPelFmt borrowed(pel_FMT_P8, &pal);
  buf.size = buf.position = 0;
  ASSERT_EQ(borrowed.Write(&buf), 0);
  EXPECT_EQ(Bytes(buf), (std::vector<uint8_t>{9, 0, 0, 0, 2, 0, 0, 0}));

  imgPelFmt owned(borrowed);
  buf.size = buf.position = 0;
  ASSERT_EQ(owned.Write(&buf), 0);
  EXPECT_EQ(Bytes(buf), (std::vector<uint8_t>{9, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 2, 1, 6, 5, 4}));
}

// Three forms are written one after another and read back in the same order. Each target starts in
// a different state, so replacement and dropping of palettes can both be seen.
TEST(PelFmtStream, RoundTrips) {
  palCTy pal;
  const uint8_t records[] = {10, 20, 30, 0, 40, 50, 60, 0, 70, 80, 90, 0};
  pal.SetEntries(records, 3);
  pal.entries[7] = 12;  // a written entry's alpha is not stored
  imgPelFmt owned(pel_FMT_P8, &pal);
  // SetPalette gives the format a palette of its own, so its form carries palette kind 1 and the
  // three entries.
  owned.SetPalette(pal);
  RwBuffer buf;
  ASSERT_EQ(owned.Write(&buf), 0);
  imgPelFmt plain(pel_FMT_R8G8B8);
  ASSERT_EQ(plain.Write(&buf), 0);
  imgPelFmt borrowed(pel_FMT_P8, &pal);
  ASSERT_EQ(borrowed.Write(&buf), 0);

  ASSERT_TRUE(bufSeek(&buf, 0));
  imgPelFmt a(pel_FMT_R5G6B5), b(pel_FMT_P8), c(pel_FMT_P8);
  b.SetPalette(pal);
  c.SetPalette(pal);
  ASSERT_EQ(a.Read(&buf), 0);
  EXPECT_EQ(a.kind, pel_FMT_P8);
  ASSERT_NE(a.palette, nullptr);
  EXPECT_TRUE(a.ownsPalette);
  ASSERT_EQ(a.palette->count, 3u);
  const uint8_t expected[] = {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255};
  EXPECT_EQ(std::memcmp(a.palette->entries, expected, sizeof expected), 0);

  ASSERT_EQ(b.Read(&buf), 0);  // no palette in the form: the old one goes
  EXPECT_EQ(b.kind, pel_FMT_R8G8B8);
  EXPECT_EQ(b.palette, nullptr);

  ASSERT_EQ(c.Read(&buf), 0);  // a palette that was not stored
  EXPECT_EQ(c.kind, pel_FMT_P8);
  EXPECT_EQ(c.palette, nullptr);
  EXPECT_FALSE(c.ownsPalette);
  // The three reads consume the buffer exactly, with no byte left over.
  EXPECT_EQ(buf.position, buf.size);
}

// A palette on its own is written as a 32-bit count followed by the reversed three-byte entries,
// with alpha dropped. Reading reverses them back, sets alpha to 255 and clears tableKind.
TEST(PaletteStream, RoundTripKeepsBgrWithOpaqueAlpha) {
  palCTy pal = MakePalette({Bgra(1, 2, 3, 0), Bgra(250, 251, 252, 0)});
  pal.entries[3] = 0;
  RwBuffer buf;
  ASSERT_EQ(pal.Write(&buf), 0);
  EXPECT_EQ(Bytes(buf), (std::vector<uint8_t>{2, 0, 0, 0, 3, 2, 1, 252, 251, 250}));
  ASSERT_TRUE(bufSeek(&buf, 0));
  palCTy back = MakePalette({Bgra(9, 9, 9, 0)});
  // A table is built first so the test can see that Read discards it.
  back.BuildTbl(pel_FMT_R8G8B8);
  ASSERT_EQ(back.Read(&buf), 0);
  ASSERT_EQ(back.count, 2u);
  const uint8_t expected[] = {1, 2, 3, 255, 250, 251, 252, 255};
  EXPECT_EQ(std::memcmp(back.entries, expected, 8), 0);
  EXPECT_EQ(back.tableKind, 0);
}

// Every proper prefix of a valid form is refused with "Unexpected end of
// data" and leaves the record as it was.
TEST(PelFmtStream, TruncatedFormsChangeNothing) {
  ReportRecorder rec;
  palCTy pal = MakePalette({Bgra(1, 2, 3, 0), Bgra(4, 5, 6, 0), Bgra(7, 8, 9, 0)});
  imgPelFmt source(pel_FMT_P8, &pal);
  imgPelFmt owned(source);
  RwBuffer full;
  ASSERT_EQ(owned.Write(&full), 0);
  const auto bytes = Bytes(full);

  palCTy old = MakePalette({Bgra(100, 100, 100, 0)});
  // Every length from 0 up to one byte short is tried. Read must check the whole form before
  // changing anything, and must put the position back to 0, with exactly one report per failure.
  for (size_t n = 0; n < bytes.size(); ++n) {
    RwBuffer buf;
    Load(buf, std::vector<uint8_t>(bytes.begin(), bytes.begin() + n));
    imgPelFmt target(pel_FMT_R5G6B5);
    // The target owns a one-entry palette, so an unchanged pointer and count show nothing was
    // replaced or refilled.
    target.SetPalette(old);
    palCTy* before = target.palette;
    EXPECT_EQ(target.Read(&buf), errCODE_END_OF_DATA) << n;
    EXPECT_EQ(target.kind, pel_FMT_R5G6B5) << n;
    EXPECT_EQ(target.palette, before) << n;
    EXPECT_EQ(target.palette->count, 1u) << n;
    EXPECT_EQ(buf.position, 0) << n;
    const auto reports = rec.Take();
    ASSERT_EQ(reports.size(), 1u) << n;
    EXPECT_EQ(reports[0].code, errCODE_END_OF_DATA);
    EXPECT_EQ(reports[0].text, "Unexpected end of data");
  }

  palCTy p = MakePalette({Bgra(100, 100, 100, 0)});
  // The bytes after the two 32-bit kinds are the palette's own form, count then entries, which are
  // cut the same way here.
  const auto palBytes = std::vector<uint8_t>(bytes.begin() + 8, bytes.end());
  for (size_t n = 0; n < palBytes.size(); ++n) {
    RwBuffer buf;
    Load(buf, std::vector<uint8_t>(palBytes.begin(), palBytes.begin() + n));
    EXPECT_EQ(p.Read(&buf), errCODE_END_OF_DATA) << n;
    EXPECT_EQ(p.count, 1u);
    EXPECT_EQ(p.entries[0], 100);
    rec.Take();
  }
}

// The form declares 2 entries of three bytes each but holds only five entry bytes. The report
// unwinds to errCATCH, and the target still has its kind and no palette.
TEST(PelFmtStream, TruncatedFormInsideATryFrameUnwindsAndChangesNothing) {
  ReportRecorder rec;
  const std::vector<uint8_t> form = {9, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 2, 1, 6, 5};  // one byte short
  RwBuffer buf;
  Load(buf, form);
  imgPelFmt target(pel_FMT_R8G8B8);
  int caught = 0;
  errTRY { target.Read(&buf); }
  errCATCH(e) {
    caught = e.code;
    errRESET();
  }
  EXPECT_EQ(caught, errCODE_END_OF_DATA);
  EXPECT_EQ(target.kind, pel_FMT_R8G8B8);
  EXPECT_EQ(target.palette, nullptr);
}

// An unknown palette kind is reported with its value read as a signed 32-bit number. A pel kind of
// 11 or more is a data error. A count of 0x7FFFFFFF or -1 cannot be satisfied by the remaining
// bytes, so both end as end of data. Every case leaves the target and the position as they were.
TEST(PelFmtStream, InconsistentFormsAreRefused) {
  ReportRecorder rec;
  struct Case {
    const char* what;
    std::vector<uint8_t> form;
    int code;
    const char* text;
  } cases[] = {
      {"unknown palette kind", {9, 0, 0, 0, 3, 0, 0, 0}, errCODE_TEXT, "Unknow palette kind: 3"},
      {"negative palette kind", {9, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, errCODE_TEXT, "Unknow palette kind: -1"},
      {"pel kind out of range", {11, 0, 0, 0, 0, 0, 0, 0}, errCODE_DATA, "Data error"},
      {"count beyond the form", {9, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3}, errCODE_END_OF_DATA,
       "Unexpected end of data"},
      {"negative count", {9, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, errCODE_END_OF_DATA,
       "Unexpected end of data"},
  };
  for (const auto& c : cases) {
    RwBuffer buf;
    Load(buf, c.form);
    imgPelFmt target(pel_FMT_A8R8G8B8);
    EXPECT_EQ(target.Read(&buf), c.code) << c.what;
    EXPECT_EQ(target.kind, pel_FMT_A8R8G8B8) << c.what;
    EXPECT_EQ(target.palette, nullptr) << c.what;
    EXPECT_EQ(buf.position, 0) << c.what;
    const auto texts = rec.Texts();
    ASSERT_EQ(texts.size(), 1u) << c.what;
    EXPECT_EQ(texts[0], c.text) << c.what;
  }
}

}  // namespace
