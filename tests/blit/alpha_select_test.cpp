// Kernel selection of the alpha-run drawing without pixels, and the draw
// entry: lock order, palettised targets, modes without kernels, null
// rectangles, clipping, refused scales and the scaled walk's positions.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "blit/alpha_draw.h"
#include "blit/alpha_levels.h"
#include "blit/blit.h"
#include "gfx/image_fixtures.h"

namespace {

// Gives the name of the kernel `alphaKernelSelect` picks, or "none" when it returns null, so the
// tables below can compare plain strings.
std::string Selected(int target, int premul, int stretch, int mode, int colorKind) {
  const blit::AlphaKernel* k = blit::alphaKernelSelect(target, premul, stretch, mode, colorKind);
  return k ? k->name : "none";
}

// Each row pins one cell: target format, premultiplied flag, stretch flag, draw mode and colour
// kind, and the kernel name it must select. The last row passes stretch 7, so any nonzero stretch
// counts as scaled, and the dm_STRETCH rows select Scaled kernels even with stretch 0.
TEST(AlphaSelect, NamesByTargetKindPremulScaleModeAndColourKind) {
  struct Row {
    int target, premul, stretch, mode, colorKind;
    const char* name;
  } rows[] = {
      {pel_FMT_R8G8B8, 0, 0, dm_COPY, 1, "drawAlphaRuns24To24Copy"},
      {pel_FMT_R8G8B8, 0, 1, dm_ALPHA, 1, "drawAlphaRuns24To24AlphaScaled"},
      {pel_FMT_R8G8B8, 1, 0, dm_COPY, 1, "drawAlphaRuns24To24CopyPremul"},
      {pel_FMT_A1R5G5B5, 0, 0, dm_COPY, 1, "drawAlphaRuns24To1555Copy"},
      {pel_FMT_X8R8G8B8, 1, 1, dm_ALPHA, 4, "drawAlphaRuns565To32AlphaPremulScaled"},
      {pel_FMT_X8R8G8B8, 0, 0, dm_COPY, 2, "drawAlphaRuns32To32Copy"},
      {pel_FMT_A8R8G8B8, 0, 0, dm_ALPHA, 1, "drawAlphaRuns24To32AAlpha"},
      {pel_FMT_A8R8G8B8, 1, 0, dm_COPY, 2, "drawAlphaRuns32To32ACopyPremul"},
      {pel_FMT_A8R8G8B8, 1, 1, dm_ALPHA_K, 4, "drawAlphaRuns565To32AAlphaKPremulScaled"},
      {pel_FMT_R5G6B5, 0, 0, dm_ALPHA, 2, "drawAlphaRuns32To565Alpha"},
      {pel_FMT_R5G6B5, 1, 1, dm_COPY, 1, "drawAlphaRuns24To565CopyPremulScaled"},
      {pel_FMT_X1R5G5B5, 0, 0, dm_ALPHA, 2, "drawAlphaRuns32To555Alpha"},
      {pel_FMT_X1R5G5B5, 1, 0, dm_ADD, 5, "drawAlphaRuns555To555AddPremul"},
      {pel_FMT_X1R5G5B5, 0, 0, dm_ALPHA_K, 5, "drawAlphaRuns555To555AlphaK"},
      // dm_STRETCH always walks scaled, as the Alpha kernels.
      {pel_FMT_X1R5G5B5, 0, 0, dm_STRETCH, 1, "drawAlphaRuns24To555AlphaScaled"},
      {pel_FMT_R5G6B5, 1, 1, dm_STRETCH, 5, "drawAlphaRuns555To565AlphaPremulScaled"},
      {pel_FMT_R8G8B8, 0, 7, dm_ADD, 2, "drawAlphaRuns32To24AddScaled"},
  };
  for (const Row& r : rows) EXPECT_EQ(Selected(r.target, r.premul, r.stretch, r.mode, r.colorKind), r.name);
}

// None of these raw mode numbers selects a kernel, scaled or unscaled. The same holds for target
// kinds outside the six formats and for colour kinds other than 1, 2, 4 and 5.
TEST(AlphaSelect, ModesKindsAndColourKindsWithoutKernel) {
  for (int mode : {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 16, 99, -1})
    for (int stretch : {0, 1}) EXPECT_EQ(Selected(pel_FMT_R5G6B5, 0, stretch, mode, 1), "none") << mode;
  for (int kind : {0, 7, 8, 9, 10, -3}) EXPECT_EQ(Selected(kind, 0, 0, dm_ALPHA, 1), "none") << kind;
  for (int colorKind : {0, 3, 6, 9}) EXPECT_EQ(Selected(pel_FMT_R5G6B5, 0, 0, dm_ALPHA, colorKind), "none");
  // `alphaModeGroup` gives dm_STRETCH the Alpha group only for a scaled draw. The table above
  // shows that the selector still reaches an AlphaScaled kernel with stretch 0.
  EXPECT_EQ(blit::alphaModeGroup(dm_STRETCH, false), -1);
  EXPECT_EQ(blit::alphaModeGroup(dm_STRETCH, true), int(blit::AlphaGroup::Alpha));
}

// The grid has 384 cells: 6 targets × 4 colour kinds × 4 groups × 2 premultiplied × 2 scaled. Each
// cell must have a name of the regex's form, and no name or function may be shared between cells.
TEST(AlphaSelect, EveryKernelHasOneNameAndOneCell) {
  ASSERT_EQ(blit::alphaKernelCount(), 384);
  const std::regex form("drawAlphaRuns(24|32|565|555)To(24|32|32A|565|555|1555)(Copy|Add|Alpha|AlphaK)(Premul)?(Scaled)?");
  std::set<std::string> names;
  std::set<void*> fns;
  for (int i = 0; i < 384; ++i) {
    const blit::AlphaKernel* k = blit::alphaKernelAt(i);
    ASSERT_NE(k, nullptr);
    EXPECT_TRUE(std::regex_match(k->name, form)) << k->name;
    names.insert(k->name);
    fns.insert(reinterpret_cast<void*>(k->fn));
  }
  EXPECT_EQ(names.size(), 384u);
  EXPECT_EQ(fns.size(), 384u);
  // Indices outside 0 .. 383 give null rather than a kernel.
  EXPECT_EQ(blit::alphaKernelAt(384), nullptr);
  EXPECT_EQ(blit::alphaKernelAt(-1), nullptr);
}

// The draws start at the highest level the processor runs; a level asked
// for is held to 1 .. that. Every level keeps the names and cells; a cell
// runs a kernel of its own at level 2 only where it has wide steps there.
TEST(AlphaSelect, LevelsKeepTheGridAndChangeOnlyTheWideCells) {
  // The level starts at the highest the processor runs. `alphaSetSimdLevel` returns the level
  // actually put in effect, so asking for 0 gives 1.
  const int max = blit::alphaSimdLevelMax();
  ASSERT_GE(max, 1);
  EXPECT_EQ(blit::alphaSimdLevel(), max);
  EXPECT_EQ(blit::alphaSetSimdLevel(0), 1);
  EXPECT_EQ(blit::alphaSimdLevel(), 1);
  std::vector<std::string> names;
  std::vector<blit::AlphaKernelFn> level1;
  for (int i = 0; i < blit::alphaKernelCount(); ++i) {
    names.push_back(blit::alphaKernelAt(i)->name);
    level1.push_back(blit::alphaKernelAt(i)->fn);
  }
  // Asking past the maximum clamps to it, which also restores the starting level that the final
  // check expects.
  EXPECT_EQ(blit::alphaSetSimdLevel(max + 1), max);
  int own = 0;
  for (int i = 0; i < blit::alphaKernelCount(); ++i) {
    const blit::AlphaKernel* k = blit::alphaKernelAt(i);
    EXPECT_EQ(k->name, names[i]);
    // Index layout, lowest bit scaled: for example i = 150 gives t = 2 (A8R8G8B8), s = 9 % 4 = 1
    // (colour kind 2), g = 37 % 4 = 1 (Add), premul = 75 % 2 = 1, unscaled.
    const int t = i / 64, s = (i / 16) % 4, g = (i / 4) % 4, premul = (i / 2) % 2;
    const int targets[] = {pel_FMT_R8G8B8, pel_FMT_X8R8G8B8, pel_FMT_A8R8G8B8,
                           pel_FMT_R5G6B5, pel_FMT_X1R5G5B5, pel_FMT_A1R5G5B5};
    const int kinds[] = {1, 2, 4, 5};
    const blit::AlphaPieces* p = blit::alphaPieces(max, targets[t], kinds[s], blit::AlphaGroup(g), premul);
    // A cell may have a kernel differing from its level-1 one only when a level above 1 exists and
    // that level's pieces for the cell have a wide step.
    const bool wide = max > 1 && p && (p->wideOpaque || p->wideTranslucent);
    EXPECT_EQ(k->fn != level1[i], wide) << k->name;
    own += wide;
  }
  // 96 = 3 targets × 4 colour kinds × 2 groups × 2 premultiplied × 2 scaled.
  if (max > 1) EXPECT_EQ(own, 3 * 4 * 2 * 2 * 2);  // Copy and Alpha onto three targets
  EXPECT_EQ(blit::alphaSimdLevel(), max);
}

// ---- the draw entry ------------------------------------------------------

class AlphaEntry : public ::testing::Test {
 protected:
  // Every draw test runs after `blitInstall()`.
  void SetUp() override { blitInstall(); }
};

// A 4 x 3 image: row 0 "....", row 1 "..ot", row 2 ".t.o" with distinct
// colours; its bounding box is {1, 1, 3, 2}.
std::unique_ptr<imgAlpha> Small() {
  auto img = std::make_unique<imgAlpha>();
  img->SetSize(4, 3, nullptr);
  // Row-major, one character per pel: 'o' has alpha 255, 't' has 150, '.' has 0. Pels 6, 7, 9 and
  // 11 are the visible ones.
  const char* rows = "......ot.t.o";
  std::vector<uint8_t> pels;
  for (int i = 0; i < 12; ++i) {
    const uint8_t a = rows[i] == 'o' ? 255 : rows[i] == 't' ? 150 : 0;
    // Pels are B, G, R, A, with colours derived from the index so that no two are equal. Pel 6,
    // for example, is (60, 106, 194, 255).
    pels.insert(pels.end(), {uint8_t(10 * i), uint8_t(100 + i), uint8_t(200 - i), a});
  }
  EXPECT_EQ(img->Encode(pels.data()), 0);
  return img;
}

// A palettised target is reported once and left untouched. Later draws onto it, even ones that
// would draw nothing, add no second report.
TEST_F(AlphaEntry, PalettisedTargetIsReportedOnceAndUntouched) {
  ReportRecorder rec;
  auto img = Small();
  palCTy pal;
  const uint32_t entries[] = {0, 0xFFFFFF};
  pal.SetEntries(entries, 2);
  MemImage target(8, 8, pel_FMT_P8, &pal);
  // Filling with 7 makes any write visible.
  for (auto& b : target.pels) b = 7;
  img->Draw(&target, 1, 1, nullptr);
  EXPECT_EQ(rec.Texts(), (std::vector<std::string>{"imgCTy::Draw: This is not impelmetned yet"}));
  EXPECT_EQ(target.pels, std::vector<uint8_t>(64, 7));
  EXPECT_EQ(target.data, nullptr);

  // Also when nothing would be drawn: outside the target, an empty
  // rectangle, a refused scale.
  img->Draw(&target, 100, 1, nullptr);
  EXPECT_EQ(rec.Texts(), (std::vector<std::string>{"imgCTy::Draw: This is not impelmetned yet"}));
  const imgRect none{0, 0, 0, 0};
  img->Draw(&target, 0, 0, &none);
  EXPECT_EQ(rec.Texts(), (std::vector<std::string>{"imgCTy::Draw: This is not impelmetned yet"}));
  imgDrawPrm refused;
  refused.mode = dm_ALPHA;
  refused.stretch = 1;
  // The NaN scale is refused, yet the draw still adds no second report.
  refused.sx = std::numeric_limits<float>::quiet_NaN();
  img->DrawEx(&target, 1, 1, nullptr, &refused);
  EXPECT_EQ(rec.Texts(), (std::vector<std::string>{"imgCTy::Draw: This is not impelmetned yet"}));
  EXPECT_EQ(target.pels, std::vector<uint8_t>(64, 7));
  EXPECT_EQ(target.data, nullptr);
}

// These modes have no kernel. The draw still takes exactly one lock and releases it (data is null
// again) but writes no pel.
TEST_F(AlphaEntry, ModesWithoutKernelLockAndUnlockButDrawNothing) {
  auto img = Small();
  for (int mode : {int(dm_BLEND), int(dm_NONE), int(dm_BLEND_MAP), 4, 8, 12, 16, -1}) {
    MemImage target(6, 5, pel_FMT_X8R8G8B8);
    imgDrawPrm prm;
    prm.mode = mode;
    img->DrawEx(&target, 1, 1, nullptr, &prm);
    EXPECT_EQ(target.pels, std::vector<uint8_t>(6 * 5 * 4, 0)) << mode;
    EXPECT_EQ(target.locks, 1);
    EXPECT_EQ(target.data, nullptr);
  }
  int kind3 = 3;
  // Colour kind 3 selects no kernel (see the selection test), so this draw writes nothing. The
  // next line after the draw restores kind 1 for the fixture.
  img->colorKind = kind3;  // a colour kind without kernels
  MemImage target(6, 5, pel_FMT_X8R8G8B8);
  img->Draw(&target, 0, 0, nullptr);
  EXPECT_EQ(target.pels, std::vector<uint8_t>(6 * 5 * 4, 0));
  img->colorKind = 1;
}

// A read lock is already held before the draw. The draw adds a second lock over the bounding box
// and releases it, so data is null again and the count reads 2.
TEST_F(AlphaEntry, ACallerLockIsReplacedAndReleased) {
  auto img = Small();
  MemImage target(6, 5, pel_FMT_R5G6B5);
  target.Lock(nullptr, img_LOCK_READ);
  img->Draw(&target, 0, 0, nullptr);
  EXPECT_EQ(target.data, nullptr);
  EXPECT_EQ(target.locks, 2);
  EXPECT_EQ(target.lockRect.x, 1);  // relocked at the bounding box
  EXPECT_EQ(target.lockRect.y, 1);
  EXPECT_EQ(target.lockRect.w, 3);
}

// A null rectangle must give the same pels as the full image rectangle {0, 0, 4, 3}.
TEST_F(AlphaEntry, NullRectDrawsTheBoundingBoxAsAFullDraw) {
  auto img = Small();
  MemImage viaNull(8, 7, pel_FMT_X8R8G8B8), viaFull(8, 7, pel_FMT_X8R8G8B8);
  img->Draw(&viaNull, 2, 3, nullptr);
  const imgRect full = {0, 0, 4, 3};
  img->Draw(&viaFull, 2, 3, &full);
  EXPECT_EQ(viaNull.pels, viaFull.pels);
}

// Both targets start from the same non-zero pattern, so any difference in blending would show. The
// 8 × 6 rectangle covers the 4 × 3 image at scale 2.
TEST_F(AlphaEntry, StretchModeDrawsAsScaledAlpha) {
  auto img = Small();
  MemImage a(12, 9, pel_FMT_R8G8B8), b(12, 9, pel_FMT_R8G8B8);
  for (size_t i = 0; i < a.pels.size(); ++i) a.pels[i] = b.pels[i] = uint8_t(i * 7);
  imgDrawPrm stretch;
  stretch.mode = dm_STRETCH;
  stretch.sx = stretch.sy = 2.0f;
  imgDrawPrm alpha = stretch;
  alpha.mode = dm_ALPHA;
  alpha.stretch = 1;
  const imgRect r = {0, 0, 8, 6};
  img->DrawEx(&a, 1, 1, &r, &stretch);
  img->DrawEx(&b, 1, 1, &r, &alpha);
  EXPECT_EQ(a.pels, b.pels);
}

// `k` set with dm_ALPHA must leave the result equal to a plain Draw.
TEST_F(AlphaEntry, KReachesOnlyAlphaK) {
  auto img = Small();
  MemImage a(4, 3, pel_FMT_X8R8G8B8), b(4, 3, pel_FMT_X8R8G8B8);
  imgDrawPrm p;
  p.mode = dm_ALPHA;
  p.k = 12345;
  img->DrawEx(&a, 0, 0, nullptr, &p);
  img->Draw(&b, 0, 0, nullptr);
  EXPECT_EQ(a.pels, b.pels);
}

// The small 5 × 2 target is placed 2 pels left and 2 up from where the 9 × 7 target is drawn. So
// clipped (xx, yy) matches whole (xx + 2, yy + 2): x = -2 cuts the left side, x = 3 the right, y =
// -1 the top, and the height of 2 the bottom.
TEST_F(AlphaEntry, DrawsAreHeldToTheTargetAndTheImage) {
  auto img = Small();
  // Partly outside the target on every side, and a rectangle past the image.
  for (int x : {-2, 3}) {
    MemImage clipped(5, 2, pel_FMT_R5G6B5), whole(9, 7, pel_FMT_R5G6B5);
    // The 9 × 9 rectangle runs past the 4 × 3 image and must be cut to it.
    const imgRect past = {0, 0, 9, 9};
    img->Draw(&clipped, x, -1, &past);
    img->Draw(&whole, x + 2, 1, nullptr);  // the same draw onto a larger target
    for (int yy = 0; yy < 2; ++yy)
      for (int xx = 0; xx < 5; ++xx)
        EXPECT_EQ(*reinterpret_cast<uint16_t*>(clipped.At(xx, yy)), *reinterpret_cast<uint16_t*>(whole.At(xx + 2, yy + 2)))
            << x << " " << xx << "," << yy;
  }
  // A scaled draw whose rectangle maps past the image.
  MemImage scaled(20, 20, pel_FMT_R8G8B8);
  imgDrawPrm prm;
  prm.mode = dm_COPY;
  prm.stretch = 1;
  prm.sx = prm.sy = 2.0f;
  const imgRect big = {0, 0, 20, 20};
  img->DrawEx(&scaled, 0, 0, &big, &prm);
  // At scale 2 the image covers only 8 × 6, so the fresh, zeroed target must keep green 0 beyond
  // that.
  for (int yy = 0; yy < 20; ++yy)
    for (int xx = 0; xx < 20; ++xx)
      if (xx >= 8 || yy >= 6) EXPECT_EQ(scaled.At(xx, yy)[1], 0) << xx << "," << yy;
}

// Refused scales take no lock at all (locks stays 0), unlike the kernel-less modes, which lock
// once.
TEST_F(AlphaEntry, ScalesThatAreNotFiniteAndPositiveAreRefused) {
  auto img = Small();
  for (float s : {0.0f, -1.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 1e-30f}) {
    MemImage target(8, 8, pel_FMT_X8R8G8B8);
    imgDrawPrm prm;
    prm.mode = dm_ALPHA;
    prm.stretch = 1;
    prm.sx = 1.0f;
    prm.sy = s;
    img->DrawEx(&target, 0, 0, nullptr, &prm);
    EXPECT_EQ(target.pels, std::vector<uint8_t>(8 * 8 * 4, 0)) << s;
    EXPECT_EQ(target.locks, 0);
  }
}

TEST_F(AlphaEntry, ScaledPositions) {
  // One opaque row of eight distinct colours; green byte = 100 + column.
  imgAlpha img;
  img.SetSize(8, 1, nullptr);
  std::vector<uint8_t> pels;
  for (int i = 0; i < 8; ++i) pels.insert(pels.end(), {0, uint8_t(100 + i), 0, 255});
  ASSERT_EQ(img.Encode(pels.data()), 0);
  // Draws rectangle x `rx` at target x `-rx`, so scaled position `rx` lands in column 0. Returns
  // the source column seen in each target column, read from the green byte.
  auto columns = [&](float s, int rx, int w) {
    MemImage target(w, 1, pel_FMT_R8G8B8);
    imgDrawPrm prm;
    prm.mode = dm_COPY;
    prm.stretch = 1;
    prm.sx = prm.sy = s;
    const imgRect r = {rx, 0, w, 1};
    img.DrawEx(&target, -rx, 0, &r, &prm);
    std::vector<int> out;
    for (int i = 0; i < w; ++i) out.push_back(target.At(i, 0)[1] - 100);
    return out;
  };
  // The step is 65536 / scale cut to an integer, and position p shows column (p × step) >> 16. At
  // scale 2, step 32768 maps positions 3 .. 6 to 1, 2, 2, 3.
  EXPECT_EQ(columns(2.0f, 3, 4), (std::vector<int>{1, 2, 2, 3}));
  // At scale 3 the step is 21845, so position 3 gives 65535 >> 16 = 0, not column 1.
  EXPECT_EQ(columns(3.0f, 0, 6), (std::vector<int>{0, 0, 0, 0, 1, 1}));
  // Step 131072 at scale 0.5 skips every other column.
  EXPECT_EQ(columns(0.5f, 0, 4), (std::vector<int>{0, 2, 4, 6}));
  // Above 65536 the step truncates to 0: every column shows column 0, also
  // far into the scaled image.
  EXPECT_EQ(columns(1e6f, 0, 4), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(columns(70000.0f, 5000, 3), (std::vector<int>{0, 0, 0}));
}

// With a step of 1 a scaled image's positions run to 2^32. Drawn at
// INT_MIN, the target's first column shows position 2^31, source column
// 32768, and the target rectangle is found without leaving the int range.
TEST_F(AlphaEntry, ScaledPositionsPastTheIntRangeReachTheTarget) {
  // Only source column 32768 has green 200, and every pel is opaque. sx 65536 makes the step 1, so
  // position p shows column p >> 16.
  constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
  imgAlpha img;
  img.SetSize(32769, 1, nullptr);
  std::vector<uint8_t> pels(32769 * 4, 0);
  for (int i = 0; i < 32769; ++i) pels[size_t(i) * 4 + 3] = 255;
  pels[32768 * 4 + 1] = 200;
  ASSERT_EQ(img.Encode(pels.data()), 0);
  MemImage target(3, 1, pel_FMT_R8G8B8);
  imgDrawPrm prm;
  prm.mode = dm_COPY;
  prm.stretch = 1;
  prm.sx = 65536.0f;  // step 1
  prm.sy = 1.0f;
  // The rectangle ends before position 2^31 + 1. Drawn at INT_MIN, target column 0 holds position
  // 2^31, which is source column 32768. Columns 1 and 2 lie past the rectangle and stay 0.
  const imgRect across = {2, 0, kMax, 1};  // positions 2 .. 2^31 + 1
  img.DrawEx(&target, kMin, 0, &across, &prm);
  EXPECT_EQ(target.At(0, 0)[1], 200);
  EXPECT_EQ(target.At(1, 0)[1], 0);
  EXPECT_EQ(target.At(2, 0)[1], 0);
}

}  // namespace
