// The puzzle board: reading the board file, new games, the flood fill of a
// move and the won/lost decision.
#include "game/board.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "base/cfg.h"
#include "base/err.h"
#include "platform/files.h"
#include "platform/process.h"

GameSettings gGameSettings;
Board gBoard;

namespace {

// Codes of the file reports ("Can't open file", "Can't read from file").
enum { codeCANT_OPEN = -17, codeCANT_READ = -19 };

int defaultReporter(int level, int code, const char* fileName, const char* text) {
  int answer = text ? errReport(level, "%s", text) : errReportCodeFile(code, fileName);
  if (answer == errANSWER_RETRY) plat::debug_break();
  return answer;
}

BoardReporter gReporter = defaultReporter;

void reportCode(int code, const char* fileName) { gReporter(errLEVEL_ERROR, code, fileName, nullptr); }

#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
void reportText(int level, const char* format, ...) {
  char text[512];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  gReporter(level, errCODE_TEXT, nullptr, text);
}

// Board file contents held in memory.
class MemorySource {
 public:
  MemorySource(const char* text, size_t size)
      : p_(reinterpret_cast<const unsigned char*>(text)), end_(p_ + (text ? size : 0)) {}
  int Peek() const { return p_ < end_ ? *p_ : -1; }
  void Skip() { ++p_; }
  bool Failed() const { return false; }

 private:
  const unsigned char* p_;
  const unsigned char* end_;
};

// A board file read through a small buffer.
class StreamSource {
 public:
  explicit StreamSource(std::FILE* stream) : stream_(stream) {}
  int Peek() {
    if (pos_ == len_) {
      if (failed_ || ended_) return -1;
      len_ = std::fread(buffer_, 1, sizeof buffer_, stream_);
      pos_ = 0;
      if (len_ == 0) {
        failed_ = std::ferror(stream_) != 0;
        ended_ = true;
        return -1;
      }
    }
    return buffer_[pos_];
  }
  void Skip() { ++pos_; }
  bool Failed() const { return failed_; }

 private:
  std::FILE* stream_;
  unsigned char buffer_[4096];
  size_t pos_ = 0, len_ = 0;
  bool failed_ = false, ended_ = false;
};

enum class Read { number, end, bad, failed };

bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(int c) { return c >= '0' && c <= '9'; }

// One decimal integer as "%d" reads it: blanks, an optional sign, digits up
// to the first other character (which stays for the next read). Values
// beyond the int32 range are clamped to it.
template <class Source>
Read readNumber(Source& src, int32_t& out) {
  while (isBlank(src.Peek())) src.Skip();
  int c = src.Peek();
  if (c < 0) return src.Failed() ? Read::failed : Read::end;
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    src.Skip();
    c = src.Peek();
  }
  if (!isDigit(c)) return c >= 0 ? Read::bad : src.Failed() ? Read::failed : Read::end;
  int64_t value = 0;
  for (; isDigit(c); src.Skip(), c = src.Peek()) {
    if (value <= INT64_C(1) << 40) value = value * 10 + (c - '0');
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  if (value < INT32_MIN) value = INT32_MIN;
  out = static_cast<int32_t>(value);
  return Read::number;
}

struct Parsed {
  bool ok = false;        // false: refused (reported)
  bool failed = false;    // the file could not be read (not yet reported)
  int32_t width = 0, height = 0;
};

// Reads the board into the zeroed grid (cell (x, y) at cells[y * pitch + x]).
// The width and the height start as `width` and `height` and are replaced
// by the file's numbers when it has them. Reading stops at the first text
// that is not a number, or at the end: what is not read keeps its value, so
// the size stays as it was and the cells not read stay holes. A size
// outside 1 to 50 is reported and refuses the board.
template <class Source>
Parsed parseBoard(Source& src, int32_t* cells, int32_t width, int32_t height, const char* name) {
  Parsed p;
  p.width = width;
  p.height = height;
  Read r = readNumber(src, p.width);
  if (r == Read::number) r = readNumber(src, p.height);
  if (r == Read::failed) {
    p.failed = true;
    return p;
  }
  if (p.width < 1 || p.width > boardMAX_SIZE || p.height < 1 || p.height > boardMAX_SIZE) {
    reportText(errLEVEL_ERROR, "Board file '%s': size %d x %d is outside 1 x 1 to %d x %d", name, p.width,
               p.height, boardMAX_SIZE, boardMAX_SIZE);
    return p;
  }
  for (int32_t y = 0; y < p.height && r == Read::number; ++y)
    for (int32_t x = 0; x < p.width && r == Read::number; ++x) r = readNumber(src, cells[y * boardGRID_PITCH + x]);
  p.failed = r == Read::failed;
  p.ok = !p.failed;
  return p;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

BoardReporter boardSetReporter(BoardReporter reporter) {
  BoardReporter previous = gReporter;
  gReporter = reporter ? reporter : defaultReporter;
  return previous;
}

void ReadGameSettings(const cfgCTy& cfg, GameSettings& settings) {
  settings.nColors = cfg.GetInt("n_colors");
  settings.movesPerGame = cfg.GetInt("start_n_punktes");
  settings.startX = cfg.GetInt("start_x");
  settings.startY = cfg.GetInt("start_y");
}

Board::Board(GameSettings& settings) : settings_(settings) {}

bool Board::Load() { return Load(kFileName); }

bool Board::Load(const char* path) {
  if (!path) path = "";
  grid_.fill(0);
  std::unique_ptr<std::FILE, FileCloser> file(plat::open_stream(path, "r", false));
  if (!file) {
    Refuse();
    reportCode(codeCANT_OPEN, path);
    return false;
  }
  StreamSource src(file.get());
  const Parsed p = parseBoard(src, &grid_[Index(0, 0)], settings_.boardWidth, settings_.boardHeight, path);
  if (p.failed) {
    Refuse();
    reportCode(codeCANT_READ, path);
    return false;
  }
  return Take(p.ok, p.width, p.height);
}

bool Board::LoadText(const char* text, size_t size, const char* name) {
  grid_.fill(0);
  MemorySource src(text, size);
  const Parsed p = parseBoard(src, &grid_[Index(0, 0)], settings_.boardWidth, settings_.boardHeight, name ? name : "");
  return Take(p.ok, p.width, p.height);
}

// The outcome of a read: a board of that size waiting for a new game, or a
// refused one.
bool Board::Take(bool ok, int width, int height) {
  if (!ok) {
    Refuse();
    return false;
  }
  settings_.boardWidth = width;
  settings_.boardHeight = height;
  loaded_ = true;
  inGame_ = false;
  state_ = boardPLAYING;
  movesLeft_ = 0;
  return true;
}

// A refused board: no cells, no game.
void Board::Refuse() {
  grid_.fill(0);
  settings_.boardWidth = 0;
  settings_.boardHeight = 0;
  loaded_ = false;
  inGame_ = false;
  state_ = boardPLAYING;
  movesLeft_ = 0;
}

bool Board::OnBoard(int32_t x, int32_t y) const {
  return x >= 0 && y >= 0 && x < settings_.boardWidth && y < settings_.boardHeight &&
         settings_.boardWidth <= boardMAX_SIZE && settings_.boardHeight <= boardMAX_SIZE;
}

// True when a game can run on the board with the current settings;
// otherwise reports why `what` is refused.
bool Board::CheckSettings(const char* what) {
  if (!loaded_) {
    reportText(errLEVEL_ERROR, "%s: no board is loaded", what);
    return false;
  }
  const GameSettings& s = settings_;
  if (s.boardWidth < 1 || s.boardWidth > boardMAX_SIZE || s.boardHeight < 1 || s.boardHeight > boardMAX_SIZE) {
    reportText(errLEVEL_ERROR, "%s: board size %d x %d is outside 1 x 1 to %d x %d", what, s.boardWidth,
               s.boardHeight, boardMAX_SIZE, boardMAX_SIZE);
    return false;
  }
  if (s.nColors < 1 || s.nColors > boardMAX_COLORS) {
    reportText(errLEVEL_ERROR, "%s: number of colours %d is outside 1 to %d", what, s.nColors, boardMAX_COLORS);
    return false;
  }
  if (!OnBoard(s.startX, s.startY)) {
    reportText(errLEVEL_ERROR, "%s: start cell (%d, %d) is outside the %d x %d board", what, s.startX, s.startY,
               s.boardWidth, s.boardHeight);
    return false;
  }
  return true;
}

bool Board::NewGame() {
  inGame_ = false;
  state_ = boardPLAYING;
  if (!CheckSettings("New game")) {
    movesLeft_ = 0;
    return false;
  }
  Randomise();
  movesLeft_ = settings_.movesPerGame;
  inGame_ = true;
  return true;
}

void Board::Randomise() {
  const int32_t n = settings_.nColors;
  if (n < 1 || n > boardMAX_COLORS) {
    reportText(errLEVEL_ERROR, "Randomise: number of colours %d is outside 1 to %d", n, boardMAX_COLORS);
    return;
  }
  const int32_t w = settings_.boardWidth < boardMAX_SIZE ? settings_.boardWidth : boardMAX_SIZE;
  const int32_t h = settings_.boardHeight < boardMAX_SIZE ? settings_.boardHeight : boardMAX_SIZE;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      int32_t& cell = grid_[Index(x, y)];
      if (cell != 0) cell = std::rand() % n + 1;
    }
  }
}

int32_t* Board::Cell(int32_t x, int32_t y) {
  if (!OnBoard(x, y)) {
    reportText(errLEVEL_WARNING, "Cell (%d, %d) is outside the %d x %d board", x, y, settings_.boardWidth,
               settings_.boardHeight);
    scratch_ = 0;
    return &scratch_;
  }
  return &grid_[Index(x, y)];
}

int32_t Board::CellValue(int32_t x, int32_t y) const { return OnBoard(x, y) ? grid_[Index(x, y)] : 0; }

int32_t Board::StartColor() const { return CellValue(settings_.startX, settings_.startY); }

bool Board::Move(int32_t colour) {
  if (!inGame_) {
    reportText(errLEVEL_WARNING, "Move with colour %d: no game is running", colour);
    return false;
  }
  if (colour < 1 || colour > boardMAX_COLORS) {
    reportText(errLEVEL_WARNING, "Move with colour %d: colours are 1 to %d", colour, boardMAX_COLORS);
    return false;
  }
  if (movesLeft_ > INT32_MIN) --movesLeft_;
  Fill(settings_.startX, settings_.startY, colour);
  return true;
}

void Board::Fill(int32_t x, int32_t y, int32_t colour) {
  if (!OnBoard(x, y)) {
    reportText(errLEVEL_WARNING, "Fill: cell (%d, %d) is outside the %d x %d board", x, y, settings_.boardWidth,
               settings_.boardHeight);
    return;
  }
  if (colour < 1 || colour > boardMAX_COLORS) {
    reportText(errLEVEL_WARNING, "Fill: colour %d is outside 1 to %d", colour, boardMAX_COLORS);
    return;
  }
  const int32_t old = grid_[Index(x, y)];
  if (old == 0 || old == colour) return;

  // Cells are recoloured as they are pushed, so each enters the stack once;
  // the border of holes keeps every neighbour inside the grid.
  std::vector<int32_t> stack;
  stack.reserve(64);
  const int32_t first = Index(x, y);
  grid_[first] = colour;
  stack.push_back(first);
  static constexpr int32_t kSteps[4] = {1, -1, boardGRID_PITCH, -boardGRID_PITCH};
  while (!stack.empty()) {
    const int32_t i = stack.back();
    stack.pop_back();
    for (int32_t step : kSteps) {
      const int32_t j = i + step;
      if (grid_[j] == old) {
        grid_[j] = colour;
        stack.push_back(j);
      }
    }
  }
}

void Board::CheckWin() {
  if (!inGame_) return;
  const int32_t start = StartColor();
  const int32_t w = settings_.boardWidth < boardMAX_SIZE ? settings_.boardWidth : boardMAX_SIZE;
  const int32_t h = settings_.boardHeight < boardMAX_SIZE ? settings_.boardHeight : boardMAX_SIZE;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const int32_t cell = grid_[Index(x, y)];
      if (cell != 0 && cell != start) return;
    }
  }
  state_ = boardWON;
}

void Board::UpdateState() {
  if (!inGame_ || state_ != boardPLAYING) return;
  CheckWin();
  if (state_ == boardPLAYING && movesLeft_ <= 0) state_ = boardLOST;
}
