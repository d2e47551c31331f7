// The puzzle board: a rectangle of cells read from the board file, each a
// hole (0) or a colour 1 to 7. A new game gives every cell a random colour
// and a fixed number of moves; a move floods the region of the start cell
// with a colour; the game is won when every cell has the start cell's
// colour and lost when the moves run out first.
//
// The board knows nothing of pictures, buttons or sounds; the game's hooks
// drive it and show it.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

class cfgCTy;

enum : int32_t {
  boardMAX_SIZE = 50,   // width and height are 1 to 50 (one cell picture each)
  boardMAX_COLORS = 7,  // colours are 1 to 7 (one colour button each)
  // The grid around the board: rows of 102 values with a border of holes,
  // so every neighbour of a board cell lies inside the grid.
  boardGRID_PITCH = 102,
  boardGRID_SIZE = boardGRID_PITCH * boardGRID_PITCH,
};

// Game states.
enum : int32_t { boardPLAYING = 0, boardLOST = 1, boardWON = 2 };

// Settings of the game. The size comes from the board file (9 x 9 until a
// file is read, 0 x 0 after a board file was refused), the rest from the
// configuration (0 when a key is missing).
struct GameSettings {
  int32_t boardWidth = 9;
  int32_t boardHeight = 9;
  int32_t nColors = 0;       // "n_colors"
  int32_t movesPerGame = 0;  // "start_n_punktes"
  int32_t startX = 0;        // "start_x"
  int32_t startY = 0;        // "start_y"
};

// The process-wide settings, beside the process-wide board below.
extern GameSettings gGameSettings;

// Reads colour count, moves per game and start cell from the configuration;
// the board size is left alone (it comes from the board file).
void ReadGameSettings(const cfgCTy& cfg, GameSettings& settings);

// Every report of the board goes through one reporter: a text report when
// `text` is given, else the code with the file name. The default hands the
// report to the base library's reporters (and breaks into the debugger on
// Retry). Tests install their own to see the reports.
using BoardReporter = int (*)(int level, int code, const char* fileName, const char* text);
// Installs the reporter (null restores the default); returns the previous one.
BoardReporter boardSetReporter(BoardReporter reporter);

class Board {
 public:
  static constexpr const char* kFileName = "data/board.txt";

  explicit Board(GameSettings& settings = gGameSettings);
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  // Reads the board file: white-space separated decimal integers, width,
  // height, then height rows of width values (0 a hole, anything else a
  // playable cell). Sets the settings' board size. Reading stops quietly at
  // the end of the file or at the first text that is not a number; what is
  // not read keeps its value: the width and the height stay as they were
  // (9 x 9 before the first board) and the cells stay holes. Text after the
  // last value is ignored. A file that cannot be opened or read, and a size
  // outside 1 to 50, are reported and refuse the whole board: the size
  // becomes 0 x 0, every cell a hole, and no game can start until a board
  // is read. Any game in progress ends (a new game must follow).
  bool Load();
  bool Load(const char* path);
  // The same over file contents held in memory; `name` names the file in
  // reports.
  bool LoadText(const char* text, size_t size, const char* name = kFileName);

  // Starts a game: state playing, random colours, moves left = moves per
  // game. Refused (reported, no game runs, false) when no board is loaded,
  // the colour count is outside 1 to 7 or the start cell is off the board.
  bool NewGame();
  // Gives every non-hole cell the colour rand() % colour count + 1, row by
  // row, left to right, one rand() call per cell. A colour count outside
  // 1 to 7 is reported and changes nothing.
  void Randomise();

  // Address of cell (x, y), for reading and writing. A position off the
  // board is reported and gives the address of a scratch hole, so that
  // nothing on the grid changes.
  int32_t* Cell(int32_t x, int32_t y);
  int32_t CellValue(int32_t x, int32_t y) const;
  // Value of the start cell (0 when it is a hole or off the board).
  int32_t StartColor() const;

  // boardPLAYING, boardLOST or boardWON.
  int32_t State() const { return state_; }
  int32_t MovesLeft() const { return movesLeft_; }
  // True between a successful NewGame and the next Load or refused NewGame.
  bool InGame() const { return inGame_; }
  bool Loaded() const { return loaded_; }
  int32_t Width() const { return settings_.boardWidth; }
  int32_t Height() const { return settings_.boardHeight; }
  GameSettings& Settings() { return settings_; }

  // One move: costs one move, then floods the start cell's region with the
  // colour. The move counts even when nothing changes (a hole at the start
  // cell, or the start cell's own colour). Refused without a cost (reported,
  // false) when no game is running or the colour is outside 1 to 7.
  bool Move(int32_t colour);
  // Recolours the 4-connected region of equal colour that holds cell
  // (x, y). Holes are never entered; a hole at (x, y) or the region's own
  // colour changes nothing. A position off the board or a colour outside
  // 1 to 7 is reported and changes nothing.
  void Fill(int32_t x, int32_t y, int32_t colour);
  // Sets the state to won when every non-hole cell has the start cell's
  // colour (only while a game is running).
  void CheckWin();
  // While playing: won when the board is uniform, else lost when no moves
  // are left (moves left <= 0). A decided game stays decided until the next
  // new game.
  void UpdateState();

 private:
  bool OnBoard(int32_t x, int32_t y) const;
  bool CheckSettings(const char* what);
  bool Take(bool ok, int width, int height);
  void Refuse();

  static constexpr int32_t Index(int32_t x, int32_t y) {
    return (y + 1) * boardGRID_PITCH + (x + 1);
  }

  GameSettings& settings_;
  std::array<int32_t, boardGRID_SIZE> grid_{};  // zero border around the board
  int32_t scratch_ = 0;                          // target of off-board Cell calls
  int32_t movesLeft_ = 0;
  int32_t state_ = boardPLAYING;
  bool loaded_ = false;
  bool inGame_ = false;
};

// The one board of the game.
extern Board gBoard;
