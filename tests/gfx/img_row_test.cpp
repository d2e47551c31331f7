// The plain image: its pel buffer (size, lock, copy, release), its creator
// in the class-factory name map, and its stream form written byte for byte,
// read back as a copy or in place, and refused when hostile.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/mem.h"
#include "gfx/img_row.h"
#include "image_fixtures.h"
#include "stream_fixtures.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Copies exactly PelBytes() bytes from the pel buffer. An image without a buffer gives an empty
// vector rather than a read through a null pointer.
Bytes PelsOf(imgRowCTy& img) {
  const int64_t n = img.PelBytes();
  return img.pels ? Bytes(img.pels, img.pels + n) : Bytes();
}

// Writes seed + 13 * i, cut to a byte, into every pel byte. With seed 5 the bytes are 5, 18, 31,
// so a shifted, partial or swapped copy shows up in a comparison.
void Pattern(imgRowCTy& img, uint8_t seed) {
  for (int64_t i = 0; i < img.PelBytes(); ++i) img.pels[i] = uint8_t(seed + 13 * i);
}

// Returns the image by value after one SetSize. A null palette leaves the format without one, as
// the direct-colour kinds here use.
imgRowCTy MakeRow(int w, int h, int kind, palCTy* palette = nullptr) {
  imgRowCTy img;
  imgPelFmt fmt(kind, palette);
  img.SetSize(w, h, &fmt);
  return img;
}

// ---- the pel buffer ---------------------------------------------------------

TEST(ImgRow, NewImageIsEmptyAndNamed) {
  imgRowCTy img;
  EXPECT_EQ(img.storageKind, img_STORE_ROWS);
  EXPECT_EQ(img.pels, nullptr);
  EXPECT_EQ(img.ownsPels, 0);
  EXPECT_STREQ(img.GetClassName(), "imgRowCTy");
  // With no pels a lock has nothing to point at, so data stays null and the matching Unlock must
  // still be accepted.
  img.Lock(nullptr, img_LOCK_RW);
  EXPECT_EQ(img.data, nullptr);
  img.Unlock();

  // The class map must hold a creator under the class name that builds this type, which is what
  // reading by name relies on.
  const auto it = rwClassMap().find("imgRowCTy");
  ASSERT_NE(it, rwClassMap().end());
  std::unique_ptr<rwObjCTy> made(it->second());
  ASSERT_NE(dynamic_cast<imgRowCTy*>(made.get()), nullptr);
  EXPECT_STREQ(made->GetClassName(), "imgRowCTy");
}

TEST(ImgRow, SetSizeAllocatesRowsAndKeepsTheFormatWithoutOne) {
  palCTy pal;
  const uint8_t rec[] = {1, 2, 3, 0};
  pal.SetEntries(rec, 1);
  imgRowCTy img = MakeRow(3, 2, pel_FMT_P8, &pal);
  EXPECT_EQ(img.width, 3);
  EXPECT_EQ(img.height, 2);
  EXPECT_EQ(img.rowPitch, 3);
  EXPECT_EQ(img.ownsPels, 1);
  EXPECT_EQ(img.rowRect.w, 3);
  EXPECT_EQ(img.rowRect.h, 2);
  ASSERT_NE(img.pelFmt.palette, nullptr);
  EXPECT_NE(img.pelFmt.palette, &pal);  // the image's own copy
  EXPECT_EQ(img.pelFmt.ownsPalette, 1);

  // A null format keeps the kind and the copied palette (count still 1). rowPitch and rowRect
  // follow the new width, and Fill at the far corner proves the buffer grew to 5 x 4.
  img.SetSize(5, 4, nullptr);
  EXPECT_EQ(img.pelFmt.kind, pel_FMT_P8);
  ASSERT_NE(img.pelFmt.palette, nullptr);
  EXPECT_EQ(img.pelFmt.palette->count, 1u);
  EXPECT_EQ(img.rowPitch, 5);
  EXPECT_EQ(img.rowRect.w, 5);
  EXPECT_EQ(img.rowRect.h, 4);
  img.Fill(7, nullptr);  // the whole new buffer is there
  EXPECT_EQ(img.PelAtXY(4, 3), 7u);
}

TEST(ImgRow, SetSizeRecomputesTheKeyPelForANewKind) {
  imgRowCTy img = MakeRow(2, 2, pel_FMT_R8G8B8);
  const uint8_t key[4] = {0xFF, 0x80, 0x08, 0};
  img.SetColorKeyRGB(key);
  // R8G8B8 packs the key with byte 0 lowest: {0xFF, 0x80, 0x08} becomes 0x0880FF.
  EXPECT_EQ(img.keyPel, 0x0880FFu);
  imgPelFmt fmt(pel_FMT_R5G6B5);
  // Changing the kind keeps the key bytes but packs keyPel again for the new kind, here as
  // pelPack565 of the same three bytes.
  img.SetSize(2, 2, &fmt);
  EXPECT_EQ(0, std::memcmp(img.keyColor, key, 4));
  EXPECT_EQ(img.keyPel, pelPack565(0xFF, 0x80, 0x08));
}

TEST(ImgRow, ImpossibleSizesAreReportedAndChangeNothing) {
  ReportRecorder rec;
  imgRowCTy img = MakeRow(2, 2, pel_FMT_R8G8B8);
  Pattern(img, 1);
  uint8_t* const before = img.pels;
  imgPelFmt big(pel_FMT_A8R8G8B8);
  img.SetSize(-1, 2, nullptr);
  // 40000 x 40000 pels at four bytes each is 6.4e9 bytes. The allocation fails and is reported as
  // "No memory", just as the overflowing product below is.
  img.SetSize(40000, 40000, &big);
  img.SetSize(0x7FFFFFFF, 0x7FFFFFFF, &big);  // the product passes 64 bits
  // None of the three refused calls touch the size, the kind or the buffer, and each one reports
  // exactly once.
  EXPECT_EQ(img.width, 2);
  EXPECT_EQ(img.height, 2);
  EXPECT_EQ(img.pelFmt.kind, pel_FMT_R8G8B8);
  EXPECT_EQ(img.pels, before);
  const auto texts = rec.Texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], "Bad argument");
  EXPECT_EQ(texts[1], "No memory");
  EXPECT_EQ(texts[2], "No memory");
}

TEST(ImgRow, LockPointsIntoTheRowsAndKeepsTheFirstLock) {
  imgRowCTy img = MakeRow(4, 3, pel_FMT_R5G6B5);
  const imgRect first = {1, 2, 2, 1};
  img.Lock(&first, img_LOCK_READ);
  // For two-byte 565 pels, x 1 and y 2 in a 4-wide image give (1 + 2 * 4) * 2 = 18 bytes in. pitch
  // is 4 while a row is 8 bytes, so pitch counts pels.
  EXPECT_EQ(img.data, img.pels + (1 + 2 * 4) * 2);
  EXPECT_EQ(img.pitch, 4);
  const imgRect second = {0, 0, 1, 1};
  // A lock while one is held is ignored: data, lockRect and lockMode stay those of the first lock.
  img.Lock(&second, img_LOCK_RW);
  EXPECT_EQ(img.data, img.pels + (1 + 2 * 4) * 2);
  EXPECT_EQ(img.lockRect.x, 1);
  EXPECT_EQ(img.lockMode, img_LOCK_READ);
  img.Unlock();
  EXPECT_EQ(img.data, nullptr);
  // Once unlocked, a new lock takes its own rectangle, here the corner at the buffer's start.
  img.Lock(&second, img_LOCK_RW);
  EXPECT_EQ(img.data, img.pels);
  img.Unlock();
}

TEST(ImgRow, CloneCopiesPelsPaletteAndKey) {
  palCTy pal;
  const uint8_t rec[] = {9, 8, 7, 0, 6, 5, 4, 0};
  pal.SetEntries(rec, 2);
  imgRowCTy img = MakeRow(3, 2, pel_FMT_P8, &pal);
  Pattern(img, 5);
  img.SetColorKey(1);
  std::unique_ptr<imgCTy> copy(img.Clone());
  auto* row = dynamic_cast<imgRowCTy*>(copy.get());
  ASSERT_NE(row, nullptr);
  EXPECT_NE(row->pels, img.pels);
  EXPECT_EQ(PelsOf(*row), PelsOf(img));
  EXPECT_EQ(row->ownsPels, 1);
  EXPECT_EQ(row->rowPitch, 3);
  EXPECT_EQ(row->hasColorKey, 1);
  EXPECT_EQ(row->keyPel, 1u);
  ASSERT_NE(row->pelFmt.palette, nullptr);
  EXPECT_NE(row->pelFmt.palette, img.pelFmt.palette);
  EXPECT_EQ(row->pelFmt.palette->count, 2u);
  img.pels[0] ^= 0xFF;  // the copy keeps its own pels
  EXPECT_NE(PelsOf(*row), PelsOf(img));

  // Cloning an image that has no buffer gives a clone that has none either.
  imgRowCTy empty;
  std::unique_ptr<imgCTy> emptyCopy(empty.Clone());
  EXPECT_EQ(static_cast<imgRowCTy*>(emptyCopy.get())->pels, nullptr);
}

TEST(ImgRow, FreeBufferReleasesOwnedPelsOnly) {
  imgRowCTy img = MakeRow(2, 2, pel_FMT_R8G8B8);
  img.FreeBuffer();
  EXPECT_EQ(img.pels, nullptr);
  EXPECT_EQ(img.ownsPels, 0);
  img.FreeBuffer();  // twice is harmless

  // Attached pels belong to the buffer (the sanitizer build catches a free).
  imgRowCTy src = MakeRow(2, 1, pel_FMT_R8G8B8);
  Pattern(src, 3);
  RwBuffer buf;
  src.Write(&buf);
  // Rewinds to the form's first byte, since Write left the position at its end.
  bufSeek(&buf, 0);
  imgRowCTy in;
  ASSERT_EQ(in.ReadInPlace(&buf), 0);
  // The pels live inside buf. FreeBuffer only drops the pointer and the attached flag, and buf
  // still owns the bytes.
  in.FreeBuffer();
  EXPECT_EQ(in.pels, nullptr);
  EXPECT_EQ(in.attached, 0);
}

// ---- the stream form ----------------------------------------------------------

TEST(ImgRowStream, WritesTheDocumentedBytes) {
  imgRowCTy img = MakeRow(2, 2, pel_FMT_R5G6B5);
  for (int i = 0; i < 8; ++i) img.pels[i] = uint8_t(0xA0 + i);
  const Bytes pels = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7};
  // Without a key the form is width, height, key flag 0, kind 4 and palette kind 0, then the
  // rectangle x, y, w, h and the pel bytes. That makes 9 four-byte fields (36 bytes) plus 8 pel
  // bytes, 44 in all.
  EXPECT_EQ(Written(img), Cat({Le32({2, 2, 0, 4, 0}), Le32({0, 0, 2, 2}), pels}));
  EXPECT_EQ(Written(img).size(), 44u);

  const uint8_t key[4] = {0xF8, 0, 0xF8, 0};
  img.SetColorKeyRGB(key);
  // With a key, the four key colour bytes and the packed keyPel (0xF81F) follow the flag, before
  // the kind.
  EXPECT_EQ(Written(img), Cat({Le32({2, 2, 1}), Bytes{0xF8, 0, 0xF8, 0}, Le32({int32_t(0xF81F), 4, 0}),
                               Le32({0, 0, 2, 2}), pels}));

  palCTy pal;
  const uint8_t rec[] = {1, 2, 3, 0};
  pal.SetEntries(rec, 1);
  imgRowCTy p8 = MakeRow(1, 1, pel_FMT_P8, &pal);
  p8.pels[0] = 0;
  // A P8 form adds kind 9, palette kind 1 and count 1, then each entry's first three record bytes
  // in reverse order: {1, 2, 3} is written as 3, 2, 1.
  EXPECT_EQ(Written(p8), Cat({Le32({1, 1, 0, 9, 1, 1}), Bytes{3, 2, 1}, Le32({0, 0, 1, 1}), Bytes{0}}));
}

TEST(ImgRowStream, ReadGivesAnOwnedCopy) {
  palCTy pal;
  const uint8_t rec[] = {1, 2, 3, 0, 4, 5, 6, 0};
  pal.SetEntries(rec, 2);
  imgRowCTy img = MakeRow(3, 2, pel_FMT_P8, &pal);
  Pattern(img, 2);
  img.SetColorKey(1);
  const Bytes form = Written(img);

  auto buf = BufferOver(form);
  // The target starts 1 x 1 in another kind, so the read must replace size, kind, palette and key,
  // not merge with them.
  imgRowCTy back = MakeRow(1, 1, pel_FMT_R8G8B8);
  back.Read(buf.get());
  EXPECT_EQ(buf->position, int(form.size()));
  EXPECT_EQ(back.width, 3);
  EXPECT_EQ(back.height, 2);
  EXPECT_EQ(back.rowPitch, 3);
  EXPECT_EQ(back.pelFmt.kind, pel_FMT_P8);
  ASSERT_NE(back.pelFmt.palette, nullptr);
  EXPECT_EQ(back.pelFmt.palette->count, 2u);
  EXPECT_EQ(back.hasColorKey, 1);
  EXPECT_EQ(back.keyPel, 1u);
  EXPECT_EQ(0, std::memcmp(back.keyColor, img.keyColor, 4));
  EXPECT_EQ(back.ownsPels, 1);
  EXPECT_EQ(back.attached, 0);
  EXPECT_EQ(PelsOf(back), PelsOf(img));
  // Writing the read image gives the very same bytes, so no field was lost on the way in.
  EXPECT_EQ(Written(back), form);
}

TEST(ImgRowStream, ReadInPlaceLeavesThePelsInTheBuffer) {
  imgRowCTy img = MakeRow(2, 3, pel_FMT_X1R5G5B5);
  Pattern(img, 9);
  const Bytes form = Written(img);
  auto buf = BufferOver(form);
  imgRowCTy in = MakeRow(4, 4, pel_FMT_R8G8B8);
  ASSERT_EQ(in.ReadInPlace(buf.get()), 0);
  // The last 12 bytes are the 2 x 3 pels at two bytes each; everything before them is header.
  const int header = int(form.size()) - 12;
  EXPECT_EQ(buf->position, header);  // not moved past the pels
  EXPECT_EQ(in.pels, buf->data + header);
  EXPECT_EQ(in.attached, 1);
  EXPECT_EQ(PelsOf(in), PelsOf(img));
  in.Lock(nullptr, img_LOCK_READ);
  EXPECT_EQ(in.data, buf->data + header);
  in.Unlock();

  // Reading a copy over an attached image replaces the attachment.
  bufSeek(buf.get(), 0);
  // Read copies into a newly owned buffer and clears attached, leaving buf's bytes to buf.
  in.Read(buf.get());
  EXPECT_EQ(in.attached, 0);
  EXPECT_EQ(in.ownsPels, 1);
  EXPECT_NE(in.pels, buf->data + header);
  EXPECT_EQ(PelsOf(in), PelsOf(img));
}

// name labels the trace and form is the bytes to read. code is the report expected; -1 asks only
// that ReadInPlace return nonzero.
struct HostileForm {
  const char* name;
  Bytes form;
  int code;
};

TEST(ImgRowStream, HostileFormsAreRefusedAndLeaveTheImage) {
  imgRowCTy good = MakeRow(2, 2, pel_FMT_R5G6B5);
  Pattern(good, 4);
  const Bytes valid = Written(good);
  // Each form breaks one rule of the layout above. The loop below adds every proper prefix of a
  // valid form, from 0 bytes to one short, each expected to end with end of data.
  std::vector<HostileForm> cases = {
      {"negative width", Cat({Le32({-2, 2, 0, 4, 0}), Le32({0, 0, -2, 2})}), errCODE_DATA},
      {"negative height", Cat({Le32({2, -2, 0, 4, 0}), Le32({0, 0, 2, -2})}), errCODE_DATA},
      {"pels beyond 2 GiB", Cat({Le32({65536, 65536, 0, 3, 0}), Le32({0, 0, 65536, 65536})}), errCODE_DATA},
      {"size overflowing an int", Cat({Le32({0x7FFFFFFF, 0x7FFFFFFF, 0, 1, 0}), Le32({0, 0, 0x7FFFFFFF, 0x7FFFFFFF})}),
       errCODE_DATA},
      {"rectangle not the image", Cat({Le32({2, 2, 0, 4, 0}), Le32({0, 0, 2, 3}), Bytes(8, 0)}), errCODE_DATA},
      {"rectangle moved", Cat({Le32({2, 2, 0, 4, 0}), Le32({1, 0, 2, 2}), Bytes(8, 0)}), errCODE_DATA},
      {"unknown palette kind", Cat({Le32({1, 1, 0, 9, 7}), Le32({0, 0, 1, 1}), Bytes(1, 0)}), -1},
      {"palette count past the data", Cat({Le32({1, 1, 0, 9, 1, 1000000}), Bytes{1, 2, 3}}), errCODE_END_OF_DATA},
      {"pels shorter than the header says", Cat({Le32({40, 40, 0, 2, 0}), Le32({0, 0, 40, 40}), Bytes(100, 0)}),
       errCODE_END_OF_DATA},
  };
  // Every cut of a valid form.
  for (size_t n = 0; n < valid.size(); ++n)
    cases.push_back({"cut", Bytes(valid.begin(), valid.begin() + n), errCODE_END_OF_DATA});

  for (const HostileForm& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.form.size()) + " bytes");
    for (int inPlace = 0; inPlace < 2; ++inPlace) {
      ReportRecorder rec;
      // A 3 x 1 keyed image with patterned pels, so that comparing the written form before and
      // after catches any field a refused read changed.
      imgRowCTy img = MakeRow(3, 1, pel_FMT_R8G8B8);
      Pattern(img, 7);
      const uint8_t key[4] = {1, 2, 3, 0};
      img.SetColorKeyRGB(key);
      const Bytes before = Written(img);
      uint8_t* const pels = img.pels;
      auto buf = BufferOver(c.form);
      if (inPlace) {
        const int rc = img.ReadInPlace(buf.get());
        if (c.code != -1) EXPECT_EQ(rc, c.code);
        EXPECT_NE(rc, 0);
      } else {
        img.Read(buf.get());
      }
      // A refused read, copied or in place, puts the stream position back to where it started.
      EXPECT_EQ(buf->position, 0);
      EXPECT_EQ(img.pels, pels);
      EXPECT_EQ(img.attached, 0);
      EXPECT_EQ(Written(img), before);
      // Every refusal reports exactly once.
      EXPECT_EQ(rec.Take().size(), 1u);
    }
  }
}

}  // namespace
