// The RLE8 image: its row code (golden codes both ways, skipping, decoding,
// the length check, the bounded decoder of the resource pack), the trimmed
// box, lock and unlock, SetSize, round trips of random pictures through
// the codes, the stream form (in memory, in place, version 0, through a
// file and the class factory) and hostile stream forms.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "base/mem.h"
#include "gfx/img_rle8.h"
#include "img/decode_support.h"
#include "rle8_fixtures.h"
#include "stream_fixtures.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Repeat(size_t n, uint8_t v) { return Bytes(n, v); }

Bytes Encoded(const Bytes& pels, int key) {
  int length = 0;
  uint8_t* code = imgRle8EncodeRow(pels.data(), int(pels.size()), key, &length);
  Bytes out = code ? Bytes(code, code + length) : Bytes();
  memFree(code);
  return out;
}

// Everything a reader may change, to see that a refused read changed none.
struct Snapshot {
  int width, height, hasKey, kind, boxX, boxY, boxW, rows, attached;
  Indices pels;
  Bytes form;
  bool operator==(const Snapshot&) const = default;
};
Snapshot Snap(imgRle8CTy& img) {
  return {img.width, img.height, img.hasColorKey, img.pelFmt.kind, img.boxX, img.boxY, img.boxW, img.rowCount,
          img.attached, DecodedRle8(img), Written(img)};
}

palCTy SmallPalette() {
  std::mt19937 rng(7);
  return RandomPalette(rng);
}

}  // namespace

// ---- the row code ------------------------------------------------------------

TEST(Rle8Code, GoldenCodesBothWays) {
  auto cat = [](std::initializer_list<Bytes> parts) { return Cat(parts); };
  Bytes alternating64;
  for (int i = 0; i < 64; ++i) alternating64.push_back(uint8_t(1 + i % 2));
  Bytes literal63 = {0xBF};
  literal63.insert(literal63.end(), alternating64.begin(), alternating64.begin() + 63);
  struct Case {
    const char* what;
    Bytes pels;
    int key;
    Bytes code;
  } cases[] = {
      {"runs, literal, skip", {1, 1, 1, 2, 3, 3, 3, 3, 0, 0, 4}, 0, {0xC3, 1, 0x81, 2, 0xC4, 3, 0x02, 0x81, 4}},
      {"a pair stays literal", {0, 0, 0, 1, 2, 2, 5}, 0, {0x03, 0x84, 1, 2, 2, 5}},
      {"70 equal pels", Repeat(70, 7), rle8NO_KEY, {0xFF, 7, 0xC7, 7}},
      {"300 key pels", cat({Repeat(300, 0), {9}}), 0, {0x7F, 0x7F, 0x2E, 0x81, 9}},
      {"trailing key pels end with a skip", {1, 5, 5}, 5, {0x81, 1, 0x02}},
      {"no key: no skips", {0, 0, 1}, rle8NO_KEY, {0x83, 0, 0, 1}},
      {"64 literal pels", alternating64, rle8NO_KEY, cat({literal63, {0x81, 2}})},
      {"126 equal pels", Repeat(126, 1), 0, {0xFF, 1, 0xFF, 1}},
      {"127 equal pels: a rest of 1 is a repeat", Repeat(127, 1), 0, {0xFF, 1, 0xFF, 1, 0xC1, 1}},
      {"128 key pels", cat({Repeat(128, 0), {3}}), 0, {0x7F, 0x01, 0x81, 3}},
      {"254 key pels", cat({{3}, Repeat(254, 0)}), 0, {0x81, 3, 0x7F, 0x7F}},
      {"repeat inside a literal", {4, 5, 6, 6, 6, 7}, 0, {0x82, 4, 5, 0xC3, 6, 0x81, 7}},
      {"only key pels", Repeat(40, 3), 3, {}},
      {"no pels", {}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Encoded(c.pels, c.key), c.code);
    if (c.code.empty()) continue;
    EXPECT_EQ(imgRle8CodeLength(c.code.data(), int64_t(c.code.size()), int(c.pels.size())), int64_t(c.code.size()));
    // Decoding writes every coded pel and leaves the skipped ones.
    Bytes row(c.pels.size(), 0xEE);
    imgRle8DecodeRow(c.code.data(), 0, int(c.pels.size()), row.data());
    for (size_t i = 0; i < row.size(); ++i) EXPECT_EQ(row[i], int(c.pels[i]) == c.key ? 0xEE : c.pels[i]) << i;
  }
}

TEST(Rle8Code, SkipRowStopsInsideOrAfterPackets) {
  struct Case {
    const char* what;
    Bytes code;
    int n;
    int at;  // offset of the returned position
    int cb;
  } cases[] = {
      {"inside a repeat: at its index byte", {0xC5, 7, 0x81, 1}, 2, 1, 0xC3},
      {"inside a literal: at the first index left", {0x84, 1, 2, 3, 4}, 1, 2, 0x83},
      {"inside a skip", {0x05, 0x81, 9}, 2, 1, 0x03},
      {"at a packet's end: the next control byte read", {0x05, 0x81, 9}, 5, 2, 0x81},
      {"over a literal and into a repeat", {0x82, 1, 2, 0xC3, 7}, 3, 4, 0xC2},
      {"packets of no pels are passed over", {0x00, 0xC0, 5, 0x80, 0x82, 1, 2}, 1, 6, 0x81},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int cb = c.code[0];
    const uint8_t* p = imgRle8SkipRow(c.code.data() + 1, c.n, &cb);
    EXPECT_EQ(p - c.code.data(), c.at);
    EXPECT_EQ(cb, c.cb);
  }
}

TEST(Rle8Code, DecodeRowWritesOnlyTheAskedPels) {
  struct Case {
    Bytes code;
    int skip, count;
    Bytes row;  // 6 pels, 0xEE where nothing is written
  } cases[] = {
      {{0x84, 1, 2, 3, 4, 0x02}, 1, 2, {0xEE, 2, 3, 0xEE, 0xEE, 0xEE}},
      {{0xC4, 9, 0x02}, 2, 3, {0xEE, 0xEE, 9, 9, 0xEE, 0xEE}},
      {{0x03, 0x83, 5, 6, 7}, 2, 3, {0xEE, 0xEE, 0xEE, 5, 6, 0xEE}},
      {{0x00, 0xC0, 1, 0x80, 0xC6, 4}, 0, 6, {4, 4, 4, 4, 4, 4}},
  };
  for (const Case& c : cases) {
    Bytes row(6, 0xEE);
    imgRle8DecodeRow(c.code.data(), c.skip, c.count, row.data());
    EXPECT_EQ(row, c.row);
  }
}

TEST(Rle8Code, LengthCheckAndBoundedDecode) {
  struct Case {
    const char* what;
    Bytes code;
    int width;
    int64_t length;   // imgRle8CodeLength
    int covered;      // imgRle8DecodeRowBounded over the code's bytes
  } cases[] = {
      {"exact", {0x82, 1, 2, 0xC3, 7}, 5, 5, 5},
      {"bytes after the width are not read", {0x81, 1, 0xFF}, 1, 2, 1},
      {"a packet past the width", {0x82, 1, 2, 0xC3, 7}, 4, -1, 4},
      {"a skip past the width", {0x7F}, 100, -1, 100},
      {"a literal cut short", {0x81, 1, 0x84, 1, 2}, 5, -1, 1},
      {"a repeat without its index", {0x02, 0xC2}, 4, -1, 2},
      {"the code ends first", {0x03}, 5, -1, 3},
      {"packets of no pels", {0x00, 0x80, 0xC0, 9, 0x81, 5}, 1, 6, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(imgRle8CodeLength(c.code.data(), int64_t(c.code.size()), c.width), c.length);
    Bytes row(size_t(c.width), 0xEE);
    const int covered = imgRle8DecodeRowBounded(c.code.data(), c.code.data() + c.code.size(), c.width, row.data());
    EXPECT_EQ(std::min(covered, c.width), c.covered);
  }
}

TEST(Rle8Code, FindKeyBounds) {
  struct Case {
    std::vector<std::string> rows;  // '.' the key
    imgRect box;
  } cases[] = {
      {{"....", "....", "...."}, {0, 0, 0, 0}},
      {{"....", ".x..", "...."}, {1, 1, 1, 1}},
      {{"x...", "....", "...x"}, {0, 0, 4, 3}},
      {{"....", "..x.", ".x..", "...."}, {1, 1, 2, 2}},
  };
  for (const Case& c : cases) {
    const int w = int(c.rows[0].size()), h = int(c.rows.size());
    Bytes pels;
    for (auto& r : c.rows)
      for (char ch : r) pels.push_back(ch == '.' ? 4 : 9);
    imgRect box{-1, -1, -1, -1};
    imgRle8CTy::FindKeyBounds(pels.data(), w, w, h, 4, &box);
    EXPECT_EQ(box.x, c.box.x);
    EXPECT_EQ(box.y, c.box.y);
    EXPECT_EQ(box.w, c.box.w);
    EXPECT_EQ(box.h, c.box.h);
  }
  // The key is a byte (the encoder's key is an int).
  static_assert(std::is_same_v<decltype(&imgRle8CTy::FindKeyBounds),
                               void (*)(const uint8_t*, int, int, int, uint8_t, imgRect*)>);
}

// ---- the image ---------------------------------------------------------------

TEST(ImgRle8, NewImageAndClassMap) {
  imgRle8CTy img;
  EXPECT_STREQ(img.GetClassName(), "imgRle8CTy");
  EXPECT_EQ(img.storageKind, img_STORE_RLE8);
  EXPECT_EQ(img.pelFmt.kind, pel_FMT_P8);
  EXPECT_EQ(img.version, 1);
  EXPECT_EQ(img.rows, nullptr);
  imgRect b;
  img.GetBounds(&b);
  EXPECT_EQ(b.w, 0);
  EXPECT_EQ(b.h, 0);

  const auto it = rwClassMap().find("imgRle8CTy");
  ASSERT_NE(it, rwClassMap().end());
  std::unique_ptr<rwObjCTy> made(it->second());
  ASSERT_NE(dynamic_cast<imgRle8CTy*>(made.get()), nullptr);
  std::unique_ptr<rwObjCTy> again(imgRle8CTyCreate());
  EXPECT_STREQ(again->GetClassName(), "imgRle8CTy");
}

TEST(ImgRle8, LockDecodesTheWholeImageAndPointsAtTheCorner) {
  ReportRecorder rec;
  std::mt19937 rng(3);
  const palCTy pal = SmallPalette();
  const Indices pels = RandomIndices(rng, 64, 64, 0);
  imgRle8CTy img;
  CodeRle8(img, 64, 64, pels, pal, 0);
  const imgRect part = {3, 3, 1, 1};
  imgRect r;
  EXPECT_EQ(img.GetRect(&part, &r, 0)->w, 64);  // always the whole image

  const imgRect want = {10, 5, 4, 4};
  img.Lock(&want, img_LOCK_READ);
  ASSERT_NE(img.decodeBuffer, nullptr);
  EXPECT_EQ(img.data, img.decodeBuffer + 5 * 64 + 10);
  EXPECT_EQ(img.pitch, 64);
  EXPECT_EQ(0, std::memcmp(img.decodeBuffer, pels.data(), pels.size()));
  uint8_t* const first = img.data;
  img.Lock(nullptr, img_LOCK_RW);  // a second lock changes nothing
  EXPECT_EQ(img.data, first);
  EXPECT_EQ(img.PelAtXY(12, 7), pels[7 * 64 + 12]);  // through the held lock
  img.Unlock();
  EXPECT_EQ(img.data, nullptr);
  EXPECT_EQ(img.decodeBuffer, nullptr);

  const imgRect outside = {65, 0, 1, 1};
  img.Lock(&outside, img_LOCK_READ);
  EXPECT_EQ(img.data, nullptr);
  auto taken = rec.Take();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].code, errCODE_BAD_RANGE);
}

TEST(ImgRle8, UnlockTrimsTheBoxAndCodesTheRows) {
  const palCTy pal = SmallPalette();
  // 6 x 4, key 0: the drawn pels span columns 1..4 and rows 1..2.
  const Indices pels = {0, 0, 0, 0, 0, 0,  //
                        0, 5, 5, 5, 0, 0,  //
                        0, 0, 0, 7, 8, 0,  //
                        0, 0, 0, 0, 0, 0};
  imgRle8CTy img;
  CodeRle8(img, 6, 4, pels, pal, 0);
  EXPECT_EQ(img.boxX, 1);
  EXPECT_EQ(img.boxY, 1);
  EXPECT_EQ(img.boxW, 4);
  EXPECT_EQ(img.rowCount, 2);
  ASSERT_NE(img.rows, nullptr);
  EXPECT_EQ(Bytes(img.rows[0], img.rows[0] + img.RowBytes(0)), (Bytes{0xC3, 5, 0x01}));
  EXPECT_EQ(Bytes(img.rows[1], img.rows[1] + img.RowBytes(1)), (Bytes{0x02, 0x82, 7, 8}));
  EXPECT_EQ(img.RowBytes(2), 0);
  EXPECT_EQ(DecodedRle8(img), pels);

  // A read lock keeps the codes. A new key codes nothing by itself; the
  // transparent pels decode as the key index of the moment, so after a
  // read-write lock they are the new key's pels, and the box follows it.
  const uint8_t* const row0 = img.rows[0];
  img.Lock(nullptr, img_LOCK_READ);
  img.data[0] = 9;
  img.Unlock();
  EXPECT_EQ(img.rows[0], row0);
  img.SetColorKey(5);
  EXPECT_EQ(img.rows[0], row0);
  img.Lock(nullptr, img_LOCK_RW);
  img.Unlock();
  Indices rekeyed(24, 5);
  rekeyed[15] = 7;
  rekeyed[16] = 8;
  EXPECT_EQ(DecodedRle8(img), rekeyed);
  EXPECT_EQ(img.boxX, 3);
  EXPECT_EQ(img.boxY, 2);
  EXPECT_EQ(img.boxW, 2);
  EXPECT_EQ(img.rowCount, 1);

  // Without a key the box is the whole image and keyPel matches no pel;
  // pels that no code covers decode as 0.
  img.hasColorKey = 0;
  img.Lock(nullptr, img_LOCK_WRITE);
  img.Unlock();
  EXPECT_EQ(img.keyPel, 257u);
  EXPECT_EQ(img.boxX, 0);
  EXPECT_EQ(img.boxW, 6);
  EXPECT_EQ(img.rowCount, 4);
  Indices unkeyed(24, 0);
  unkeyed[15] = 7;
  unkeyed[16] = 8;
  EXPECT_EQ(DecodedRle8(img), unkeyed);
}

TEST(ImgRle8, OnlyKeyPelsGiveNoRowsAndDrawNothing) {
  BlitScope blit;
  const palCTy pal = SmallPalette();
  imgRle8CTy img;
  CodeRle8(img, 5, 3, Indices(15, 2), pal, 2);
  imgRect b;
  img.GetBounds(&b);
  EXPECT_EQ(b.x, 0);
  EXPECT_EQ(b.y, 0);
  EXPECT_EQ(b.w, 0);
  EXPECT_EQ(b.h, 0);
  EXPECT_EQ(img.rowCount, 0);
  MemImage target(8, 8, pel_FMT_X8R8G8B8);
  for (auto& p : target.pels) p = 0x5A;
  const auto before = target.pels;
  img.Draw(&target, 1, 1, nullptr);
  const imgRect all = {0, 0, 5, 3};
  img.Draw(&target, 1, 1, &all);
  EXPECT_EQ(target.pels, before);
  EXPECT_EQ(DecodedRle8(img), Indices(15, 2));
}

TEST(ImgRle8, SetSizeEmptiesTheRowsAndTakesThePalette) {
  ReportRecorder rec;
  palCTy pal = SmallPalette();
  imgRle8CTy img;
  std::mt19937 rng(5);
  CodeRle8(img, 4, 4, RandomIndices(rng, 4, 4, -1), pal, -1);
  ASSERT_NE(img.pelFmt.palette, nullptr);
  EXPECT_NE(img.pelFmt.palette, &pal);  // an owned copy

  img.Lock(nullptr, img_LOCK_RW);  // a lock in progress is dropped
  imgPelFmt other(pel_FMT_R5G6B5);
  img.SetSize(7, 3, &other);
  EXPECT_EQ(rec.Texts(), (std::vector<std::string>{"Unsupported pel's format"}));
  EXPECT_EQ(img.data, nullptr);
  EXPECT_EQ(img.width, 7);
  EXPECT_EQ(img.height, 3);
  EXPECT_EQ(img.pelFmt.kind, pel_FMT_P8);
  EXPECT_EQ(img.rowCount, 3);
  EXPECT_EQ(img.boxW, 7);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(img.rows[i], nullptr);
  EXPECT_EQ(DecodedRle8(img), Indices(21, 0));

  for (auto [w, h] : {std::pair{-1, 2}, {2, -1}, {70000, 70000}}) {
    img.SetSize(w, h, nullptr);
    EXPECT_EQ(img.width, 7);
    EXPECT_EQ(img.height, 3);
  }
  EXPECT_EQ(rec.Take().size(), 3u);
}

// Random pictures with and without key, small and past 16-bit sizes, come
// back pel for pel through the codes, a clone, the stream form read as a
// copy and in place, and a file read back through the class factory.
TEST(ImgRle8, RandomPicturesRoundTrip) {
  std::mt19937 rng(11);
  decodetest::TempDir dir;
  struct Size {
    int w, h;
  } sizes[] = {{1, 1}, {3, 7}, {37, 21}, {130, 5}, {70000, 2}, {2, 70000}};
  int n = 0;
  for (const Size& s : sizes) {
    for (int key : {-1, 0, 200}) {
      SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h) + " key " + std::to_string(key));
      const palCTy pal = RandomPalette(rng);
      const Indices pels = RandomIndices(rng, s.w, s.h, key);
      imgRle8CTy img;
      CodeRle8(img, s.w, s.h, pels, pal, key);
      ASSERT_EQ(DecodedRle8(img), pels);
      imgRect box;
      if (key >= 0) imgRle8CTy::FindKeyBounds(pels.data(), s.w, s.w, s.h, uint8_t(key), &box);
      else box = {0, 0, s.w, s.h};
      EXPECT_EQ(img.boxX, box.x);
      EXPECT_EQ(img.boxY, box.y);
      EXPECT_EQ(img.boxW, box.w);
      EXPECT_EQ(img.rowCount, box.h);

      std::unique_ptr<imgCTy> clone(img.Clone());
      auto* copy = dynamic_cast<imgRle8CTy*>(clone.get());
      ASSERT_NE(copy, nullptr);
      EXPECT_EQ(DecodedRle8(*copy), pels);
      EXPECT_NE(copy->rows, img.rows);

      const Bytes form = Written(img);
      imgRle8CTy read;
      auto buf = BufferOver(form);
      read.Read(buf.get());
      EXPECT_EQ(buf->position, int(form.size()));
      EXPECT_EQ(read.attached, 0);
      EXPECT_EQ(DecodedRle8(read), pels);
      EXPECT_EQ(read.hasColorKey, key >= 0);
      EXPECT_EQ(0, std::memcmp(read.pelFmt.palette->entries, pal.entries, 1024));

      imgRle8CTy inPlace;
      auto buf2 = BufferOver(form);
      EXPECT_EQ(inPlace.ReadInPlace(buf2.get()), 0);
      EXPECT_EQ(inPlace.attached, 1);
      for (int i = 0; i < inPlace.rowCount; ++i) {
        if (!inPlace.rows[i]) continue;
        EXPECT_GE(inPlace.rows[i], buf2->data);
        EXPECT_LT(inPlace.rows[i], buf2->data + buf2->size);
      }
      EXPECT_EQ(DecodedRle8(inPlace), pels);
      EXPECT_EQ(Written(inPlace), form);

      // On disk and back through the factory, for a few of them.
      if (n++ % 3 != 0) continue;
      const std::string path = dir.write("img" + std::to_string(n) + ".rle8", form);
      std::ifstream in(path, std::ios::binary);
      const Bytes fromFile((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      ASSERT_EQ(fromFile, form);
      std::unique_ptr<rwObjCTy> made(rwClassMap().at("imgRle8CTy")());
      auto fileBuf = BufferOver(fromFile);
      made->Read(fileBuf.get());
      EXPECT_EQ(DecodedRle8(*dynamic_cast<imgRle8CTy*>(made.get())), pels);
    }
  }
}

// ---- the stream form -----------------------------------------------------------

namespace {

// 4 x 3, key index 0: the box holds the rows "1 1 1 0" and "0 0 2 3"; the
// third row is all key pels.
struct Small {
  palCTy pal;
  imgRle8CTy img;
  Small() {
    const uint8_t recs[8] = {10, 20, 30, 0, 40, 50, 60, 0};
    pal.SetEntries(recs, 2);
    CodeRle8(img, 4, 3, {1, 1, 1, 0, 0, 0, 2, 3, 0, 0, 0, 0}, pal, 0);
  }
};

Bytes SmallHeader(int version) {
  // width, height, key flag, key colour B G R A, key pel, kind 9, palette
  // kind 1, count 2, R G B of each entry.
  return Cat({Le32({version, 4, 3, 1}), {10, 20, 30, 255}, Le32({0, 9, 1, 2}), {30, 20, 10, 60, 50, 40}});
}

}  // namespace

TEST(ImgRle8Stream, WritesTheDocumentedBytes) {
  Small s;
  const Bytes head = SmallHeader(1);
  const int table = int(head.size()) + 16;
  const Bytes want = Cat({head, Le32({0, 0, 4, 2}), Le32({table, table + 3, table + 7}),
                          {0xC3, 1, 0x01}, {0x02, 0x82, 2, 3}});
  EXPECT_EQ(Written(s.img), want);

  // The slots in turn write the same.
  RwBuffer buf;
  EXPECT_EQ(s.img.WriteHeader(&buf), 0);
  EXPECT_EQ(s.img.WriteData(&buf), 0);
  EXPECT_EQ(Bytes(buf.data, buf.data + buf.size), want);

  // No rows: no offsets, no codes.
  imgRle8CTy empty;
  CodeRle8(empty, 4, 3, Indices(12, 0), s.pal, 0);
  EXPECT_EQ(Written(empty), Cat({head, Le32({0, 0, 0, 0})}));
}

TEST(ImgRle8Stream, SlotsByThemselvesAndAnEmptyLastRow) {
  // A box of three rows whose last row is empty (the encoder would have
  // trimmed it; a form may still carry it).
  const Bytes head = SmallHeader(1);
  const int table = int(head.size()) + 16;
  const Bytes form = Cat({head, Le32({0, 0, 4, 3}), Le32({table, table + 3, table + 7, table + 7}),
                          {0xC3, 1, 0x01}, {0x02, 0x82, 2, 3}});
  for (bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "AttachData" : "ReadData");
    imgRle8CTy img;
    auto buf = BufferOver(form);
    ASSERT_EQ(img.ReadHeader(buf.get()), 0);
    EXPECT_EQ(img.rowCount, 3);
    EXPECT_EQ(img.endOffset, table + 7);
    EXPECT_EQ(buf->position, table + 16);
    ASSERT_EQ(inPlace ? img.AttachData(buf.get()) : img.ReadData(buf.get()), 0);
    EXPECT_EQ(buf->position, inPlace ? table + 16 : int(form.size()));
    EXPECT_EQ(img.attached, inPlace);
    ASSERT_NE(img.rows, nullptr);
    EXPECT_NE(img.rows[0], nullptr);
    EXPECT_NE(img.rows[1], nullptr);
    EXPECT_EQ(img.rows[2], nullptr);
    EXPECT_EQ(DecodedRle8(img), (Indices{1, 1, 1, 0, 0, 0, 2, 3, 0, 0, 0, 0}));
  }
}

TEST(ImgRle8Stream, VersionZeroForms) {
  // Version 0: no offsets in the header; the table stands before the codes.
  // Read takes the codes one after the other; read in place, the entries
  // are positions in the buffer.
  const Bytes head = SmallHeader(0);
  const int codes = int(head.size()) + 16 + 12;
  const Bytes form = Cat({head, Le32({0, 0, 4, 2}), Le32({codes, codes + 3, codes + 7}), {0xC3, 1, 0x01},
                          {0x02, 0x82, 2, 3}});
  const Indices want = {1, 1, 1, 0, 0, 0, 2, 3, 0, 0, 0, 0};
  imgRle8CTy copy;
  auto buf = BufferOver(form);
  copy.Read(buf.get());
  EXPECT_EQ(copy.version, 0);
  EXPECT_EQ(buf->position, int(form.size()));
  EXPECT_EQ(DecodedRle8(copy), want);
  imgRle8CTy attached;
  auto buf2 = BufferOver(form);
  EXPECT_EQ(attached.ReadInPlace(buf2.get()), 0);
  EXPECT_EQ(attached.rows[0], buf2->data + codes);
  EXPECT_EQ(DecodedRle8(attached), want);
  // Written again, it is a version-1 form.
  EXPECT_EQ(Written(copy)[0], 1);
}

TEST(ImgRle8Stream, HostileFormsAreRefusedAndLeaveTheImage) {
  ReportRecorder rec;
  const Bytes head = SmallHeader(1);
  const int table = int(head.size()) + 16;
  auto form = [&](Bytes box, Bytes offsets, Bytes codes, const Bytes& h) { return Cat({h, box, offsets, codes}); };
  const Bytes box = Le32({0, 0, 4, 2}), offsets = Le32({table, table + 3, table + 7});
  const Bytes codes = {0xC3, 1, 0x01, 0x02, 0x82, 2, 3};
  Bytes badKind = head;
  badKind[24] = 4;  // pel kind 4 with a palette
  struct Case {
    const char* what;
    Bytes bytes;
    int code;
  } cases[] = {
      {"version 2", Cat({Le32({2}), Bytes(head.begin() + 4, head.end()), box, offsets, codes}), errCODE_BAD_VERSION},
      {"not 8-bit", form(box, offsets, codes, badKind), errCODE_DATA},
      {"box past the right edge", form(Le32({1, 0, 4, 2}), offsets, codes, head), errCODE_DATA},
      {"box past the bottom", form(Le32({0, 2, 4, 2}), offsets, codes, head), errCODE_DATA},
      {"negative box", form(Le32({-1, 0, 4, 2}), offsets, codes, head), errCODE_DATA},
      {"negative row count", form(Le32({0, 0, 4, -2}), offsets, codes, head), errCODE_DATA},
      {"offsets table cut", Cat({head, box, Le32({table, table + 3})}), errCODE_END_OF_DATA},
      {"falling offsets", form(box, Le32({table, table + 3, table + 2}), codes, head), errCODE_DATA},
      {"codes past the end", form(box, Le32({table, table + 3, table + 9}), codes, head), errCODE_END_OF_DATA},
      {"codes cut", form(box, offsets, Bytes(codes.begin(), codes.end() - 1), head), errCODE_END_OF_DATA},
      {"a packet past the width", form(box, offsets, {0xC5, 1, 0x01, 0x02, 0x82, 2, 3}, head), errCODE_DATA},
      {"a row short of the width", form(box, Le32({table, table + 2, table + 7}), {0xC3, 1, 0x01, 0x02, 0x82, 2, 3}, head),
       errCODE_DATA},
      {"huge offsets", form(box, Le32({0, 0x7FFFFFF0, 0x7FFFFFFF}), codes, head), errCODE_END_OF_DATA},
      {"huge image", Cat({Le32({1, 0x10000, 0x10000, 0, 9, 0}), Le32({0, 0, 1, 1}), Le32({0, 1})}), errCODE_DATA},
      {"header cut", Bytes(head.begin(), head.begin() + 10), errCODE_END_OF_DATA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool inPlace : {false, true}) {
      Small s;
      const Snapshot before = Snap(s.img);
      auto buf = BufferOver(c.bytes);
      buf->position = 0;
      rec.Take();
      if (inPlace) EXPECT_EQ(s.img.ReadInPlace(buf.get()), c.code);
      else s.img.Read(buf.get());
      EXPECT_EQ(buf->position, 0);
      const auto taken = rec.Take();
      ASSERT_FALSE(taken.empty());
      EXPECT_EQ(taken.back().code, c.code);
      EXPECT_TRUE(Snap(s.img) == before);
    }
  }
  // A read while the image is locked would leave the lock's pels behind.
  Small s;
  auto buf = BufferOver(Written(s.img));
  s.img.Lock(nullptr, img_LOCK_READ);
  EXPECT_EQ(s.img.ReadInPlace(buf.get()), errCODE_BAD_ARGUMENT);
  s.img.Unlock();
}
