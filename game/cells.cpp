// Cell pictures of the board.
#include "game/cells.h"

#include <cstdint>
#include <string>

#include "game/board.h"
#include "game/game_hooks.h"
#include "game/game_objects.h"
#include "game/picture.h"
#include "game/placement.h"

namespace {

// Keeps the slot index y * gameCELL_SLOTS_SIDE + x inside the slot table: a board cell beyond the
// side in either direction gets no picture.
bool inSlots(int x, int y) { return x >= 0 && y >= 0 && x < gameCELL_SLOTS_SIDE && y < gameCELL_SLOTS_SIDE; }

}  // namespace

void RefreshCells() {
  for (int y = 0; y < gBoard.Height(); ++y) {
    for (int x = 0; x < gBoard.Width(); ++x) {
      if (!inSlots(x, y)) continue;
      // The picture follows the cell's value, so a cell of colour 3 shows "color3" and a hole
      // "color0".
      const std::string name = "color" + NumberToText(gBoard.CellValue(x, y));
      orvik::Ptr<Picture>& slot = gCellPictures[y * gameCELL_SLOTS_SIDE + x];
      // An empty slot is one not filled yet or emptied by FreeCells; it gets a new picture at
      // depth -1.
      if (!slot) {
        slot = orvik::Ptr<Picture>(new Picture);
        slot->Load(name.c_str(), -1);
      } else {
        slot->Reload(name.c_str());
      }
      slot->SetAnchor(0, 0);
      slot->Show();
      // Wide, then held: huge origins or cell sizes stay off the screen.
      slot->MoveTo(HoldPlacement(int64_t{gGameConfig.boardX} + int64_t{gGameConfig.cellSizeX} * x),
                   HoldPlacement(int64_t{gGameConfig.boardY} + int64_t{gGameConfig.cellSizeY} * y));
    }
  }
}

// Walks the board's current width and height, so slots beyond them are left as they are.
void FreeCells() {
  for (int y = 0; y < gBoard.Height(); ++y)
    for (int x = 0; x < gBoard.Width(); ++x)
      if (inSlots(x, y)) gCellPictures[y * gameCELL_SLOTS_SIDE + x].reset();
}
