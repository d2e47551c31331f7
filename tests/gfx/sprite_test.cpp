// Sprites and the sprite set: depth order, the set's dirty grid and its
// three redraws, span merging, redraws pel by pel and the hit test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/spr.h"
#include "image_fixtures.h"

namespace {

// A sprite of w x h pels of one 32-bit pel value drawn straight into the
// target; pels listed as holes are not drawn. Every draw is logged.
class BoxSprite : public sprCTy {
 public:
  BoxSprite(std::string name, int w, int h, uint32_t pel, std::vector<std::string>* log = nullptr)
      : name(std::move(name)), w(w), h(h), pel(pel), log(log) {}
  void Draw() override {
    if (log) log->push_back(name);
    target->Lock(nullptr, img_LOCK_RW);
    for (int v = srcRect.y; v < srcRect.y + srcRect.h; ++v)
      for (int u = srcRect.x; u < srcRect.x + srcRect.w; ++u) {
        if (IsHole(u, v)) continue;
        const int tx = targetX + u, ty = targetY + v;
        if (tx < 0 || ty < 0 || tx >= target->width || ty >= target->height) continue;
        reinterpret_cast<uint32_t*>(target->data)[ty * target->pitch + tx] = pel;
      }
    target->Unlock();
  }
  imgRect GetRect() override { return {x, y, w, h}; }
  bool IsHole(int u, int v) const {
    for (auto& p : holes)
      if (p.first == u && p.second == v) return true;
    return false;
  }
  std::string name;
  int w, h;
  uint32_t pel;
  std::vector<std::string>* log;
  std::vector<std::pair<int, int>> holes;
};

// Number of dirty cells.
int DirtyCells(const sprsCTy& set) {
  int n = 0;
  for (int c : set.cells) n += c > 0;
  return n;
}

// The spans one merge produces.
std::vector<imgRect> Merge(sprsCTy& set) {
  set.spans.clear();
  set.MergeDirtyCells();
  std::vector<imgRect> out(set.spans.begin(), set.spans.end());
  set.spans.clear();
  set.spanCount = 0;
  return out;
}

bool Same(const imgRect& a, const imgRect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

uint32_t PelAt(MemImage& img, int x, int y) { return *reinterpret_cast<uint32_t*>(img.At(x, y)); }

}  // namespace

TEST(SpriteSet, DepthOrderAndEqualDepths) {
  std::vector<std::string> log;
  sprsCTy set;
  set.SetupDirtyGrid(16, 16);
  BoxSprite a("a", 4, 4, 1, &log), b("b", 4, 4, 2, &log), c("c", 4, 4, 3, &log);
  for (BoxSprite* s : {&a, &b, &c}) {
    set.Add(s);
    s->Show();
  }
  a.SetZ(5);
  b.SetZ(1);
  c.SetZ(5);
  MemImage target(16, 16, pel_FMT_X8R8G8B8);
  set.Draw(&target, 0, 0, nullptr);
  // Deepest first; among equals the one that reached the depth first is last.
  EXPECT_EQ(log, (std::vector<std::string>{"c", "a", "b"}));

  // Back and forth: a is now behind its equal c.
  a.SetZ(6);
  a.SetZ(5);
  log.clear();
  set.Draw(&target, 0, 0, nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "c", "b"}));

  // Removed and hidden sprites are not drawn.
  EXPECT_EQ(set.Remove(&b), 1);
  EXPECT_EQ(set.Remove(&b), 0);
  EXPECT_EQ(b.set, nullptr);
  c.Hide();
  log.clear();
  set.Draw(&target, 0, 0, nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"a"}));
  set.Remove(&a);
  set.Remove(&c);
  EXPECT_TRUE(set.depthMap.empty());
}

TEST(SpriteSet, AddPutsAtDefaultDepthHiddenAndUnmarked) {
  sprsCTy set;
  set.SetupDirtyGrid(32, 32);
  BoxSprite a("a", 4, 4, 1);
  a.z = 7;
  EXPECT_EQ(set.Add(&a), 1);
  EXPECT_EQ(a.z, sprZ_DEFAULT);
  EXPECT_EQ(a.IsVisible(), 0);
  EXPECT_EQ(DirtyCells(set), 0);
  sprsCTy other;
  EXPECT_EQ(other.Add(&a), 0);  // in a set already
  EXPECT_EQ(a.set, &set);
  set.Remove(&a);
}

TEST(SpriteSet, ChangesOutsideASetOrWithoutEffectMarkNothing) {
  sprsCTy set;
  set.SetupDirtyGrid(32, 32);
  BoxSprite loose("loose", 4, 4, 1);
  loose.SetZ(3);
  EXPECT_EQ(loose.z, sprZ_DEFAULT);  // no set: z stays
  loose.Show();
  EXPECT_EQ(loose.IsVisible(), 1);
  loose.Hide();
  EXPECT_EQ(loose.IsVisible(), 1);  // no set: Hide does nothing

  BoxSprite s("s", 4, 4, 1);
  set.Add(&s);
  s.Move(8, 8);
  Merge(set), Merge(set), Merge(set);
  ASSERT_EQ(DirtyCells(set), 0);
  s.Move(8, 8);  // the same position
  s.SetZ(sprZ_DEFAULT);
  EXPECT_EQ(DirtyCells(set), 0);
  s.Show();
  EXPECT_GT(DirtyCells(set), 0);
  set.Remove(&s);
}

TEST(SpriteSet, GridSizes) {
  struct Case {
    int w, h, columns, rows, cellW, cellH;
  } cases[] = {
      {800, 600, 16, 20, 50, 30}, {17, 8, 17, 8, 1, 1}, {48, 34, 16, 17, 3, 2},
      {1, 1, 1, 1, 1, 1},         {38, 19, 19, 19, 2, 1},
  };
  for (const Case& c : cases) {
    sprsCTy set;
    set.SetupDirtyGrid(c.w, c.h);
    EXPECT_EQ(set.columns, c.columns) << c.w;
    EXPECT_EQ(set.rows, c.rows) << c.h;
    EXPECT_EQ(set.cellW, c.cellW) << c.w;
    EXPECT_EQ(set.cellH, c.cellH) << c.h;
    EXPECT_EQ(int(set.cells.size()), c.columns * c.rows);
  }
  sprsCTy none;
  none.SetupDirtyGrid(0, 10);
  none.MarkDirty({0, 0, 5, 5}, {0, 0, 10, 10}, 3);
  EXPECT_TRUE(none.cells.empty());
}

TEST(SpriteSet, MarkingCellsAndClipping) {
  sprsCTy set;
  set.SetupDirtyGrid(800, 600);
  const imgRect area = set.area;
  struct Case {
    imgRect r;
    int cells;
  } cases[] = {
      {{0, 0, 1, 1}, 1},        {{49, 29, 2, 2}, 4},       {{0, 0, 800, 600}, 320},
      {{0, 0, 0, 5}, 0},        // width 0: empty after the intersection
      {{-40, -20, 60, 40}, 1},  // clipped to the area
      {{790, 590, 50, 50}, 1},  {{900, 0, 10, 10}, 0},
  };
  for (const Case& c : cases) {
    std::fill(set.cells.begin(), set.cells.end(), 0);
    set.MarkDirty(c.r, area, 3);
    EXPECT_EQ(DirtyCells(set), c.cells) << c.r.x << "," << c.r.y << " " << c.r.w << "x" << c.r.h;
  }
  std::fill(set.cells.begin(), set.cells.end(), 0);
  set.MarkDirty({60, 40, 10, 10}, area, 3);
  EXPECT_EQ(set.CellCount(1, 1), 3);
  set.MarkDirty({60, 40, 10, 10}, area, 3);
  EXPECT_EQ(set.CellCount(1, 1), 3);  // set, not added
}

TEST(SpriteSet, ChangedCellIsRedrawnInThreeFrames) {
  sprsCTy set;
  set.SetupDirtyGrid(800, 600);
  BoxSprite s("s", 10, 10, 1);
  s.Move(120, 70);  // cell (2, 2); no set yet, nothing marked
  set.Add(&s);
  s.Show();
  const imgRect cell = {100, 60, 50, 30};
  for (int frame = 0; frame < 3; ++frame) {
    auto spans = Merge(set);
    ASSERT_EQ(spans.size(), 1u) << frame;
    EXPECT_TRUE(Same(spans[0], cell)) << frame;
    if (frame == 0) s.Show();  // marked again (shown already): nothing changes
  }
  EXPECT_TRUE(Merge(set).empty());
  set.Remove(&s);
}

TEST(SpriteSet, SpanMerging) {
  sprsCTy set;
  set.SetupDirtyGrid(800, 600);
  // Fully dirty: one span over the whole area.
  set.MarkDirty(set.area, set.area, 3);
  auto spans = Merge(set);
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_TRUE(Same(spans[0], set.area));

  // Checkerboard: one span per dirty cell.
  std::fill(set.cells.begin(), set.cells.end(), 0);
  for (int r = 0; r < set.rows; ++r)
    for (int c = (r & 1); c < set.columns; c += 2) set.cells[size_t(r) * set.columns + c] = 3;
  EXPECT_EQ(Merge(set).size(), 160u);

  // Runs: a part row stays one cell high; whole rows in a row run together
  // but not into the part row before them.
  std::fill(set.cells.begin(), set.cells.end(), 0);
  set.MarkDirty({100, 0, 150, 30}, set.area, 3);  // row 0, columns 2..4
  set.MarkDirty({0, 30, 800, 60}, set.area, 3);   // rows 1 and 2 whole
  set.MarkDirty({0, 120, 50, 30}, set.area, 3);   // row 4, column 0
  set.MarkDirty({750, 120, 50, 30}, set.area, 3); // row 4, column 15
  spans = Merge(set);
  const imgRect expected[] = {{100, 0, 150, 30}, {0, 30, 800, 60}, {0, 120, 50, 30}, {750, 120, 50, 30}};
  ASSERT_EQ(spans.size(), 4u);
  for (size_t i = 0; i < 4; ++i)
    EXPECT_TRUE(Same(spans[i], expected[i])) << i << ": " << spans[i].x << "," << spans[i].y << " " << spans[i].w
                                             << "x" << spans[i].h;
}

TEST(SpriteSet, RedrawDirtyRepaintsOnlyTheSpans) {
  sprsCTy set;
  set.SetupDirtyGrid(32, 32);  // 16 x 16 cells of 2 x 2 pels
  BoxSprite bkg("bkg", 32, 32, 0x10);
  BoxSprite box("box", 3, 3, 0x20);
  set.Add(&bkg);
  set.Add(&box);
  bkg.SetZ(100000);
  box.SetZ(10);
  box.Move(4, 4);
  box.Show();
  bkg.Show();
  MemImage target(32, 32, pel_FMT_X8R8G8B8);
  target.FillAll(0x99);
  set.RedrawDirty(&target);
  EXPECT_EQ(set.spanCount, 0);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const bool inBox = x >= 4 && x < 7 && y >= 4 && y < 7;
      ASSERT_EQ(PelAt(target, x, y), inBox ? 0x20u : 0x10u) << x << "," << y;
    }
  // Three more frames repaint the cells; then nothing is redrawn.
  set.RedrawDirty(&target);
  set.RedrawDirty(&target);
  target.FillAll(0x99);
  set.RedrawDirty(&target);
  EXPECT_EQ(PelAt(target, 0, 0), 0x99u);

  // A move repaints the old and the new cells only.
  box.Move(20, 10);
  set.RedrawDirty(&target);
  EXPECT_EQ(PelAt(target, 4, 4), 0x10u);    // old place, background again
  EXPECT_EQ(PelAt(target, 21, 11), 0x20u);  // new place
  EXPECT_EQ(PelAt(target, 30, 30), 0x99u);  // never dirty
  set.Remove(&box);
  set.Remove(&bkg);
}

TEST(SpriteSet, DrawWithOriginAndClipStaysInTheTarget) {
  sprsCTy set;
  set.SetupDirtyGrid(64, 64);
  BoxSprite s("s", 10, 10, 0x55);
  set.Add(&s);
  s.Move(30, 30);
  s.Show();
  MemImage target(8, 8, pel_FMT_X8R8G8B8);
  // The set's (26, 26) at the target's (0, 0): the box covers 4..7.
  set.Draw(&target, 26, 26, nullptr);
  EXPECT_EQ(PelAt(target, 3, 3), 0u);
  EXPECT_EQ(PelAt(target, 4, 4), 0x55u);
  EXPECT_EQ(s.targetX, 4);
  EXPECT_EQ(s.srcRect.x, 0);
  EXPECT_EQ(s.srcRect.w, 4);
  // A clip larger than the target is held to it.
  const imgRect big = {-100, -100, 1000, 1000};
  set.Draw(&target, 26, 26, &big);
  EXPECT_EQ(s.srcRect.w, 4);
  EXPECT_EQ(s.srcRect.h, 4);
  set.Remove(&s);
}

TEST(SpriteSet, HitTest) {
  sprsCTy set;
  set.SetupDirtyGrid(64, 64);
  BoxSprite low("low", 10, 10, 7), high("high", 10, 10, 0), peer("peer", 10, 10, 9), far("far", 10, 10, 5),
      cursor("cursor", 64, 64, 1);
  for (BoxSprite* s : {&low, &high, &peer, &far, &cursor}) {
    set.Add(s);
    s->Show();
  }
  low.SetZ(20);
  high.SetZ(10);  // draws black (pel 0): still a hit
  peer.SetZ(10);  // same depth, later: below high
  far.SetZ(100000);
  cursor.SetZ(-100000);
  low.Move(0, 0);
  high.Move(5, 5);
  peer.Move(5, 5);
  far.Move(40, 40);
  high.holes = {{0, 0}};  // (5, 5) is transparent in high
  struct Case {
    int x, y;
    sprCTy* after;
    sprCTy* expected;
  } cases[] = {
      {2, 2, nullptr, &low},      {6, 6, nullptr, &high},    {5, 5, nullptr, &peer},  // hole falls through
      {6, 6, &high, &peer},       {6, 6, &peer, &low},       {14, 14, nullptr, &high},
      {41, 41, nullptr, nullptr},  // beyond z to
      {60, 5, nullptr, nullptr},
  };
  for (const Case& c : cases)
    EXPECT_EQ(set.HitTest(-91000, 100, c.x, c.y, c.after), c.expected) << c.x << "," << c.y;
  high.Hide();
  EXPECT_EQ(set.HitTest(-91000, 100, 6, 6, nullptr), &peer);
  EXPECT_EQ(set.HitTest(-91000, 100000, 41, 41, nullptr), &far);
  EXPECT_EQ(set.HitTest(15, 100, 6, 6, nullptr), &low);  // below z from skipped
  for (BoxSprite* s : {&low, &high, &peer, &far, &cursor}) set.Remove(s);
}

TEST(ImageSprite, AreaAndDraw) {
  BlitScope blit;
  MemImage img(4, 3, pel_FMT_X8R8G8B8);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) *reinterpret_cast<uint32_t*>(img.At(x, y)) = uint32_t(0x100 * y + x + 1);
  sprImgCTy spr;
  EXPECT_TRUE(Same(spr.GetRect(), {0, 0, 0, 0}));
  sprsCTy set;
  set.SetupDirtyGrid(16, 16);
  set.Add(&spr);
  spr.SetImage(&img);
  spr.Move(5, 6);
  spr.Show();
  EXPECT_TRUE(Same(spr.GetRect(), {5, 6, 4, 3}));
  MemImage target(16, 16, pel_FMT_X8R8G8B8);
  set.RedrawDirty(&target);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool in = x >= 5 && x < 9 && y >= 6 && y < 9;
      ASSERT_EQ(PelAt(target, x, y), in ? uint32_t(0x100 * (y - 6) + (x - 5) + 1) : 0u) << x << "," << y;
    }
  // Scaled: each field times the scale, truncated.
  imgDrawPrm prm;
  prm.stretch = 1;
  prm.sx = 2.5f;
  prm.sy = 0.5f;
  spr.SetDrawPrm(prm);
  EXPECT_TRUE(Same(spr.GetRect(), {5, 6, 10, 1}));
  set.Remove(&spr);
}
