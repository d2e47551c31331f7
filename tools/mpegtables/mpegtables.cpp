// The MPEG audio decoder's constant tables, generated from the standard's
// numerical tables kept as plain data in data/:
//   - the synthesis window (ISO/IEC 11172-3 Table 3-B.3) in the order and
//     with the signs the windowing stage walks it, for each output rate;
//   - the Huffman code tables (Table 3-B.7) as multi-level lookup tables;
//   - the Layer II allocation tables (Tables 3-B.2a-d and the one of
//     ISO/IEC 13818-3) as groups of subbands with their quantiser classes;
//   - the Layer III scale-factor band boundaries.
// The data is checked first (complete prefix codes, window symmetry, table
// sizes); any failure stops the generator with a message.
//
// Usage: mpegtables DATA_DIR OUT.cpp
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "mpegtables: %s\n", what.c_str());
  std::exit(1);
}

// Rows of a tab-separated file, header line dropped.
std::vector<std::vector<std::string>> readTsv(const std::string& path) {
  std::ifstream in(path);
  if (!in) fail("cannot read " + path);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  bool header = true;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (header) {
      header = false;
      continue;
    }
    if (line.empty()) continue;
    std::vector<std::string> cells;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, '\t')) cells.push_back(cell);
    rows.push_back(cells);
  }
  return rows;
}

std::vector<int> splitInts(const std::string& s) {
  std::vector<int> v;
  std::stringstream ss(s);
  std::string item;
  while (std::getline(ss, item, ',')) v.push_back(std::stoi(item));
  return v;
}

std::string floatLit(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.9ef", v);
  return buf;
}

// ---------------------------------------------------------------------------
// Synthesis window. The ring holds, per time slot, the DCT outputs C[0..N-1]
// (A) and their mirror B[m] = C[N-m] (B[0] = 0). Output sample j' of a row
// (j = j' << r of the full-rate filter) is a sum over the 16 slots by age a:
//   j' < N/2   : even a: A[N/2+j'] *  D[64(a/2) + j]
//                odd a:  B[N/2+j'] * -D[64(a/2) + 32 + j]
//   j' = N/2+q : even a: B[q]      * -D[64(a/2) + 16 + (q << r)]
//                odd a:  A[q]      * -D[64(a/2) + 48 + (q << r)]
// (q = 0, the middle sample: B[0] is 0, so only the odd ages count.)
// Stored per reduction as fwd[16][N/2] and bwd[16][N/2], one block of
// kWindowStride floats.
constexpr int kWindowStride = 16 * 16 * 2;

std::string synthesisWindow(const std::string& dir) {
  auto rows = readTsv(dir + "/synthesis_window.tsv");
  if (rows.size() != 512) fail("synthesis_window.tsv: 512 rows expected");
  std::vector<double> d(512);
  for (auto& r : rows) {
    int i = std::stoi(r.at(0));
    if (i < 0 || i > 511) fail("synthesis_window.tsv: bad index");
    d[i] = std::stod(r.at(1));
  }
  if (std::fabs(d[256] - 1.144989014) > 1e-12) fail("synthesis window: D[256] check failed");
  for (int i = 1; i < 512; ++i)
    if (i % 64 != 0 && std::fabs(d[i] + d[512 - i]) > 1e-12) fail("synthesis window: symmetry check failed");

  std::string out = "alignas(32) const float mpgSynthWindow[3][" + std::to_string(kWindowStride) + "] = {\n";
  for (int r = 0; r < 3; ++r) {
    const int n = 32 >> r, half = n / 2;
    std::vector<double> w(kWindowStride, 0.0);
    for (int a = 0; a < 16; ++a) {
      const int base = 64 * (a / 2);
      for (int jj = 0; jj < half; ++jj) {
        const int j = jj << r;
        w[a * half + jj] = (a % 2 == 0) ? d[base + j] : -d[base + 32 + j];
        w[16 * half + a * half + jj] = (a % 2 == 0) ? (jj > 0 ? -d[base + 16 + j] : 0.0) : -d[base + 48 + j];
      }
    }
    out += "  {";
    for (int i = 0; i < kWindowStride; ++i) out += (i % 6 == 0 ? "\n    " : " ") + floatLit(w[i]) + ",";
    out += "},\n";
  }
  return out + "};\n\n";
}

// ---------------------------------------------------------------------------
// Huffman tables: a binary tree per code table, then a lookup table per
// tree level: the first of up to kFirstBits bits, the others of up to
// kLevelBits. Entry: bit 15 clear: a leaf,
// x << 8 | y << 4 | bits used at this level; bit 15 set: a subtable,
// (width - 1) << 12 | offset of the subtable from the table's start.
constexpr int kFirstBits = 10;
constexpr int kLevelBits = 8;

struct Node {
  int child[2] = {-1, -1};
  int value = -1;  // leaf: x << 4 | y
};

struct Tree {
  std::vector<Node> nodes{Node{}};
  void add(const std::string& code, int value, const std::string& where) {
    int at = 0;
    for (char c : code) {
      if (c != '0' && c != '1') fail(where + ": bad code " + code);
      if (nodes[at].value >= 0) fail(where + ": code is not prefix-free");
      int b = c - '0';
      if (nodes[at].child[b] < 0) {
        nodes[at].child[b] = int(nodes.size());
        nodes.push_back(Node{});
      }
      at = nodes[at].child[b];
    }
    if (nodes[at].value >= 0 || nodes[at].child[0] >= 0 || nodes[at].child[1] >= 0)
      fail(where + ": code is not prefix-free");
    nodes[at].value = value;
  }
  int depth(int at) const {
    if (nodes[at].value >= 0) return 0;
    int d = 0;
    for (int b = 0; b < 2; ++b)
      if (nodes[at].child[b] >= 0) d = std::max(d, 1 + depth(nodes[at].child[b]));
    return d;
  }
};

// Fills the level table for the subtree at `root` with `width` bits at
// `offset` in `table`; subtables are appended.
void buildLevel(const Tree& t, int root, int width, size_t offset, std::vector<uint16_t>& table) {
  for (int v = 0; v < (1 << width); ++v) {
    int at = root, used = 0;
    while (used < width && t.nodes[at].value < 0) {
      int b = (v >> (width - 1 - used)) & 1;
      at = t.nodes[at].child[b];
      if (at < 0) fail("Huffman code table is incomplete");
      ++used;
    }
    if (t.nodes[at].value >= 0) {
      table[offset + v] = uint16_t(t.nodes[at].value << 4 | used);
    } else {
      int sub = std::min(kLevelBits, t.depth(at));
      size_t subOffset = table.size();
      if (subOffset > 0xFFF) fail("Huffman lookup table too large");
      table.resize(subOffset + (size_t(1) << sub), 0);
      table[offset + v] = uint16_t(0x8000 | (sub - 1) << 12 | subOffset);
      buildLevel(t, at, sub, subOffset, table);
    }
  }
}

void checkKraft(const std::vector<int>& lengths, const std::string& where) {
  long double sum = 0;
  for (int l : lengths) sum += std::ldexp(1.0L, -l);
  if (sum != 1.0L) fail(where + ": code lengths do not satisfy Kraft's equality");
}

std::string huffman(const std::string& dir) {
  auto rows = readTsv(dir + "/huffman_pairs.tsv");
  std::map<int, std::vector<std::vector<std::string>>> byTable;
  std::map<int, int> linbits;
  for (auto& r : rows) {
    int table = std::stoi(r.at(0));
    byTable[table].push_back(r);
    linbits[table] = std::stoi(r.at(1));
  }
  std::string out;
  std::string index = "const mpgHuffTable mpgHuffPairs[32] = {\n";
  for (int table = 0; table < 32; ++table) {
    auto it = byTable.find(table);
    if (it == byTable.end()) {
      if (table != 0 && table != 4 && table != 14) fail("huffman_pairs.tsv: table " + std::to_string(table) + " missing");
      index += "  {nullptr, 0, 0, 0},\n";
      continue;
    }
    const std::string where = "Huffman table " + std::to_string(table);
    Tree tree;
    std::vector<int> lengths;
    int maxXY = 0;
    for (auto& r : it->second) {
      int x = std::stoi(r.at(2)), y = std::stoi(r.at(3)), len = std::stoi(r.at(4));
      const std::string& code = r.at(5);
      if (int(code.size()) != len || x < 0 || x > 15 || y < 0 || y > 15) fail(where + ": bad row");
      if (std::stoi(r.at(1)) != linbits[table]) fail(where + ": linbits differ between rows");
      maxXY = std::max(maxXY, std::max(x, y));
      tree.add(code, x << 4 | y, where);
      lengths.push_back(len);
    }
    const size_t side = size_t(maxXY) + 1;
    if (it->second.size() != side * side) fail(where + ": wrong number of codes");
    checkKraft(lengths, where);
    const int first = std::min(kFirstBits, tree.depth(0));
    std::vector<uint16_t> lut(size_t(1) << first, 0);
    buildLevel(tree, 0, first, 0, lut);
    std::string name = "kHuff" + std::to_string(table);
    out += "const uint16_t " + name + "[" + std::to_string(lut.size()) + "] = {";
    for (size_t i = 0; i < lut.size(); ++i) out += (i % 12 == 0 ? "\n  " : " ") + std::to_string(lut[i]) + ",";
    out += "};\n";
    index += "  {" + name + ", " + std::to_string(first) + ", " + std::to_string(linbits[table]) + ", " +
             std::to_string(maxXY) + "},\n";
  }
  out += index + "};\n\n";

  // Count1 tables: one direct lookup of the longest code's bits and the
  // sign bits each.
  auto quads = readTsv(dir + "/huffman_quads.tsv");
  std::string qindex = "const mpgQuadTable mpgHuffQuads[2] = {\n";
  for (const char* name : {"A", "B"}) {
    Tree tree;
    std::vector<int> lengths;
    int count = 0;
    for (auto& r : quads) {
      if (r.at(0) != name) continue;
      int v = std::stoi(r.at(1)), w = std::stoi(r.at(2)), x = std::stoi(r.at(3)), y = std::stoi(r.at(4));
      int len = std::stoi(r.at(5));
      if ((v | w | x | y) & ~1 || int(r.at(6).size()) != len) fail(std::string("count1 table ") + name + ": bad row");
      tree.add(r.at(6), v << 3 | w << 2 | x << 1 | y, std::string("count1 table ") + name);
      lengths.push_back(len);
      ++count;
    }
    if (count != 16) fail(std::string("count1 table ") + name + ": 16 codes expected");
    checkKraft(lengths, std::string("count1 table ") + name);
    const int codeBits = tree.depth(0);
    std::vector<uint16_t> codes(size_t(1) << codeBits, 0);
    buildLevel(tree, 0, codeBits, 0, codes);
    if (codes.size() != (size_t(1) << codeBits)) fail("count1 table needs one level");
    // One lookup of the code's bits and the four sign bits that may follow:
    // bits used (code and signs) | value k as (nonzero | negative << 1) at
    // bit 4 + 2k, for v, w, x, y.
    const int bits = codeBits + 4;
    std::vector<uint16_t> lut(size_t(1) << bits, 0);
    for (size_t i = 0; i < lut.size(); ++i) {
      const uint16_t e = codes[i >> 4];
      const int len = e & 15, values = e >> 4;
      int used = len, entry = 0;
      for (int k = 0; k < 4; ++k) {
        if (!(values >> (3 - k) & 1)) continue;
        const int negative = int(i >> (bits - 1 - used) & 1);
        ++used;
        entry |= (1 | negative << 1) << (4 + 2 * k);
      }
      lut[i] = uint16_t(entry | used);
    }
    std::string var = std::string("kQuad") + name;
    out += "const uint16_t " + var + "[" + std::to_string(lut.size()) + "] = {";
    for (size_t i = 0; i < lut.size(); ++i) out += (i % 16 == 0 ? "\n  " : " ") + std::to_string(lut[i]) + ",";
    out += "};\n";
    qindex += "  {" + var + ", " + std::to_string(bits) + "},\n";
  }
  return out + qindex + "};\n\n";
}

// ---------------------------------------------------------------------------
// Layer II allocation tables: runs of subbands with the same field width
// and the same steps give the groups; steps map to the quantiser classes of
// Table 3-B.4.
int classOfSteps(int steps) {
  static const int kSteps[17] = {3, 5, 7, 9, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383, 32767, 65535};
  for (int k = 0; k < 17; ++k)
    if (kSteps[k] == steps) return k + 1;
  fail("layer2_allocation.tsv: unknown number of steps " + std::to_string(steps));
}

std::string layer2(const std::string& dir) {
  auto rows = readTsv(dir + "/layer2_allocation.tsv");
  std::string out = "const mpgL2Table mpgL2Tables[5] = {\n";
  for (const char* name : {"3-B.2a", "3-B.2b", "3-B.2c", "3-B.2d", "lsf"}) {
    struct Group {
      int count, nbal;
      std::vector<int> classes;
    };
    std::vector<Group> groups;
    int expect = 0;
    for (auto& r : rows) {
      if (r.at(0) != name) continue;
      if (std::stoi(r.at(1)) != expect++) fail(std::string(name) + ": subbands out of order");
      int nbal = std::stoi(r.at(2));
      std::vector<int> classes{0};
      for (int steps : splitInts(r.at(3))) classes.push_back(classOfSteps(steps));
      if (nbal < 2 || nbal > 4 || int(classes.size()) != (1 << nbal)) fail(std::string(name) + ": bad allocation row");
      if (!groups.empty() && groups.back().nbal == nbal && groups.back().classes == classes)
        ++groups.back().count;
      else
        groups.push_back({1, nbal, classes});
    }
    if (groups.empty() || groups.size() > 4 || expect > 32) fail(std::string(name) + ": bad table");
    out += "  {" + std::to_string(groups.size()) + ", " + std::to_string(expect) + ", {";
    for (auto& g : groups) {
      out += "{" + std::to_string(g.count) + ", " + std::to_string(g.nbal) + ", {";
      for (int c : g.classes) out += std::to_string(c) + ",";
      out += "}}, ";
    }
    out += "}},  // " + std::string(name) + "\n";
  }
  return out + "};\n\n";
}

// ---------------------------------------------------------------------------
// Scale-factor bands, in the decoder's rate order: 44100, 48000, 32000,
// 22050, 24000, 16000 (ISO/IEC 11172-3 and 13818-3), 8000 (MPEG-2.5).
std::string bands(const std::string& dir) {
  std::map<std::pair<int, std::string>, std::vector<int>> table;
  for (const char* file : {"/scalefactor_bands.tsv", "/scalefactor_bands_8000.tsv"})
    for (auto& r : readTsv(dir + file)) table[{std::stoi(r.at(0)), r.at(1)}] = splitInts(r.at(2));
  const int rates[7] = {44100, 48000, 32000, 22050, 24000, 16000, 8000};
  std::string lo = "const int16_t mpgBandLong[7][23] = {\n", sh = "const int16_t mpgBandShort[7][14] = {\n";
  for (int rate : rates) {
    auto& l = table[{rate, "long"}];
    auto& s = table[{rate, "short"}];
    if (l.size() != 23 || l.front() != 0 || l.back() != 576) fail("long bands of " + std::to_string(rate));
    if (s.size() != 14 || s.front() != 0 || s.back() != 192) fail("short bands of " + std::to_string(rate));
    for (size_t i = 1; i < l.size(); ++i)
      if (l[i] <= l[i - 1]) fail("long bands not increasing");
    for (size_t i = 1; i < s.size(); ++i)
      if (s[i] <= s[i - 1]) fail("short bands not increasing");
    lo += "  {";
    for (int v : l) lo += std::to_string(v) + ",";
    lo += "},\n";
    sh += "  {";
    for (int v : s) sh += std::to_string(v) + ",";
    sh += "},\n";
  }
  return lo + "};\n" + sh + "};\n\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) fail("usage: mpegtables DATA_DIR OUT.cpp");
  const std::string dir = argv[1];
  std::string text =
      "// Generated by tools/mpegtables from its data/ folder. Do not edit.\n"
      "#include \"sound/mpg_tables.h\"\n\n";
  text += synthesisWindow(dir);
  text += huffman(dir);
  text += layer2(dir);
  text += bands(dir);
  std::ofstream out(argv[2], std::ios::trunc);
  out << text;
  if (!out) fail(std::string("cannot write ") + argv[2]);
  return 0;
}
