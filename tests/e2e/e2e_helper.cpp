// The end-to-end test's eyes and planner, independent of the game's code:
// reads uncompressed 24- and 32-bit BMP files (the game's screenshots, the
// data folder's pictures, X screenshots converted to BMP), reads the board
// off a screenshot, plans winning moves, and compares areas of two images.
//
//   e2e_helper board <shot.bmp> <tree>       the board as a board file does
//       (width, height, rows of colour numbers, 0 a hole), the layout from
//       <tree>/vantrel.cfg and <tree>/DATA; fails when a cell shows no
//       colour of the palette or a hole where the board file has none
//   e2e_helper solve <board> <colours> <x> <y> <moves>
//       colour numbers, one a line, that flood the board from cell (x, y)
//       within <moves> moves; fails when the planner finds none
//   e2e_helper diff <a.bmp> <b.bmp> <x> <y> <w> <h> <tolerance>
//       the number of pels of the area whose channels differ by more than
//       <tolerance>
//   e2e_helper picture <shot.bmp> <picture.bmp> <x> <y> <tolerance>
//       the per mille of the picture's opaque pels (all but its corner
//       colour) that the shot shows at (x, y)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

struct Rgb {
  int r = 0, g = 0, b = 0;
};

struct Image {
  int width = 0, height = 0;
  std::vector<Rgb> pels;  // top row first
  Rgb at(int x, int y) const { return pels[size_t(y) * size_t(width) + size_t(x)]; }
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

[[noreturn]] void fail(const std::string& text) {
  std::cerr << "e2e_helper: " << text << "\n";
  std::exit(1);
}

uint32_t le(const std::vector<uint8_t>& d, size_t at, int bytes) {
  if (at + size_t(bytes) > d.size()) fail("truncated file");
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | d[at + size_t(i)];
  return v;
}

Image readBmp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot open " + path);
  const std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (d.size() < 54 || d[0] != 'B' || d[1] != 'M') fail(path + " is not a BMP file");
  const uint32_t offset = le(d, 10, 4);
  const int32_t w = int32_t(le(d, 18, 4));
  const int32_t h = int32_t(le(d, 22, 4));
  const uint32_t bits = le(d, 28, 2);
  const uint32_t compression = le(d, 30, 4);
  // Plain rows (0), or 32-bit rows with masks (3) as converters write them.
  if ((bits != 24 && bits != 32) || (compression != 0 && !(compression == 3 && bits == 32)))
    fail(path + ": only uncompressed 24- and 32-bit BMP files are read");
  if (w <= 0 || w > 10000 || h == 0 || h > 10000 || h < -10000) fail(path + ": bad size");
  Image img;
  img.width = w;
  img.height = h < 0 ? -h : h;
  img.pels.resize(size_t(img.width) * size_t(img.height));
  const size_t step = bits / 8;
  const size_t pitch = (size_t(w) * step + 3) & ~size_t(3);
  if (offset + pitch * size_t(img.height) > d.size()) fail(path + ": truncated pels");
  for (int y = 0; y < img.height; ++y) {
    const size_t row = offset + pitch * size_t(h < 0 ? y : img.height - 1 - y);
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = &d[row + size_t(x) * step];
      img.pels[size_t(y) * size_t(w) + size_t(x)] = Rgb{p[2], p[1], p[0]};
    }
  }
  return img;
}

int distance(Rgb a, Rgb b) { return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}); }

// "key = value" lines; "--" starts a comment line.
std::map<std::string, std::string> readCfg(const std::string& path) {
  std::ifstream in(path);
  if (!in) fail("cannot open " + path);
  std::map<std::string, std::string> keys;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("--", 0) == 0) continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    auto trim = [](std::string s) {
      s.erase(0, s.find_first_not_of(" \t\r"));
      s.erase(s.find_last_not_of(" \t\r") + 1);
      return s;
    };
    keys[trim(line.substr(0, eq))] = trim(line.substr(eq + 1));
  }
  return keys;
}

int cfgInt(const std::map<std::string, std::string>& cfg, const std::string& key) {
  auto it = cfg.find(key);
  return it == cfg.end() ? 0 : std::atoi(it->second.c_str());
}

struct Board {
  int width = 0, height = 0;
  std::vector<int> cells;  // row by row
  int& at(int x, int y) { return cells[size_t(y) * size_t(width) + size_t(x)]; }
  int at(int x, int y) const { return cells[size_t(y) * size_t(width) + size_t(x)]; }
};

Board readBoard(const std::string& path) {
  std::ifstream in(path);
  if (!in) fail("cannot open " + path);
  Board b;
  if (!(in >> b.width >> b.height) || b.width < 1 || b.height < 1 || b.width > 50 || b.height > 50)
    fail(path + ": bad board size");
  b.cells.resize(size_t(b.width) * size_t(b.height));
  for (int& c : b.cells)
    if (!(in >> c)) fail(path + ": missing cell");
  return b;
}

// The point of a cell picture that is sampled: below its gloss, on its
// face.
void samplePoint(int cellW, int cellH, int& x, int& y) {
  x = cellW / 2;
  y = cellH * 3 / 4;
}

int board(const std::string& shotPath, const std::string& tree) {
  const auto cfg = readCfg(tree + "/vantrel.cfg");
  const Image shot = readBmp(shotPath);
  Board layout = readBoard(tree + "/DATA/board.txt");
  const int cellW = cfgInt(cfg, "cell_size_x") ? cfgInt(cfg, "cell_size_x") : 30;
  const int cellH = cfgInt(cfg, "cell_size_y") ? cfgInt(cfg, "cell_size_y") : 30;
  const int originX = cfgInt(cfg, "board_x"), originY = cfgInt(cfg, "board_y");
  int sx = 0, sy = 0;
  samplePoint(cellW, cellH, sx, sy);
  // The palette: each colour's cell picture at the sample point.
  std::vector<std::pair<int, Rgb>> palette;
  for (int c = 0; c <= 7; ++c) {
    const std::string path = tree + "/DATA/color" + std::to_string(c) + ".bmp";
    if (!std::ifstream(path)) continue;
    const Image pic = readBmp(path);
    if (!pic.inside(sx, sy)) fail(path + " is smaller than a cell");
    palette.emplace_back(c, pic.at(sx, sy));
  }
  if (palette.size() < 2) fail("no cell pictures in " + tree + "/DATA");
  std::printf("%d %d\n", layout.width, layout.height);
  for (int y = 0; y < layout.height; ++y) {
    for (int x = 0; x < layout.width; ++x) {
      const int px = originX + cellW * x + sx, py = originY + cellH * y + sy;
      if (!shot.inside(px, py)) fail("cell outside the screenshot");
      const Rgb seen = shot.at(px, py);
      int best = -1, bestDistance = 1 << 30;
      for (auto& [colour, ref] : palette)
        if (distance(seen, ref) < bestDistance) bestDistance = distance(seen, ref), best = colour;
      // A 16-bit frame loses up to 7 of 8 bits per channel.
      if (bestDistance > 10) {
        std::fprintf(stderr, "e2e_helper: cell (%d, %d) shows %d,%d,%d, no colour of the palette\n", x, y,
                     seen.r, seen.g, seen.b);
        return 1;
      }
      if ((layout.at(x, y) == 0) != (best == 0)) {
        std::fprintf(stderr, "e2e_helper: cell (%d, %d) shows colour %d, the board file has %d\n", x, y, best,
                     layout.at(x, y));
        return 1;
      }
      std::printf(x ? " %d" : "%d", best);
    }
    std::printf("\n");
  }
  return 0;
}

// ---- planning ----------------------------------------------------------

void flood(Board& b, int sx, int sy, int colour) {
  const int old = b.at(sx, sy);
  if (old == 0 || old == colour) return;
  std::vector<std::pair<int, int>> stack{{sx, sy}};
  b.at(sx, sy) = colour;
  while (!stack.empty()) {
    auto [x, y] = stack.back();
    stack.pop_back();
    const int nx[4] = {x + 1, x - 1, x, x}, ny[4] = {y, y, y + 1, y - 1};
    for (int i = 0; i < 4; ++i) {
      if (nx[i] < 0 || ny[i] < 0 || nx[i] >= b.width || ny[i] >= b.height || b.at(nx[i], ny[i]) != old) continue;
      b.at(nx[i], ny[i]) = colour;
      stack.push_back({nx[i], ny[i]});
    }
  }
}

// Cells of the start cell's region; also whether the board is one colour.
int regionSize(const Board& b, int sx, int sy, bool& uniform) {
  const int c = b.at(sx, sy);
  std::vector<char> seen(b.cells.size(), 0);
  std::vector<std::pair<int, int>> stack{{sx, sy}};
  seen[size_t(sy) * size_t(b.width) + size_t(sx)] = 1;
  int n = 0;
  while (!stack.empty()) {
    auto [x, y] = stack.back();
    stack.pop_back();
    ++n;
    const int nx[4] = {x + 1, x - 1, x, x}, ny[4] = {y, y, y + 1, y - 1};
    for (int i = 0; i < 4; ++i) {
      if (nx[i] < 0 || ny[i] < 0 || nx[i] >= b.width || ny[i] >= b.height) continue;
      const size_t k = size_t(ny[i]) * size_t(b.width) + size_t(nx[i]);
      if (seen[k] || b.cells[k] != c) continue;
      seen[k] = 1;
      stack.push_back({nx[i], ny[i]});
    }
  }
  uniform = std::all_of(b.cells.begin(), b.cells.end(), [c](int v) { return v == 0 || v == c; });
  return n;
}

// A beam search over move sequences: each round every kept board takes
// each colour, and the boards with the largest start region (and the
// fewest colours left outside it) are kept; the first uniform board ends
// the search.
struct Node {
  Board board;
  std::vector<int> moves;
  int score = 0;
};

int scoreOf(const Board& b, int sx, int sy, bool& uniform) {
  const int size = regionSize(b, sx, sy, uniform);
  bool present[8] = {};
  for (int v : b.cells) present[std::clamp(v, 0, 7)] = true;
  int gone = 0;
  for (int c = 1; c <= 7; ++c) gone += !present[c];
  return size + 16 * gone;
}

int solve(const std::string& boardPath, int colours, int sx, int sy, int moves) {
  const Board start = readBoard(boardPath);
  if (colours < 1 || colours > 7 || sx < 0 || sy < 0 || sx >= start.width || sy >= start.height ||
      start.at(sx, sy) == 0)
    fail("bad colour count or start cell");
  constexpr size_t kBeam = 256;
  bool uniform = false;
  std::vector<Node> beam{{start, {}, scoreOf(start, sx, sy, uniform)}};
  const std::vector<int>* plan = uniform ? &beam.front().moves : nullptr;
  std::vector<Node> next;
  for (int round = 0; !plan && round < moves; ++round) {
    next.clear();
    for (const Node& n : beam) {
      for (int c = 1; c <= colours && !plan; ++c) {
        if (c == n.board.at(sx, sy)) continue;
        Node child{n.board, n.moves, 0};
        flood(child.board, sx, sy, c);
        child.moves.push_back(c);
        child.score = scoreOf(child.board, sx, sy, uniform);
        next.push_back(std::move(child));
        if (uniform) plan = &next.back().moves;
      }
      if (plan) break;
    }
    if (plan) break;
    std::stable_sort(next.begin(), next.end(), [](const Node& a, const Node& b) { return a.score > b.score; });
    if (next.size() > kBeam) next.resize(kBeam);
    beam.swap(next);
  }
  if (!plan) fail("no plan within " + std::to_string(moves) + " moves");
  for (int c : *plan) std::printf("%d\n", c);
  return 0;
}

// ---- comparing ---------------------------------------------------------

int diff(const std::string& a, const std::string& b, int x0, int y0, int w, int h, int tolerance) {
  const Image ia = readBmp(a), ib = readBmp(b);
  long n = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      if (!ia.inside(x, y) || !ib.inside(x, y)) fail("area outside an image");
      if (distance(ia.at(x, y), ib.at(x, y)) > tolerance) ++n;
    }
  std::printf("%ld\n", n);
  return 0;
}

int picture(const std::string& shotPath, const std::string& picPath, int x0, int y0, int tolerance) {
  const Image shot = readBmp(shotPath), pic = readBmp(picPath);
  const Rgb key = pic.at(0, 0);
  long opaque = 0, shown = 0;
  for (int y = 0; y < pic.height; ++y)
    for (int x = 0; x < pic.width; ++x) {
      const Rgb p = pic.at(x, y);
      if (p.r == key.r && p.g == key.g && p.b == key.b) continue;
      ++opaque;
      if (shot.inside(x0 + x, y0 + y) && distance(shot.at(x0 + x, y0 + y), p) <= tolerance) ++shown;
    }
  if (opaque == 0) fail(picPath + " has no opaque pels");
  std::printf("%ld\n", shown * 1000 / opaque);
  return 0;
}

int usage() {
  std::fprintf(stderr,
               "usage: e2e_helper board <shot.bmp> <tree>\n"
               "       e2e_helper solve <board> <colours> <x> <y> <moves>\n"
               "       e2e_helper diff <a.bmp> <b.bmp> <x> <y> <w> <h> <tolerance>\n"
               "       e2e_helper picture <shot.bmp> <picture.bmp> <x> <y> <tolerance>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> a(argv + 1, argv + argc);
  auto n = [&](size_t i) { return std::atoi(a[i].c_str()); };
  if (a.size() == 3 && a[0] == "board") return board(a[1], a[2]);
  if (a.size() == 6 && a[0] == "solve") return solve(a[1], n(2), n(3), n(4), n(5));
  if (a.size() == 8 && a[0] == "diff") return diff(a[1], a[2], n(3), n(4), n(5), n(6), n(7));
  if (a.size() == 6 && a[0] == "picture") return picture(a[1], a[2], n(3), n(4), n(5));
  return usage();
}
