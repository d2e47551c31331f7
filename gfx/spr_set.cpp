// The sprite set sprsCTy: depth order, its own dirty grid (counters that
// make a marked cell take part in the next three redraws), the merging of
// marked cells into spans, the redraw of the spans and the hit test.
#include <ostream>

#include "gfx/img_pel.h"
#include "gfx/img_row.h"
#include "gfx/spr.h"
#include "orvik/log.h"

using gfx_detail::gfxLogWarning;

sprsCTy::sprsCTy() { spans.reserve(64); }

int sprsCTy::Add(sprCTy* sprite) {
  if (!sprite) return 0;
  if (sprite->set) {
    gfxLogWarning().entry() << "sprsCTy::Add: the sprite is in a set already" << std::endl;
    return 0;
  }
  sprite->set = this;
  sprite->inMap = 0;
  sprite->z = sprZ_DEFAULT;
  // The upper_bound hint puts the sprite after those already at the default depth; Draw walks the
  // map backwards, so the earliest at a depth is drawn last, and HitTest, walking forwards, meets
  // it first.
  sprite->mapEntry = depthMap.insert(depthMap.upper_bound(sprite->z), {sprite->z, sprite});
  sprite->inMap = 1;
  return 1;
}

int sprsCTy::Remove(sprCTy* sprite) {
  if (!sprite || sprite->set != this || !sprite->inMap) return 0;
  // The area is marked while the sprite still belongs to this set, so the vacated cells are
  // redrawn; a sprite of another set returns 0 untouched.
  sprite->Invalidate();
  depthMap.erase(sprite->mapEntry);
  sprite->inMap = 0;
  sprite->set = nullptr;
  return 1;
}

namespace {

// Columns (or rows) of a grid over `size` pels.
int32_t gridCount(int32_t size) {
  // Examples: 800 gives 16; 600 is no multiple of 16 and 17, 18 and 19 don't divide it, so 20; 10
  // gives 10; a prime such as 601 gives 601 one-pel cells, where the search stops at the latest.
  if (size % 16 == 0) return 16;
  if (size < 16) return size;
  int32_t n = 17;
  while (size % n != 0) ++n;
  return n;
}

}  // namespace

void sprsCTy::SetupDirtyGrid(int32_t width, int32_t height) {
  // Everything is cleared first, so a refused size leaves an empty grid and cell size 0, which
  // makes MarkDirty do nothing.
  cells.clear();
  columns = rows = cellW = cellH = 0;
  spans.clear();
  spanCount = 0;
  if (width < 1 || height < 1) {
    area = {0, 0, 0, 0};
    gfxLogWarning().entry() << "sprsCTy::SetupDirtyGrid: no grid for " << width << " x " << height << std::endl;
    return;
  }
  area = {0, 0, width, height};
  columns = gridCount(width);
  rows = gridCount(height);
  cells.assign(size_t(columns) * size_t(rows), 0);
  // The count divides the size, so the cells tile the area exactly: 800 x 600 gives 50 x 30 pels.
  cellW = width / columns;
  cellH = height / rows;
}

void sprsCTy::MarkDirty(const imgRect& r, const imgRect& clip, int32_t count) {
  if ((r.w == 0 && r.h == 0) || cellW == 0 || cellH == 0) return;
  const imgRect c = imgRect::Intersect(r, clip);
  if (c.Empty()) return;
  if (c.x < 0 || c.y < 0) return;  // left of or above the grid
  // The last cells are inclusive and computed in 64 bits so x + w - 1 cannot overflow; with 50-pel
  // cells, x 40 and w 70 give columns 0 to 2.
  const int64_t col0 = c.x / cellW, col1 = (int64_t(c.x) + c.w - 1) / cellW;
  const int64_t row0 = c.y / cellH, row1 = (int64_t(c.y) + c.h - 1) / cellH;
  if (col1 >= columns || row1 >= rows) return;
  for (int64_t j = row0; j <= row1; ++j)
    for (int64_t i = col0; i <= col1; ++i) cells[size_t(j * columns + i)] = count;
}

void sprsCTy::MergeDirtyCells() {
  // Width of the run that ended the previous row at its last column; 0 when that row ended clean.
  int32_t prevRun = 0;
  for (int32_t row = 0; row < rows; ++row) {
    int32_t* line = cells.data() + size_t(row) * columns;
    int32_t col = 0;
    for (;;) {
      while (col < columns && line[col] <= 0) line[col++] = 0;
      if (col == columns) {
        prevRun = 0;
        break;
      }
      const int32_t start = col;
      while (col < columns && line[col] > 0) --line[col++];
      const int32_t run = col - start;
      // Only a fully dirty row under a fully dirty row grows the last span: rows 2 and 3 full with
      // 30-pel cells give one span {0, 60, width, 60}.
      if (run == columns && prevRun == columns && !spans.empty()) {
        spans.back().h += cellH;
      } else {
        spans.push_back({start * cellW, row * cellH, run * cellW, cellH});
      }
      if (col == columns) {
        prevRun = run;
        break;
      }
    }
  }
  spanCount = int32_t(spans.size());
}

void sprsCTy::RedrawDirty(imgCTy* targetImage) {
  MergeDirtyCells();
  if (!spans.empty()) {
    // Drawing moves no sprite: their areas hold for every span.
    visible_.clear();
    for (auto it = depthMap.rbegin(); it != depthMap.rend(); ++it)
      if (it->second->visible) visible_.push_back({it->second, it->second->GetRect()});
    visibleTaken_ = true;
    for (const imgRect& span : spans) Draw(targetImage, originX, originY, &span);
    visibleTaken_ = false;
  }
  spans.clear();
  spanCount = 0;
}

void sprsCTy::Draw(imgCTy* targetImage, int32_t ox, int32_t oy, const imgRect* clip) {
  if (!targetImage) return;
  const imgRect whole = {0, 0, targetImage->width, targetImage->height};
  const imgRect limit = imgRect::Intersect(clip ? *clip : whole, whole);
  if (limit.Empty()) return;
  // Trace: origin 0, a sprite at x 100 covering 100 to 199, span x 90 width 50: s becomes x 100
  // width 40, then x 0 in the sprite's own coordinates, drawn at target x 100.
  auto drawOne = [&](sprCTy* sprite, imgRect r) {
    r.x -= ox;
    r.y -= oy;
    imgRect s = imgRect::Intersect(limit, r);
    if (s.Empty()) return;
    const int32_t tx = sprite->x - ox, ty = sprite->y - oy;
    s.x -= tx;
    s.y -= ty;
    sprite->SetTarget(targetImage, tx, ty, &s);
    sprite->Draw();
  };
  if (visibleTaken_) {
    for (const Visible& v : visible_) drawOne(v.sprite, v.rect);
    return;
  }
  for (auto it = depthMap.rbegin(); it != depthMap.rend(); ++it) {
    sprCTy* sprite = it->second;
    if (sprite->visible) drawOne(sprite, sprite->GetRect());
  }
}

sprCTy* sprsCTy::HitTest(int32_t zFrom, int32_t zTo, int32_t px, int32_t py, sprCTy* after) {
  // The map ascends by z, so the walk meets nearer sprites first and can stop at the first z above
  // zTo.
  auto it = depthMap.begin();
  if (after) {
    if (after->set != this || !after->inMap) return nullptr;
    it = std::next(after->mapEntry);
  }
  // The probe is made when the first sprite lies under the point (most
  // tests find none).
  imgRowCTy probe;
  for (const auto end = depthMap.end(); it != end; ++it) {
    sprCTy* sprite = it->second;
    if (sprite->z > zTo) return nullptr;
    if (!sprite->visible || sprite->z < zFrom) continue;
    const imgRect r = sprite->GetRect();
    if (px < r.x || py < r.y || int64_t(px) >= int64_t(r.x) + r.w || int64_t(py) >= int64_t(r.y) + r.h) continue;
    if (!probe.pels) {
      const imgPelFmt fmt(pel_FMT_X8R8G8B8);
      probe.SetSize(1, 1, &fmt);
      if (!probe.pels) return nullptr;
    }
    // The point in the sprite's coordinates; the target offset sprite x - px puts it at the
    // probe's (0, 0).
    const imgRect one = {px - sprite->x, py - sprite->y, 1, 1};
    // Two fills, 0 and 1: a sprite that writes any value there differs from at least one of them,
    // while one that leaves the pel untouched matches both.
    for (uint32_t fill : {0u, 1u}) {
      probe.FillAll(fill);
      sprite->SetTarget(&probe, sprite->x - px, sprite->y - py, &one);
      sprite->Draw();
      if (probe.PelAtXY(0, 0) != fill) return sprite;
    }
  }
  return nullptr;
}

int32_t sprsCTy::CellCount(int32_t column, int32_t row) const {
  if (column < 0 || row < 0 || column >= columns || row >= rows) return 0;
  return cells[size_t(row) * columns + column];
}
