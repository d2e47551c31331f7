// The draw entry: its lock choreography, routing by palettes, the worked
// pels of the span loops, the report texts, and the held-to-bounds draws.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "blit/blit.h"
#include "blit/span.h"
#include "gfx/img_drawex.h"
#include "gfx/img_scale.h"
#include "gfx/image_fixtures.h"

namespace {

class Draw : public ::testing::Test {
 protected:
  void SetUp() override { blitInstall(); }
  ReportRecorder reports;
};

uint16_t W16(MemImage& img, int x, int y) { return uint16_t(img.At(x, y)[0] | img.At(x, y)[1] << 8); }
void Put16(MemImage& img, int x, int y, uint16_t v) {
  img.At(x, y)[0] = uint8_t(v);
  img.At(x, y)[1] = uint8_t(v >> 8);
}
int32_t Z(MemImage& img, int x, int y) {
  int32_t v;
  std::memcpy(&v, img.At(x, y), 4);
  return v;
}
void PutZ(MemImage& img, int x, int y, int32_t v) { std::memcpy(img.At(x, y), &v, 4); }

// A plain image whose bounds are a box inside it, recording its locks.
class BoxImage : public MemImage {
 public:
  using MemImage::MemImage;
  imgRect box{0, 0, 0, 0};
  std::vector<imgRect> lockRects;
  std::vector<int> lockModes;
  imgRect* GetBounds(imgRect* out) override {
    *out = box;
    return out;
  }
  void Lock(const imgRect* rect, int mode) override {
    if (!data) {
      imgRect r;
      GetRect(rect, &r, mode);
      lockRects.push_back(r);
      lockModes.push_back(mode);
    }
    MemImage::Lock(rect, mode);
  }
};

}  // namespace

TEST_F(Draw, NullRectangleDrawsTheBoundsAtTheirCorner) {
  BoxImage src(20, 20, pel_FMT_P8, nullptr);
  src.box = {5, 3, 10, 10};
  palCTy pal;
  src.pelFmt.palette = nullptr;
  for (int i = 0; i < 400; ++i) src.pels[i] = uint8_t(i);
  MemImage dst(40, 40, pel_FMT_P8, &pal);
  src.DrawEx(&dst, 2, 4, nullptr, nullptr);  // null parameters: a plain copy
  // No palette on the source and one on the target: refused.
  EXPECT_EQ(reports.Texts(), std::vector<std::string>{"imgCTy::Draw: This is not impelmetned yet"});
  for (auto b : dst.pels) ASSERT_EQ(b, 0);

  src.pelFmt.palette = &pal;
  src.DrawEx(&dst, 2, 4, nullptr, nullptr);
  src.pelFmt.palette = nullptr;
  EXPECT_EQ(*dst.At(7, 7), *src.At(5, 3));
  EXPECT_EQ(*dst.At(16, 16), *src.At(14, 12));
  EXPECT_EQ(*dst.At(6, 7), 0);
  EXPECT_EQ(*dst.At(17, 16), 0);
  EXPECT_EQ(src.lockRects.back().x, 5);
  EXPECT_EQ(src.lockModes.back(), img_LOCK_READ);
}

TEST_F(Draw, LocksSourceMapsAndTargetWhereTheyBelong) {
  BoxImage src(40, 30, pel_FMT_R5G6B5), dst(200, 200, pel_FMT_R5G6B5);
  BoxImage srcZ(40, 30, pel_FMT_FIXED16_16), dstZ(40, 30, pel_FMT_FIXED16_16);
  const imgRect whole{0, 0, 40, 30};
  const imgRect part{1, 1, 2, 2};
  src.Lock(&part, img_LOCK_RW);  // left locked by the caller
  dst.Lock(nullptr, img_LOCK_RW);
  imgDrawPrm prm;
  prm.mode = dm_ADD;
  prm.srcDepth = &srcZ;
  prm.dstDepth = &dstZ;
  src.DrawEx(&dst, 100, 100, &whole, &prm);
  ASSERT_EQ(src.lockRects.size(), 2u);
  EXPECT_EQ(src.lockRects[1].x, 0);
  EXPECT_EQ(src.lockRects[1].w, 40);
  EXPECT_EQ(src.lockModes[1], img_LOCK_READ);
  EXPECT_EQ(dst.lockRects.back().x, 100);
  EXPECT_EQ(dst.lockRects.back().h, 30);
  EXPECT_EQ(dst.lockModes.back(), img_LOCK_RW);
  ASSERT_EQ(dstZ.lockRects.size(), 1u);
  EXPECT_EQ(dstZ.lockRects[0].x, 0);  // source coordinates, not the target's
  EXPECT_EQ(dstZ.lockModes[0], img_LOCK_RW);
  EXPECT_EQ(srcZ.lockModes[0], img_LOCK_READ);
  EXPECT_EQ(src.data, nullptr);
  EXPECT_EQ(dst.data, nullptr);
  EXPECT_EQ(dstZ.data, nullptr);
}

TEST_F(Draw, ReportTexts) {
  palCTy pal;
  const uint8_t rec[4] = {1, 2, 3, 0};
  pal.SetEntries(rec, 1);
  MemImage p8(4, 4, pel_FMT_P8, &pal);
  for (int kind : {pel_FMT_X4R4G4B4, pel_FMT_FIXED16_16}) {
    MemImage dst(4, 4, kind);
    p8.Draw(&dst, 0, 0, nullptr);
    EXPECT_EQ(reports.Texts(), std::vector<std::string>{"palCTy::BuildTbl: not impelmetned yet"});
    for (auto b : dst.pels) EXPECT_EQ(b, 0);
  }
  // No back end installed.
  imgSetDrawExHook(nullptr);
  MemImage a(2, 2, pel_FMT_R8G8B8), b(2, 2, pel_FMT_R8G8B8);
  a.Draw(&b, 0, 0, nullptr);
  EXPECT_EQ(reports.Texts(), std::vector<std::string>{"imgCTy::Draw: This is not impelmetned yet"});
  blitInstall();
  a.Draw(&b, 0, 0, nullptr);
  EXPECT_TRUE(reports.Texts().empty());
}

TEST_F(Draw, WorkedPels) {
  // R8G8B8 0x56, 0x34, 0x12 copied onto the 16-bit kinds.
  MemImage s24(1, 1, pel_FMT_R8G8B8);
  s24.pels = {0x56, 0x34, 0x12};
  struct {
    int kind;
    uint16_t before, after;
  } copies[] = {{pel_FMT_X1R5G5B5, 0x0000, 0x08CA}, {pel_FMT_X1R5G5B5, 0x8000, 0x88CA},
                {pel_FMT_A1R5G5B5, 0x0000, 0x88CA}, {pel_FMT_R5G6B5, 0xFFFF, 0x11AA}};
  for (auto& c : copies) {
    MemImage d(1, 1, c.kind);
    Put16(d, 0, 0, c.before);
    s24.Draw(&d, 0, 0, nullptr);
    EXPECT_EQ(W16(d, 0, 0), c.after) << c.kind;
  }
  // 32-bit byte 3 onto A1R5G5B5 and 32-bit targets.
  MemImage s32(1, 1, pel_FMT_A8R8G8B8);
  s32.pels = {0x56, 0x34, 0x12, 0x7F};
  MemImage d1555(1, 1, pel_FMT_A1R5G5B5);
  s32.Draw(&d1555, 0, 0, nullptr);
  EXPECT_EQ(W16(d1555, 0, 0), 0x08CA);
  s32.pels[3] = 0x80;
  s32.Draw(&d1555, 0, 0, nullptr);
  EXPECT_EQ(W16(d1555, 0, 0), 0x88CA);
  // A1R5G5B5 copied and blended onto a 32-bit pel and onto A1R5G5B5.
  MemImage s1555(1, 1, pel_FMT_A1R5G5B5), d32(1, 1, pel_FMT_X8R8G8B8);
  Put16(s1555, 0, 0, 0x7FFF);
  d32.pels = {1, 2, 3, 0x5A};
  s1555.Draw(&d32, 0, 0, nullptr);
  EXPECT_EQ(d32.pels, (std::vector<uint8_t>{248, 248, 248, 0}));
  Put16(d1555, 0, 0, 0x8000);
  s1555.Draw(&d1555, 0, 0, nullptr);
  EXPECT_EQ(W16(d1555, 0, 0), 0x7FFF);
  Put16(d1555, 0, 0, 0x8000);
  imgDrawPrm blend;
  blend.mode = dm_BLEND;
  blend.k = 256;
  s1555.DrawEx(&d1555, 0, 0, nullptr, &blend);
  EXPECT_EQ(W16(d1555, 0, 0), 0xFFFF);
  // R5G6B5 full green onto the 5-5-5 kinds.
  MemImage s565(1, 1, pel_FMT_R5G6B5), d555(1, 1, pel_FMT_X1R5G5B5);
  Put16(s565, 0, 0, 0x07E0);
  Put16(d555, 0, 0, 0x8000);
  s565.Draw(&d555, 0, 0, nullptr);
  EXPECT_EQ(W16(d555, 0, 0), 0x83E0);
  // Blend of d = s = 1 with k = 128: 0 onto R8G8B8, 1 onto 32-bit from 32-bit.
  MemImage one24(1, 1, pel_FMT_R8G8B8), to24(1, 1, pel_FMT_R8G8B8), one32(1, 1, pel_FMT_X8R8G8B8),
      to32(1, 1, pel_FMT_X8R8G8B8);
  one24.pels = {1, 1, 1};
  to24.pels = {1, 1, 1};
  one32.pels = {1, 1, 1, 9};
  to32.pels = {1, 1, 1, 7};
  blend.k = 128;
  one24.DrawEx(&to24, 0, 0, nullptr, &blend);
  one32.DrawEx(&to32, 0, 0, nullptr, &blend);
  EXPECT_EQ(to24.pels, (std::vector<uint8_t>{0, 0, 0}));
  EXPECT_EQ(to32.pels, (std::vector<uint8_t>{1, 1, 1, 7}));
  // Modulate2x onto 32-bit: no doubling from 32-bit sources, doubling from 24-bit ones.
  imgDrawPrm mod2;
  mod2.mode = dm_MODULATE2X;
  one32.pels = {200, 200, 200, 0};
  to32.pels = {200, 200, 200, 0};
  one32.DrawEx(&to32, 0, 0, nullptr, &mod2);
  EXPECT_EQ(to32.pels[0], 156);
  one24.pels = {200, 200, 200};
  to32.pels = {200, 200, 200, 0};
  one24.DrawEx(&to32, 0, 0, nullptr, &mod2);
  EXPECT_EQ(to32.pels[0], 255);
}

TEST_F(Draw, WorkedKeys) {
  // A1R5G5B5: key colour 0, 0, 0 is the word 0x8000.
  MemImage s(3, 1, pel_FMT_A1R5G5B5), d(3, 1, pel_FMT_A1R5G5B5);
  const uint8_t black[4] = {0, 0, 0, 0};
  s.SetColorKeyRGB(black);
  Put16(s, 0, 0, 0x8000);
  Put16(s, 1, 0, 0x0000);
  Put16(s, 2, 0, 0x0001);
  for (int x = 0; x < 3; ++x) Put16(d, x, 0, 0x1234);
  s.Draw(&d, 0, 0, nullptr);
  EXPECT_EQ(W16(d, 0, 0), 0x1234);
  EXPECT_EQ(W16(d, 1, 0), 0x0000);
  EXPECT_EQ(W16(d, 2, 0), 0x0001);
  // X1R5G5B5: bit 15 takes no part; key 7, 7, 7 packs alike.
  MemImage x(3, 1, pel_FMT_X1R5G5B5), xd(3, 1, pel_FMT_X1R5G5B5);
  const uint8_t sevens[4] = {7, 7, 7, 0};
  x.SetColorKeyRGB(sevens);
  Put16(x, 0, 0, 0x8000);
  Put16(x, 1, 0, 0x0000);
  Put16(x, 2, 0, 0x0001);
  for (int i = 0; i < 3; ++i) Put16(xd, i, 0, 0x1234);
  x.Draw(&xd, 0, 0, nullptr);
  EXPECT_EQ(W16(xd, 0, 0), 0x1234);
  EXPECT_EQ(W16(xd, 1, 0), 0x1234);
  EXPECT_EQ(W16(xd, 2, 0), 0x0001);
  // Palettised onto 32-bit: the key's fourth byte takes part.
  palCTy pal;
  const uint8_t rec[4] = {10, 20, 30, 0};
  pal.SetEntries(rec, 1);
  MemImage p(1, 1, pel_FMT_P8, &pal), t(1, 1, pel_FMT_A8R8G8B8);
  const uint8_t k254[4] = {10, 20, 30, 254};
  p.SetColorKeyRGB(k254);
  p.Draw(&t, 0, 0, nullptr);
  EXPECT_EQ(t.pels, (std::vector<uint8_t>{10, 20, 30, 255}));
}

TEST_F(Draw, DepthBeforeKey) {
  MemImage s(3, 1, pel_FMT_R8G8B8), d(3, 1, pel_FMT_R8G8B8), sz(3, 1, pel_FMT_FIXED16_16),
      dz(3, 1, pel_FMT_FIXED16_16);
  s.pels = {9, 9, 9, 1, 2, 3, 4, 5, 6};
  const uint8_t key[4] = {9, 9, 9, 0};
  s.SetColorKeyRGB(key);
  // Pel 0 is key-coloured and wins: depth raised, pel kept. Pel 1 ties: kept.
  // Pel 2: -1 over -2 wins.
  PutZ(sz, 0, 0, 7), PutZ(dz, 0, 0, 3);
  PutZ(sz, 1, 0, 5), PutZ(dz, 1, 0, 5);
  PutZ(sz, 2, 0, -1), PutZ(dz, 2, 0, -2);
  imgDrawPrm prm;
  prm.srcDepth = &sz;
  prm.dstDepth = &dz;
  s.DrawEx(&d, 0, 0, nullptr, &prm);
  EXPECT_EQ(d.pels, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 4, 5, 6}));
  EXPECT_EQ(Z(dz, 0, 0), 7);
  EXPECT_EQ(Z(dz, 1, 0), 5);
  EXPECT_EQ(Z(dz, 2, 0), -1);
}

TEST_F(Draw, ScaledColumns) {
  MemImage s(16, 1, pel_FMT_P8), d(8, 1, pel_FMT_P8);
  palCTy pal;
  s.pelFmt.palette = d.pelFmt.palette = &pal;
  for (int i = 0; i < 16; ++i) s.pels[i] = uint8_t(i);
  imgDrawPrm prm;
  prm.stretch = 1;
  prm.sx = 0.5f;
  const imgRect r{2, 0, 4, 1};
  s.DrawEx(&d, -2, 0, &r, &prm);
  EXPECT_EQ(std::vector<uint8_t>(d.pels.begin(), d.pels.begin() + 4), (std::vector<uint8_t>{4, 6, 8, 10}));
  prm.sx = 3.0f;
  const imgRect r3{0, 0, 8, 1};
  s.DrawEx(&d, 0, 0, &r3, &prm);
  EXPECT_EQ(d.pels, (std::vector<uint8_t>{0, 0, 0, 0, 1, 1, 1, 2}));
  s.pelFmt.palette = d.pelFmt.palette = nullptr;
  EXPECT_EQ(blit::scaleStep(3.0f), 21845u);
  EXPECT_EQ(blit::scaleStep(2.0f), 32768u);
  EXPECT_EQ(blit::scaleStep(0.5f), 131072u);
}

// Above a scale of 65536 the 16.16 step truncates to 0: every target pel
// shows source pel (0, 0), for direct-colour and palettised sources alike.
TEST_F(Draw, ScalesAbove65536SampleThePelAtTheOrigin) {
  struct StepCase {
    float scale;
    bool drawn;
    uint32_t step;
  };
  const StepCase steps[] = {{65536.0f, true, 1}, {40000.0f, true, 1}, {65537.0f, true, 0}, {1e6f, true, 0},
                            {3.4e38f, true, 0},  {1e-9f, false, 0},   {0.0f, false, 0},    {-2.0f, false, 0}};
  for (const StepCase& c : steps) {
    uint32_t step = 77;
    EXPECT_EQ(imgScaleStep(c.scale, &step), c.drawn) << c.scale;
    EXPECT_EQ(step, c.step) << c.scale;
  }

  palCTy pal;
  const uint8_t entries[8] = {1, 2, 3, 0, 4, 5, 6, 0};
  pal.SetEntries(entries, 2);
  MemImage p8(3, 2, pel_FMT_P8, &pal);
  p8.pels = {0, 1, 1, 1, 1, 1};
  MemImage rgb(3, 2, pel_FMT_R8G8B8);
  for (size_t i = 0; i < rgb.pels.size(); ++i) rgb.pels[i] = uint8_t(10 + i);
  for (MemImage* src : {&p8, &rgb}) {
    for (int mode : {dm_COPY, dm_STRETCH}) {
      MemImage d(5, 4, pel_FMT_R8G8B8);
      imgDrawPrm prm;
      prm.mode = mode;
      prm.stretch = mode == dm_COPY;
      prm.sx = 1e6f;
      prm.sy = 70000.0f;
      const imgRect r{7, 3, 5, 4};  // far into the scaled image
      src->DrawEx(&d, -7, -3, &r, &prm);
      const uint8_t* want = src == &p8 ? entries : rgb.pels.data();
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
          EXPECT_EQ(std::vector<uint8_t>(d.At(x, y), d.At(x, y) + 3), std::vector<uint8_t>(want, want + 3))
              << x << "," << y << " mode " << mode;
    }
  }
  EXPECT_TRUE(reports.Texts().empty());
}

// A scaled image may reach past the int range: with a step of 1 its
// positions run to 2^32 (source pel 65535). Drawn at INT_MIN, the target's
// first column and row show position 2^31, source pel 32768, and nothing
// past the rectangle is written.
TEST_F(Draw, ScaledPositionsPastTheIntRangeReachTheTarget) {
  constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
  imgDrawPrm prm;
  prm.stretch = 1;
  const uint8_t want[3] = {7, 8, 9};

  MemImage wide(32769, 1, pel_FMT_R8G8B8);
  std::memcpy(wide.At(32768, 0), want, 3);
  std::memset(wide.At(32767, 0), 0x55, 3);
  prm.sx = 65536.0f;  // step 1
  prm.sy = 1.0f;
  MemImage d(3, 2, pel_FMT_R8G8B8);
  const imgRect across{2, 0, kMax, 1};  // positions 2 .. 2^31 + 1
  wide.DrawEx(&d, kMin, 0, &across, &prm);
  EXPECT_EQ(std::vector<uint8_t>(d.At(0, 0), d.At(0, 0) + 3), std::vector<uint8_t>(want, want + 3));
  for (int x = 1; x < 3; ++x) EXPECT_EQ(*d.At(x, 0), 0) << x;
  for (int x = 0; x < 3; ++x) EXPECT_EQ(*d.At(x, 1), 0) << x;

  MemImage tall(1, 32769, pel_FMT_R8G8B8);
  std::memcpy(tall.At(0, 32768), want, 3);
  std::memset(tall.At(0, 32767), 0x55, 3);
  prm.sx = 1.0f;
  prm.sy = 65536.0f;
  MemImage e(2, 3, pel_FMT_R8G8B8);
  const imgRect down{0, 2, 1, kMax};
  tall.DrawEx(&e, 0, kMin, &down, &prm);
  EXPECT_EQ(std::vector<uint8_t>(e.At(0, 0), e.At(0, 0) + 3), std::vector<uint8_t>(want, want + 3));
  for (int y = 1; y < 3; ++y) EXPECT_EQ(*e.At(0, y), 0) << y;
  for (int y = 0; y < 3; ++y) EXPECT_EQ(*e.At(1, y), 0) << y;
  EXPECT_TRUE(reports.Texts().empty());
}

// The reports of a draw come before its empty-rectangle and refused-scale
// exits: an unsupported pair is named however little would be drawn.
TEST_F(Draw, ReportsComeBeforeEmptyAndRefusedDraws) {
  palCTy pal;
  const uint8_t entry[4] = {1, 2, 3, 0};
  pal.SetEntries(entry, 1);
  imgDrawPrm refused;
  refused.stretch = 1;
  refused.sx = 0.0f;
  const imgRect none{0, 0, 0, 0};
  struct Exit {
    const char* what;
    int x;
    const imgRect* rect;
    const imgDrawPrm* prm;
  };
  const imgDrawPrm plain;
  const Exit exits[] = {{"outside the target", 100, nullptr, &plain}, {"empty rectangle", 0, &none, &plain},
                        {"refused scale", 0, nullptr, &refused}};
  for (const Exit& e : exits) {
    SCOPED_TRACE(e.what);
    MemImage p8(4, 4, pel_FMT_P8, &pal), fixed(4, 4, pel_FMT_FIXED16_16);
    p8.DrawEx(&fixed, e.x, 0, e.rect, e.prm);
    EXPECT_EQ(reports.Texts(), std::vector<std::string>{"palCTy::BuildTbl: not impelmetned yet"});
    p8.DrawEx(&fixed, e.x, 0, e.rect, e.prm);  // the table is kept: no second report
    EXPECT_TRUE(reports.Texts().empty());
    for (auto b : fixed.pels) EXPECT_EQ(b, 0);

    MemImage rgb(4, 4, pel_FMT_R8G8B8), indexed(4, 4, pel_FMT_P8, &pal);
    rgb.DrawEx(&indexed, e.x, 0, e.rect, e.prm);
    EXPECT_EQ(reports.Texts(), std::vector<std::string>{"imgCTy::Draw: This is not impelmetned yet"});
    EXPECT_EQ(p8.data, nullptr);
    EXPECT_EQ(fixed.data, nullptr);
  }
}

// ---- mends ----------------------------------------------------------------

namespace {
// A draw into a big target (where everything fits) cropped to the small
// target's place must equal the draw into the small target.
void expectClipped(int kind, int x, int y, imgRect rect, imgDrawPrm prm) {
  MemImage src(12, 9, kind);
  for (size_t i = 0; i < src.pels.size(); ++i) src.pels[i] = uint8_t(i * 37 + 11);
  MemImage small(10, 8, kind), big(200, 200, kind);
  for (size_t i = 0; i < small.pels.size(); ++i) small.pels[i] = uint8_t(i * 13);
  const int ox = 100, oy = 100;
  for (int yy = 0; yy < 8; ++yy)
    std::memcpy(big.At(ox, oy + yy), small.At(0, yy), size_t(10) * small.BytesPerPel());
  src.DrawEx(&small, x, y, &rect, &prm);
  // In the big image, only pels the source holds are drawn.
  imgRect inside = rect;
  if (!prm.stretch && prm.mode != dm_STRETCH) {
    const int x0 = std::max(rect.x, 0), y0 = std::max(rect.y, 0);
    const int x1 = std::min(rect.x + rect.w, 12), y1 = std::min(rect.y + rect.h, 9);
    inside = {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
  }
  src.DrawEx(&big, ox + x, oy + y, &inside, &prm);
  for (int yy = 0; yy < 8; ++yy)
    ASSERT_EQ(std::memcmp(big.At(ox, oy + yy), small.At(0, yy), size_t(10) * small.BytesPerPel()), 0)
        << "row " << yy;
}
}  // namespace

TEST_F(Draw, DrawsAreHeldToTargetAndSource) {
  imgDrawPrm copy, add, scaled;
  add.mode = dm_ADD;
  scaled.stretch = 1;
  scaled.sx = 2.0f;
  scaled.sy = 0.5f;
  struct {
    int x, y;
    imgRect rect;
  } cases[] = {
      {-3, -2, {0, 0, 12, 9}}, {5, 4, {0, 0, 12, 9}}, {0, 0, {-4, -3, 8, 8}},  {2, 1, {6, 5, 20, 20}},
      {-20, 0, {0, 0, 12, 9}}, {0, 0, {0, 0, 0, 5}},  {0, 0, {3, 3, -2, 4}}, {8, 7, {1, 1, 5, 5}},
  };
  for (int kind : {pel_FMT_R8G8B8, pel_FMT_X8R8G8B8, pel_FMT_R5G6B5}) {
    for (auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << kind << " at " << c.x << "," << c.y);
      expectClipped(kind, c.x, c.y, c.rect, copy);
      expectClipped(kind, c.x, c.y, c.rect, add);
    }
  }
  // A scaled draw whose samples would pass the source's edge stops there.
  MemImage src(4, 4, pel_FMT_X8R8G8B8), dst(32, 32, pel_FMT_X8R8G8B8);
  for (auto& b : src.pels) b = 0xEE;
  scaled.sx = scaled.sy = 2.0f;
  const imgRect big{-3, 0, 30, 30};
  src.DrawEx(&dst, 3, 0, &big, &scaled);
  EXPECT_EQ(dst.At(3, 0)[0], 0xEE);
  EXPECT_EQ(dst.At(10, 7)[0], 0xEE);
  EXPECT_EQ(dst.At(11, 7)[0], 0);  // scaled column 8 would sample source column 4
  EXPECT_EQ(dst.At(10, 8)[0], 0);
  EXPECT_EQ(dst.At(2, 0)[0], 0);  // negative scaled positions are not drawn
}

TEST_F(Draw, FactorsAreHeldTo0To256) {
  MemImage s(1, 1, pel_FMT_R8G8B8), d(1, 1, pel_FMT_R8G8B8);
  s.pels = {200, 100, 0};
  imgDrawPrm prm;
  prm.mode = dm_BLEND;
  prm.k = 300;
  d.pels = {10, 10, 10};
  s.DrawEx(&d, 0, 0, nullptr, &prm);
  EXPECT_EQ(d.pels, (std::vector<uint8_t>{200, 100, 0}));
  prm.k = -5;
  d.pels = {10, 10, 10};
  s.DrawEx(&d, 0, 0, nullptr, &prm);
  EXPECT_EQ(d.pels, (std::vector<uint8_t>{10, 10, 10}));
}

TEST_F(Draw, MissingMapsAndBadScalesDrawNothing) {
  MemImage s(2, 2, pel_FMT_R5G6B5), d(2, 2, pel_FMT_R5G6B5), z(2, 2, pel_FMT_FIXED16_16);
  for (auto& b : s.pels) b = 0xAB;
  imgDrawPrm map;
  map.mode = dm_BLEND_MAP;
  s.DrawEx(&d, 0, 0, nullptr, &map);
  imgDrawPrm oneDepth;
  oneDepth.mode = dm_ADD;
  oneDepth.srcDepth = &z;
  PutZ(z, 0, 0, 1);
  s.DrawEx(&d, 0, 0, nullptr, &oneDepth);
  for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    1e-9f}) {
    imgDrawPrm prm;
    prm.stretch = 1;
    prm.sx = bad;
    s.DrawEx(&d, 0, 0, nullptr, &prm);
    prm.sx = 1.0f;
    prm.sy = bad;
    s.DrawEx(&d, 0, 0, nullptr, &prm);
  }
  for (auto b : d.pels) EXPECT_EQ(b, 0);
  EXPECT_EQ(s.data, nullptr);
  // Depth maps that a cell does not read need not be given in pairs.
  imgDrawPrm blend;
  blend.mode = dm_BLEND;
  blend.k = 256;
  blend.srcDepth = &z;
  s.DrawEx(&d, 0, 0, nullptr, &blend);
  EXPECT_EQ(d.pels, s.pels);
}

TEST_F(Draw, OntoItselfReadsTheOldPels) {
  for (int kind : {pel_FMT_R8G8B8, pel_FMT_X8R8G8B8, pel_FMT_R5G6B5}) {
    MemImage img(9, 7, kind);
    for (size_t i = 0; i < img.pels.size(); ++i) img.pels[i] = uint8_t(i * 29 + 3);
    MemImage copy(img);
    for (int mode : {dm_COPY, dm_ADD}) {
      imgDrawPrm prm;
      prm.mode = mode;
      const imgRect r{1, 1, 6, 5};
      copy.DrawEx(&img, 1, 1, &r, &prm);  // from the unchanged copy
      MemImage self(copy);
      self.DrawEx(&self, 1, 1, &r, &prm);  // overlapping: shifted by (1, 1)
      EXPECT_EQ(self.pels, img.pels) << kind << " " << mode;
      img.pels = copy.pels;
    }
  }
}

TEST_F(Draw, ShortPalettesAndPelsAtTheBufferEnd) {
  palCTy pal;
  const uint8_t recs[8] = {1, 2, 3, 0, 4, 5, 6, 0};
  pal.SetEntries(recs, 2);
  MemImage p(2, 1, pel_FMT_P8, &pal), d(2, 1, pel_FMT_R8G8B8);
  p.pels = {1, 200};  // 200 lies past the palette: a zero entry
  d.pels = {9, 9, 9, 9, 9, 9};
  p.Draw(&d, 0, 0, nullptr);
  EXPECT_EQ(d.pels, (std::vector<uint8_t>{4, 5, 6, 0, 0, 0}));
  // 3-byte pels at the very end of exactly sized buffers, keyed and blended.
  MemImage s(3, 1, pel_FMT_R8G8B8), t(3, 1, pel_FMT_R8G8B8);
  s.pels = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const uint8_t key[4] = {4, 5, 6, 0};
  s.SetColorKeyRGB(key);
  imgDrawPrm blend;
  blend.mode = dm_BLEND;
  blend.k = 256;
  s.DrawEx(&t, 0, 0, nullptr, &blend);
  EXPECT_EQ(t.pels, (std::vector<uint8_t>{1, 2, 3, 0, 0, 0, 7, 8, 9}));
}

TEST_F(Draw, MapsLeftLockedByTheCallerAreLockedAgainOverTheSourceRectangle) {
  // 8 x 8 maps whose top-left 4 x 4 pels belong to the drawn 4 x 4 source;
  // the caller left each map locked at (2, 2), where other values lie.
  MemImage s(4, 4, pel_FMT_R8G8B8), d(4, 4, pel_FMT_R8G8B8);
  MemImage sz(8, 8, pel_FMT_FIXED16_16), dz(8, 8, pel_FMT_FIXED16_16), alpha(8, 8, pel_FMT_P8);
  for (auto& b : s.pels) b = 100;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool in = x < 4 && y < 4;
      PutZ(sz, x, y, in ? 5 : -100);
      PutZ(dz, x, y, in ? 0 : 100);
      *alpha.At(x, y) = in ? 128 : 0;
    }
  const imgRect callerRect{2, 2, 6, 6};

  imgDrawPrm add;
  add.mode = dm_ADD;
  add.srcDepth = &sz;
  add.dstDepth = &dz;
  sz.Lock(&callerRect, img_LOCK_READ);
  dz.Lock(&callerRect, img_LOCK_RW);
  s.DrawEx(&d, 0, 0, nullptr, &add);
  for (auto b : d.pels) ASSERT_EQ(b, 100);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Z(dz, x, y), 5) << x << "," << y;
  EXPECT_EQ(Z(dz, 4, 4), 100);
  EXPECT_EQ(sz.data, nullptr);
  EXPECT_EQ(dz.data, nullptr);

  imgDrawPrm map;
  map.mode = dm_BLEND_MAP;
  map.alphaMap = &alpha;
  for (auto& b : d.pels) b = 0;
  alpha.Lock(&callerRect, img_LOCK_READ);
  s.DrawEx(&d, 0, 0, nullptr, &map);
  for (auto b : d.pels) ASSERT_EQ(b, 50);  // (100 * 128) >> 8
  EXPECT_EQ(alpha.data, nullptr);
}
