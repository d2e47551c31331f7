// The board and its file text.
#include "tools/datagen/board_file.h"

namespace datagen {

BoardShape makeBoard(int colours) {
  BoardShape b;
  b.w = 14;
  b.h = 14;
  b.cells.assign(static_cast<size_t>(b.w) * b.h, 0);
  auto hole = [&](int x, int y) {
    // Holes are the 2 x 2 pond at columns and rows 6 to 7, and stones at (3,3), (3,10), (10,3) and
    // (10,10).
    return (x >= 6 && x <= 7 && y >= 6 && y <= 7) ||        // the pond
           ((x == 3 || x == 10) && (y == 3 || y == 10));     // four stones
  };
  for (int y = 0; y < b.h; ++y)
    for (int x = 0; x < b.w; ++x)
      b.cells[static_cast<size_t>(y) * b.w + x] = hole(x, y) ? 0 : (x + y) / 2 % colours + 1;
  return b;
}

std::string boardText(const BoardShape& board) {
  std::string s = std::to_string(board.w) + " " + std::to_string(board.h) + "\n";
  for (int y = 0; y < board.h; ++y) {
    for (int x = 0; x < board.w; ++x) {
      // Values are separated by single spaces, with none at the start or end of a line.
      if (x) s += ' ';
      s += std::to_string(board.at(x, y));
    }
    s += '\n';
  }
  return s;
}

}  // namespace datagen
