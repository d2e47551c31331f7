// The board file and the configuration file: limits, the keys the game
// reads, a layout in which nothing covers what it must not, and a move
// count that a sensible player can meet but a careless one cannot.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <vector>

#include "generated_data.h"
#include "tools/datagen/config_text.h"
#include "tools/datagen/layout.h"

namespace {

using datagen::Box;
using datagen::ConfigText;
using datagen_test::file;
using datagen_test::picture;

struct BoardFile {
  int w = 0, h = 0;
  std::vector<int> cells;
};

// The text holds width, height and then the cell values. Reading stops at the first non-integer,
// and the size assertion catches a short list.
BoardFile readBoard() {
  const auto& bytes = file("board.txt");
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  BoardFile b;
  in >> b.w >> b.h;
  int v;
  while (in >> v) b.cells.push_back(v);
  return b;
}

// Parses the template afresh on each call.
ConfigText config() { return ConfigText::parse(datagen_test::templateText()); }

TEST(BoardFile, SizeAndValuesWithinTheGamesLimits) {
  const BoardFile b = readBoard();
  const ConfigText cfg = config();
  EXPECT_GE(b.w, 1);
  EXPECT_LE(b.w, 50);
  EXPECT_GE(b.h, 1);
  EXPECT_LE(b.h, 50);
  // A fatal assertion here keeps the value loop and later tests from indexing a short list.
  ASSERT_EQ(b.cells.size(), static_cast<size_t>(b.w * b.h)) << "exactly width x height values";
  for (int v : b.cells) {
    EXPECT_GE(v, 0);
    // 0 is a hole and 1..n_colors are colours.
    EXPECT_LE(v, cfg.integer("n_colors"));
  }
  EXPECT_GT(std::count(b.cells.begin(), b.cells.end(), 0), 0) << "the board has holes";
}

// Explicit-stack flood over the 4-neighbours that are not holes, from the start cell.
TEST(BoardFile, EveryCellCanBeReachedFromTheStartCell) {
  const BoardFile b = readBoard();
  const ConfigText cfg = config();
  const int sx = cfg.integer("start_x"), sy = cfg.integer("start_y");
  // The start must lie on the board, or the index below would be out of range.
  ASSERT_TRUE(sx >= 0 && sx < b.w && sy >= 0 && sy < b.h);
  ASSERT_NE(b.cells[sy * b.w + sx], 0) << "the start cell is no hole";
  std::vector<bool> seen(b.cells.size());
  std::vector<int> todo = {sy * b.w + sx};
  // Cells are marked when pushed, so each one enters the stack at most once.
  seen[todo[0]] = true;
  while (!todo.empty()) {
    int i = todo.back();
    todo.pop_back();
    int x = i % b.w, y = i / b.w;
    // Neighbours right, left, below and above.
    const int nx[4] = {x + 1, x - 1, x, x}, ny[4] = {y, y, y + 1, y - 1};
    for (int k = 0; k < 4; ++k) {
      if (nx[k] < 0 || ny[k] < 0 || nx[k] >= b.w || ny[k] >= b.h) continue;
      int j = ny[k] * b.w + nx[k];
      if (!seen[j] && b.cells[j] != 0) {
        seen[j] = true;
        todo.push_back(j);
      }
    }
  }
  for (size_t i = 0; i < b.cells.size(); ++i)
    if (b.cells[i] != 0) EXPECT_TRUE(seen[i]) << "cell " << i % b.w << "," << i / b.w << " is cut off";
}

TEST(ConfigFile, HoldsEveryKeyTheGameReads) {
  const ConfigText cfg = config();
  std::vector<std::string> keys = {"SCR_LX", "SCR_LY", "n_colors", "start_n_punktes", "share_image", "music",
                                   "snd_volume", "best_result"};
  std::vector<std::string> pairs = {"start", "cell_size", "board", "bkg", "highscore", "score", "game_over",
                                    "game_win", "cursor", "but_exit", "but_new", "but_help", "but_close", "rules"};
  // Seven colour buttons, as many as the largest n_colors allowed below.
  for (int i = 1; i <= 7; ++i) pairs.push_back("but_color" + std::to_string(i));
  // Each positioned object needs both an _x and a _y key.
  for (const auto& p : pairs) {
    keys.push_back(p + "_x");
    keys.push_back(p + "_y");
  }
  for (const auto& k : keys) {
    // Asserting presence first keeps integer() from being asked for a missing key.
    ASSERT_TRUE(cfg.has(k)) << k;
    EXPECT_NO_THROW(cfg.integer(k)) << k << " is not an integer";
  }
  // 800x600 is also the screen box that the layout tests use.
  EXPECT_EQ(cfg.integer("SCR_LX"), 800);
  EXPECT_EQ(cfg.integer("SCR_LY"), 600);
  EXPECT_EQ(cfg.integer("share_image"), 0);
  EXPECT_NE(cfg.integer("music"), 0);
  EXPECT_GE(cfg.integer("snd_volume"), 1);
  EXPECT_LE(cfg.integer("snd_volume"), 100);
  EXPECT_GE(cfg.integer("n_colors"), 3);
  EXPECT_LE(cfg.integer("n_colors"), 7);
  EXPECT_EQ(cfg.integer("best_result"), 0);
}

TEST(ConfigFile, CellPicturesMatchTheCellSize) {
  const ConfigText cfg = config();
  // color0 through color7 must all fit a cell exactly.
  for (int c = 0; c <= 7; ++c) {
    const auto p = picture("color" + std::to_string(c) + ".bmp");
    EXPECT_EQ(p.w, cfg.integer("cell_size_x")) << c;
    EXPECT_EQ(p.h, cfg.integer("cell_size_y")) << c;
  }
}

// Rectangles of the objects on screen, from their positions and sizes.
struct Screen {
  // Boxes keyed by object name. Position comes from the layout and size from the picture.
  std::map<std::string, Box> boxes;

  Screen() {
    const datagen::Layout layout = datagen::makeLayout(datagen_test::templateText());
    const BoardFile b = readBoard();
    // The board's box is its position, with size cells times cell size.
    boxes["board"] = {layout.cfg.integer("board_x"), layout.cfg.integer("board_y"),
                      b.w * layout.cfg.integer("cell_size_x"), b.h * layout.cfg.integer("cell_size_y")};
    auto place = [&](const std::string& name, const std::string& fileName) {
      const auto p = picture(fileName);
      boxes[name] = {layout.x(name), layout.y(name), p.w, p.h};
    };
    for (const char* n : {"game_over", "game_win", "rules", "cursor"}) place(n, std::string(n) + ".bmp");
    // Buttons are measured from their released picture, the one ending in 0.
    for (const char* n : {"but_new", "but_help", "but_exit", "but_close"}) place(n, std::string(n) + "0.bmp");
    for (int i = 1; i <= 7; ++i) {
      const std::string n = "but_color" + std::to_string(i);
      place(n, n + "0.bmp");
    }
    // A display is centred on its x; measure it with the widest number.
    const int lineHeight = static_cast<int>(datagen::readLe32(file("big-digits.fda"), 16));
    const int glyph8 = static_cast<int>(datagen::readLe32(file("big-digits.fda"), 28 + 16 * '8' + 8));
    const int spacing = static_cast<int>(datagen::readLe32(file("big-digits.fda"), 8));
    // Three glyphs, each advancing width + 1, plus three spacings.
    const int width = 3 * (glyph8 + 1) + 3 * spacing;
    // The box starts half the width left of the display's x.
    for (const char* n : {"score", "highscore"}) boxes[n] = {layout.x(n) - width / 2, layout.y(n), width, lineHeight};
  }
};

TEST(ConfigLayout, EverythingLiesOnTheScreen) {
  const Screen s;
  const Box screen{0, 0, 800, 600};
  for (const auto& [name, box] : s.boxes) EXPECT_TRUE(screen.contains(box)) << name;
}

TEST(ConfigLayout, PlayfieldObjectsDoNotOverlap) {
  const Screen s;
  std::vector<std::string> field = {"board", "score", "highscore", "but_new", "but_help", "but_exit"};
  for (int i = 1; i <= 7; ++i) field.push_back("but_color" + std::to_string(i));
  // Every unordered pair is checked once.
  for (size_t i = 0; i < field.size(); ++i)
    for (size_t j = i + 1; j < field.size(); ++j)
      EXPECT_FALSE(s.boxes.at(field[i]).overlaps(s.boxes.at(field[j]))) << field[i] << " and " << field[j];
}

TEST(ConfigLayout, ResultBannersLieOnTheBoardAndLeaveTheControlsFree) {
  const Screen s;
  for (const char* banner : {"game_over", "game_win"}) {
    EXPECT_TRUE(s.boxes.at("board").contains(s.boxes.at(banner))) << banner;
    for (const auto& [name, box] : s.boxes) {
      // rfind(..., 0) == 0 tests the "but_" prefix. The close button is left out because it
      // belongs to the rules page.
      if (name.rfind("but_", 0) == 0 && name != "but_close")
        EXPECT_FALSE(box.overlaps(s.boxes.at(banner))) << banner << " covers " << name;
      if (name == "score" || name == "highscore") EXPECT_FALSE(box.overlaps(s.boxes.at(banner))) << banner;
    }
  }
}

TEST(ConfigLayout, CloseButtonLiesOnTheRulesPage) {
  const Screen s;
  EXPECT_TRUE(s.boxes.at("rules").contains(s.boxes.at("but_close")));
}

// A small model of the game: flood from the start cell.
struct Game {
  // The cells use the board encoding (0 for a hole) and start is the index of the start cell.
  int w, h, colours;
  std::vector<int> cells;
  int start;

  // Cells in the flood (refilling a copy counts them).
  int regionSize() const {
    // Fills with a colour other than the start's, so fill never returns 0 for a non-empty region.
    std::vector<int> copy = cells;
    return fill(copy, cells[start] == 1 ? 2 : 1);
  }
  int fill(std::vector<int>& c, int colour) const {
    // Filling with the current colour changes nothing and counts 0.
    const int old = c[start];
    if (old == colour) return 0;
    std::vector<int> todo = {start};
    c[start] = colour;
    int n = 0;
    while (!todo.empty()) {
      int i = todo.back();
      todo.pop_back();
      // Cells are recoloured when pushed, so each is popped and counted once.
      ++n;
      int x = i % w, y = i / w;
      const int nx[4] = {x + 1, x - 1, x, x}, ny[4] = {y, y, y + 1, y - 1};
      for (int k = 0; k < 4; ++k) {
        if (nx[k] < 0 || ny[k] < 0 || nx[k] >= w || ny[k] >= h) continue;
        int j = ny[k] * w + nx[k];
        if (c[j] == old) {
          c[j] = colour;
          todo.push_back(j);
        }
      }
    }
    return n;
  }
  // Won once every cell that is not a hole has the start cell's colour.
  bool won() const {
    for (int v : cells)
      if (v != 0 && v != cells[start]) return false;
    return true;
  }
};

// Plays random boards with a strategy; returns the share of games won.
template <typename Strategy>
double winShare(Strategy choose) {
  const BoardFile b = readBoard();
  const ConfigText cfg = config();
  const int colours = cfg.integer("n_colors"), moves = cfg.integer("start_n_punktes");
  // The fixed seed gives both strategies the same 200 random colourings.
  std::mt19937 rng(20240611);
  int wins = 0;
  const int games = 200;
  for (int g = 0; g < games; ++g) {
    // The board's holes are kept, and the start index is y * w + x.
    Game game{b.w, b.h, colours, b.cells, cfg.integer("start_y") * b.w + cfg.integer("start_x")};
    for (int& v : game.cells)
      if (v) v = static_cast<int>(rng() % colours) + 1;
    // Play stops at the move limit or as soon as the board is won.
    for (int m = 0; m < moves && !game.won(); ++m) game.fill(game.cells, choose(game, rng));
    wins += game.won();
  }
  return static_cast<double>(wins) / games;
}

// The colour after which the flood is largest, looking `depth` moves ahead.
int bestColour(const Game& g, int depth, int* size = nullptr) {
  // If every colour is skipped the function returns 1 with size -1.
  int best = 1, bestSize = -1;
  for (int c = 1; c <= g.colours; ++c) {
    // Choosing the current colour would be a wasted move.
    if (c == g.cells[g.start]) continue;
    Game next = g;
    next.fill(next.cells, c);
    // A win now beats a win later, which beats any flood size.
    int s = next.won() ? (1 << 20) * depth : 0;
    if (!s) {
      // The best score one move further ahead becomes this colour's score.
      if (depth > 1) bestColour(next, depth - 1, &s);
      else s = next.regionSize();
    }
    // A strict comparison keeps the lowest colour on ties.
    if (s > bestSize) best = c, bestSize = s;
  }
  if (size) *size = bestSize;
  return best;
}

TEST(ConfigMoves, AThoughtfulPlayerUsuallyWinsAndARandomOneDoesNot) {
  const double lookahead = winShare([](const Game& g, std::mt19937&) { return bestColour(g, 2); });
  const double random = winShare([](const Game& g, std::mt19937& rng) {
    int c;
    // Draws again until the colour differs from the start's current colour.
    do c = static_cast<int>(rng() % g.colours) + 1;
    while (c == g.cells[g.start]);
    return c;
  });
  // The lookahead player must win between 60 and 98 percent of games, and the random player at
  // most 5.
  EXPECT_GE(lookahead, 0.6) << "the move count leaves a careful player too little room";
  EXPECT_LE(lookahead, 0.98) << "the move count is too generous";
  EXPECT_LE(random, 0.05) << "pressing buttons at random should not win";
}

}  // namespace
