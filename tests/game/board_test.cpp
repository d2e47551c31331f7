// Puzzle board: the board file, new games and their refusals, the flood
// fill checked against a breadth-first reference, won and lost.
#include "game/board.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/cfg.h"
#include "base/err.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace {

// One report the board passed to its reporter, captured so tests can check level, code, file and
// text.
struct Report {
  int level;
  int code;
  std::string file;
  std::string text;
};

// A function-local static, so the list exists before the first test and is shared by all of them;
// tests clear it themselves.
std::vector<Report>& reports() {
  static std::vector<Report> list;
  return list;
}

// Null file names and texts are stored as empty strings; the code is returned unchanged, as a
// reporter must return it.
int captureReport(int level, int code, const char* fileName, const char* text) {
  reports().push_back({level, code, fileName ? fileName : "", text ? text : ""});
  return code;
}

// The board's cells as a plain row-major vector.
using Cells = std::vector<int32_t>;

// Breadth-first reference of a fill: the 4-connected region of the start
// cell's colour takes the new colour; holes (0) are never entered.
Cells referenceFill(Cells cells, int w, int h, int sx, int sy, int32_t colour) {
  const int32_t old = cells[sy * w + sx];
  // A start on a hole or a fill with the region's own colour returns the cells unchanged, which
  // the board's Fill must match.
  if (old == 0 || old == colour) return cells;
  std::vector<bool> seen(cells.size(), false);
  std::deque<std::pair<int, int>> queue{{sx, sy}};
  // Cells are marked when queued, so each one enters the queue at most once; neighbours are
  // compared with the old colour because a cell is recoloured only when popped.
  seen[sy * w + sx] = true;
  while (!queue.empty()) {
    auto [x, y] = queue.front();
    queue.pop_front();
    cells[y * w + x] = colour;
    const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
    for (int k = 0; k < 4; ++k) {
      int nx = x + dx[k], ny = y + dy[k];
      if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
      int i = ny * w + nx;
      if (!seen[i] && cells[i] == old) {
        seen[i] = true;
        queue.push_back({nx, ny});
      }
    }
  }
  return cells;
}

// Writes the board file format: the width and height, then one line per row of blank-separated
// values, so 2, 1 and {1, 0} give "2 1\n1 0\n".
std::string boardText(int w, int h, const Cells& cells) {
  std::string text = std::to_string(w) + " " + std::to_string(h) + "\n";
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) text += std::to_string(cells[y * w + x]) + (x + 1 < w ? " " : "\n");
  }
  return text;
}

// Installs captureReport as the board's reporter for each test and puts the previous reporter back
// afterwards.
class BoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Earlier tests may have left reports in the shared list, so it is cleared after the reporter
    // is installed.
    previous_ = boardSetReporter(captureReport);
    reports().clear();
  }
  void TearDown() override { boardSetReporter(previous_); }

  // Loads a board of these cells and sets the game's settings.
  void load(int w, int h, const Cells& cells, int nColors = 4, int moves = 10, int sx = 0, int sy = 0) {
    // Loading writes the board size into settings, so the game settings are set after the load
    // succeeds.
    std::string text = boardText(w, h, cells);
    ASSERT_TRUE(board.LoadText(text.data(), text.size())) << text;
    settings.nColors = nColors;
    settings.movesPerGame = moves;
    settings.startX = sx;
    settings.startY = sy;
  }
  // Starts a game, then puts exactly these colours on the board.
  void startWith(const Cells& cells) {
    // NewGame draws random colours; overwriting them through Cell's writable pointer makes the
    // test repeatable.
    ASSERT_TRUE(board.NewGame());
    for (int y = 0; y < board.Height(); ++y)
      for (int x = 0; x < board.Width(); ++x) *board.Cell(x, y) = cells[y * board.Width() + x];
  }
  // Reads the board back row by row within its current width and height.
  Cells cells() {
    Cells out;
    for (int y = 0; y < board.Height(); ++y)
      for (int x = 0; x < board.Width(); ++x) out.push_back(board.CellValue(x, y));
    return out;
  }
  bool reported(const std::string& part) const {
    for (const Report& r : reports())
      if (r.text.find(part) != std::string::npos) return true;
    return false;
  }

  GameSettings settings;
  // settings is declared before board, so it is built first, and the board sees later changes the
  // tests make to its fields.
  Board board{settings};
  BoardReporter previous_ = nullptr;
};

// ---------------------------------------------------------------------------
// Reading the board file.

class BoardFiles : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    std::random_device rd;
    // Two random numbers give each test its own folder under the system temp folder.
    dir_ = fs::path(plat::temp_dir()) / ("board_test_" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir_);
    // Some tests load from DATA/board.txt relative to the current folder, so the folder is saved
    // and restored.
    oldDir_ = plat::current_dir();
  }
  void TearDown() override {
    // The current folder is restored before the test folder, possibly the current one, is removed.
    plat::set_current_dir(oldDir_);
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing during teardown.
    fs::remove_all(dir_, ec);
    BoardTest::TearDown();
  }
  // Writes the bytes to a file under the test folder, creating subfolders, and returns its full
  // path.
  std::string write(const std::string& name, const std::string& bytes) {
    fs::path p = dir_ / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  fs::path dir_;
  std::string oldDir_;
};

// One reading case: when accepted, the expected size and cells; when refused, a size of 0 x 0 and
// part of the report's text.
struct ParseCase {
  const char* name;
  std::string text;
  bool ok;
  int w, h;
  Cells cells;         // expected values (ok)
  const char* report;  // expected part of the report (refused)
};

// A w by h board file with every cell 1.
std::string big(int w, int h) { return boardText(w, h, Cells(w * h, 1)); }

// Each case is read from a file on disk, and the in-memory reader must
// agree with it. Reading stops quietly at the end or at the first text that
// is not a number: a size not read stays 9 x 9, cells not read stay holes.
// Only a size outside 1 to 50 is refused.
TEST_F(BoardFiles, ReadsBoardFiles) {
  // "huge value" is clamped to INT32_MAX, "huge width" clamps to 2147483647 and is refused, "60 x"
  // reads the width 60 and stops, so the height stays 9; in "blanks", \v and \f count as blanks
  // and a leading + is read.
  const ParseCase cases[] = {
      {"plain", "3 2\n1 0 1\n1 1 0\n", true, 3, 2, {1, 0, 1, 1, 1, 0}, nullptr},
      {"crlf", "2 2\r\n1 1\r\n0 1\r\n", true, 2, 2, {1, 1, 0, 1}, nullptr},
      {"blanks", "  \t2\n\n 2\v\f 5 -3\n\n\t+4  7", true, 2, 2, {5, -3, 4, 7}, nullptr},
      {"all holes", "2 1 0 0", true, 2, 1, {0, 0}, nullptr},
      {"one cell", "1 1 1", true, 1, 1, {1}, nullptr},
      {"text after the board", "1 2 1 0 junk 9 9", true, 1, 2, {1, 0}, nullptr},
      {"digits then letters at the end", "2 1 1 1abc", true, 2, 1, {1, 1}, nullptr},
      {"huge value", "1 1 99999999999999", true, 1, 1, {INT32_MAX}, nullptr},
      {"50 x 50", big(50, 50), true, 50, 50, Cells(2500, 1), nullptr},
      {"empty", "", true, 9, 9, Cells(81, 0), nullptr},
      {"blanks only", " \r\n\t", true, 9, 9, Cells(81, 0), nullptr},
      {"garbage", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), true, 9, 9, Cells(81, 0), nullptr},
      {"width only", "4", true, 4, 9, Cells(36, 0), nullptr},
      {"height not a number", "2 x 1 1", true, 2, 9, Cells(18, 0), nullptr},
      {"truncated", "3 2 1 1 1 1 1", true, 3, 2, {1, 1, 1, 1, 1, 0}, nullptr},
      {"truncated in the first row", "3 2\n1\n", true, 3, 2, {1, 0, 0, 0, 0, 0}, nullptr},
      {"letter in a row stops the reading", "2 2 1 x 1 1", true, 2, 2, {1, 0, 0, 0}, nullptr},
      {"letters after digits", "2 2 1 1abc 1 1", true, 2, 2, {1, 1, 0, 0}, nullptr},
      {"sign alone", "1 2 1 - 1", true, 1, 2, {1, 0}, nullptr},
      {"nul byte", std::string("1 2 1 \0 1", 9), true, 1, 2, {1, 0}, nullptr},
      {"too wide", big(51, 1), false, 0, 0, {}, "size 51 x 1 is outside"},
      {"too high", big(3, 51), false, 0, 0, {}, "size 3 x 51 is outside"},
      {"zero width", "0 5", false, 0, 0, {}, "size 0 x 5 is outside"},
      {"negative height", "2 -1 1 1", false, 0, 0, {}, "size 2 x -1 is outside"},
      {"huge width", "99999999999 1 1", false, 0, 0, {}, "size 2147483647 x 1 is outside"},
      {"too wide, height not read", "60 x", false, 0, 0, {}, "size 60 x 9 is outside"},
  };
  int i = 0;
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    reports().clear();
    const std::string path = write("case" + std::to_string(i++) + ".txt", c.text);
    GameSettings s;
    Board b(s);
    EXPECT_EQ(b.Load(path.c_str()), c.ok);
    EXPECT_EQ(b.Loaded(), c.ok);
    EXPECT_EQ(s.boardWidth, c.w);
    EXPECT_EQ(s.boardHeight, c.h);
    if (c.ok) {
      // The streamed text is evaluated only when the check fails, when reports is not empty, so
      // indexing element 0 is then in range.
      EXPECT_TRUE(reports().empty()) << reports()[0].text;
      for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) EXPECT_EQ(b.CellValue(x, y), c.cells[y * c.w + x]) << x << "," << y;
    } else {
      ASSERT_EQ(reports().size(), 1u);
      EXPECT_EQ(reports()[0].level, errLEVEL_ERROR);
      // The report names the file in single quotes.
      EXPECT_NE(reports()[0].text.find("'" + path + "'"), std::string::npos) << reports()[0].text;
      EXPECT_NE(reports()[0].text.find(c.report), std::string::npos) << reports()[0].text;
    }
    // The in-memory reader gives the same board.
    GameSettings ms;
    Board mb(ms);
    EXPECT_EQ(mb.LoadText(c.text.data(), c.text.size()), c.ok);
    EXPECT_EQ(ms.boardWidth, s.boardWidth);
    EXPECT_EQ(ms.boardHeight, s.boardHeight);
    // The whole boardMAX_SIZE square is compared, so the cells beyond the read size must also
    // match.
    for (int y = 0; y < boardMAX_SIZE; ++y)
      for (int x = 0; x < boardMAX_SIZE; ++x) ASSERT_EQ(mb.CellValue(x, y), b.CellValue(x, y)) << x << "," << y;
  }
}

TEST_F(BoardFiles, ShortBoardPlaysWithHolesWhereItEnds) {
  // The file ends inside the second row: the rest of the board is holes,
  // and the game runs on the cells that were read.
  const std::string path = write("board.txt", "3 3\n1 1 1\n1\n");
  ASSERT_TRUE(board.Load(path.c_str()));
  settings.nColors = 3;
  settings.movesPerGame = 4;
  ASSERT_TRUE(board.NewGame());
  EXPECT_TRUE(reports().empty());
  // Four cells were read: the first row and the first cell of the second row.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(board.CellValue(x, y) != 0, y == 0 || (y == 1 && x == 0)) << x << "," << y;

  // A file with no numbers at all: a 9 x 9 board of holes, won at the
  // first check.
  const std::string junk = write("junk.txt", "not a board\n");
  GameSettings s;
  Board fresh(s);
  ASSERT_TRUE(fresh.Load(junk.c_str()));
  s.nColors = 2;
  s.movesPerGame = 3;
  ASSERT_TRUE(fresh.NewGame());
  // A board with no cells is uniform, so the first UpdateState decides the game as won.
  fresh.UpdateState();
  EXPECT_EQ(fresh.State(), boardWON);
  EXPECT_TRUE(reports().empty());
}

TEST_F(BoardFiles, RefusedFileEndsTheGameAndLeavesNoCells) {
  // A 3 x 3 board of ones, 3 colours, 5 moves, starting at (1, 1).
  load(3, 3, Cells(9, 1), 3, 5, 1, 1);
  ASSERT_TRUE(board.NewGame());
  const std::string bad = write("board.txt", "51 3 1 1 1 1");
  EXPECT_FALSE(board.Load(bad.c_str()));
  EXPECT_FALSE(board.InGame());
  EXPECT_FALSE(board.Loaded());
  EXPECT_EQ(board.Width(), 0);
  EXPECT_EQ(board.Height(), 0);
  // The moves left fall to 0 along with the size.
  EXPECT_EQ(board.MovesLeft(), 0);
  for (int y = 0; y < boardMAX_SIZE; ++y)
    for (int x = 0; x < boardMAX_SIZE; ++x) ASSERT_EQ(board.CellValue(x, y), 0);

  // No game starts on it, and nothing decides one.
  reports().clear();
  EXPECT_FALSE(board.NewGame());
  EXPECT_TRUE(reported("no board is loaded"));
  board.UpdateState();
  // With no board loaded, UpdateState leaves the state at PLAYING rather than deciding a game.
  EXPECT_EQ(board.State(), boardPLAYING);
  EXPECT_FALSE(board.Move(2));
}

TEST_F(BoardTest, ReloadClearsThePreviousBoard) {
  load(4, 4, Cells(16, 1));
  load(2, 1, Cells{1, 0});
  EXPECT_EQ(board.CellValue(0, 0), 1);
  EXPECT_EQ(board.CellValue(1, 0), 0);
  // Cells of the larger board are gone from the grid: they are not filled.
  settings.boardWidth = 4;
  settings.boardHeight = 4;
  EXPECT_EQ(board.CellValue(3, 3), 0);
  // A file without a size keeps the size the board has, with no cells.
  EXPECT_TRUE(board.LoadText("", 0));
  EXPECT_EQ(board.Width(), 4);
  EXPECT_EQ(board.Height(), 4);
  EXPECT_EQ(board.CellValue(0, 0), 0);
}

TEST_F(BoardFiles, ReadsTheDataFolderWhateverItsCase) {
  write("DATA/board.txt", "2 2\r\n1 0\r\n1 1\r\n");
  ASSERT_TRUE(plat::set_current_dir(dir_.string()));
  // Load with no path reads board.txt from the data folder under the current folder; here the
  // folder is spelled DATA.
  ASSERT_TRUE(board.Load());
  EXPECT_EQ(board.Width(), 2);
  EXPECT_EQ(board.Height(), 2);
  EXPECT_EQ(cells(), (Cells{1, 0, 1, 1}));
  EXPECT_TRUE(reports().empty());
}

TEST_F(BoardFiles, MissingFileIsReported) {
  ASSERT_TRUE(plat::set_current_dir(dir_.string()));
  EXPECT_FALSE(board.Load());
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].level, errLEVEL_ERROR);
  EXPECT_EQ(reports()[0].code, -17);
  // The report names the default path in lower case.
  EXPECT_EQ(reports()[0].file, "data/board.txt");
  EXPECT_EQ(board.Width(), 0);
  EXPECT_FALSE(board.Loaded());

  reports().clear();
  // A path whose folder does not exist is reported under the path as given.
  std::string missing = (dir_ / "none" / "board.txt").string();
  EXPECT_FALSE(board.Load(missing.c_str()));
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].file, missing);
}

TEST_F(BoardFiles, UnreadableFileIsReported) {
  fs::create_directories(dir_ / "folder");
  std::string path = (dir_ / "folder").string();
  EXPECT_FALSE(board.Load(path.c_str()));
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].file, path);
  // A folder given as the board file is accepted as reported under either of these two codes.
  EXPECT_TRUE(reports()[0].code == -17 || reports()[0].code == -19) << reports()[0].code;
  EXPECT_FALSE(board.Loaded());
}

TEST_F(BoardFiles, LargeFileReadsThroughTheBuffer) {
  // Long runs of blanks cross the read buffer's boundaries.
  std::string text = "50" + std::string(5000, ' ') + "50\n";
  for (int i = 0; i < 2500; ++i) text += std::to_string(i % 3) + std::string(i % 7 + 1, i % 2 ? '\t' : ' ');
  std::string path = write("board.txt", text);
  ASSERT_TRUE(board.Load(path.c_str()));
  // Cell i sits at (i % 50, i / 50), so i = 51 is (1, 1) with the value 0.
  for (int i = 0; i < 2500; ++i) ASSERT_EQ(board.CellValue(i % 50, i / 50), i % 3) << i;
}

// ---------------------------------------------------------------------------
// Settings and new games.

TEST_F(BoardTest, ReadsSettingsFromTheConfiguration) {
  cfgCTy cfg;
  cfg.SetInt("n_colors", 5);
  cfg.SetInt("start_n_punktes", 22);
  cfg.SetInt("start_x", 3);
  cfg.SetInt("start_y", 4);
  GameSettings s;
  ReadGameSettings(cfg, s);
  EXPECT_EQ(s.nColors, 5);
  EXPECT_EQ(s.movesPerGame, 22);
  EXPECT_EQ(s.startX, 3);
  EXPECT_EQ(s.startY, 4);
  // The configuration sets no size, so the board size keeps its 9 x 9 default.
  EXPECT_EQ(s.boardWidth, 9);
  EXPECT_EQ(s.boardHeight, 9);

  cfgCTy empty;
  // Missing keys reset the fields to 0 instead of keeping the values read before.
  ReadGameSettings(empty, s);
  EXPECT_EQ(s.nColors, 0);
  EXPECT_EQ(s.movesPerGame, 0);
  EXPECT_EQ(s.startX, 0);
}

TEST_F(BoardTest, NewGameRefusesBrokenSettings) {
  struct Case {
    const char* name;
    int nColors, sx, sy;
    const char* report;
  } cases[] = {
      {"no colours", 0, 0, 0, "number of colours 0"},
      {"eight colours", 8, 0, 0, "number of colours 8"},
      {"negative colours", -2, 0, 0, "number of colours -2"},
      {"start left of the board", 3, -1, 0, "start cell (-1, 0)"},
      {"start right of the board", 3, 4, 0, "start cell (4, 0)"},
      {"start below the board", 3, 0, 3, "start cell (0, 3)"},
      {"start above the board", 3, 2, -7, "start cell (2, -7)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case loads a valid 4 x 3 board and breaks one setting: the colour count (valid is 1 to
    // 7) or the start cell.
    load(4, 3, Cells(12, 1), c.nColors, 5, c.sx, c.sy);
    reports().clear();
    EXPECT_FALSE(board.NewGame());
    EXPECT_TRUE(reported(c.report));
    EXPECT_FALSE(board.InGame());
    EXPECT_EQ(board.MovesLeft(), 0);
    // The file's cells stay as read, nothing is decided, no move is taken.
    EXPECT_EQ(cells(), Cells(12, 1));
    board.UpdateState();
    EXPECT_EQ(board.State(), boardPLAYING);
    EXPECT_FALSE(board.Move(2));
    EXPECT_EQ(board.MovesLeft(), 0);
    // The game's colour lookup of the start cell stays safe.
    EXPECT_EQ(*board.Cell(c.sx, c.sy), c.sx >= 0 && c.sx < 4 && c.sy >= 0 && c.sy < 3 ? 1 : 0);
  }
}

TEST_F(BoardTest, NewGameRandomisesInRowOrder) {
  std::mt19937 rng(7);
  Cells file(20 * 13);
  // About a third of the cells are holes; the rest take values from -4 to 4, including more zeros,
  // and every nonzero value becomes a colour.
  for (auto& v : file) v = rng() % 3 ? int32_t(rng() % 9) - 4 : 0;  // holes and any other value
  for (int n = 1; n <= 7; ++n) {
    SCOPED_TRACE(n);
    load(20, 13, file, n, 33, 5, 5);
    // NewGame must draw one rand() per nonzero cell in row order, as rand() % n + 1; seeding twice
    // with the same value lets the expected board be built first.
    std::srand(1234 + n);
    Cells expected = file;
    for (auto& v : expected)
      if (v != 0) v = std::rand() % n + 1;
    std::srand(1234 + n);
    ASSERT_TRUE(board.NewGame());
    EXPECT_EQ(cells(), expected);
    // A new game starts with movesPerGame moves.
    EXPECT_EQ(board.MovesLeft(), 33);
    EXPECT_EQ(board.State(), boardPLAYING);
    EXPECT_TRUE(board.InGame());
    // A second game takes new colours for the same cells; holes stay holes.
    ASSERT_TRUE(board.NewGame());
    Cells again = cells();
    for (size_t i = 0; i < again.size(); ++i) {
      if (file[i] == 0)
        EXPECT_EQ(again[i], 0);
      else
        EXPECT_TRUE(again[i] >= 1 && again[i] <= n);
    }
  }
  EXPECT_TRUE(reports().empty());
}

TEST_F(BoardTest, OffBoardCellIsAScratchHole) {
  load(3, 3, Cells(9, 1), 2, 5, 1, 1);
  startWith(Cells(9, 2));
  // Extreme coordinates must also land on the scratch cell.
  const std::vector<std::pair<int32_t, int32_t>> offBoard = {{-1, 0}, {3, 0}, {0, -1}, {0, 3}, {60, 60}, {INT32_MIN, INT32_MAX}};
  for (auto [x, y] : offBoard) {
    reports().clear();
    int32_t* p = board.Cell(x, y);
    EXPECT_EQ(*p, 0);
    *p = 1;
    EXPECT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].level, errLEVEL_WARNING);
  }
  // The writes went nowhere: the board is still one region and its border
  // still stops the fill.
  EXPECT_EQ(cells(), Cells(9, 2));
  // The scratch cell reads 0 again after each write of 1, so it is cleared on every off-board
  // call.
  EXPECT_EQ(*board.Cell(-1, 0), 0);
  // Off-board cells read as holes, so the fill stays inside the border and the whole board becomes
  // 3.
  board.Fill(0, 0, 3);
  EXPECT_EQ(cells(), Cells(9, 3));
}

// ---------------------------------------------------------------------------
// The flood fill.

TEST_F(BoardTest, FillMatchesBreadthFirstReferenceOnRandomBoards) {
  // A fixed seed makes a failing round repeat.
  std::mt19937 rng(20240607);
  const int sizes[] = {1, 2, 3, 7, 16, 31, 49, 50};
  const double holeRates[] = {0.0, 0.1, 0.3, 0.55};
  int fills = 0;
  for (int round = 0; round < 120; ++round) {
    // Width and height are drawn separately, so long thin boards such as 1 x 50 occur.
    const int w = sizes[rng() % 8], h = sizes[rng() % 8];
    const int n = int(rng() % 7) + 1;
    const double holes = holeRates[round % 4];
    SCOPED_TRACE(testing::Message() << "round " << round << " " << w << "x" << h << " colours " << n);
    Cells values(w * h);
    std::uniform_real_distribution<double> u(0, 1);
    for (auto& v : values) v = u(rng) < holes ? 0 : int32_t(rng() % n) + 1;
    // The file has no holes; the real values, holes included, are then written directly through
    // Cell.
    load(w, h, Cells(w * h, 1), n);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) *board.Cell(x, y) = values[y * w + x];
    // Several fills in a row, from random cells, with every colour including
    // the region's own.
    for (int k = 0; k < 6; ++k) {
      // Colours are 1 to 7 whatever n is, so some fills use the region's own colour and must
      // change nothing.
      const int x = int(rng() % w), y = int(rng() % h);
      const int32_t colour = int32_t(rng() % 7) + 1;
      // The reference and the board each start from the cells the previous fill left.
      values = referenceFill(values, w, h, x, y, colour);
      board.Fill(x, y, colour);
      ASSERT_EQ(cells(), values) << "fill " << k << " at " << x << "," << y << " with " << colour;
      ++fills;
    }
  }
  // 120 rounds of 6 fills each.
  EXPECT_EQ(fills, 720);
  EXPECT_TRUE(reports().empty());
}

// Shapes drawn as digits, one string per row; 0 is a hole. The fill starts
// at (0, 0) with colour 7.
TEST_F(BoardTest, FillFollowsShapes) {
  struct Case {
    const char* name;
    std::vector<std::string> before, after;
  } cases[] = {
      {"diagonal does not connect", {"10", "01"}, {"70", "01"}},
      {"hole splits a row", {"1101", "2222"}, {"7701", "2222"}},
      {"u shape turns back", {"1031", "1031", "1111"}, {"7037", "7037", "7777"}},
      {"spiral",
       {"11111", "00001", "11101", "10001", "11111"},
       {"77777", "00007", "77707", "70007", "77777"}},
      {"spiral with a gap", {"11111", "00001", "11101", "10201", "11111"}, {"77777", "00007", "77707", "70207", "77777"}},
      {"other colours bound the region", {"1211", "1211", "1111"}, {"7277", "7277", "7777"}},
      {"start on a hole", {"01", "11"}, {"01", "11"}},
      {"own colour changes nothing", {"77", "17"}, {"77", "17"}},
  };
  // Each digit character becomes its value, so '7' gives 7.
  auto parse = [](const std::vector<std::string>& rows) {
    Cells out;
    for (auto& r : rows)
      for (char ch : r) out.push_back(ch - '0');
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The width is the length of the first row string and the height the number of rows.
    const int w = int(c.before[0].size()), h = int(c.before.size());
    Cells start = parse(c.before);
    load(w, h, start, 7);
    // The cells are written directly so that no random colours from NewGame interfere.
    for (int i = 0; i < w * h; ++i) *board.Cell(i % w, i / w) = start[i];
    board.Fill(0, 0, 7);
    EXPECT_EQ(cells(), parse(c.after));
  }
}

TEST_F(BoardTest, FillCoversTheLargestBoardAndLongPaths) {
  // A whole 50 x 50 board of one colour, then a serpentine one-cell path
  // of 1300 cells through walls of another colour.
  load(50, 50, Cells(2500, 1), 3);
  // Filling from the far corner must reach the whole board.
  board.Fill(49, 49, 2);
  EXPECT_EQ(cells(), Cells(2500, 2));

  // Even rows are all 1; each odd row has one link cell, at x = 49 after rows 0, 4, 8 and at x = 0
  // after rows 2, 6, 10, so the path turns back at every link; the walls are 3.
  Cells snake(2500, 3);
  for (int y = 0; y < 50; y += 2) {
    for (int x = 0; x < 50; ++x) snake[y * 50 + x] = 1;
    if (y + 1 < 50) snake[(y + 1) * 50 + ((y / 2) % 2 ? 0 : 49)] = 1;
  }
  for (int i = 0; i < 2500; ++i) *board.Cell(i % 50, i / 50) = snake[i];
  board.Fill(0, 0, 2);
  EXPECT_EQ(cells(), referenceFill(snake, 50, 50, 0, 0, 2));
  // The last link, on row 49, is at x = 49, reached from row 48; (0, 49) is wall.
  EXPECT_EQ(board.CellValue(49, 49), 2);  // the path's far end
  EXPECT_EQ(board.CellValue(0, 49), 3);
}

TEST_F(BoardTest, FillRefusesBadArguments) {
  load(3, 2, Cells(6, 1), 2);
  // Positions off the board and colours outside 1 to 7; each one yields one report and no change.
  const std::vector<std::tuple<int, int, int>> bad = {{-1, 0, 2}, {3, 0, 2}, {0, 2, 2}, {0, 0, 0}, {0, 0, 8}, {0, 0, -1}};
  for (auto [x, y, colour] : bad) {
    reports().clear();
    board.Fill(x, y, colour);
    EXPECT_EQ(cells(), Cells(6, 1));
    EXPECT_EQ(reports().size(), 1u) << x << "," << y << " " << colour;
  }
}

// ---------------------------------------------------------------------------
// Moves, won and lost.

TEST_F(BoardTest, MovesFloodFromTheStartCell) {
  std::mt19937 rng(99);
  for (int round = 0; round < 20; ++round) {
    // The colour count runs from 2 to 7, and the start cell is forced to be a cell, not a hole.
    const int w = int(rng() % 50) + 1, h = int(rng() % 50) + 1, n = int(rng() % 6) + 2;
    const int sx = int(rng() % w), sy = int(rng() % h);
    Cells file(w * h);
    for (auto& v : file) v = rng() % 5 ? 1 : 0;
    file[sy * w + sx] = 1;
    load(w, h, file, n, 200, sx, sy);
    ASSERT_TRUE(board.NewGame());
    Cells expected = cells();
    // The loop ends when the game is decided; 40 moves out of 200 cannot use them up, so only a
    // win ends it early.
    for (int m = 1; m <= 40 && board.State() == boardPLAYING; ++m) {
      const int32_t colour = int32_t(rng() % n) + 1;
      expected = referenceFill(expected, w, h, sx, sy, colour);
      ASSERT_TRUE(board.Move(colour));
      ASSERT_EQ(cells(), expected);
      ASSERT_EQ(board.MovesLeft(), 200 - m);
      // After a move the start cell holds the colour played.
      EXPECT_EQ(board.StartColor(), colour);
      board.UpdateState();
    }
  }
  EXPECT_TRUE(reports().empty());
}

TEST_F(BoardTest, MoveWithTheStartColourCostsAMoveAndChangesNothing) {
  load(3, 1, Cells(3, 1), 3, 4, 0, 0);
  startWith({2, 3, 2});
  EXPECT_TRUE(board.Move(2));
  EXPECT_EQ(board.MovesLeft(), 3);
  EXPECT_EQ(cells(), (Cells{2, 3, 2}));
}

TEST_F(BoardTest, MoveRefusesColoursWithoutAButtonAndGamesNotStarted) {
  load(2, 1, Cells(2, 1), 3, 4, 0, 0);
  // Before NewGame, Move is refused with a report.
  EXPECT_FALSE(board.Move(2));  // no game yet
  EXPECT_TRUE(reported("no game is running"));
  startWith({1, 2});
  for (int colour : {0, -1, 8, 100}) {
    reports().clear();
    EXPECT_FALSE(board.Move(colour));
    EXPECT_TRUE(reported("colours are 1 to 7"));
  }
  EXPECT_EQ(board.MovesLeft(), 4);
  EXPECT_EQ(cells(), (Cells{1, 2}));
  // Every button colour is a move, also above the colour count.
  EXPECT_TRUE(board.Move(7));
  EXPECT_EQ(cells(), (Cells{7, 2}));
}

TEST_F(BoardTest, LastMoveThatMakesTheBoardUniformWins) {
  load(3, 2, Cells(6, 1), 3, 2, 0, 0);
  // Trace: playing 3 turns (0, 0) to 3, joining (0, 1); playing 2 then turns both to 2, leaving
  // every cell 2 except the hole, with no moves left.
  startWith({1, 2, 2, 3, 0, 2});
  ASSERT_TRUE(board.Move(3));
  board.UpdateState();
  EXPECT_EQ(board.State(), boardPLAYING);
  ASSERT_TRUE(board.Move(2));
  EXPECT_EQ(board.MovesLeft(), 0);
  board.UpdateState();
  EXPECT_EQ(board.State(), boardWON);
}

TEST_F(BoardTest, RunningOutOfMovesLoses) {
  load(3, 1, Cells(3, 1), 3, 2, 0, 0);
  // Playing 2 gives {2, 2, 3}, then 1 gives {1, 1, 3}: not uniform and no moves left, so the game
  // is lost.
  startWith({1, 2, 3});
  board.Move(2);
  board.UpdateState();
  EXPECT_EQ(board.State(), boardPLAYING);
  board.Move(1);
  board.UpdateState();
  EXPECT_EQ(board.State(), boardLOST);
  EXPECT_EQ(board.MovesLeft(), 0);
}

TEST_F(BoardTest, DecidedGameStaysDecidedUntilNewGame) {
  // Zero moves per game, so the first check loses.
  load(2, 1, Cells(2, 1), 2, 0, 0, 0);
  startWith({1, 2});
  board.UpdateState();
  ASSERT_EQ(board.State(), boardLOST);
  *board.Cell(1, 0) = 1;  // uniform now, but the game is over
  board.UpdateState();
  EXPECT_EQ(board.State(), boardLOST);
  settings.movesPerGame = 3;
  ASSERT_TRUE(board.NewGame());
  EXPECT_EQ(board.State(), boardPLAYING);
  EXPECT_EQ(board.MovesLeft(), 3);
}

TEST_F(BoardTest, FirstCheckDecidesDegenerateGames) {
  struct Case {
    const char* name;
    int w, h;
    Cells file;
    int nColors, moves, sx, sy;
    Cells colours;  // put on the board after the new game (empty: keep random)
    int32_t state;
  } cases[] = {
      {"one colour", 5, 4, Cells(20, 1), 1, 10, 2, 2, {}, boardWON},
      {"one colour and holes", 3, 2, {1, 0, 1, 0, 1, 1}, 1, 10, 0, 0, {}, boardWON},
      {"already uniform", 2, 2, Cells(4, 1), 4, 10, 1, 1, {3, 3, 3, 3}, boardWON},
      {"no cells at all", 3, 3, Cells(9, 0), 4, 10, 1, 1, {}, boardWON},
      {"no cells and no moves", 3, 3, Cells(9, 0), 4, 0, 1, 1, {}, boardWON},
      {"no moves", 2, 1, Cells(2, 1), 2, 0, 0, 0, {1, 2}, boardLOST},
      {"negative moves", 2, 1, Cells(2, 1), 2, -5, 0, 0, {1, 2}, boardLOST},
      {"uniform with no moves", 2, 1, Cells(2, 1), 2, 0, 0, 0, {2, 2}, boardWON},
      {"not uniform, moves left", 2, 1, Cells(2, 1), 2, 3, 0, 0, {1, 2}, boardPLAYING},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(c.w, c.h, c.file, c.nColors, c.moves, c.sx, c.sy);
    if (c.colours.empty())
      ASSERT_TRUE(board.NewGame());
    else
      startWith(c.colours);
    board.UpdateState();
    EXPECT_EQ(board.State(), c.state);
  }
}

TEST_F(BoardTest, HoleAtTheStartOnlySpendsMoves) {
  // The file has a hole at the start cell, so a fill from it changes nothing, yet each move is
  // counted.
  load(3, 1, Cells{0, 1, 1}, 3, 2, 0, 0);
  startWith({0, 1, 2});
  EXPECT_TRUE(board.Move(2));
  EXPECT_EQ(cells(), (Cells{0, 1, 2}));
  EXPECT_EQ(board.MovesLeft(), 1);
  board.UpdateState();
  EXPECT_EQ(board.State(), boardPLAYING);
  EXPECT_TRUE(board.Move(1));
  board.UpdateState();
  EXPECT_EQ(board.State(), boardLOST);
  EXPECT_EQ(cells(), (Cells{0, 1, 2}));
}

TEST_F(BoardTest, CheckWinIgnoresHolesAndNeedsEveryCell) {
  load(3, 3, Cells(9, 1), 3, 5, 1, 1);
  // Every cell that is not a hole must share one colour; the 3 at (2, 2) blocks the win until it
  // becomes 2, even with moves left.
  startWith({0, 2, 0, 2, 2, 2, 0, 2, 3});
  board.CheckWin();
  EXPECT_EQ(board.State(), boardPLAYING);
  *board.Cell(2, 2) = 2;
  board.CheckWin();
  EXPECT_EQ(board.State(), boardWON);
}

}  // namespace
