// Fuzzes the board reader on arbitrary file contents: the file reader and
// the in-memory reader agree, a refused board leaves no cells, and on an
// accepted board a game of moves keeps holes as holes, colours in range and
// every fill equal to a breadth-first reference.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "game/board.h"
#include "platform/process.h"

namespace {

// Aborting makes the fuzzer keep the input as a failure and print which property broke.
void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_board: %s\n", what);
    std::abort();
  }
}

// Gives back the code unchanged and prints nothing, so refused boards do not flood the output.
int quietReporter(int, int code, const char*, const char*) { return code; }

// One file per process, named with a random suffix so that parallel fuzz jobs do not collide.
// atexit removes it when the process ends.
const std::string& tempPath() {
  static const std::string path = [] {
    std::random_device rd;
    std::string p = plat::temp_dir() + "fuzz_board_" + std::to_string(rd()) + std::to_string(rd()) + ".txt";
    std::atexit([] { std::remove(tempPath().c_str()); });
    return p;
  }();
  return path;
}

using Cells = std::vector<int32_t>;

// Row-major, y * boardMAX_SIZE + x, the same indexing referenceFill uses. Cells beyond the board's
// size are included, so stray writes show.
Cells snapshot(const Board& board) {
  Cells out;
  for (int y = 0; y < boardMAX_SIZE; ++y)
    for (int x = 0; x < boardMAX_SIZE; ++x) out.push_back(board.CellValue(x, y));
  return out;
}

// Fill of the 50 x 50 snapshot limited to a w x h board.
void referenceFill(Cells& cells, int w, int h, int sx, int sy, int32_t colour) {
  // A value of 0 is a hole, so filling from a hole, or with the colour already there, changes
  // nothing. Each cell is recoloured when it is queued, so it is never queued twice.
  const int32_t old = cells[sy * boardMAX_SIZE + sx];
  if (old == 0 || old == colour) return;
  std::deque<std::pair<int, int>> queue{{sx, sy}};
  cells[sy * boardMAX_SIZE + sx] = colour;
  while (!queue.empty()) {
    auto [x, y] = queue.front();
    queue.pop_front();
    const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
    for (int k = 0; k < 4; ++k) {
      int nx = x + dx[k], ny = y + dy[k];
      if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
      int32_t& v = cells[ny * boardMAX_SIZE + nx];
      if (v == old) {
        v = colour;
        queue.push_back({nx, ny});
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  boardSetReporter(quietReporter);
  const char* text = reinterpret_cast<const char*>(data);

  GameSettings memorySettings;
  Board memoryBoard(memorySettings);
  const bool inMemory = memoryBoard.LoadText(text, size);

  // The file is written in binary so that the file reader sees exactly the bytes the memory reader
  // got.
  std::FILE* f = std::fopen(tempPath().c_str(), "wb");
  check(f != nullptr, "temporary file");
  if (size) check(std::fwrite(data, 1, size, f) == size, "temporary write");
  std::fclose(f);
  GameSettings settings;
  Board board(settings);
  const bool fromFile = board.Load(tempPath().c_str());

  check(inMemory == fromFile, "file and memory readers disagree");
  check(memorySettings.boardWidth == settings.boardWidth && memorySettings.boardHeight == settings.boardHeight,
        "sizes disagree");
  const Cells loaded = snapshot(board);
  check(loaded == snapshot(memoryBoard), "cells disagree");
  if (!fromFile) {
    check(settings.boardWidth == 0 && settings.boardHeight == 0, "refused board keeps a size");
    for (int32_t v : loaded) check(v == 0, "refused board keeps cells");
    check(!board.NewGame(), "game started on a refused board");
    return 0;
  }
  const int w = settings.boardWidth, h = settings.boardHeight;
  check(w >= 1 && w <= boardMAX_SIZE && h >= 1 && h <= boardMAX_SIZE, "accepted size out of range");

  // A game driven by the input's own bytes.
  std::seed_seq seq(data, data + size);
  std::mt19937 rng(seq);
  // These give colours -1..7, moves -2..37 and a start from -1 to w (or h), so values out of range
  // are tried as well.
  settings.nColors = int(rng() % 9) - 1;  // some out of range
  settings.movesPerGame = int(rng() % 40) - 2;
  settings.startX = int(rng() % (w + 2)) - 1;
  settings.startY = int(rng() % (h + 2)) - 1;
  const bool valid = settings.nColors >= 1 && settings.nColors <= boardMAX_COLORS && settings.startX >= 0 &&
                     settings.startX < w && settings.startY >= 0 && settings.startY < h;
  // The C generator is seeded from the input too, so anything drawing on rand repeats for the same
  // input.
  std::srand(unsigned(rng()));
  check(board.NewGame() == valid, "new game accepts or refuses wrongly");
  if (!valid) {
    check(!board.Move(1), "move without a game");
    return 0;
  }
  // Holes and off-board cells must stay 0 after a new game; every other cell must hold a colour
  // from 1 to nColors.
  Cells cells = snapshot(board);
  for (int i = 0; i < boardMAX_SIZE * boardMAX_SIZE; ++i) {
    int x = i % boardMAX_SIZE, y = i / boardMAX_SIZE;
    if (x >= w || y >= h || loaded[i] == 0)
      check(cells[i] == 0, "hole or off-board cell coloured");
    else
      check(cells[i] >= 1 && cells[i] <= settings.nColors, "colour out of range");
  }
  for (int m = 0; m < 30 && board.State() == boardPLAYING; ++m) {
    // The same -1..7 range as above. The expected answer checks against boardMAX_COLORS, not
    // nColors.
    const int32_t colour = int32_t(rng() % 9) - 1;
    const int32_t before = board.MovesLeft();
    const bool taken = board.Move(colour);
    check(taken == (colour >= 1 && colour <= boardMAX_COLORS), "move taken wrongly");
    if (!taken) {
      check(board.MovesLeft() == before, "refused move cost a move");
      continue;
    }
    check(board.MovesLeft() == before - 1, "move not counted");
    // The reference fill always starts from the start cell, with the snapshot carried over from
    // the previous move.
    referenceFill(cells, w, h, settings.startX, settings.startY, colour);
    check(snapshot(board) == cells, "fill differs from reference");
    board.UpdateState();
    if (board.State() == boardLOST) check(board.MovesLeft() <= 0, "lost with moves left");
  }
  return 0;
}
