// The board of the game: its shape (holes), a colour pattern for the file,
// and the text of "board.txt".
#pragma once
#include <string>
#include <vector>

namespace datagen {

struct BoardShape {
  int w = 0, h = 0;
  std::vector<int> cells;  // row by row; 0 a hole, else a colour 1..colours
  int at(int x, int y) const { return cells[static_cast<size_t>(y) * w + x]; }
};

// The board: 14 x 14 cells with a pond of four holes in the middle and four
// single holes around it, coloured in diagonal bands of 1..colours.
BoardShape makeBoard(int colours);

// Width, height, then the rows, one line each.
std::string boardText(const BoardShape& board);

}  // namespace datagen
