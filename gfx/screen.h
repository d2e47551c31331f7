// The screen's dirty grid, the application's present and the frame-rate
// line.
//
// A grid of 32 x 24-pel screen cells records which parts of the window must
// be copied from the back buffer to the screen: window events mark cells
// (dirtyAddRect), and appPresent merges the marked cells into rectangles,
// restores lost screen surfaces, draws the frame-rate line into the back
// buffer and copies each rectangle to the window (or flips in flip mode).
// A screen strip right of the last full column or below the last full row
// belongs to no cell and is never copied.
#pragma once
#include <cstdint>
#include <vector>

#include "base/rect.h"

class gSurfDxdCTy;

// Cell size.
enum : int { dirtyCELL_W = 32, dirtyCELL_H = 24 };

// Grid state. dirtyArea 0: inactive, every operation does nothing.
extern int dirtyArea;                 // screen width x height at the last set-up
extern imgRect dirtyScreenRect;       // {0, 0, width, height}
extern int dirtyColumns;              // width / 32
extern int dirtyRows;                 // height / 24
extern int* dirtyCells;               // 1 dirty, 0 clean; cell (c, j) at j * dirtyColumns + c
extern std::vector<imgRect> dirtyRects;  // the update rectangles of the current present
extern int fpsSwitch;                 // draw the frame-rate line (NEED_DRAW_FPS)

// A drawable node the present redraws into the back buffer over the update
// rectangles. Nodes are added with dirtyAddNode and removed by set-up and
// shutdown (the list is emptied; nodes are not owned).
struct dirtyNode {
  dirtyNode* next = nullptr;
  int flags = 0;  // bit 0: shown
  int x = 0, y = 0;
  int w = 0, h = 0;
  const imgRect* frames = nullptr;  // optional frame rectangles {x, y, w, h}
  int frame = 0;                    // current frame index
  int rectFrame = -1;               // frame index `rect` was computed for
  imgRect rect = {0, 0, 0, 0};      // screen rectangle
  void (*rectFunc)(dirtyNode* node, int frame, imgRect* out) = nullptr;
  int redrawAll = 0;
  imgRect clip = {0, 0, 0, 0};
  const int* offset = nullptr;  // optional {x, y} added to the position
  void (*draw)(dirtyNode* node, int frame, int x, int y, const imgRect* rect, gSurfDxdCTy* backBuffer) = nullptr;
};
void dirtyAddNode(dirtyNode* node);

// dirtySetup at start-up.
void dirtyInit();
// Drops the old grid and makes a clean one for the current screen size.
// Returns 1.
int dirtySetup();
// Frees the grid; inactive afterwards.
void dirtyShutdown();
// Marks the cells of rect held to clip (both {x, y, w, h}); a rectangle
// ending on a cell boundary also marks the next column or row, inside the
// grid. Returns 1.
int dirtyAddRect(const imgRect* rect, const imgRect* clip);
// dirtyAddRect({x, y, w, h}, the screen rectangle). Returns 1.
int dirtyAddXYWH(int x, int y, int w, int h);
// Merges dirty cells row by row into runs (cleared as taken); whole dirty
// rows below each other merge into one rectangle. Flip mode: the whole
// screen.
void dirtyBuildRects();
// Restores the back buffer and the primary when lost, then redraws the
// nodes into the back buffer.
void dirtyRestoreSurfaces();
void dirtyRedrawNodes(gSurfDxdCTy* backBuffer);
// Frame-rate line, the rectangles to the window, unlock, flip.
void dirtyFlush();
// The application's present: marks the frame-rate line's rectangle
// {10, 10, 400, 20} when fpsSwitch is set, builds the rectangles, restores
// surfaces and flushes. Nothing while there is no display device.
void appPresent();
// The frame-rate line " %3d %5d.%1d  V_M = %d" at (x, y) of the back buffer,
// renewed every 11 frames.
void grDrawFps(int x, int y);
// The current text of the frame-rate line.
const char* grFpsText();
// Back to the start: frame counter 0, empty text.
void grFpsReset();
