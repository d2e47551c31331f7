// The layout read from the configuration template.
#include "tools/datagen/layout.h"

namespace datagen {

Box Layout::boardBox() const {
  // The size comes from the board and cell sizes. For example, 14 cells of 30 pels give a 420-pel
  // square placed at board_x, board_y.
  return {cfg.integer("board_x"), cfg.integer("board_y"), board.w * cellW, board.h * cellH};
}

Box Layout::displayBox(const std::string& name, const DigitFont& font) const {
  // Width of "888" plus one spacing, centred by halving: with 30-wide digits this is 93, so the
  // box starts 46 pels left of name_x.
  const int w = fontTextWidth(font, kWidestNumber) + font.spacing;
  return {x(name) - w / 2, y(name), w, font.lineHeight};
}

Layout makeLayout(const std::string& templateText) {
  Layout l;
  l.cfg = ConfigText::parse(templateText);
  l.cellW = l.cfg.integer("cell_size_x");
  l.cellH = l.cfg.integer("cell_size_y");
  l.colours = l.cfg.integer("n_colors");
  // The board is coloured with n_colors, so the template's colour count sets both the cell values
  // and board.txt.
  l.board = makeBoard(l.colours);
  return l;
}

}  // namespace datagen
