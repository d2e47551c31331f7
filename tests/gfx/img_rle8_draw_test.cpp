// The draw slots of the RLE8 image around the row drawing: the reports for
// palettised targets and other kinds (also where nothing is drawn), the
// locks, where a null rectangle draws, the mirrored rectangle written back,
// mirrored rows that start left of the box, DrawAlpha's factor, the modes
// that draw nothing, refused scales and missing maps, and draws of
// pictures wider than 16 bits, scaled past 32-bit sampling positions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "blit/rle8_draw.h"
#include "rle8_fixtures.h"

namespace {

uint32_t Pel32(MemImage& img, int x, int y) {
  uint32_t v;
  std::memcpy(&v, img.At(x, y), 4);
  return v;
}

uint32_t Entry32(const palCTy& pal, int i) {
  uint32_t v;
  std::memcpy(&v, pal.Entry(uint32_t(i)), 4);
  return v;
}

// A 5 x 4 picture, key index 0, drawn pels in columns 1..3 and rows 1..2.
struct Keyed {
  palCTy pal;
  imgRle8CTy img;
  Indices pels = {0, 0, 0, 0, 0,  //
                  0, 1, 2, 3, 0,  //
                  0, 4, 4, 4, 0,  //
                  0, 0, 0, 0, 0};
  Keyed() {
    std::mt19937 rng(21);
    pal = RandomPalette(rng);
    CodeRle8(img, 5, 4, pels, pal, 0);
  }
};

MemImage Target32(int w, int h, uint8_t fill = 0x5A) {
  MemImage t(w, h, pel_FMT_X8R8G8B8);
  for (auto& b : t.pels) b = fill;
  return t;
}

}  // namespace

TEST(ImgRle8Draw, PalettisedTargetsAreReportedBySlot) {
  BlitScope blit;
  ReportRecorder rec;
  Keyed k;
  palCTy tpal = k.pal;
  MemImage target(8, 8, pel_FMT_P8, &tpal);
  const auto before = target.pels;
  imgDrawPrm prm;
  const imgRect all = {0, 0, 5, 4};
  imgRect mr = all;
  const imgRect locked = {0, 0, 1, 1};
  target.Lock(&locked, img_LOCK_RW);
  k.img.Draw(&target, 0, 0, nullptr);
  EXPECT_EQ(target.data, nullptr);  // a caller's lock is released, too
  k.img.DrawAlpha(&target, 0, 0, &all, 0.5f);
  k.img.DrawEx(&target, 0, 0, nullptr, &prm);
  k.img.DrawMirrorH(&target, 0, 0, &mr);
  k.img.DrawExMirrorH(&target, 0, 0, nullptr, &prm);
  EXPECT_EQ(rec.Texts(), (std::vector<std::string>{"imgRle8CTy::Draw: This is not impelmetned yet",
                                                   "imgRle8CTy::Draw: This is not impelmetned yet",
                                                   "imgRle8CTy::DrawEx: This is not impelmetned yet",
                                                   "imgRle8CTy::DrawMirrorH: This is not impelmetned yet",
                                                   "imgRle8CTy::DrawExMirrorH: This is not impelmetned yet"}));
  EXPECT_EQ(target.pels, before);
  EXPECT_EQ(target.data, nullptr);

  // A kind without a palette table draws nothing after the palette's report.
  MemImage k7(8, 8, pel_FMT_X4R4G4B4);
  const auto k7before = k7.pels;
  k.img.DrawEx(&k7, 0, 0, nullptr, &prm);
  EXPECT_EQ(rec.Texts(), (std::vector<std::string>{"palCTy::BuildTbl: not impelmetned yet"}));
  EXPECT_EQ(k7.pels, k7before);
  EXPECT_EQ(k7.data, nullptr);
}

// The palette's table is built in the target's kind before any exit: a
// kind without one is reported once by every slot, also when nothing is
// drawn; a palettised target is reported by its slot in the same cases.
TEST(ImgRle8Draw, ReportsComeBeforeEveryExit) {
  BlitScope blit;
  ReportRecorder rec;
  const imgRect none = {0, 0, 0, 0};
  imgDrawPrm copy, noDriver, refused;
  noDriver.mode = dm_NONE;
  refused.mode = dm_STRETCH;
  refused.sx = 0.0f;
  struct Exit {
    const char* what;
    int x;
    const imgRect* rect;
    const imgDrawPrm* prm;  // null: also the slots without parameters
  } exits[] = {{"empty rectangle", 0, &none, nullptr},
               {"outside the target", 100, nullptr, nullptr},
               {"refused scale", 0, nullptr, &refused},
               {"mode without driver", 0, nullptr, &noDriver}};
  auto draw = [&](int entry, imgRle8CTy& img, imgCTy* t, const Exit& e) {
    imgRect r = e.rect ? *e.rect : imgRect{};
    imgRect* rp = e.rect ? &r : nullptr;
    const imgDrawPrm* prm = e.prm ? e.prm : &copy;
    switch (entry) {
      case rle8_DRAW: img.Draw(t, e.x, 0, rp); break;
      case rle8_DRAW_ALPHA: img.DrawAlpha(t, e.x, 0, rp, 0.5f); break;
      case rle8_DRAW_EX: img.DrawEx(t, e.x, 0, rp, prm); break;
      case rle8_DRAW_MIRROR_H: img.DrawMirrorH(t, e.x, 0, rp); break;
      default: img.DrawExMirrorH(t, e.x, 0, rp, prm); break;
    }
  };
  const char* const slots[] = {"imgRle8CTy::Draw", "imgRle8CTy::Draw", "imgRle8CTy::DrawEx",
                               "imgRle8CTy::DrawMirrorH", "imgRle8CTy::DrawExMirrorH"};
  for (const Exit& e : exits)
    for (int entry = rle8_DRAW; entry <= rle8_DRAW_EX_MIRROR_H; ++entry) {
      if (e.prm && entry != rle8_DRAW_EX && entry != rle8_DRAW_EX_MIRROR_H) continue;
      SCOPED_TRACE(std::string(e.what) + ", " + slots[entry]);
      Keyed k;  // a palette without a table yet
      MemImage k7(8, 8, pel_FMT_X4R4G4B4);
      const auto k7before = k7.pels;
      draw(entry, k.img, &k7, e);
      EXPECT_EQ(rec.Texts(), (std::vector<std::string>{"palCTy::BuildTbl: not impelmetned yet"}));
      draw(entry, k.img, &k7, e);  // the table is kept: no second report
      EXPECT_TRUE(rec.Texts().empty());
      EXPECT_EQ(k7.pels, k7before);
      EXPECT_EQ(k7.data, nullptr);

      palCTy tpal = k.pal;
      MemImage indexed(8, 8, pel_FMT_P8, &tpal);
      const auto indexedBefore = indexed.pels;
      draw(entry, k.img, &indexed, e);
      EXPECT_EQ(rec.Texts(), (std::vector<std::string>{std::string(slots[entry]) + ": This is not impelmetned yet"}));
      EXPECT_EQ(indexed.pels, indexedBefore);
      EXPECT_EQ(indexed.data, nullptr);
    }
}

TEST(ImgRle8Draw, NullRectanglesDrawTheBoxInPlace) {
  BlitScope blit;
  Keyed k;
  // Plain: picture pel (u, v) on (x + u, y + v); the trimmed margin is not
  // touched, nor are key pels.
  MemImage t = Target32(9, 8);
  k.img.Draw(&t, 2, 3, nullptr);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 9; ++x) {
      const int u = x - 2, v = y - 3;
      const bool in = u >= 0 && v >= 0 && u < 5 && v < 4 && k.pels[size_t(v) * 5 + u] != 0;
      EXPECT_EQ(Pel32(t, x, y), in ? Entry32(k.pal, k.pels[size_t(v) * 5 + u]) : 0x5A5A5A5Au) << x << "," << y;
    }
  // Mirrored: source column u on x + W - u, so an untrimmed picture covers
  // columns x + 1 to x + W.
  imgRle8CTy full;
  CodeRle8(full, 3, 1, {7, 8, 9}, k.pal, -1);
  MemImage m = Target32(6, 1);
  full.DrawMirrorH(&m, 1, 0, nullptr);
  EXPECT_EQ(Pel32(m, 1, 0), 0x5A5A5A5Au);
  EXPECT_EQ(Pel32(m, 2, 0), Entry32(k.pal, 9));
  EXPECT_EQ(Pel32(m, 3, 0), Entry32(k.pal, 8));
  EXPECT_EQ(Pel32(m, 4, 0), Entry32(k.pal, 7));
  EXPECT_EQ(Pel32(m, 5, 0), 0x5A5A5A5Au);
  // The mirrored rectangle's source x goes back to the caller.
  imgRect r = {2, 0, 2, 1};
  full.DrawMirrorH(&m, 1, 0, &r);
  EXPECT_EQ(r.x, 3 - 2 - 2 + 1);
  imgRect r2 = {2, 0, 2, 1};
  imgDrawPrm prm;
  full.DrawExMirrorH(&m, 1, 0, &r2, &prm);
  EXPECT_EQ(r2.x, 2);
  // Rectangles and positions at the ends of the int range draw nothing,
  // and the source x written back stays in range.
  const auto before = m.pels;
  imgRect far = {INT32_MIN, 0, INT32_MIN, 1};
  full.DrawMirrorH(&m, INT32_MAX, 0, &far);
  EXPECT_EQ(far.x, INT32_MAX);
  for (int entry = 0; entry < 2; ++entry) {
    imgDrawPrm scaled;
    scaled.mode = entry ? dm_STRETCH : dm_ADD;
    scaled.sx = scaled.sy = 1e-3f;
    imgRect huge = {INT32_MAX - 2, INT32_MIN, INT32_MAX, INT32_MAX};
    full.DrawEx(&m, INT32_MIN, INT32_MAX, &huge, &scaled);
    full.DrawExMirrorH(&m, INT32_MAX, INT32_MIN, &huge, &scaled);
  }
  EXPECT_EQ(m.pels, before);
}

// DrawExMirrorH takes a negative row x (a rectangle whose last column lies
// right of the mirrored bounds' last column) as 0: the rectangle's last
// column shows the box's first stored column, and the columns to its left
// go on through the box (scaled: by 16.16 steps) until the box ends; the
// rest of the rectangle is left alone. With key and without, scaled and
// not, on every target kind.
TEST(ImgRle8Draw, MirroredRowsStartingLeftOfTheBoxStartAtItsFirstColumn) {
  BlitScope blit;
  ReportRecorder rec;
  std::mt19937 rng(12);
  const palCTy pal = RandomPalette(rng);
  const Indices plain = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
  const Indices keyed = {0, 0, 21, 22, 0, 24, 25, 26, 0, 0};  // box columns 2..7, a key pel inside
  struct Case {
    const char* what;
    const Indices* pels;
    int key;
    int mode;
    float sx;
    imgRect rect;
    int targetW;
  } cases[] = {
      {"copy", &plain, -1, dm_COPY, 1.0f, {3, 0, 10, 1}, 20},  // columns 3..12 show source 9..0
      {"keyed copy", &keyed, 0, dm_COPY, 1.0f, {5, 0, 6, 1}, 20},
      {"wider than the box", &plain, -1, dm_COPY, 1.0f, {3, 0, 14, 1}, 20},  // columns 3..6 left alone
      {"scaled", &plain, -1, dm_STRETCH, 2.0f, {3, 0, 20, 1}, 24},
      {"keyed scaled", &keyed, 0, dm_STRETCH, 2.0f, {9, 0, 12, 1}, 24},
  };
  for (const Case& c : cases)
    for (int kind = pel_FMT_R8G8B8; kind <= pel_FMT_A1R5G5B5; ++kind) {
      SCOPED_TRACE(std::string(c.what) + ", kind " + std::to_string(kind));
      imgRle8CTy img;
      CodeRle8(img, 10, 1, *c.pels, pal, c.key);
      imgRect box;
      img.GetBounds(&box);
      MemImage t(c.targetW, 1, kind);
      for (auto& b : t.pels) b = 0x5A;
      const auto before = t.pels;
      imgDrawPrm prm;
      prm.mode = c.mode;
      prm.sx = c.sx;
      prm.sy = 1.0f;
      imgRect r = c.rect;
      img.DrawExMirrorH(&t, 0, 0, &r, &prm);
      const uint8_t* table = img.BuildPalTbl(kind);
      const int bytes = t.BytesPerPel();
      const int64_t step = int64_t(65536.0 / c.sx);
      for (int col = 0; col < c.targetW; ++col) {
        const int j = c.rect.x + c.rect.w - 1 - col;  // counted leftward from the rectangle's last column
        const int64_t u = j >= 0 && j < c.rect.w ? box.x + ((j * step) >> 16) : -1;
        const bool drawn = u >= box.x && u < box.x + box.w && (*c.pels)[size_t(u)] != c.key;
        const uint8_t* want = drawn ? table + size_t((*c.pels)[size_t(u)]) * bytes : before.data() + col * bytes;
        EXPECT_EQ(std::memcmp(t.At(col, 0), want, size_t(bytes)), 0) << "column " << col << " source " << u;
      }
    }
  EXPECT_TRUE(rec.Take().empty());
}

TEST(ImgRle8Draw, DrawAlphaFactors) {
  BlitScope blit;
  std::mt19937 rng(2);
  palCTy pal = RandomPalette(rng);
  imgRle8CTy img;
  CodeRle8(img, 2, 1, {3, 4}, pal, -1);
  struct Case {
    float factor;
    int k;
  } cases[] = {{0.5f, 128}, {1.0f, 256}, {2.0f, 256}, {-1.0f, 0}, {0.0f, 0},
               {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.factor);
    MemImage a = Target32(2, 1, 0x33), b = Target32(2, 1, 0x33);
    img.DrawAlpha(&a, 0, 0, nullptr, c.factor);
    imgDrawPrm prm;
    prm.mode = dm_BLEND;
    prm.k = c.k;
    img.DrawEx(&b, 0, 0, nullptr, &prm);
    EXPECT_EQ(a.pels, b.pels);
  }
}

TEST(ImgRle8Draw, ModesWithoutDriverOnlyLock) {
  BlitScope blit;
  ReportRecorder rec;
  Keyed k;
  for (int mode : {-1, 2, 3, 12, 14, 15, 16}) {  // none, blend map, premultiplied, alpha, alpha k
    SCOPED_TRACE(mode);
    MemImage t = Target32(6, 6);
    MemImage alpha(5, 4, pel_FMT_P8);
    const auto before = t.pels;
    imgDrawPrm prm;
    prm.mode = mode;
    prm.k = 128;
    prm.alphaMap = &alpha;
    k.img.DrawEx(&t, 0, 0, nullptr, &prm);
    EXPECT_EQ(t.pels, before);
    EXPECT_EQ(t.locks, 1);
    EXPECT_EQ(t.data, nullptr);
  }
  EXPECT_TRUE(rec.Take().empty());
}

TEST(ImgRle8Draw, StretchFlagAloneDrawsUnscaledAndBadScalesAreRefused) {
  BlitScope blit;
  Keyed k;
  MemImage a = Target32(9, 9), b = Target32(9, 9);
  imgDrawPrm prm;
  k.img.DrawEx(&a, 1, 1, nullptr, &prm);
  prm.stretch = 1;
  prm.sx = prm.sy = 2.0f;
  k.img.DrawEx(&b, 1, 1, nullptr, &prm);
  EXPECT_EQ(a.pels, b.pels);

  for (float s : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                  1e-6f}) {
    SCOPED_TRACE(s);
    MemImage t = Target32(9, 9);
    const auto before = t.pels;
    const imgRect locked = {0, 0, 2, 2};
    t.Lock(&locked, img_LOCK_RW);
    imgDrawPrm scaled;
    scaled.mode = dm_STRETCH;
    scaled.sx = s;
    k.img.DrawEx(&t, 0, 0, nullptr, &scaled);
    scaled.sx = 1.0f;
    scaled.sy = s;
    k.img.DrawExMirrorH(&t, 0, 0, nullptr, &scaled);
    EXPECT_EQ(t.pels, before);
    EXPECT_EQ(t.data, nullptr);
  }
}

// Above a scale of 65536 the 16.16 step truncates to 0, as in every scaled
// draw: each target pel shows the first stored pel (index 7 here), also
// far into the scaled picture, and also when mirrored.
TEST(ImgRle8Draw, ScalesAbove65536ShowTheFirstStoredPel) {
  BlitScope blit;
  ReportRecorder rec;
  std::mt19937 rng(5);
  const palCTy pal = RandomPalette(rng);
  imgRle8CTy img;
  CodeRle8(img, 3, 2, {7, 8, 9, 10, 11, 12}, pal, -1);
  for (bool mirrored : {false, true}) {
    SCOPED_TRACE(mirrored);
    MemImage t = Target32(5, 4);
    imgDrawPrm prm;
    prm.mode = dm_STRETCH;
    prm.sx = 1e6f;
    prm.sy = 70000.0f;
    imgRect far = {7, 3, 5, 4};  // a mirrored draw writes its rectangle back
    if (mirrored)
      img.DrawExMirrorH(&t, -7, -3, &far, &prm);
    else
      img.DrawEx(&t, -7, -3, &far, &prm);
    const uint32_t first = Entry32(pal, 7);  // stored pel 0, whichever way the walk goes
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) ASSERT_EQ(Pel32(t, x, y) & 0xFFFFFFu, first & 0xFFFFFFu) << x << "," << y;
  }
  EXPECT_TRUE(rec.Take().empty());
}

// With a step of 1 a scaled picture's positions run far past the int
// range. The box here starts at stored column 1, so position 2^31 - 65536
// (column 32767 of the box) lands on target column 0 when the picture is
// drawn at INT_MIN: the row stays within the int range while the target
// column counted from the rectangle does not, and the target's rectangle
// is found without leaving it.
TEST(ImgRle8Draw, ScaledPositionsPastTheIntRangeReachTheTarget) {
  BlitScope blit;
  ReportRecorder rec;
  std::mt19937 rng(6);
  const palCTy pal = RandomPalette(rng);
  Indices pels(32770, 3);
  pels[0] = 0;  // the key: the box starts at column 1
  pels[32768] = 9;
  imgRle8CTy img;
  CodeRle8(img, 32770, 1, pels, pal, 0);
  MemImage t = Target32(3, 1);
  imgDrawPrm prm;
  prm.mode = dm_STRETCH;
  prm.sx = 65536.0f;  // step 1
  prm.sy = 1.0f;
  imgRect across = {2, 0, std::numeric_limits<int>::max(), 1};
  img.DrawEx(&t, std::numeric_limits<int>::min(), 0, &across, &prm);
  EXPECT_EQ(Pel32(t, 0, 0) & 0xFFFFFFu, Entry32(pal, 9) & 0xFFFFFFu);
  EXPECT_EQ(Pel32(t, 1, 0), 0x5A5A5A5Au);  // past the rectangle's last column
  EXPECT_EQ(Pel32(t, 2, 0), 0x5A5A5A5Au);
  EXPECT_TRUE(rec.Take().empty());
}

TEST(ImgRle8Draw, DepthTestsNeedBothMapsOfThirtyTwoBitPels) {
  BlitScope blit;
  Keyed k;
  MemImage zs(5, 4, pel_FMT_FIXED16_16), zd(5, 4, pel_FMT_FIXED16_16), z16(5, 4, pel_FMT_R5G6B5);
  for (size_t i = 0; i < zs.pels.size(); i += 4) zs.pels[i] = 1;
  struct Case {
    imgCTy *src, *dst;
  } cases[] = {{&zs, nullptr}, {&zs, &z16}, {&z16, &zd}};
  for (const Case& c : cases) {
    MemImage t = Target32(6, 6);
    const auto before = t.pels;
    imgDrawPrm prm;
    prm.srcDepth = c.src;
    prm.dstDepth = c.dst;
    k.img.DrawEx(&t, 0, 0, nullptr, &prm);
    EXPECT_EQ(t.pels, before);
  }
  // With both, the caller's locks on the maps are released and the maps
  // locked over the picture rectangle.
  MemImage t = Target32(6, 6);
  const imgRect corner = {4, 3, 1, 1};
  zs.Lock(&corner, img_LOCK_READ);
  imgDrawPrm prm;
  prm.srcDepth = &zs;
  prm.dstDepth = &zd;
  k.img.DrawEx(&t, 0, 0, nullptr, &prm);
  EXPECT_EQ(zs.data, nullptr);
  EXPECT_EQ(zd.data, nullptr);
  EXPECT_EQ(Pel32(t, 1, 1), Entry32(k.pal, 1));
  EXPECT_EQ(zd.pels[(1 * 5 + 1) * 4], 1);
}

// 70000 pels wide: skips of many packets, a draw clipped far into the row,
// mirrored, and dm_STRETCH at a scale whose sampling positions pass 32 bits
// (64-bit positions keep every column on its stored column).
TEST(ImgRle8Draw, WidePictures) {
  BlitScope blit;
  std::mt19937 rng(8);
  palCTy pal = RandomPalette(rng);
  const int w = 70000;
  Indices pels(size_t(w) * 2);
  for (int x = 0; x < w; ++x) {
    pels[size_t(x)] = uint8_t(x % 997 < 300 ? 0 : 1 + x % 7);
    pels[size_t(w) + x] = uint8_t(1 + (x / 5) % 3);
  }
  imgRle8CTy img;
  CodeRle8(img, w, 2, pels, pal, 0);
  const uint8_t* table = img.BuildPalTbl(pel_FMT_X8R8G8B8);
  auto entry = [&](int v, int u) {
    uint32_t e;
    std::memcpy(&e, table + 4 * pels[size_t(v) * w + u], 4);
    return e;
  };

  MemImage t = Target32(100, 2);
  img.Draw(&t, -69950, 0, nullptr);
  for (int x = 0; x < 100; ++x)
    for (int y = 0; y < 2; ++y) {
      const int u = x + 69950;
      const bool drawn = u < w && pels[size_t(y) * w + u] != 0;
      ASSERT_EQ(Pel32(t, x, y), drawn ? entry(y, u) : 0x5A5A5A5Au) << x << "," << y;
    }
  MemImage m = Target32(100, 2);
  img.DrawMirrorH(&m, -w + 60, 0, nullptr);  // source column u on x + W - u = 60 - u
  for (int x = 0; x < 100; ++x) {
    const int u = 60 - x;
    const bool drawn = u >= 0 && pels[size_t(w) + u] != 0;
    ASSERT_EQ(Pel32(m, x, 1), drawn ? entry(1, u) : 0x5A5A5A5Au) << x;
  }

  MemImage s = Target32(80, 1);
  imgDrawPrm prm;
  prm.mode = dm_STRETCH;
  prm.sx = 0.001f;
  prm.sy = 1.0f;
  const imgRect r = {0, 1, 80, 1};
  img.DrawEx(&s, 0, -1, &r, &prm);
  uint32_t step = 0;
  ASSERT_TRUE(imgRle8ScaleStep(0.001f, &step));
  for (int x = 0; x < 80; ++x) {
    const uint64_t u = (uint64_t(x) * step) >> 16;
    ASSERT_EQ(Pel32(s, x, 0), u < uint64_t(w) ? entry(1, int(u)) : 0x5A5A5A5Au) << x;
  }
}

TEST(ImgRle8Draw, ImagesWithoutRowsOrPaletteDrawNothing) {
  BlitScope blit;
  ReportRecorder rec;
  Keyed k;
  k.img.FreeBuffer();
  MemImage t = Target32(6, 6);
  const auto before = t.pels;
  k.img.Draw(&t, 0, 0, nullptr);
  EXPECT_EQ(t.pels, before);
  EXPECT_TRUE(rec.Take().empty());
  imgRle8CTy bare;
  bare.SetSize(2, 2, nullptr);
  bare.Lock(nullptr, img_LOCK_RW);
  bare.data[0] = 1;
  bare.Unlock();
  bare.Draw(&t, 0, 0, nullptr);
  EXPECT_EQ(t.pels, before);
  const auto taken = rec.Take();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].code, errCODE_NULL_POINTER);
}
