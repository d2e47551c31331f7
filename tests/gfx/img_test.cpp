// The image base class: lock protocol, probes and fill on every pel kind,
// colour keys, copying, the draw wrappers, lines, the common stream header
// and the reports of unsupported operations.
#include "gfx/img.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "image_fixtures.h"

namespace {

// Builds a four-entry palette in Bgra order (blue, green, red, alpha). Every entry has alpha 0,
// yet the colours read back through it below come out with alpha 255. Entry 3 (200, 100, 50) is
// the one later key searches settle on.
palCTy FourColours() {
  const uint32_t colours[] = {Bgra(0, 0, 0, 0), Bgra(255, 0, 0, 0), Bgra(10, 20, 30, 0), Bgra(200, 100, 50, 0)};
  palCTy pal;
  pal.SetEntries(colours, 4);
  return pal;
}

// ---- lock protocol ---------------------------------------------------------

TEST(ImageLock, SecondLockBeforeUnlockChangesNothing) {
  MemImage img(8, 6, pel_FMT_R5G6B5);
  const imgRect first = {2, 1, 3, 2};
  // A lock on a rectangle points data at that rectangle's top-left pel, here (2, 1), not at the
  // start of the buffer.
  img.Lock(&first, img_LOCK_READ);
  ASSERT_NE(img.data, nullptr);
  uint8_t* data = img.data;
  EXPECT_EQ(data, img.At(2, 1));
  EXPECT_EQ(img.pitch, 8);

  const imgRect second = {0, 0, 8, 6};
  // While a lock is held, both later Lock calls are ignored: data, mode, rectangle and the counter
  // all keep the values from the first lock.
  img.Lock(&second, img_LOCK_RW);
  img.Lock(nullptr, img_LOCK_WRITE);
  EXPECT_EQ(img.data, data);
  EXPECT_EQ(img.lockMode, img_LOCK_READ);
  EXPECT_EQ(img.lockRect.x, 2);
  EXPECT_EQ(img.lockRect.y, 1);
  EXPECT_EQ(img.lockRect.w, 3);
  EXPECT_EQ(img.lockRect.h, 2);
  EXPECT_EQ(img.locks, 1);

  img.Unlock();
  EXPECT_EQ(img.data, nullptr);
  img.Unlock();  // not locked: nothing happens
  EXPECT_EQ(img.data, nullptr);

  img.Lock(nullptr, img_LOCK_RW);  // a fresh lock after Unlock; null = whole image
  EXPECT_EQ(img.lockRect.w, 8);
  EXPECT_EQ(img.lockRect.h, 6);
  // A whole-image lock starts data at the first byte of the pel buffer, and locks counts each lock
  // that took effect: two so far.
  EXPECT_EQ(img.data, img.pels.data());
  EXPECT_EQ(img.locks, 2);
  img.Unlock();
}

// Neither Lock nor GetRect clips: a rectangle running past the 4 x 4 image is kept as given. Only
// a null rectangle gets replaced, by the full bounds.
TEST(ImageLock, LockDoesNotClip) {
  MemImage img(4, 4, pel_FMT_P8);
  const imgRect past = {3, 2, 100, 50};
  img.Lock(&past, img_LOCK_READ);
  EXPECT_EQ(img.lockRect.x, 3);
  EXPECT_EQ(img.lockRect.y, 2);
  EXPECT_EQ(img.lockRect.w, 100);
  EXPECT_EQ(img.lockRect.h, 50);
  img.Unlock();

  imgRect out;
  // GetRect and GetBounds both return the output pointer they were given.
  EXPECT_EQ(img.GetRect(&past, &out, 0), &out);
  EXPECT_EQ(out.w, 100);
  img.GetRect(nullptr, &out, 0);
  EXPECT_EQ(out.x, 0);
  EXPECT_EQ(out.w, 4);
  EXPECT_EQ(out.h, 4);
  EXPECT_EQ(img.GetBounds(&out), &out);
  EXPECT_EQ(out.w, 4);
}

// ---- probes and fill on each pel kind --------------------------------------

struct KindCase {
  // One of the pel_FMT_ constants.
  int kind;
  uint32_t value;                // pel value filled
  std::vector<uint8_t> stored;   // bytes of each pel after the fill
  uint32_t probed;               // PelAtXY
  uint32_t colour;               // GetColorAtXY as B, G, R, A
};

TEST(ImagePels, FillProbeAndColourForEachKind) {
  palCTy pal = FourColours();
  // Traced rows: R8G8B8 keeps the low three bytes of 0xAA3264C8 and drops 0xAA. R5G6B5 keeps only
  // 0x3339, which splits into R 6, G 25, B 25, and these widen by shifting to B 200, G 100, R 48.
  // 0x1999 and 0x9999 both give R 6, G 12, B 25, so G widens to 96, and alpha is 255 whatever the
  // top bit. P8 keeps the index 3 and reads entry 3. The 32-bit kinds report the raw pel as the
  // colour.
  const KindCase cases[] = {
      {pel_FMT_R8G8B8, 0xAA3264C8, {0xC8, 0x64, 0x32}, 0x3264C8, Bgra(200, 100, 50, 255)},
      {pel_FMT_X8R8G8B8, 0x803264C8, {0xC8, 0x64, 0x32, 0x80}, 0x803264C8, 0x803264C8},
      {pel_FMT_A8R8G8B8, 0x803264C8, {0xC8, 0x64, 0x32, 0x80}, 0x803264C8, 0x803264C8},
      {pel_FMT_R5G6B5, 0xABCD3339, {0x39, 0x33}, 0x3339, Bgra(200, 100, 48, 255)},
      {pel_FMT_X1R5G5B5, 0x1999, {0x99, 0x19}, 0x1999, Bgra(200, 96, 48, 255)},
      {pel_FMT_A1R5G5B5, 0x9999, {0x99, 0x99}, 0x9999, Bgra(200, 96, 48, 255)},
      {pel_FMT_P8, 0x1203, {0x03}, 3, Bgra(200, 100, 50, 255)},
      {pel_FMT_FIXED16_16, 0xFFFF8000, {0x00, 0x80, 0xFF, 0xFF}, 0xFFFF8000, 0xFFFF8000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // Only the paletted kind is given a palette.
    MemImage img(5, 3, c.kind, c.kind == pel_FMT_P8 ? &pal : nullptr);
    img.Fill(c.value, nullptr);
    const size_t n = c.stored.size();
    // 5 x 3 = 15 pels packed with no row padding, so the buffer holds exactly 15 pel-sized slots.
    ASSERT_EQ(img.pels.size(), 15 * n);
    for (size_t i = 0; i < 15; ++i)
      ASSERT_EQ(std::vector<uint8_t>(img.pels.begin() + i * n, img.pels.begin() + (i + 1) * n), c.stored) << i;
    // Fill takes and releases its own lock when the caller holds none.
    EXPECT_EQ(img.data, nullptr);  // unlocked again
    // The last pel: only its own bytes are read (the buffer ends there).
    EXPECT_EQ(img.PelAtXY(4, 2), c.probed);
    EXPECT_EQ(img.PelAtXY(0, 0), c.probed);
    uint8_t out[4];
    EXPECT_EQ(img.GetColorAtXY(out, 4, 2), out);
    // Packs the B, G, R, A bytes into one word so it compares directly with Bgra.
    const uint32_t colour = uint32_t(out[0]) | out[1] << 8 | out[2] << 16 | uint32_t(out[3]) << 24;
    EXPECT_EQ(colour, c.colour);
    EXPECT_EQ(img.data, nullptr);
  }
}

TEST(ImagePels, FillRectangleTouchesOnlyIt) {
  MemImage img(6, 4, pel_FMT_R8G8B8);
  const imgRect r = {1, 2, 3, 1};
  img.Fill(0x010203, &r);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      // Only row 2, columns 1 to 3, lie inside the rectangle {1, 2, 3, 1}; every other pel must
      // keep the zero the image starts with.
      const bool in = y == 2 && x >= 1 && x < 4;
      EXPECT_EQ(img.PelAtXY(x, y), in ? 0x010203u : 0u) << x << "," << y;
    }
}

TEST(ImagePels, FillIsHeldToTheImage) {
  MemImage img(4, 3, pel_FMT_A8R8G8B8);
  // The rectangle is cut down to the image, so only x >= 2 and y >= 1 get filled.
  const imgRect over = {2, 1, 10, 10};
  img.Fill(0x11223344, &over);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(img.PelAtXY(x, y), (x >= 2 && y >= 1) ? 0x11223344u : 0u);
  // Fills that clip to nothing, whether wholly outside or zero wide, write no pel and take no
  // lock. So the count is one fill plus 12 loop probes plus the probe below.
  const imgRect outside = {-10, -10, 5, 5};
  img.Fill(0xFFFFFFFF, &outside);
  const imgRect empty = {1, 1, 0, 3};
  img.Fill(0xFFFFFFFF, &empty);
  EXPECT_EQ(img.PelAtXY(0, 0), 0u);
  EXPECT_EQ(img.locks, 14);  // the first fill and the 13 probes
}

TEST(ImagePels, FillRgbConvertsTheColour) {
  MemImage img(2, 2, pel_FMT_R5G6B5);
  const uint8_t white[4] = {255, 255, 255, 0};
  // White becomes 0xFFFF. Reading it back gives 248, 252, 248 because the widening shift leaves
  // the low bits zero.
  img.FillRGB(white, nullptr);
  EXPECT_EQ(img.PelAtXY(1, 1), 0xFFFFu);
  uint8_t out[4];
  img.GetColorAtXY(out, 1, 1);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{248, 252, 248, 255}));
}

TEST(ImagePels, ProbeOutsideTheImageIsReported) {
  ReportRecorder rec;
  MemImage img(3, 3, pel_FMT_R8G8B8);
  // Each coordinate is just past one edge. The probe returns all ones, raises exactly one
  // BAD_RANGE report and never locks.
  for (auto [x, y] : {std::pair{3, 0}, {0, 3}, {-1, 0}, {0, -1}}) {
    EXPECT_EQ(img.PelAtXY(x, y), 0xFFFFFFFFu);
    const auto reports = rec.Take();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].code, errCODE_BAD_RANGE);
  }
  EXPECT_EQ(img.locks, 0);
}

// A caller that holds the image locked keeps its lock: work inside it is
// done there, work outside it is refused instead of running past the pels.
TEST(ImagePels, WorkOnAnImageTheCallerHoldsLocked) {
  ReportRecorder rec;
  MemImage img(4, 4, pel_FMT_R5G6B5);
  img.Lock(nullptr, img_LOCK_RW);
  img.Fill(0x1234, nullptr);  // same rectangle as the caller's lock
  EXPECT_EQ(img.PelAtXY(3, 3), 0x1234u);
  EXPECT_TRUE(rec.Take().empty());

  const imgRect corner = {3, 3, 1, 1};
  // With the corner locked, a null-rectangle Fill covers the whole image and lies outside the
  // lock. It is refused with one report and leaves every pel at 0x1234.
  img.Lock(&corner, img_LOCK_RW);
  img.Fill(0x5678, nullptr);
  auto reports = rec.Take();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].text, "Bad range");
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) ASSERT_EQ(img.PelAtXY(x, y), 0x1234u);
}

TEST(ImagePels, UnsupportedKindsReport) {
  ReportRecorder rec;
  // Kinds with no pel handling: probes return all ones, and each operation raises one report whose
  // exact text is checked. Fill still locks and unlocks once, and the pels stay as they were.
  for (int kind : {pel_FMT_NONE, pel_FMT_X4R4G4B4, pel_FMT_A4R4G4B4}) {
    SCOPED_TRACE(kind);
    MemImage img(2, 2, kind);
    const auto before = img.pels;
    EXPECT_EQ(img.PelAtXY(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(rec.Texts(), std::vector<std::string>{"imgCTy::PelAtXY : this is not implemented yet"});
    img.Fill(0xFFFF, nullptr);
    EXPECT_EQ(rec.Texts(), std::vector<std::string>{"imgCTy::Fill: This is not impelmetned yet"});
    EXPECT_EQ(img.locks, 1);  // still locked and unlocked
    EXPECT_EQ(img.data, nullptr);
    img.DrawHLine(0xFFFF, 0, 0, 2, ~0u);
    img.DrawVLine(0xFFFF, 0, 0, 2, ~0u);
    img.DrawLine(0xFFFF, 0, 0, 1, 1, ~0u);
    EXPECT_EQ(rec.Texts(), (std::vector<std::string>{"imgCTy::DrawHLine: This is not impelmetned yet",
                                                     "imgCTy::DrawVLine: This is not impelmetned yet",
                                                     "imgCTy::DrawLine: This is not impelmetned yet"}));
    EXPECT_EQ(img.pels, before);
    EXPECT_EQ(img.data, nullptr);
  }
}

// ---- colour keys ---------------------------------------------------------

TEST(ImageColourKey, FromPelAndFromColour) {
  MemImage img(1, 1, pel_FMT_R5G6B5);
  EXPECT_EQ(img.hasColorKey, 0);
  // A key given as a pel also stores its colour: 0xF800 is full red, which widens to 248, with
  // alpha 255.
  img.SetColorKey(0xF800);
  EXPECT_EQ(img.hasColorKey, 1);
  EXPECT_EQ(img.keyPel, 0xF800u);
  EXPECT_EQ(std::vector<uint8_t>(img.keyColor, img.keyColor + 4), (std::vector<uint8_t>{0, 0, 248, 255}));

  const uint8_t colour[4] = {200, 100, 50, 7};
  // The key colour is packed as B 200 >> 3 = 25, G 100 >> 2 = 25, R 50 >> 3 = 6. keyColor keeps
  // the bytes as given, alpha 7 included.
  img.SetColorKeyRGB(colour);
  EXPECT_EQ(img.keyPel, (6u << 11) | (25u << 5) | 25u);
  EXPECT_EQ(std::vector<uint8_t>(img.keyColor, img.keyColor + 4), (std::vector<uint8_t>{200, 100, 50, 7}));

  MemImage rgb(1, 1, pel_FMT_R8G8B8);
  // 0x00FF00FF is read as B 0xFF, G 0, R 0xFF, and alpha is set to 255.
  rgb.SetColorKey(0x00FF00FF);
  EXPECT_EQ(std::vector<uint8_t>(rgb.keyColor, rgb.keyColor + 4), (std::vector<uint8_t>{0xFF, 0, 0xFF, 255}));
}

TEST(ImageColourKey, PalettedImagesKeyByIndex) {
  palCTy pal = FourColours();
  MemImage img(1, 1, pel_FMT_P8, &pal);
  // On a paletted image the key pel is an index; its colour is entry 2 with alpha 255.
  img.SetColorKey(2);
  EXPECT_EQ(std::vector<uint8_t>(img.keyColor, img.keyColor + 4), (std::vector<uint8_t>{10, 20, 30, 255}));
  const uint8_t nearly[4] = {198, 101, 50, 0};
  // (198, 101, 50) matches no entry exactly and lands on index 3, the entry (200, 100, 50) closest
  // to it.
  img.SetColorKeyRGB(nearly);
  EXPECT_EQ(img.keyPel, 3u);

  // A new palette re-finds the key's index.
  const uint32_t swapped[] = {Bgra(200, 100, 50, 0), Bgra(0, 0, 0, 0)};
  palCTy other;
  other.SetEntries(swapped, 2);
  // SetPalette keeps its own copy rather than the caller's object. The key colour (200, 100, 50)
  // now sits at index 0.
  img.SetPalette(other);
  EXPECT_EQ(img.keyPel, 0u);
  EXPECT_TRUE(img.pelFmt.ownsPalette);
  EXPECT_NE(img.pelFmt.palette, &other);
  // The R8G8B8 table starts with entry 0's blue byte, 200.
  EXPECT_EQ(img.BuildPalTbl(pel_FMT_R8G8B8)[0], 200);
}

// ---- copying -------------------------------------------------------------

TEST(ImageCopy, CopiesFormatSizeAndKeyButNotTheLock) {
  palCTy pal = FourColours();
  MemImage img(3, 2, pel_FMT_P8, &pal);
  img.SetColorKey(1);
  // The source is locked and marked attached while cloned, to show that neither state is copied.
  img.Lock(nullptr, img_LOCK_RW);
  img.attached = 1;
  std::unique_ptr<imgCTy> copy(img.Clone());
  img.Unlock();
  EXPECT_EQ(copy->storageKind, img_STORE_ROWS);
  EXPECT_EQ(copy->width, 3);
  EXPECT_EQ(copy->height, 2);
  EXPECT_EQ(copy->pelFmt.kind, pel_FMT_P8);
  ASSERT_NE(copy->pelFmt.palette, nullptr);
  // The clone gets its own copy of the palette, with all four entries.
  EXPECT_NE(copy->pelFmt.palette, &pal);
  EXPECT_TRUE(copy->pelFmt.ownsPalette);
  EXPECT_EQ(copy->pelFmt.palette->count, 4u);
  EXPECT_EQ(copy->hasColorKey, 1);
  EXPECT_EQ(copy->keyPel, 1u);
  // Blue byte of entry 1, the key's colour.
  EXPECT_EQ(copy->keyColor[0], 255);
  EXPECT_EQ(copy->data, nullptr);
  EXPECT_EQ(copy->attached, 0);
}

// ---- draw wrappers -------------------------------------------------------

class DrawRecorder : public MemImage {
 public:
  // Overrides DrawEx to record each call. It stores a copy of the parameter record so the record
  // can be checked after the wrapper returns.
  DrawRecorder() : MemImage(4, 4, pel_FMT_R5G6B5) {}
  struct Call {
    imgCTy* target;
    int x, y;
    const imgRect* rect;
    imgDrawPrm prm;
  };
  std::vector<Call> calls;
  void DrawEx(imgCTy* target, int x, int y, const imgRect* rect, const imgDrawPrm* prm) override {
    calls.push_back({target, x, y, rect, *prm});
  }
};

TEST(ImageDraw, WrappersEndInDrawExWithTheirRecords) {
  DrawRecorder src;
  MemImage target(8, 8, pel_FMT_R5G6B5), map(4, 4, pel_FMT_P8);
  const imgRect r = {1, 1, 2, 2};
  // Each wrapper must reach DrawEx exactly once. They pass target, position and rectangle through
  // unchanged, with no stretch, unit scale and no depth buffers.
  src.Draw(&target, 3, 4, &r);
  src.DrawBlendMap(&target, 5, 6, nullptr, &map);
  src.DrawAlpha(&target, 7, 8, &r, 0.5f);
  ASSERT_EQ(src.calls.size(), 3u);
  for (const auto& c : src.calls) {
    EXPECT_EQ(c.target, &target);
    EXPECT_EQ(c.prm.stretch, 0);
    EXPECT_EQ(c.prm.sx, 1.0f);
    EXPECT_EQ(c.prm.sy, 1.0f);
    EXPECT_EQ(c.prm.srcDepth, nullptr);
    EXPECT_EQ(c.prm.dstDepth, nullptr);
  }
  EXPECT_EQ(src.calls[0].prm.mode, dm_COPY);
  EXPECT_EQ(src.calls[0].x, 3);
  EXPECT_EQ(src.calls[0].y, 4);
  EXPECT_EQ(src.calls[0].rect, &r);
  EXPECT_EQ(src.calls[0].prm.k, 0);
  EXPECT_EQ(src.calls[0].prm.alphaMap, nullptr);
  EXPECT_EQ(src.calls[1].prm.mode, dm_BLEND_MAP);
  EXPECT_EQ(src.calls[1].prm.alphaMap, &map);
  EXPECT_EQ(src.calls[1].rect, nullptr);
  EXPECT_EQ(src.calls[2].prm.mode, dm_BLEND);
  // DrawAlpha turns 0.5 into k = 128 through imgFactorToK.
  EXPECT_EQ(src.calls[2].prm.k, 128);
}

TEST(ImageDraw, FactorToK) {
  // The factor is scaled by 256, the fraction is dropped and the result is held to 0..256. For
  // example, 0.999 * 256 = 255.744 gives 255, and 0.001 gives 0. NaN gives 0 and infinity gives
  // 256.
  const std::pair<float, int> cases[] = {{0.5f, 128}, {1.0f, 256}, {0.999f, 255}, {0.0f, 0},     {0.001f, 0},
                                         {2.0f, 256}, {-0.5f, 0},  {NAN, 0},      {INFINITY, 256}};
  for (auto [factor, k] : cases) EXPECT_EQ(imgFactorToK(factor), k) << factor;
  EXPECT_EQ(dm_STRETCH, 13);
  EXPECT_EQ(dm_ALPHA_K, 15);
}

TEST(ImageDraw, BaseDrawsNothingYet) {
  MemImage src(2, 2, pel_FMT_R5G6B5), target(2, 2, pel_FMT_R5G6B5);
  // Only the source is filled; the target must keep its zero pels after every base draw call.
  src.Fill(0xFFFF, nullptr);
  src.Draw(&target, 0, 0, nullptr);
  imgRect r = {0, 0, 2, 2};
  src.DrawMirrorH(&target, 0, 0, &r);
  imgDrawPrm prm;
  src.DrawExMirrorH(&target, 0, 0, &r, &prm);
  EXPECT_EQ(target.PelAtXY(0, 0), 0u);
}

// ---- lines ----------------------------------------------------------------

std::string Row(MemImage& img, int y) {
  std::string s;
  // '#' marks any non-zero pel, '.' a zero one.
  for (int x = 0; x < img.width; ++x) s += img.PelAtXY(x, y) ? '#' : '.';
  return s;
}

TEST(ImageLines, PatternsSelectPels) {
  MemImage img(40, 3, pel_FMT_R8G8B8);
  // Bit i of the pattern selects pel i. 0x55555555 sets bits 0, 2 and 4, and the line stops after
  // 5 pels, so x = 5 stays empty.
  img.DrawHLine(0x010203, 0, 0, 5, 0x55555555);
  EXPECT_EQ(Row(img, 0).substr(0, 6), "#.#.#.");
  img.DrawHLine(0x010203, 0, 1, 40, 1);
  // A pattern of 1 draws pel 0 and pel 32 only, so the pattern repeats every 32 pels.
  EXPECT_EQ(Row(img, 1), "#" + std::string(31, '.') + "#" + std::string(7, '.'));
  img.DrawHLine(0x010203, 0, 2, 0, ~0u);  // length 0 writes nothing
  EXPECT_EQ(Row(img, 2), std::string(40, '.'));
  EXPECT_EQ(img.PelAtXY(2, 0), 0x010203u);
}

TEST(ImageLines, LinesAreHeldToTheImageWithTheirPattern) {
  MemImage img(6, 6, pel_FMT_P8);
  img.DrawHLine(1, -3, 0, 20, 0x55555555);  // pel i of the line at x = i - 3
  // Pattern bits stay tied to the line's own pel numbers after clipping. The even pels 4, 6, 8
  // land at x = 1, 3, 5, and pel 2 at x = -1 is dropped.
  EXPECT_EQ(Row(img, 0), ".#.#.#");
  img.DrawVLine(2, 5, -2, 5, 0x5);  // pels 0 and 2 of the line: y = -2 (outside) and 0
  EXPECT_EQ(img.PelAtXY(5, 0), 2u);
  EXPECT_EQ(img.PelAtXY(5, 1), 0u);
  // Length 100 from y = 2 is cut to rows 2 to 5.
  img.DrawVLine(3, 0, 2, 100, ~0u);
  for (int y = 2; y < 6; ++y) EXPECT_EQ(img.PelAtXY(0, y), 3u);
  // Starting outside the image, the diagonal still sets the pels it crosses inside, (0, 0) and (1,
  // 1).
  img.DrawLine(4, -2, -2, 1, 1, 0);
  EXPECT_EQ(img.PelAtXY(0, 0), 4u);
  EXPECT_EQ(img.PelAtXY(1, 1), 4u);
  img.DrawHLine(9, 10, 10, 5, ~0u);  // wholly outside: nothing
  img.DrawLine(9, 100, 100, 200, 300, 0);
}

TEST(ImageLines, DdaSteps) {
  MemImage img(5, 3, pel_FMT_R5G6B5);
  img.DrawLine(1, 2, 2, 0, 0, 0);
  EXPECT_EQ(Row(img, 0), "#....");
  EXPECT_EQ(Row(img, 1), ".#...");
  EXPECT_EQ(Row(img, 2), "..#..");

  MemImage flat(5, 2, pel_FMT_R5G6B5);
  // y rises 0.25 per column: 0, 0.25, 0.5, 0.75, 1. The half rounds up, so columns 2 to 4 land on
  // row 1.
  flat.DrawLine(1, 0, 0, 4, 1, 0);
  EXPECT_EQ(Row(flat, 0), "##...");
  EXPECT_EQ(Row(flat, 1), "..###");

  MemImage back(5, 2, pel_FMT_R5G6B5);
  back.DrawLine(1, 4, 1, 0, 0, 0);  // same line given from the other end
  EXPECT_EQ(Row(back, 0), "##...");
  EXPECT_EQ(Row(back, 1), "..###");

  MemImage steep(2, 5, pel_FMT_A8R8G8B8);
  steep.DrawLine(7, 1, 0, 0, 4, 0);  // along y, x falls by 0.25 per row
  std::string cols;
  // '0' means the pel in column 0 is set, so the string reads as the column the line takes in each
  // row.
  for (int y = 0; y < 5; ++y) cols += steep.PelAtXY(0, y) ? '0' : '1';
  EXPECT_EQ(cols, "11100");  // rounds 1.5, 1.25, 1.0 to 1, then 0.75, 0.5 to 0

  MemImage dot(3, 3, pel_FMT_R8G8B8);
  // Equal end points set the single pel there.
  dot.DrawLine(0xFFFFFF, 1, 1, 1, 1, 0);
  EXPECT_EQ(Row(dot, 0) + Row(dot, 1) + Row(dot, 2), "....#....");
}

TEST(ImageLines, ColourVariantsConvert) {
  MemImage img(4, 2, pel_FMT_R5G6B5);
  const uint8_t red[4] = {0, 0, 255, 255};
  // The RGB variants convert B 0, G 0, R 255 to the pel 0xF800 before drawing.
  img.DrawHLineRGB(red, 0, 0, 4, ~0u);
  img.DrawVLineRGB(red, 3, 0, 2, ~0u);
  EXPECT_EQ(img.PelAtXY(0, 0), 0xF800u);
  EXPECT_EQ(img.PelAtXY(3, 1), 0xF800u);
  EXPECT_EQ(img.PelAtXY(0, 1), 0u);
}

// ---- stream header -------------------------------------------------------

std::vector<int32_t> Ints(const RwBuffer& buf) {
  // Reads the buffer as little-endian 32-bit words; any trailing bytes short of a word are
  // skipped.
  std::vector<int32_t> out(size_t(buf.size) / 4);
  for (size_t i = 0; i < out.size(); ++i) {
    const uint8_t* p = buf.data + 4 * i;
    out[i] = int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
  }
  return out;
}

TEST(ImageStream, HeaderForms) {
  MemImage plain(2, 2, pel_FMT_R5G6B5);
  RwBuffer buf;
  plain.Write(&buf);  // the base writes no pels
  EXPECT_EQ(Ints(buf), (std::vector<int32_t>{2, 2, 0, 4, 0}));

  MemImage keyed(3, 1, pel_FMT_R5G6B5);
  keyed.SetColorKey(0xF800);
  RwBuffer buf2;
  ASSERT_EQ(keyed.WriteHeader(&buf2), 0);
  // A keyed header adds the key colour and the key pel after the flag word, so it grows from five
  // words to seven.
  EXPECT_EQ(Ints(buf2), (std::vector<int32_t>{3, 1, 1, int32_t(Bgra(0, 0, 248, 255)), 0xF800, 4, 0}));
}

TEST(ImageStream, HeaderRoundTrip) {
  palCTy pal = FourColours();
  MemImage src(7, 5, pel_FMT_P8, &pal);
  src.SetPalette(pal);
  src.SetColorKey(3);
  RwBuffer buf;
  ASSERT_EQ(src.WriteHeader(&buf), 0);
  ASSERT_TRUE(bufSeek(&buf, 0));

  MemImage dst(1, 1, pel_FMT_R8G8B8);
  dst.Read(&buf);
  // Read consumes exactly the header, with no pels after it, and restores size, key, kind and
  // palette.
  EXPECT_EQ(buf.position, buf.size);
  EXPECT_EQ(dst.width, 7);
  EXPECT_EQ(dst.height, 5);
  EXPECT_EQ(dst.hasColorKey, 1);
  EXPECT_EQ(dst.keyPel, 3u);
  EXPECT_EQ(std::memcmp(dst.keyColor, src.keyColor, 4), 0);
  EXPECT_EQ(dst.pelFmt.kind, pel_FMT_P8);
  ASSERT_NE(dst.pelFmt.palette, nullptr);
  EXPECT_EQ(dst.pelFmt.palette->count, 4u);
  EXPECT_EQ(std::memcmp(dst.pelFmt.palette->Entry(3), pal.Entry(3), 4), 0);
}

TEST(ImageStream, BadHeadersLeaveTheImageAsItWas) {
  ReportRecorder rec;
  palCTy pal = FourColours();
  MemImage src(7, 5, pel_FMT_P8, &pal);
  src.SetPalette(pal);
  src.SetColorKey(3);
  RwBuffer full;
  ASSERT_EQ(src.WriteHeader(&full), 0);
  std::vector<uint8_t> bytes(full.data, full.data + full.size);

  // Every bad form must fail with the given code and one report. It must rewind the stream to 0
  // and leave the target's size, kind, missing palette and key untouched.
  auto check = [&](const std::vector<uint8_t>& form, int code, const char* what) {
    RwBuffer buf;
    if (!form.empty()) ASSERT_EQ(bufWrite(&buf, form.data(), form.size()), 0);
    ASSERT_TRUE(bufSeek(&buf, 0));
    MemImage dst(2, 3, pel_FMT_R5G6B5);
    const uint8_t key[4] = {1, 2, 3, 4};
    // Gives the target a key whose alpha 4 can be checked afterwards for change.
    dst.SetColorKeyRGB(key);
    EXPECT_EQ(dst.ReadHeader(&buf), code) << what;
    EXPECT_EQ(buf.position, 0) << what;
    EXPECT_EQ(dst.width, 2) << what;
    EXPECT_EQ(dst.height, 3) << what;
    EXPECT_EQ(dst.pelFmt.kind, pel_FMT_R5G6B5) << what;
    EXPECT_EQ(dst.pelFmt.palette, nullptr) << what;
    EXPECT_EQ(dst.keyColor[3], 4) << what;
    EXPECT_EQ(rec.Take().size(), 1u) << what;
  };
  // Each proper prefix of a valid header, the empty one included, is too short.
  for (size_t n = 0; n < bytes.size(); ++n)
    check(std::vector<uint8_t>(bytes.begin(), bytes.begin() + n), errCODE_END_OF_DATA, "truncated");

  // Overwrites the first two words, width and height, in little-endian order.
  auto withInts = [&](int32_t w, int32_t h) {
    std::vector<uint8_t> form = bytes;
    for (int i = 0; i < 4; ++i) {
      form[i] = uint8_t(uint32_t(w) >> (8 * i));
      form[4 + i] = uint8_t(uint32_t(h) >> (8 * i));
    }
    return form;
  };
  check(withInts(-1, 5), errCODE_DATA, "negative width");
  check(withInts(7, -5), errCODE_DATA, "negative height");
  check(withInts(65536, 65536), errCODE_DATA, "oversized");
}

TEST(ImageBuffer, SizesAreChecked) {
  ReportRecorder rec;
  // Width times height times bytes per pel: 800 * 600 * 3.
  EXPECT_EQ(imgBufferBytes(800, 600, pel_FMT_R8G8B8), 800 * 600 * 3);
  EXPECT_EQ(imgBufferBytes(0, 100, pel_FMT_P8), 0);
  // 46341 * 46341 = 2147488281 already passes the 32-bit signed limit even before the 4 bytes per
  // pel, so the size is refused as a memory failure.
  EXPECT_EQ(imgBufferBytes(46341, 46341, pel_FMT_A8R8G8B8), -1);
  EXPECT_EQ(rec.Take().at(0).code, errCODE_NO_MEMORY);
  EXPECT_EQ(imgBufferBytes(-1, 1, pel_FMT_P8), -1);
  EXPECT_EQ(rec.Take().at(0).code, errCODE_BAD_ARGUMENT);
}

// ---- operations not available in the base class ---------------------------

TEST(ImageUnsupported, ReportTheirNames) {
  ReportRecorder rec;
  MemImage img(2, 2, pel_FMT_R8G8B8);
  RwBuffer buf;
  // LockImages only reports its name.
  img.LockImages(nullptr, 0, 0, nullptr, nullptr, nullptr);
  EXPECT_EQ(rec.Texts(), (std::vector<std::string>{"imgCTy::LockImages: This is not impelmetned yet"}));
  // The base ReadInPlace reads nothing, reports nothing and changes nothing.
  bufWriteInt(&buf, 77);
  bufSeek(&buf, 0);
  const std::vector<uint8_t> before = img.pels;
  // The stream position stays at 0, so the word 77 written above is still unread.
  EXPECT_EQ(img.ReadInPlace(&buf), 0);
  EXPECT_EQ(buf.position, 0);
  EXPECT_EQ(img.pels, before);
  EXPECT_EQ(img.width, 2);
  EXPECT_TRUE(rec.Texts().empty());
}

}  // namespace
