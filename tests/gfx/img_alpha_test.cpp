// The alpha-run image: the run list the encoder builds (classes, run
// limits, rows crossing run ends, straight and premultiplied alpha,
// unmatting, colour keys), decoding at Lock and the lock modes, the opaque
// box, colour kinds, TGA loading, the stream form and hostile stream forms.
#include "gfx/img_alpha.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "image_fixtures.h"
#include "orvik/exception.h"
#include "orvik/stream.h"
#include "orvik/stream_buf.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Four bytes in blue, green, red, alpha order, matching what `EncodeFrom` hands to `Encode`
// through a byte pointer. The defaulted `==` lets whole decoded vectors be compared in one
// expectation.
struct Pel {
  uint8_t b, g, r, a;
  bool operator==(const Pel&) const = default;
};

// Prints channels as numbers rather than raw characters, so gtest failure messages show readable
// values.
std::ostream& operator<<(std::ostream& os, const Pel& p) {
  return os << "(" << int(p.b) << "," << int(p.g) << "," << int(p.r) << "," << int(p.a) << ")";
}

// An image encoded from pels given row by row.
void EncodeFrom(imgAlpha& img, int w, int h, const std::vector<Pel>& pels) {
  // An ASSERT here returns only from this helper, so a size mismatch skips the encode but not the
  // rest of the calling test.
  ASSERT_EQ(pels.size(), size_t(w) * h);
  // The size must be set before `Encode`, which reads width times height four-byte pels from the
  // pointer.
  img.SetSize(w, h, nullptr);
  ASSERT_EQ(img.Encode(reinterpret_cast<const uint8_t*>(pels.data())), 0);
}

// Pels from a picture: '.' transparent, 'o' opaque, 't' translucent (one
// row per string).
std::vector<Pel> Picture(const std::vector<std::string>& rows) {
  // Transparent pels get the colour 1,2,3 rather than black, so a test can see that the encoder
  // drops their colour. Any letter other than '.' or 'o' gives alpha 99.
  std::vector<Pel> out;
  for (auto& row : rows)
    for (char c : row) out.push_back(c == '.' ? Pel{1, 2, 3, 0} : c == 'o' ? Pel{9, 8, 7, 255} : Pel{9, 8, 7, 99});
  return out;
}

// Copies width times height times 4 bytes in one block. This relies on decoded rows being packed;
// the lock test expects a pitch of 4 for a 4-wide image. The empty check keeps `memcpy` from being
// given a null buffer for zero pels.
std::vector<Pel> Decoded(imgAlpha& img) {
  img.Lock(nullptr, img_LOCK_READ);
  std::vector<Pel> out(size_t(img.width) * img.height);
  if (!out.empty()) std::memcpy(out.data(), img.data, out.size() * 4);
  img.Unlock();
  return out;
}

// Plain copies of the encoder's arrays, so they can be compared after the image changes.
std::vector<uint16_t> Runs(const imgAlpha& img) { return {img.runs, img.runs + img.runCount}; }
Bytes Alphas(const imgAlpha& img) { return {img.alphas, img.alphas + img.alphaCount}; }
Bytes Colors(const imgAlpha& img) {
  // Each stored colour takes `alphaColorBytes(colorKind)` bytes, which is 3 for kind 1 and 2 for
  // the 16-bit kinds in the colour-kind test.
  return {img.colors, img.colors + size_t(img.colorCount) * alphaColorBytes(img.colorKind)};
}

// The whole stream form serves as a fingerprint of the image's state in the tests that expect a
// refused load to change nothing.
Bytes Serialised(imgAlpha& img) {
  RwBuffer buf;
  img.Write(&buf);
  return {buf.data, buf.data + buf.size};
}

void Load(RwBuffer& buf, const Bytes& bytes) {
  // Writing leaves the position at the end, so the seek back to 0 is needed before `Read`; an
  // empty input skips the write.
  if (!bytes.empty()) bufWrite(&buf, bytes.data(), bytes.size());
  bufSeek(&buf, 0);
}

void PutInt(Bytes& out, int32_t v) {
  // Little-endian 32-bit values, the layout the stream form uses for its counts and header fields.
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(uint32_t(v) >> (8 * i)));
}

bool SameRect(const imgRect& a, const imgRect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

// ---- construction ----------------------------------------------------------

TEST(ImgAlpha, NewImageAndClassMap) {
  imgAlpha img;
  EXPECT_STREQ(img.GetClassName(), "imgAlpha");
  EXPECT_EQ(img.storageKind, img_STORE_ALPHA);
  EXPECT_EQ(img.pelFmt.kind, pel_FMT_A8R8G8B8);
  EXPECT_EQ(img.colorKind, pel_FMT_R8G8B8);
  EXPECT_EQ(img.unmatte, 0);
  EXPECT_EQ(img.premultiplied, 0);
  EXPECT_EQ(img.hasColorKey, 0);
  EXPECT_EQ(Pel(img.keyColor[0], img.keyColor[1], img.keyColor[2], img.keyColor[3]), (Pel{0, 0, 0, 255}));
  // `Clone` is expected to give nothing back for this class.
  EXPECT_EQ(img.Clone(), nullptr);

  // The class map builds objects from their name. The factory returns a new object that the test
  // owns and deletes.
  auto it = rwClassMap().find("imgAlpha");
  ASSERT_NE(it, rwClassMap().end());
  rwObjCTy* made = it->second();
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->GetClassName(), "imgAlpha");
  delete made;
}

// ---- encoder -----------------------------------------------------------------

TEST(ImgAlphaEncode, OneRunPerClassWithAlphaAndColoursInPelOrder) {
  imgAlpha img;
  EncodeFrom(img, 3, 1, {{1, 2, 3, 0}, {10, 20, 30, 255}, {40, 50, 60, 128}});
  // Each run is length << 2 | class, with class 0 transparent, 1 translucent and 2 opaque. So
  // 0x0004 is one transparent pel, 0x0006 one opaque pel and 0x0005 one translucent pel.
  EXPECT_EQ(Runs(img), (std::vector<uint16_t>{0x0004, 0x0006, 0x0005}));
  // Alpha bytes are kept only for translucent pels. Colours are kept for every visible pel in pel
  // order, while the transparent pel's 1,2,3 is dropped.
  EXPECT_EQ(Alphas(img), (Bytes{128}));
  EXPECT_EQ(Colors(img), (Bytes{10, 20, 30, 40, 50, 60}));
  EXPECT_EQ(img.colorCount, 2);
}

TEST(ImgAlphaEncode, LongStretchesAreCutAtTheRunLimit) {
  struct Case {
    int pels;
    uint8_t alpha;
    std::vector<uint16_t> runs;
  };
  // The length field is 14 bits, so a run holds at most 16383 pels: 16383 << 2 | 2 = 0xFFFE. For
  // 20000 opaque pels this gives 16383, then 3617 << 2 | 2 = 0x3886. For 40000 transparent pels it
  // gives 16383 twice, then 7234 << 2 = 0x7108.
  const Case cases[] = {
      {16383, 255, {0xFFFE}},
      {16384, 255, {0xFFFE, 0x0006}},
      {20000, 255, {0xFFFE, 0x3886}},
      {20000, 77, {0xFFFD, 0x3885}},
      {40000, 0, {0xFFFC, 0xFFFC, 0x7108}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pels);
    imgAlpha img;
    EncodeFrom(img, c.pels, 1, std::vector<Pel>(size_t(c.pels), Pel{5, 6, 7, c.alpha}));
    EXPECT_EQ(Runs(img), c.runs);
    // Only translucent pels store an alpha byte.
    EXPECT_EQ(img.alphaCount, c.alpha != 0 && c.alpha != 255 ? c.pels : 0);
    EXPECT_EQ(img.colorCount, c.alpha != 0 ? c.pels : 0);
    // With no visible pel, no colour array is allocated at all.
    EXPECT_EQ(img.colors == nullptr, c.alpha == 0);
  }
}

TEST(ImgAlphaEncode, RunsCrossRowEndsAndTheBoxHoldsEveryVisiblePel) {
  struct Case {
    std::vector<std::string> rows;
    std::vector<uint16_t> runs;
    imgRect box;
  };
  // The image is run-coded as one flat sequence, so a run goes on past the end of a row. The box
  // is x, y, w, h around the visible pels. An all-transparent image reports {0, 0, 1, 1}, the same
  // box an empty image gets.
  const Case cases[] = {
      {{"....", "..o.", "...."}, {6 << 2, 1 << 2 | 2, 5 << 2}, {2, 1, 1, 1}},
      // One opaque run of two pels across the end of row 0.
      {{"...o", "o...", "...."}, {3 << 2, 2 << 2 | 2, 7 << 2}, {0, 0, 4, 2}},
      {{"....", ".tt.", ".o..", "...."}, {5 << 2, 2 << 2 | 1, 2 << 2, 1 << 2 | 2, 6 << 2}, {1, 1, 2, 2}},
      {{"oooo", "oooo"}, {8 << 2 | 2}, {0, 0, 4, 2}},
      {{"....", "...."}, {8 << 2}, {0, 0, 1, 1}},
  };
  for (const auto& c : cases) {
    // The second row labels the case; every case here has at least two rows.
    SCOPED_TRACE(c.rows[1]);
    imgAlpha img;
    EncodeFrom(img, int(c.rows[0].size()), int(c.rows.size()), Picture(c.rows));
    EXPECT_EQ(Runs(img), c.runs);
    imgRect box;
    EXPECT_TRUE(SameRect(*img.GetBounds(&box), c.box)) << box.x << "," << box.y << "," << box.w << "," << box.h;
  }
}

TEST(ImgAlphaEncode, AnEmptyImageHasNoRuns) {
  imgAlpha img;
  // Width 0 with height 5 has no pels, so the encoder allocates no run array.
  EncodeFrom(img, 0, 5, {});
  EXPECT_EQ(img.runCount, 0);
  EXPECT_EQ(img.runs, nullptr);
  imgRect box;
  EXPECT_TRUE(SameRect(*img.GetBounds(&box), {0, 0, 1, 1}));
}

// Premultiplied colours are stored as c × a >> 8, so 200 at alpha 128 becomes 100. The alpha is
// stored inverted, 255 - 128 = 127. Decoding (c << 8) / a gives 100 × 256 / 128 = 200, so these
// values come back exactly.
TEST(ImgAlphaEncode, PremultipliedStoresScaledColoursAndInvertedAlpha) {
  imgAlpha straight, premul;
  premul.premultiplied = 1;
  const std::vector<Pel> pels = {{200, 100, 50, 128}, {200, 100, 50, 255}};
  EncodeFrom(straight, 2, 1, pels);
  EncodeFrom(premul, 2, 1, pels);
  EXPECT_EQ(Colors(straight), (Bytes{200, 100, 50, 200, 100, 50}));
  EXPECT_EQ(Alphas(straight), (Bytes{128}));
  EXPECT_EQ(Colors(premul), (Bytes{100, 50, 25, 200, 100, 50}));  // opaque colours unchanged
  EXPECT_EQ(Alphas(premul), (Bytes{127}));
  EXPECT_EQ(Decoded(premul), pels);
}

TEST(ImgAlphaEncode, UnmatteTakesTheBackgroundFromTheFirstTransparentPel) {
  struct Case {
    Pel first;  // background candidate (transparent) or an opaque pel
    Pel translucent;
    Pel stored;  // colour kept, alpha byte
  };
  // With black: 200 × 255 / 128 = 398, held to 255; 100 gives 199 and 10 gives 19. With white:
  // (200 × 255 - 255 × 127) / 128 = 145, 100 goes negative and is held to 0, and 255 gives 255.
  // With no transparent pel, 100 × 255 / 200 = 127.
  const Case cases[] = {
      // Black background: c x 255 / a, clamped to 255.
      {{0, 0, 0, 0}, {200, 100, 10, 128}, {255, 199, 19, 128}},
      // White background: (c x 255 - 255 x (255 - a)) / a, clamped to 0.
      {{255, 255, 255, 0}, {200, 100, 255, 128}, {145, 0, 255, 128}},
      // No transparent pel: black.
      {{1, 1, 1, 255}, {100, 0, 0, 200}, {127, 0, 0, 200}},
  };
  for (const auto& c : cases) {
    imgAlpha img;
    img.unmatte = 1;
    EncodeFrom(img, 2, 1, {c.first, c.translucent});
    const Bytes colours = Colors(img);
    ASSERT_GE(colours.size(), 3u);
    // The translucent pel's colour is the last three bytes, because an opaque first pel stores its
    // own colour ahead of it.
    const size_t at = colours.size() - 3;
    EXPECT_EQ((Pel{colours[at], colours[at + 1], colours[at + 2], img.alphas[0]}), c.stored);
  }
}

TEST(ImgAlphaEncode, KeyColouredPelsAreTransparent) {
  imgAlpha img;
  const uint8_t key[4] = {7, 8, 9, 0};
  img.SetColorKeyRGB(key);  // no runs yet: nothing to re-encode
  // The key matches on blue, green and red only, so both 7,8,9 pels become transparent whatever
  // their alpha, while 7,8,10 stays opaque.
  EncodeFrom(img, 3, 1, {{7, 8, 9, 255}, {7, 8, 9, 100}, {7, 8, 10, 255}});
  EXPECT_EQ(Runs(img), (std::vector<uint16_t>{2 << 2, 1 << 2 | 2}));
  // Transparent pels decode to the key's colour with alpha 0, so here they come back as 7,8,9,0.
  EXPECT_EQ(Decoded(img), (std::vector<Pel>{{7, 8, 9, 0}, {7, 8, 9, 0}, {7, 8, 10, 255}}));
}

// ---- decode ------------------------------------------------------------------

// What a pel becomes after encode and decode.
Pel Expected(Pel p, int kind, bool premul) {
  // The default key colour is black, so every transparent pel decodes to all zeros.
  if (p.a == 0) return {0, 0, 0, 0};  // key colour (0, 0, 0), alpha 0
  int c[3] = {p.b, p.g, p.r};
  if (premul && p.a != 255)
    for (int& v : c) v = (v * p.a) >> 8;
  if (kind == pel_FMT_R5G6B5) c[0] &= 0xF8, c[1] &= 0xFC, c[2] &= 0xF8;
  if (kind == pel_FMT_X1R5G5B5) c[0] &= 0xF8, c[1] &= 0xF8, c[2] &= 0xF8;
  if (premul && p.a != 255)
    for (int& v : c) v = std::min(255, (v << 8) / p.a);
  return {uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]), p.a};
}

TEST(ImgAlphaDecode, RoundTripFollowsTheStoredForm) {
  std::vector<Pel> pels;
  uint32_t s = 12345;
  // A fixed-seed linear congruential generator, so every run tests the same pels. It picks
  // transparent, opaque or translucent (alpha 1 to 254) with chances of a quarter, a quarter and a
  // half.
  auto next = [&] { return uint8_t((s = s * 1664525u + 1013904223u) >> 24); };
  // 37 × 23 = 851 pels, an odd width, so runs cross row ends.
  for (int i = 0; i < 37 * 23; ++i) {
    const uint8_t pick = next() % 4;
    const uint8_t a = pick == 0 ? 0 : pick == 1 ? 255 : uint8_t(1 + next() % 254);
    pels.push_back({next(), next(), next(), a});
  }
  for (int kind : {1, 2, 4, 5}) {
    for (int premul : {0, 1}) {
      // Labels each case as kind × 10 + premultiplied, for example 41.
      SCOPED_TRACE(kind * 10 + premul);
      imgAlpha img;
      img.premultiplied = premul;
      ASSERT_EQ(img.SetColorKind(&kind), 0);
      EncodeFrom(img, 37, 23, pels);
      const std::vector<Pel> back = Decoded(img);
      for (size_t i = 0; i < pels.size(); ++i) ASSERT_EQ(back[i], Expected(pels[i], kind, premul)) << i;
      // A read-write lock and unlock decodes and encodes again. Straight decoding is a fixed
      // point, but premultiplied decoding is not: the key test shows 78 becoming 77.
      if (!premul) {  // re-encoding decoded straight pels gives the same form
        const auto runs = Runs(img);
        const auto alphas = Alphas(img);
        const auto colours = Colors(img);
        img.Lock(nullptr, img_LOCK_RW);
        img.Unlock();
        EXPECT_EQ(Runs(img), runs);
        EXPECT_EQ(Alphas(img), alphas);
        EXPECT_EQ(Colors(img), colours);
      }
    }
  }
}

TEST(ImgAlphaDecode, PremultipliedAlphaZeroIsTransparent) {
  imgAlpha img;
  img.premultiplied = 1;
  EncodeFrom(img, 2, 1, {{10, 10, 10, 100}, {10, 10, 10, 100}});
  // A stored inverted alpha of 255 is coverage 0, so the first pel decodes to all zeros even
  // though its colour bytes are non-zero.
  img.alphas[0] = 255;  // 255 - 255: no coverage
  // Byte 3 is the blue of the second pel, since each pel's colour takes three bytes. 255 × 256 /
  // 100 = 652, which is held to 255.
  img.colors[3] = 255;  // more than the alpha allows: held to 255
  // The other channels: (10 x 100) >> 8 = 3, then 3 x 256 / 100 = 7.
  EXPECT_EQ(Decoded(img), (std::vector<Pel>{{0, 0, 0, 0}, {255, 7, 7, 100}}));
}

// ---- lock modes ----------------------------------------------------------------

TEST(ImgAlphaLock, ModesDecideWhatUnlockKeeps) {
  const std::vector<Pel> pels = Picture({"ot..", "..oo"});
  // Read and read-write locks fill the buffer with the decoded pels, while a write lock starts
  // from zeros. Only read-write and write encode the buffer again at `Unlock`; a read lock throws
  // its edits away.
  for (int mode : {img_LOCK_RW, img_LOCK_READ, img_LOCK_WRITE}) {
    SCOPED_TRACE(mode);
    imgAlpha img;
    EncodeFrom(img, 4, 2, pels);
    const auto before = Decoded(img);
    img.Lock(nullptr, mode);
    ASSERT_NE(img.data, nullptr);
    EXPECT_EQ(img.pitch, 4);
    if (mode == img_LOCK_WRITE) {
      // 4 × 2 pels × 4 bytes = 32 zero bytes, so every pel starts transparent.
      for (int i = 0; i < 32; ++i) EXPECT_EQ(img.data[i], 0) << i;
    } else {
      EXPECT_EQ(0, std::memcmp(img.data, before.data(), 32));
    }
    // Pel 3 decoded to all zeros, so setting only its alpha gives opaque black.
    img.data[4 * 3 + 3] = 255;  // pel (3, 0) becomes opaque black
    img.Unlock();
    EXPECT_EQ(img.data, nullptr);
    EXPECT_EQ(img.decodeBuffer, nullptr);
    const auto after = Decoded(img);
    if (mode == img_LOCK_READ) {
      EXPECT_EQ(after, before);
    } else if (mode == img_LOCK_RW) {
      auto expect = before;
      expect[3] = {0, 0, 0, 255};
      EXPECT_EQ(after, expect);
    } else {
      // From a zeroed buffer only pel 3 is visible: 3 transparent pels, 1 opaque pel, then 4
      // transparent pels.
      EXPECT_EQ(Runs(img), (std::vector<uint16_t>{3 << 2, 1 << 2 | 2, 4 << 2}));
    }
  }
}

TEST(ImgAlphaLock, WriteLockLeftClearMakesOneTransparentStretch) {
  imgAlpha img;
  // 200 × 100 = 20000 pels.
  EncodeFrom(img, 200, 100, std::vector<Pel>(20000, Pel{1, 2, 3, 255}));
  img.Lock(nullptr, img_LOCK_WRITE);
  img.Unlock();
  // An untouched write lock encodes all zeros, 20000 transparent pels: 16383, then 3617.
  EXPECT_EQ(Runs(img), (std::vector<uint16_t>{0xFFFC, 3617 << 2}));
  EXPECT_EQ(img.colorCount, 0);
  imgRect box;
  EXPECT_TRUE(SameRect(*img.GetBounds(&box), {0, 0, 1, 1}));
}

TEST(ImgAlphaLock, RectangleCornerAndProbesThroughTheBase) {
  imgAlpha img;
  std::vector<Pel> pels(6 * 4);
  // Pel i has blue i, so the blue byte names the pel's index.
  for (int i = 0; i < 24; ++i) pels[size_t(i)] = {uint8_t(i), uint8_t(i * 2), uint8_t(i * 3), 255};
  EncodeFrom(img, 6, 4, pels);

  const imgRect rect = {2, 1, 3, 2};
  img.Lock(&rect, img_LOCK_READ);
  ASSERT_NE(img.data, nullptr);
  // Locking a rectangle points `data` at its corner, pel index 1 × 6 + 2 = 8. `pitch` counts pels,
  // so the next row is 4 × pitch bytes on, at index 14.
  EXPECT_EQ(img.data[0], 8);                  // pel (2, 1)
  EXPECT_EQ(img.data[4 * img.pitch], 14);     // pel (2, 2)
  EXPECT_TRUE(SameRect(img.lockRect, rect));
  uint8_t* first = img.data;
  const imgRect other = {0, 0, 1, 1};
  // A second `Lock` while locked is ignored: the buffer and the mode stay those of the first lock.
  img.Lock(&other, img_LOCK_RW);  // already locked: nothing changes
  EXPECT_EQ(img.data, first);
  EXPECT_EQ(img.lockMode, img_LOCK_READ);
  img.Unlock();

  // Pel (5, 3) is index 23, so its channels are 23, 46 and 69.
  EXPECT_EQ(img.PelAtXY(5, 3), Bgra(23, 46, 69, 255));
  uint8_t colour[4];
  img.GetColorAtXY(colour, 1, 0);
  EXPECT_EQ((Pel{colour[0], colour[1], colour[2], colour[3]}), (Pel{1, 2, 3, 255}));
  const imgRect hole = {1, 1, 2, 2};
  // Fill goes through a read-write lock and encodes again. The four filled pels become
  // transparent, leaving 24 - 4 = 20 colours. The box stays the full image, because the corners
  // are still opaque.
  img.Fill(0, &hole);  // through a read-write lock: the pels become transparent runs
  imgRect box;
  EXPECT_TRUE(SameRect(*img.GetBounds(&box), {0, 0, 6, 4}));
  EXPECT_EQ(img.PelAtXY(2, 2), Bgra(0, 0, 0, 0));
  EXPECT_EQ(img.colorCount, 20);
}

TEST(ImgAlphaLock, CornerOutsideTheImageIsRefused) {
  ReportRecorder rec;
  imgAlpha img;
  EncodeFrom(img, 4, 4, Picture({"oooo", "oooo", "oooo", "oooo"}));
  const imgRect outside = {5, 0, 1, 1};
  // A corner at x = 5 is outside a 4-wide image. No buffer is made and exactly one bad-range
  // report is raised.
  img.Lock(&outside, img_LOCK_RW);
  EXPECT_EQ(img.data, nullptr);
  EXPECT_EQ(img.decodeBuffer, nullptr);
  auto reports = rec.Take();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].code, errCODE_BAD_RANGE);
}

// ---- colour key --------------------------------------------------------------

TEST(ImgAlphaKey, NewKeyReencodesAndTheSameKeyDoesNot) {
  // Premultiplied re-encoding is not exact for this pel (78 -> 199 -> 77),
  // which shows whether an encode ran.
  imgAlpha img;
  img.premultiplied = 1;
  const uint8_t key[4] = {1, 1, 1, 255};
  // The key is set before any runs exist, so there is nothing to re-encode yet.
  img.SetColorKeyRGB(key);
  // `keyPel` is set by hand to show that `SetColorKeyRGB` leaves it alone.
  img.keyPel = 0x1234;
  EncodeFrom(img, 3, 1, {{201, 0, 0, 100}, {5, 5, 5, 255}, {6, 6, 6, 255}});
  // 201 × 100 >> 8 = 78. Decoding gives 78 × 256 / 100 = 199, and encoding that again gives 199 ×
  // 100 >> 8 = 77.
  EXPECT_EQ(img.colors[0], 78);

  img.SetColorKeyRGB(key);
  // The same key again leaves the colours at 78, so no encode ran.
  EXPECT_EQ(img.colors[0], 78);

  const uint8_t newKey[4] = {5, 5, 5, 0};
  img.SetColorKeyRGB(newKey);
  // A new key decodes and encodes again, so 78 becomes 77, and the 5,5,5 pel now matches the key
  // and turns transparent.
  EXPECT_EQ(img.colors[0], 77);
  EXPECT_EQ(Runs(img), (std::vector<uint16_t>{1 << 2 | 1, 1 << 2, 1 << 2 | 2}));
  EXPECT_EQ(img.keyPel, 0x1234u);
  // The key's alpha byte is copied from the argument.
  EXPECT_EQ(img.keyColor[3], 0);
}

TEST(ImgAlphaKey, NewKeyWhileLockedWaitsForTheCallersUnlock) {
  imgAlpha img;
  EncodeFrom(img, 2, 1, {{5, 5, 5, 255}, {6, 6, 6, 255}});
  img.Lock(nullptr, img_LOCK_RW);
  uint8_t* held = img.data;
  const uint8_t key[4] = {6, 6, 6, 255};
  // While locked, changing the key neither encodes nor drops the caller's buffer. The new key
  // takes effect when the caller's own `Unlock` encodes.
  img.SetColorKeyRGB(key);
  EXPECT_EQ(img.data, held);  // the caller's pels are still there
  held[0] = 9;
  img.Unlock();
  // After the unlock, pel 0 (blue now 9) stays opaque and the 6,6,6 pel matches the new key.
  EXPECT_EQ(Runs(img), (std::vector<uint16_t>{1 << 2 | 2, 1 << 2}));
  EXPECT_EQ(img.colors[0], 9);
}

// ---- size --------------------------------------------------------------------

TEST(ImgAlphaSize, OtherFormatsAreReportedAndTheSizeIsStored) {
  ReportRecorder rec;
  imgAlpha img;
  EncodeFrom(img, 2, 1, {{1, 1, 1, 255}, {2, 2, 2, 255}});
  imgPelFmt fmt565(pel_FMT_R5G6B5);
  // A format other than the two 8-bit ones is reported but the size is still stored. The pel
  // format stays A8R8G8B8.
  img.SetSize(3, 3, &fmt565);
  EXPECT_EQ(rec.Texts(), (std::vector<std::string>{"imgAlpha::SetSize: Only pel_FMT_R8G8B8, pel_FMT_A8R8G8B8 available"}));
  EXPECT_EQ(img.width, 3);
  EXPECT_EQ(img.pelFmt.kind, pel_FMT_A8R8G8B8);
  EXPECT_EQ(img.runCount, 1);  // the runs stay until the next encode

  imgPelFmt fmt24(pel_FMT_R8G8B8);
  img.SetSize(4, 4, &fmt24);
  EXPECT_TRUE(rec.Take().empty());
  // A negative width and a 65536 × 65536 size are each reported once and leave the 4 × 4 size in
  // place.
  img.SetSize(-1, 4, nullptr);
  img.SetSize(65536, 65536, nullptr);
  EXPECT_EQ(rec.Take().size(), 2u);
  EXPECT_EQ(img.width, 4);
  EXPECT_EQ(img.height, 4);
}

// ---- colour kinds ----------------------------------------------------------------

TEST(ImgAlphaColorKind, ConvertsTheStoredColours) {
  // B 0x11, G 0x86, R 0xFF.
  struct Case {
    int from, to;
    Bytes colour;
  };
  // The two-byte colours are little-endian. 0xFC22 is R 31, G 33, B 2 packed 5-6-5; 0x7E02 is R
  // 31, G 16, B 2 packed 5-5-5. Widening shifts the bits up with no fill of the low bits: G 33 <<
  // 2 = 0x84, and G 16 << 3 = 0x80.
  const Case cases[] = {
      {1, 2, {0x11, 0x86, 0xFF}},  {1, 4, {0x22, 0xFC}},  {1, 5, {0x02, 0x7E}},
      {4, 5, {0x02, 0x7E}},        {5, 4, {0x02, 0xFC}},  {4, 1, {0x10, 0x84, 0xF8}},
      {5, 1, {0x10, 0x80, 0xF8}},  {2, 1, {0x11, 0x86, 0xFF}}, {4, 2, {0x10, 0x84, 0xF8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from * 10 + c.to);
    imgAlpha img;
    ASSERT_EQ(img.SetColorKind(&c.from), 0);
    EncodeFrom(img, 1, 1, {{0x11, 0x86, 0xFF, 255}});
    ASSERT_EQ(img.SetColorKind(&c.to), 0);
    EXPECT_EQ(img.colorKind, c.to);
    Bytes got = Colors(img);
    // `got` is cut to the expected length so that the bytes are compared; the next line checks the
    // real size on its own.
    got.resize(c.colour.size());
    EXPECT_EQ(got, c.colour);
    EXPECT_EQ(Colors(img).size(), size_t(alphaColorBytes(c.to)));
  }
}

TEST(ImgAlphaColorKind, OtherKindsAreRefused) {
  ReportRecorder rec;
  imgAlpha img;
  EncodeFrom(img, 1, 1, {{1, 2, 3, 255}});
  // Each refused kind, and the null pointer as well, raises one report, six in all. The stored
  // kind and colours stay unchanged.
  for (int kind : {0, 3, 6, 9, -1}) EXPECT_EQ(img.SetColorKind(&kind), errCODE_BAD_ARGUMENT);
  EXPECT_EQ(img.SetColorKind(nullptr), errCODE_BAD_ARGUMENT);
  EXPECT_EQ(rec.Take().size(), 6u);
  EXPECT_EQ(img.colorKind, 1);
  EXPECT_EQ(Colors(img), (Bytes{1, 2, 3}));
}

// ---- draw entry ----------------------------------------------------------------

class RecordingAlpha : public imgAlpha {
 public:
  imgDrawPrm last;
  // Records the parameters instead of drawing, so the test can see what each wrapper passes to
  // `DrawEx`.
  void DrawEx(imgCTy*, int, int, const imgRect*, const imgDrawPrm* prm) override { last = *prm; }
};

TEST(ImgAlphaDraw, WrappersUseTheAlphaModes) {
  RecordingAlpha img;
  img.Draw(nullptr, 0, 0, nullptr);
  EXPECT_EQ(img.last.mode, dm_ALPHA);
  EXPECT_EQ(img.last.stretch, 0);
  img.DrawAlpha(nullptr, 0, 0, nullptr, 0.5f);
  EXPECT_EQ(img.last.mode, dm_ALPHA_K);
  // A factor of 0.5 becomes k = 128, that is the factor × 256; 3.0 is held to 256.
  EXPECT_EQ(img.last.k, 128);
  img.DrawAlpha(nullptr, 0, 0, nullptr, 3.0f);
  EXPECT_EQ(img.last.k, 256);
}

TEST(ImgAlphaDraw, PalettisedTargetIsReportedAndLeftUnlocked) {
  ReportRecorder rec;
  imgAlpha img;
  EncodeFrom(img, 2, 2, Picture({"oo", "oo"}));
  palCTy pal;
  const uint32_t entries[] = {0, 0xFFFFFF};
  pal.SetEntries(entries, 2);
  // The target is palettised and already locked by the test before `Draw` is called.
  MemImage target(8, 8, pel_FMT_P8, &pal);
  target.Lock(nullptr, img_LOCK_READ);
  img.Draw(&target, 1, 1, nullptr);
  EXPECT_EQ(rec.Texts(), (std::vector<std::string>{"imgCTy::Draw: This is not impelmetned yet"}));
  // After the report, the target's data pointer is null.
  EXPECT_EQ(target.data, nullptr);
  EXPECT_EQ(target.locks, 2);

  MemImage plain(8, 8, pel_FMT_X8R8G8B8);
  // A plain 32-bit target is drawn without a report and also ends with no data pointer.
  img.Draw(&plain, 3, 3, nullptr);
  EXPECT_EQ(plain.data, nullptr);
  EXPECT_EQ(plain.locks, 1);
  EXPECT_TRUE(rec.Take().empty());
}

// ---- TGA ---------------------------------------------------------------------

// A TGA file of type 2, stored bottom row first.
Bytes Tga(int w, int h, int bits, const std::vector<Pel>& topDown) {
  // An 18-byte header: type 2 at byte 2, then width and height as 16-bit little-endian values, the
  // bit depth, and a descriptor giving 8 alpha bits only for 32-bit files.
  Bytes out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  out.push_back(uint8_t(w)), out.push_back(uint8_t(w >> 8));
  out.push_back(uint8_t(h)), out.push_back(uint8_t(h >> 8));
  out.push_back(uint8_t(bits));
  out.push_back(bits == 32 ? 8 : 0);
  // TGA rows are written bottom row first, so row h - 1 of the top-down input comes first.
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      const Pel& p = topDown[size_t(y) * w + x];
      out.push_back(p.b), out.push_back(p.g), out.push_back(p.r);
      if (bits == 32) out.push_back(p.a);
    }
  }
  return out;
}

struct MemInput {
  explicit MemInput(const Bytes& bytes) {
    // At least one byte is allocated so that an empty input still gets a block.
    char* block = static_cast<char*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
    if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
    buf.attach(block, bytes.size(), bytes.size());
    in.init(&buf);
    // With badbit and failbit set, a short read throws instead of returning quietly, which the
    // cut-file case relies on.
    in.exceptions(orvik::io::Stream::badbit | orvik::io::Stream::failbit);
  }
  orvik::io::MemBuf buf;
  orvik::io::IStream in;
};

TEST(ImgAlphaTga, ThirtyTwoBitPicturesKeepTheirAlpha) {
  const std::vector<Pel> pels = {{1, 2, 3, 0}, {4, 5, 6, 255}, {7, 8, 9, 128}, {10, 11, 12, 255},
                                 {13, 14, 15, 1}, {16, 17, 18, 0}};
  MemInput file(Tga(3, 2, 32, pels));
  imgAlpha img;
  EXPECT_EQ(img.ReadTGA(file.in), 0);
  EXPECT_EQ(img.width, 3);
  EXPECT_EQ(img.height, 2);
  auto expect = pels;
  // Pels with alpha 0 decode to all zeros, while alpha 1 stays a kept translucent pel.
  expect[0] = {0, 0, 0, 0};
  expect[5] = {0, 0, 0, 0};
  EXPECT_EQ(Decoded(img), expect);
  imgRect box;
  // The visible pels (1,0), (2,0), (0,1) and (1,1) span the whole 3 × 2 image.
  EXPECT_TRUE(SameRect(*img.GetBounds(&box), {0, 0, 3, 2}));
}

TEST(ImgAlphaTga, TwentyFourBitPicturesAreOpaqueAndLoadFromAFile) {
  const std::vector<Pel> pels = {{1, 2, 3, 255}, {4, 5, 6, 255}, {7, 8, 9, 255}, {10, 11, 12, 255}};
  // The folder name includes the process id, so parallel test processes use separate folders.
  const auto dir = std::filesystem::temp_directory_path() / ("vantrel_alpha_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto path = (dir / "pic.tga").string();
  {
    const Bytes bytes = Tga(2, 2, 24, pels);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  imgAlpha img;
  EXPECT_EQ(img.LoadTGA(path.c_str()), 0);
  EXPECT_EQ(Decoded(img), pels);
  // A 24-bit picture is all opaque: one run of 4 pels and no alpha bytes.
  EXPECT_EQ(Runs(img), (std::vector<uint16_t>{4 << 2 | 2}));
  EXPECT_EQ(img.alphaCount, 0);

  // A missing or damaged file throws and leaves the image as it was.
  const Bytes before = Serialised(img);
  EXPECT_THROW(img.LoadTGA((dir / "missing.tga").string().c_str()), orvik::io::Failure);
  Bytes cut = Tga(2, 2, 24, pels);
  cut.resize(cut.size() - 2);
  MemInput shortFile(cut);
  EXPECT_THROW(img.ReadTGA(shortFile.in), orvik::Exception);
  // The serialised bytes before and after show that neither failed load changed the image.
  EXPECT_EQ(Serialised(img), before);
  std::filesystem::remove_all(dir);
}

// ---- stream form -----------------------------------------------------------------

TEST(ImgAlphaStream, ExactBytes) {
  imgAlpha img;
  EncodeFrom(img, 3, 1, {{1, 2, 3, 0}, {10, 20, 30, 255}, {40, 50, 60, 128}});
  Bytes expect;
  // Header: width 3, height 1, a 0, the pel kind and a 0. Then come unmatte, premultiplied, colour
  // kind 1 and the run count 3.
  for (int v : {3, 1, 0, int(pel_FMT_A8R8G8B8), 0}) PutInt(expect, v);  // common header
  for (int v : {0, 0, 1, 3}) PutInt(expect, v);                    // unmatte, premultiplied, kind, runs
  // Runs are 16-bit little-endian: 0x0004, 0x0006, 0x0005.
  for (uint8_t b : {0x04, 0x00, 0x06, 0x00, 0x05, 0x00}) expect.push_back(b);
  PutInt(expect, 1);
  expect.push_back(128);
  PutInt(expect, 2);
  for (uint8_t b : {10, 20, 30, 40, 50, 60}) expect.push_back(b);
  // The box is x 1, y 0, w 2, h 1, around the two visible pels.
  for (int v : {1, 0, 2, 1}) PutInt(expect, v);
  EXPECT_EQ(Serialised(img), expect);
}

TEST(ImgAlphaStream, RoundTripKeepsEverything) {
  imgAlpha img;
  img.premultiplied = 1;
  img.unmatte = 1;
  const uint8_t key[4] = {9, 9, 9, 255};
  img.SetColorKeyRGB(key);
  const int kind = pel_FMT_R5G6B5;
  img.SetColorKind(&kind);
  EncodeFrom(img, 5, 3, Picture({"..ot.", "tt.oo", "....."}));
  const Bytes bytes = Serialised(img);

  RwBuffer buf;
  Load(buf, bytes);
  imgAlpha back;
  back.Read(&buf);
  // `Read` consumes the whole form, leaving the position at the end.
  EXPECT_EQ(buf.position, buf.size);
  EXPECT_EQ(back.width, 5);
  EXPECT_EQ(back.height, 3);
  EXPECT_EQ(back.hasColorKey, 1);
  EXPECT_EQ(back.premultiplied, 1);
  EXPECT_EQ(back.unmatte, 1);
  EXPECT_EQ(back.colorKind, kind);
  EXPECT_EQ(Runs(back), Runs(img));
  EXPECT_EQ(Alphas(back), Alphas(img));
  EXPECT_EQ(Colors(back), Colors(img));
  imgRect a, b;
  EXPECT_TRUE(SameRect(*back.GetBounds(&a), *img.GetBounds(&b)));
  // Writing the read image gives the same bytes back, so nothing is lost or changed on the way
  // through.
  EXPECT_EQ(Serialised(back), bytes);
}

// A valid form to break: 3 x 2, runs (t1 o2 .3), box {0, 0, 3, 1}.
struct Form {
  // Fields in stream order. `Build` writes them with the layout of `ExactBytes`, so each case can
  // break exactly one field.
  int width = 3, height = 2, kind = pel_FMT_A8R8G8B8;
  int colorKind = 1;
  // One translucent pel, two opaque pels and three transparent pels add up to 3 × 2 = 6, the pel
  // count.
  std::vector<int> runs = {1 << 2 | 1, 2 << 2 | 2, 3 << 2};
  int alphaCount = 1;
  Bytes alphas = {100};
  int colorCount = 3;
  Bytes colours = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  std::vector<int> box = {0, 0, 3, 1};

  Bytes Build() const {
    Bytes out;
    for (int v : {width, height, 0, kind, 0}) PutInt(out, v);
    for (int v : {0, 0, colorKind, int(runs.size())}) PutInt(out, v);
    for (int r : runs) out.push_back(uint8_t(r)), out.push_back(uint8_t(r >> 8));
    PutInt(out, alphaCount);
    out.insert(out.end(), alphas.begin(), alphas.end());
    PutInt(out, colorCount);
    out.insert(out.end(), colours.begin(), colours.end());
    for (int v : box) PutInt(out, v);
    return out;
  }
};

TEST(ImgAlphaStream, TheValidFormReads) {
  RwBuffer buf;
  Load(buf, Form().Build());
  imgAlpha img;
  img.Read(&buf);
  EXPECT_EQ(img.width, 3);
  // The form is straight, so the translucent pel keeps 1,2,3 with alpha 100. The transparent pels
  // decode to the default black key with alpha 0.
  EXPECT_EQ(Decoded(img), (std::vector<Pel>{{1, 2, 3, 100}, {4, 5, 6, 255}, {7, 8, 9, 255}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}));
}

TEST(ImgAlphaStream, HostileFormsLeaveTheImageAsItWas) {
  struct Case {
    const char* name;
    Bytes bytes;
    int code;
  };
  auto with = [](auto change) {
    Form f;
    change(f);
    return f.Build();
  };
  auto withTail = [](int32_t count) {  // a count that passes every byte left
    Form f;
    Bytes out = f.Build();
    // The first 32 bytes are the 20-byte common header plus unmatte, premultiplied and colour
    // kind. The given run count replaces the rest, and no run bytes follow.
    out.resize(20 + 12);
    PutInt(out, count);
    return out;
  };
  // A count that cannot fit the size is a data error, while one that fits but runs out of bytes is
  // end of data. So 7 runs for 6 pels is a data error, and 6 runs with no bytes is end of data. An
  // alpha count of 0x7FFFFFFF with one byte present is a data error, so counts are checked before
  // any bytes are read. The stored box must equal the box the runs give.
  const Case cases[] = {
      {"colour kind 3", with([](Form& f) { f.colorKind = 3; }), errCODE_DATA},
      {"colour kind 0", with([](Form& f) { f.colorKind = 0; }), errCODE_DATA},
      {"pel kind 1", with([](Form& f) { f.kind = pel_FMT_R8G8B8; }), errCODE_DATA},
      {"negative run count", withTail(-1), errCODE_DATA},
      {"more runs than pels", withTail(7), errCODE_DATA},
      {"runs past the data", withTail(6), errCODE_END_OF_DATA},
      {"run of length 0", with([](Form& f) { f.runs = {1 << 2 | 1, 2 << 2 | 2, 0, 3 << 2}; }), errCODE_DATA},
      {"run of class 3", with([](Form& f) { f.runs = {1 << 2 | 1, 2 << 2 | 2, 3 << 2 | 3}; }), errCODE_DATA},
      {"runs short of the pels", with([](Form& f) { f.runs = {1 << 2 | 1, 2 << 2 | 2, 2 << 2}; }), errCODE_DATA},
      {"runs past the pels", with([](Form& f) { f.runs = {1 << 2 | 1, 2 << 2 | 2, 4 << 2}; }), errCODE_DATA},
      {"alpha count low", with([](Form& f) { f.alphaCount = 0, f.alphas.clear(); }), errCODE_DATA},
      {"alpha count high", with([](Form& f) { f.alphaCount = 2, f.alphas = {1, 2}; }), errCODE_DATA},
      {"alpha count huge", with([](Form& f) { f.alphaCount = 0x7FFFFFFF; }), errCODE_DATA},
      {"colour count low", with([](Form& f) { f.colorCount = 2, f.colours.resize(6); }), errCODE_DATA},
      {"colour count negative", with([](Form& f) { f.colorCount = -3; }), errCODE_DATA},
      {"colour bytes missing", with([](Form& f) { f.colours.resize(5), f.box.clear(); }), errCODE_END_OF_DATA},
      {"box not the runs' box", with([](Form& f) { f.box = {0, 0, 3, 2}; }), errCODE_DATA},
      {"box outside", with([](Form& f) { f.box = {-5, 0, 100, 1}; }), errCODE_DATA},
      {"size overflows", with([](Form& f) { f.width = 0x10000, f.height = 0x10000; }), errCODE_DATA},
      {"negative size", with([](Form& f) { f.width = -3; }), errCODE_DATA},
  };

  ReportRecorder rec;
  imgAlpha img;
  // The image is given a non-default colour kind, a key and runs, so a partial overwrite would
  // show in its serialised bytes.
  const int kind = pel_FMT_X1R5G5B5;
  img.SetColorKind(&kind);
  const uint8_t key[4] = {4, 4, 4, 255};
  img.SetColorKeyRGB(key);
  EncodeFrom(img, 2, 2, Picture({"to", ".o"}));
  const Bytes before = Serialised(img);
  // Clears the setup's reports, so each case counts only its own.
  rec.Take();

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RwBuffer buf;
    Load(buf, c.bytes);
    img.Read(&buf);
    // On refusal, `Read` puts the stream position back at 0.
    EXPECT_EQ(buf.position, 0);
    EXPECT_EQ(Serialised(img), before);
    const auto reports = rec.Take();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].code, c.code);
  }

  // Every cut of a valid form is refused as well.
  const Bytes whole = Form().Build();
  // Every strict prefix of the valid form, down to the empty one, must also be refused with a
  // single report.
  for (size_t n = 0; n < whole.size(); ++n) {
    SCOPED_TRACE(n);
    RwBuffer buf;
    Load(buf, Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(n)));
    img.Read(&buf);
    EXPECT_EQ(buf.position, 0);
    EXPECT_EQ(Serialised(img), before);
    EXPECT_EQ(rec.Take().size(), 1u);
  }
}

}  // namespace
