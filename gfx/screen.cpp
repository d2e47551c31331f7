// The screen's dirty grid of 32 x 24-pel cells, the application's present
// (dirty rectangles from the back buffer to the window) and the drawable
// nodes redrawn over them.
#include "gfx/screen.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/mem.h"
#include "gfx/device.h"

// Zero means there is no grid, and every grid function then returns at once.
int dirtyArea = 0;
imgRect dirtyScreenRect = {0, 0, 0, 0};
int dirtyColumns = 0;
int dirtyRows = 0;
int* dirtyCells = nullptr;
std::vector<imgRect> dirtyRects;
int fpsSwitch = 0;

namespace {
// Nodes are linked newest first and are not owned; setup and shutdown drop the list without
// touching the nodes.
dirtyNode* g_nodes = nullptr;

// The first dirty cell of a row from c on (end when none), passing clean
// cells four at a time.
inline int nextDirty(const int* row, int c, int end) {
  // With 32-bit ints, each 64-bit load covers two cells, so one test rejects four clean cells;
  // memcpy avoids alignment demands. For row {0,0,0,0,0,1} and end 6, the block 0..3 is passed and
  // the scalar loop stops at 5.
  for (; c + 4 <= end; c += 4) {
    uint64_t a, b;
    std::memcpy(&a, row + c, sizeof a);
    std::memcpy(&b, row + c + 2, sizeof b);
    if (a | b) break;
  }
  while (c < end && !row[c]) ++c;
  return c;
}
}  // namespace

void dirtyAddNode(dirtyNode* node) {
  if (!node) return;
  node->next = g_nodes;
  g_nodes = node;
}

void dirtyInit() { dirtySetup(); }

int dirtySetup() {
  memFree(dirtyCells);
  dirtyCells = nullptr;
  g_nodes = nullptr;
  dirtyRects.clear();
  // Only whole cells count: 800 x 600 gives 25 columns and 25 rows.
  dirtyColumns = std::max(screenWidth, 0) / dirtyCELL_W;
  dirtyRows = std::max(screenHeight, 0) / dirtyCELL_H;
  dirtyScreenRect = {0, 0, screenWidth, screenHeight};
  dirtyArea = std::max(screenWidth, 0) * std::max(screenHeight, 0);
  if (dirtyArea) {
    dirtyCells = static_cast<int*>(memAllocZero(sizeof(int) * size_t(dirtyRows + 1) * size_t(dirtyColumns + 1)));
    // A failed allocation leaves dirtyArea 0, which turns the grid off; setup still returns 1.
    if (!dirtyCells) dirtyArea = 0;
    // Every run of a row leaves a clean cell before the next one.
    dirtyRects.reserve(size_t(dirtyRows) * size_t((dirtyColumns + 1) / 2) + 1);
  }
  return 1;
}

void dirtyShutdown() {
  memFree(dirtyCells);
  dirtyCells = nullptr;
  g_nodes = nullptr;
  dirtyRects.clear();
  dirtyArea = 0;
}

int dirtyAddRect(const imgRect* rect, const imgRect* clip) {
  if (!dirtyArea || !rect || !clip) return 1;
  imgRect r;
  if (!rectIntersect(&r, *rect, *clip)) return 1;
  // The last column is (x + w) / 32, so x = 0 and w = 32 marks columns 0 and 1; both ends are
  // clamped to the grid.
  const int c0 = std::max(r.x / dirtyCELL_W, 0), c1 = std::min((r.x + r.w) / dirtyCELL_W, dirtyColumns - 1);
  const int j0 = std::max(r.y / dirtyCELL_H, 0), j1 = std::min((r.y + r.h) / dirtyCELL_H, dirtyRows - 1);
  for (int j = j0; j <= j1; ++j)
    for (int c = c0; c <= c1; ++c) dirtyCells[j * dirtyColumns + c] = 1;
  return 1;
}

int dirtyAddXYWH(int x, int y, int w, int h) {
  const imgRect r{x, y, w, h};
  return dirtyAddRect(&r, &dirtyScreenRect);
}

// Each row's runs of dirty cells become one rectangle each, and the cells are cleared as they are
// read. A full row after a full row only adds 24 to the last rectangle's height, so full rows 3
// and 4 of a 25-column grid give {0, 72, 800, 48}.
void dirtyBuildRects() {
  if (!dirtyArea) return;
  bool prevFull = false;
  for (int j = 0; j < dirtyRows; ++j) {
    int* row = dirtyCells + j * dirtyColumns;
    bool full = false;
    for (int c = nextDirty(row, 0, dirtyColumns); c < dirtyColumns; c = nextDirty(row, c, dirtyColumns)) {
      int n = 0;
      while (c + n < dirtyColumns && row[c + n]) row[c + n++] = 0;
      if (n == dirtyColumns) {
        full = true;
        if (prevFull && !dirtyRects.empty()) {
          dirtyRects.back().h += dirtyCELL_H;
          c += n;
          continue;
        }
      }
      dirtyRects.push_back({dirtyCELL_W * c, dirtyCELL_H * j, dirtyCELL_W * n, dirtyCELL_H});
      c += n;
    }
    prevFull = full;
  }
  // In flip mode the whole screen is sent instead; the cells were still cleared above.
  if (gDevice && (gDevice->flags & grFLAG_FLIP)) dirtyRects.assign(1, dirtyScreenRect);
}

void dirtyRestoreSurfaces() {
  if (!gDevice) return;
  for (gSurfDxdCTy* s : {gDevice->backBuffer, gDevice->primary})
    if (s && s->surface && s->surface->is_lost() == plat::DDERR_SURFACELOST) s->Restore();
  // Nodes are redrawn after the restore, so their pels land on the restored back buffer.
  dirtyRedrawNodes(gDevice->backBuffer);
}

void dirtyRedrawNodes(gSurfDxdCTy* backBuffer) {
  if (!dirtyArea) return;
  for (dirtyNode* n = g_nodes; n; n = n->next) {
    if (!(n->flags & 1)) continue;
    const int ox = n->x + (n->offset ? n->offset[0] : 0);
    const int oy = n->y + (n->offset ? n->offset[1] : 0);
    // The rectangle is recomputed only when the frame differs from the last one computed, taken
    // from rectFunc, the frames table, or x, y, w, h.
    if (n->frame != n->rectFrame) {
      n->rectFrame = n->frame;
      if (n->rectFunc) {
        n->rectFunc(n, n->frame, &n->rect);
      } else if (n->frames) {
        const imgRect& f = n->frames[n->frame];
        n->rect = {ox + f.x, oy + f.y, f.w, f.h};
      } else {
        n->rect = {ox, oy, n->w, n->h};
      }
    }
    imgRect clipped;
    if (!rectIntersect(&clipped, n->rect, n->clip)) continue;
    if (!n->draw) continue;
    if (n->redrawAll) {
      // Areas are passed relative to the node origin: with origin (100, 50) and dirty cell {96,
      // 48, 32, 24} over clipped rectangle {100, 50, 40, 20}, the overlap {100, 50, 28, 20}
      // becomes {0, 0, 28, 20}.
      const imgRect local{clipped.x - ox, clipped.y - oy, clipped.w, clipped.h};
      n->draw(n, n->frame, ox, oy, &local, backBuffer);
      n->redrawAll = 0;
      continue;
    }
    for (const imgRect& u : dirtyRects) {
      imgRect o;
      if (!rectIntersect(&o, u, clipped)) continue;
      const imgRect local{o.x - ox, o.y - oy, o.w, o.h};
      n->draw(n, n->frame, ox, oy, &local, backBuffer);
    }
  }
}

void dirtyFlush() {
  if (!dirtyArea) return;
  // The counter is drawn into the back buffer before the copy, so it reaches the window in this
  // frame.
  if (fpsSwitch) grDrawFps(10, 10);
  gDDCTy* dev = gDevice;
  const bool flip = dev && (dev->flags & grFLAG_FLIP);
  if (dev && !flip && dev->backBuffer && dev->primary) {
    plat::Point origin{0, 0};
    // In a window, the rectangles are offset by the client area's screen position.
    if (!(dev->flags & grFLAG_FULL_SCREEN)) plat::client_to_screen(dev->hwnd, origin);
    // The rectangles reach the window together.
    if (gDirectDraw) gDirectDraw->set_auto_present(false);
    for (const imgRect& r : dirtyRects) dev->backBuffer->Draw(dev->primary, origin.x, origin.y, &r);
    if (gDirectDraw) gDirectDraw->set_auto_present(true);
  }
  dirtyRects.clear();
  if (dev) {
    if (dev->backBuffer) dev->backBuffer->Unlock();
    if (dev->primary) dev->primary->Unlock();
  }
  if (flip) grPresent();
}

void appPresent() {
  if (!gDirectDraw) return;
  if (fpsSwitch) {
    const imgRect fps{10, 10, 400, 20};
    dirtyAddRect(&fps, &dirtyScreenRect);
  }
  // Order matters: the counter area is marked, rectangles are built (clearing the grid), surfaces
  // are restored and nodes redrawn, then flushed.
  dirtyBuildRects();
  dirtyRestoreSurfaces();
  dirtyFlush();
}
