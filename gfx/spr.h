// Sprites and the sprite set.
//
// A sprite draws itself into an image at a position and a depth: a picture
// (sprImgCTy) or a line of text (sprDfStrCTy, gfx/spr_text.h). The set
// sprsCTy keeps the sprites of one screen in depth order, remembers changed
// areas in a grid of its own, merges the changed cells into spans and
// redraws only those spans into a target image, deepest sprite first. It
// also finds the sprite under a point.
//
// Depth: a smaller z is nearer. The set draws from the largest z to the
// smallest; among equal depths the sprite that reached the depth first is
// drawn last (it is on top) and is found first by HitTest.
//
// Ownership: the set does not own its sprites and a sprite does not own its
// image. A sprite must leave its set (sprsCTy::Remove) before it is
// destroyed.
//
//   sprsCTy set;
//   set.SetupDirtyGrid(800, 600);       // 16 x 20 cells of 50 x 30 pels
//   sprImgCTy pic;
//   pic.SetImage(&image);
//   set.Add(&pic);                      // z 2147483646, still hidden
//   pic.SetZ(10); pic.Move(100, 50); pic.Show();   // mark old and new areas
//   set.RedrawDirty(backBuffer);        // once per frame
//   set.Remove(&pic);
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "base/rect.h"
#include "gfx/img.h"

class sprsCTy;

// Depth of a new sprite and of a sprite just added to a set.
enum : int32_t { sprZ_DEFAULT = 2147483646 };
// Every change marks its cells with this count: three redraws.
enum : int { sprDIRTY_COUNT = 3 };

using sprDepthMap = std::multimap<int32_t, class sprCTy*>;

// The abstract sprite.
class sprCTy {
 public:
  int32_t x = 0, y = 0;
  int32_t z = sprZ_DEFAULT;
  int32_t visible = 0;
  uint8_t inMap = 0;                  // non-zero while mapEntry is valid
  sprDepthMap::iterator mapEntry{};   // the entry in the set's depth map
  sprsCTy* set = nullptr;
  imgCTy* target = nullptr;           // set by the set right before Draw
  int32_t targetX = 0, targetY = 0;   // the sprite's origin in the target
  imgRect srcRect = {0, 0, 0, 0};     // part to draw, in the sprite's own coordinates

  sprCTy() = default;
  sprCTy(const sprCTy&) = delete;
  sprCTy& operator=(const sprCTy&) = delete;
  // Does not leave the set: call sprsCTy::Remove first.
  virtual ~sprCTy() = default;

  // Nothing when z is the current z or the sprite is in no set; else the
  // sprite moves to z in the depth map (after the sprites already there)
  // and its area is marked.
  virtual void SetZ(int32_t newZ);
  // Draws the source rectangle into the target (fields set by SetTarget).
  virtual void Draw() = 0;
  // The area the sprite covers, in the set's coordinates.
  virtual imgRect GetRect() = 0;

  // A new position marks the old and the new area.
  void Move(int32_t newX, int32_t newY);
  // Show: when hidden, visible and marked. Hide: when visible and in a set,
  // hidden and marked.
  void Show();
  void Hide();
  int IsVisible() const { return visible; }
  // Marks the current area dirty in the set (count 3); nothing in no set.
  void Invalidate();
  // The target fields; the rectangle is copied (null: an empty one).
  void SetTarget(imgCTy* targetImage, int32_t tx, int32_t ty, const imgRect* source);
};

// A sprite that draws one image (not owned).
class sprImgCTy : public sprCTy {
 public:
  imgCTy* image = nullptr;
  imgDrawPrm prm;        // dm_COPY, no stretch, scale 1 x 1, no maps
  uint8_t mirrored = 0;  // drawn mirrored left to right

  void Draw() override;
  imgRect GetRect() override;
  // Nothing for the same image; else marks the old and the new area.
  virtual void SetImage(imgCTy* newImage);
  // Copies the whole record, then marks the area.
  void SetDrawPrm(const imgDrawPrm& newPrm);
};

// The sprite set.
class sprsCTy {
 public:
  int32_t originX = 0, originY = 0;   // handed by RedrawDirty to Draw
  imgRect area = {0, 0, 0, 0};        // {0, 0, width, height} of the set
  sprDepthMap depthMap;               // ascending z
  int32_t spanCount = 0;              // spans waiting in `spans`
  std::vector<imgRect> spans;         // merged dirty spans, in pels of the area
  std::vector<int32_t> cells;         // dirty counters, columns x rows, row by row
  int32_t columns = 0, rows = 0;
  int32_t cellW = 0, cellH = 0;

  sprsCTy();
  sprsCTy(const sprsCTy&) = delete;
  sprsCTy& operator=(const sprsCTy&) = delete;
  // Touches no sprite.
  virtual ~sprsCTy() = default;

  // Draws the visible sprites deepest first into the target, the set's
  // point (ox, oy) at the target's (0, 0), limited to the clip rectangle
  // (null: the whole target) and to the target.
  virtual void Draw(imgCTy* targetImage, int32_t ox, int32_t oy, const imgRect* clip);

  // Makes the set the sprite's set at z 2147483646 (after the sprites
  // already there). Marks nothing, changes no visibility. A sprite already
  // in a set is refused (logged) with 0; else 1.
  int Add(sprCTy* sprite);
  // 0 when the sprite is in no set or has no map entry; otherwise marks its
  // area, takes it out and returns 1.
  int Remove(sprCTy* sprite);
  // A grid for a set of width x height pels (each at least 1; smaller is
  // refused with a log line and leaves no grid): 16 columns when width is
  // a multiple of 16, width columns when below 16, else the smallest
  // number above 16 that divides width; rows likewise. Counters 0.
  void SetupDirtyGrid(int32_t width, int32_t height);
  // Sets the counter of every cell under r ∩ clip to count (not added).
  void MarkDirty(const imgRect& r, const imgRect& clip, int32_t count);
  // Turns the marked cells into spans (whole dirty rows in a row run into
  // one tall span) and counts each marked cell down by one.
  void MergeDirtyCells();
  // Merges, draws each span into the target and empties the span table.
  void RedrawDirty(imgCTy* targetImage);
  // The nearest visible sprite with zFrom <= z <= zTo that really draws a
  // pel at (x, y), searching after `after` when given; null when none.
  sprCTy* HitTest(int32_t zFrom, int32_t zTo, int32_t px, int32_t py, sprCTy* after);

  // The counter of cell (column, row); 0 outside the grid.
  int32_t CellCount(int32_t column, int32_t row) const;

 private:
  // The visible sprites deepest first with their areas, taken once by
  // RedrawDirty for all its spans (Draw walks the depth map otherwise).
  struct Visible {
    sprCTy* sprite;
    imgRect rect;
  };
  std::vector<Visible> visible_;
  bool visibleTaken_ = false;
};
