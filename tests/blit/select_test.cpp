// Selection of the loops: the name of every cell by the naming rule and the
// shared-loop lists, the names the draw examples give, the draws that reach
// no loop, and the draws that must run one and the same function.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "blit/span.h"

using namespace blit;

namespace {

// Names of the first sixteen cells, indexed by cell number. Cells 16 to 47 are named by ending()
// instead, so only these sixteen entries are read.
const char* const kEnd[48] = {
    "CopyScaledKey", "CopyScaled", "BlendScaledKey", "BlendScaled", "AddScaledKey", "AddScaled", "CopyKey", "Copy",
    "CopyKeyZ", "CopyZ", "BlendKey", "Blend", "BlendPremulKey", "BlendPremul", "BlendMapKey", "BlendMap"};

// Builds the suffix of a cell's loop name. Cells 16 to 47 form eight groups of four, one group per
// mode word, and the position within a group picks the key/depth suffix. Example: cell 30 gives
// (30-16)/4 = 3, which is "Add", and (30-16)%4 = 2, which is "KeyZ", so the suffix is "AddKeyZ".
std::string ending(int cell) {
  if (cell < 16) return kEnd[cell];
  static const char* const words[] = {"Modulate", "Modulate2x", "Modulate4x", "Add",
                                      "AddSigned", "AddSigned2x", "Subtract", "AddSmooth"};
  // The suffix order matches flagsOf: positions 0 and 2 are keyed, and positions 2 and 3 use
  // depth.
  static const char* const q[] = {"Key", "", "KeyZ", "Z"};
  return std::string(words[(cell - 16) / 4]) + q[(cell - 16) % 4];
}

// Source kinds 1..6 and the palettised source (0), target kinds 1..6.
const char* srcWord(int k) { return k == 0 ? "P8" : k == 1 ? "24" : k <= 3 ? "32" : k == 4 ? "565" : k == 5 ? "555" : "1555"; }
// A palettised source draws onto targets 5 and 6 through the same 555 loops. That is why both of
// those targets name "555" when pal is set.
const char* dstWord(int k, bool pal) {
  if (pal && k >= 5) return "555";
  return k == 1 ? "24" : k <= 3 ? "32" : k == 4 ? "565" : k == 5 ? "555" : "1555";
}

// The name the loop of a cell carries: its own, or that of the shared loop.
std::string expectedName(int sk, int dk, int cell) {
  // The source kind 0 is the palettised one, so its target word is computed with pal set.
  const std::string s = srcWord(sk), d = dstWord(dk, sk == 0);
  auto in = [&](std::initializer_list<int> cells) {
    for (int c : cells)
      if (c == cell) return true;
    return false;
  };
  // 555 and 1555 blocks onto their own kind reuse the 565-to-565 loop for the scaled copy (1), the
  // plain copy (7) and the depth copy (9).
  if (((s == "555" && d == "555") || (s == "1555" && d == "1555")) && in({1, 7, 9}))
    return "drawSpan565To565" + ending(cell);
  // A 1555 source onto 565 runs the loops named for the 555 source. Example: source 6, target 4,
  // cell 7 expects "drawSpan555To565Copy".
  if (s == "1555" && d == "565" && in({1, 3, 7, 9, 11, 15})) return "drawSpan555To565" + ending(cell);
  if (s == "1555" && d == "1555" && in({3, 11, 15})) return "drawSpan555To555" + ending(cell);
  // The palettised source onto 555 or 1555 shares the P8-to-565 copies. Example: target 6, cell 7
  // expects "drawSpanP8To565Copy".
  if (s == "P8" && d == "555" && in({1, 7, 9})) return "drawSpanP8To565" + ending(cell);
  // Every other cell carries its own loop, named from the source word, the target word and the
  // cell suffix.
  return "drawSpan" + s + "To" + d + ending(cell);
}

// Draw flags that reach a cell.
struct Flags {
  // stretch is 1 only on the scaled path, and mode is the draw mode passed to drawSpanSelect.
  int stretch, mode;
  bool key, depth;
};
// Inverse of the cell layout: returns draw flags that select the given cell.
Flags flagsOf(int cell) {
  // Below 16, the even cells are the keyed ones. Above 16, positions 0 and 2 of each group of four
  // are keyed.
  const bool key = cell < 16 ? (cell == 0 || cell == 2 || cell == 4 || cell == 6 || cell == 8 || cell == 10 ||
                                cell == 12 || cell == 14)
                             : ((cell - 16) % 4 == 0 || (cell - 16) % 4 == 2);
  // Cells 0 to 5 are the scaled path with modes 0, 1 and 7.
  if (cell < 2) return {1, 0, key, false};
  if (cell < 4) return {1, 1, key, false};
  if (cell < 6) return {1, 7, key, false};
  // Cells 6 to 9 are unscaled mode 0, and cells 8 and 9 add depth.
  if (cell < 10) return {0, 0, key, cell >= 8};
  if (cell < 12) return {0, 1, key, false};
  if (cell < 14) return {0, 12, key, false};
  if (cell < 16) return {0, 3, key, false};
  // Example: cell 30 maps to mode 4+3 = 7 with key and depth, which is the "AddKeyZ" draw in the
  // examples below.
  return {0, 4 + (cell - 16) / 4, key, (cell - 16) % 4 >= 2};
}

}  // namespace

// Walks all 7 sources by 6 targets by 48 cells and checks each cell against expectedName. It also
// collects the distinct names so their count can be checked against the loop table.
TEST(SpanSelect, EveryCellCarriesItsLoopName) {
  std::set<std::string> names;
  int cells = 0;
  for (int sk = 0; sk <= 6; ++sk) {
    for (int dk = 1; dk <= 6; ++dk) {
      for (int cell = 0; cell < 48; ++cell) {
        const Flags f = flagsOf(cell);
        // Source 0 is sent as kind 9 with the palette flag set. The target is never palettised
        // here.
        const SpanEntry* e = drawSpanSelect(sk == 0 ? 9 : sk, sk == 0, dk, false, f.stretch, f.mode, f.key, f.depth);
        ASSERT_NE(e, nullptr) << sk << " " << dk << " " << cell;
        EXPECT_EQ(std::string(e->name), expectedName(sk, dk, cell)) << sk << " " << dk << " " << cell;
        names.insert(e->name);
        ++cells;
      }
    }
  }
  EXPECT_EQ(cells, 7 * 6 * 48);
  // With the two index copies, every distinct loop is named once.
  EXPECT_EQ(names.size() + 2, size_t(drawSpanLoopCount()));
  // drawSpanLoopAt must give every table entry a different name, so the table holds no duplicate
  // names.
  EXPECT_EQ(drawSpanLoopCount(), 1376);
  std::set<std::string> all;
  for (int i = 0; i < drawSpanLoopCount(); ++i) all.insert(drawSpanLoopAt(i)->name);
  EXPECT_EQ(all.size(), 1376u);
}

// Hand-picked draws with their expected loop names. They include modes 14 and 15 standing for 0
// and 1, kinds that share loops, and the index copies.
TEST(SpanSelect, DrawsNameTheirLoops) {
  struct Row {
    int srcKind;
    bool srcPal;
    int dstKind;
    bool dstPal;
    int stretch, mode;
    bool key, depth;
    const char* name;
  } rows[] = {
      {1, false, 4, false, 0, 14, true, false, "drawSpan24To565CopyKey"},
      {1, false, 4, false, 0, 0, true, false, "drawSpan24To565CopyKey"},
      {1, false, 4, false, 0, 15, false, false, "drawSpan24To565Blend"},
      {1, false, 1, false, 1, 0, true, false, "drawSpan24To24CopyScaledKey"},
      {1, false, 1, false, 0, 0, false, false, "drawSpan24To24Copy"},
      {1, false, 4, false, 0, 7, true, true, "drawSpan24To565AddKeyZ"},
      {3, false, 1, false, 0, 4, false, true, "drawSpan32To24ModulateZ"},
      {2, false, 1, false, 0, 4, true, true, "drawSpan32To24ModulateKeyZ"},
      {2, false, 3, false, 1, 15, false, false, "drawSpan32To32BlendScaled"},
      {4, false, 1, false, 1, 14, true, false, "drawSpan565To24CopyScaledKey"},
      {4, false, 2, false, 0, 4, false, false, "drawSpan565To32Modulate"},
      {4, false, 4, false, 0, 10, false, true, "drawSpan565To565SubtractZ"},
      {6, false, 1, false, 0, 0, false, false, "drawSpan1555To24Copy"},
      {6, false, 3, false, 0, 0, true, false, "drawSpan1555To32CopyKey"},
      {5, false, 5, false, 0, 0, true, false, "drawSpan555To555CopyKey"},
      {9, true, 1, false, 0, 4, true, true, "drawSpanP8To24ModulateKeyZ"},
      {9, true, 5, false, 0, 0, true, false, "drawSpanP8To555CopyKey"},
      {9, true, 6, false, 0, 0, true, false, "drawSpanP8To555CopyKey"},
      {9, true, 6, false, 0, 0, false, false, "drawSpanP8To565Copy"},
      {9, true, 5, false, 1, 0, false, false, "drawSpanP8To565CopyScaled"},
      {6, false, 6, false, 1, 13, false, false, "drawSpan565To565CopyScaled"},
      {6, false, 4, false, 0, 3, false, false, "drawSpan555To565BlendMap"},
      {6, false, 6, false, 0, 1, false, false, "drawSpan555To555Blend"},
      // Mode 13 unscaled is the scaled copy and ignores the depth map.
      {1, false, 2, false, 0, 13, false, true, "drawSpan24To32CopyScaled"},
      {1, false, 2, false, 0, 1, false, true, "drawSpan24To32Blend"},
      // Index copies: every mode, no key, no depth; mode 13 unscaled stays plain.
      {9, true, 9, true, 0, 2, true, true, "drawSpan8To8Copy"},
      {9, true, 9, true, 0, 13, false, false, "drawSpan8To8Copy"},
      {9, true, 9, true, 0, 99, false, false, "drawSpan8To8Copy"},
      {9, true, 9, true, 1, 4, false, false, "drawSpan8To8CopyScaled"},
  };
  // ASSERT stops the test at the first row with no loop, before e->name is read.
  for (const Row& r : rows) {
    const SpanEntry* e = drawSpanSelect(r.srcKind, r.srcPal, r.dstKind, r.dstPal, r.stretch, r.mode, r.key, r.depth);
    ASSERT_NE(e, nullptr) << r.name;
    EXPECT_STREQ(e->name, r.name);
  }
}

// Each row is an unknown mode, a mode with no scaled loop, an unknown kind, or a palette pairing
// with no block; each must yield nullptr. Key and depth are fixed off.
TEST(SpanSelect, DrawsThatReachNoLoop) {
  struct Row {
    int srcKind;
    bool srcPal;
    int dstKind;
    bool dstPal;
    int stretch, mode;
  } rows[] = {
      {1, false, 1, false, 0, 2},  {1, false, 1, false, 0, 16}, {1, false, 1, false, 0, -1},
      {4, false, 4, false, 1, 4},  {4, false, 4, false, 1, 3},  {4, false, 4, false, 1, 12},
      {7, false, 1, false, 0, 0},  {8, false, 1, false, 0, 0},  {10, false, 1, false, 0, 0},
      {1, false, 7, false, 0, 0},  {1, false, 10, false, 0, 0}, {1, false, 9, true, 0, 0},
      {9, true, 7, false, 0, 0},   {9, true, 1, true, 0, 0},    {9, true, 1, false, 1, 4},
  };
  for (const Row& r : rows)
    EXPECT_EQ(drawSpanSelect(r.srcKind, r.srcPal, r.dstKind, r.dstPal, r.stretch, r.mode, false, false), nullptr)
        << r.srcKind << " " << r.dstKind << " " << r.mode;
}

// Kinds 2 and 3 as source or target, and palettised sources onto 5 and 6, must yield the identical
// entry pointer for every cell, not just the same function.
TEST(SpanSelect, KindsThatShareBlocksShareLoops) {
  for (int cell = 0; cell < 48; ++cell) {
    const Flags f = flagsOf(cell);
    auto pick = [&](int sk, bool pal, int dk) { return drawSpanSelect(sk, pal, dk, false, f.stretch, f.mode, f.key, f.depth); };
    EXPECT_EQ(pick(2, false, 4), pick(3, false, 4));
    EXPECT_EQ(pick(1, false, 2), pick(1, false, 3));
    EXPECT_EQ(pick(9, true, 5), pick(9, true, 6));
  }
}

namespace {

// A cell of a block, for failure messages: "565 -> 555 cell 7 (Copy)".
std::string cellName(int sk, int dk, int cell) {
  return std::string(srcWord(sk)) + " -> " + dstWord(dk, sk == 0) + " cell " + std::to_string(cell) + " (" +
         ending(cell) + ")";
}

// Same kind mapping as the first test: source 0 becomes palettised kind 9 onto a non-palettised
// target.
const SpanEntry* pick(int sk, int dk, int stretch, int mode, bool key, bool depth) {
  return drawSpanSelect(sk == 0 ? 9 : sk, sk == 0, dk, false, stretch, mode, key, depth);
}

}  // namespace

// Modes 14 and 15 draw through exactly the loops of modes 0 and 1, on the
// plain and the scaled path, with and without key and depth.
TEST(SpanSelect, Modes14And15RunTheLoopsOfModes0And1) {
  for (int sk = 0; sk <= 6; ++sk)
    for (int dk = 1; dk <= 6; ++dk)
      for (int stretch = 0; stretch < 2; ++stretch)
        for (int f = 0; f < 4; ++f) {
          // The four values of f cover every combination of key and depth.
          const bool key = f & 1, depth = f & 2;
          for (auto [alias, mode] : {std::pair{14, 0}, std::pair{15, 1}}) {
            const SpanEntry* a = pick(sk, dk, stretch, alias, key, depth);
            const SpanEntry* m = pick(sk, dk, stretch, mode, key, depth);
            ASSERT_NE(m, nullptr);
            ASSERT_NE(a, nullptr);
            // Compares function pointers, so a differently named entry that runs the same function
            // still passes. The message names both loops and the mode-0/1 cell.
            EXPECT_EQ(a->fn, m->fn) << "mode " << alias << " runs " << a->name << ", mode " << mode << " runs "
                                    << m->name << " for " << cellName(sk, dk, m->cell);
          }
        }
}

// Mode 13 without the stretch flag is the scaled copy of mode 0 with it,
// whatever the depth maps; the index copy stays plain.
TEST(SpanSelect, Mode13IsTheScaledCopy) {
  // Every unscaled mode-13 draw, whatever its key and depth, is compared with the scaled mode-0
  // draw that has no depth.
  for (int sk = 0; sk <= 6; ++sk)
    for (int dk = 1; dk <= 6; ++dk)
      for (int f = 0; f < 4; ++f) {
        const bool key = f & 1, depth = f & 2;
        const SpanEntry* m13 = pick(sk, dk, 0, 13, key, depth);
        const SpanEntry* scaled = pick(sk, dk, 1, 0, key, false);
        ASSERT_NE(m13, nullptr);
        ASSERT_NE(scaled, nullptr);
        EXPECT_EQ(m13->fn, scaled->fn) << "mode 13 runs " << m13->name << " for " << cellName(sk, dk, scaled->cell);
        // Mode 13 must land on cell 0 (scaled keyed copy) or cell 1 (scaled copy), never on a
        // depth cell.
        EXPECT_EQ(m13->cell, key ? 0 : 1) << m13->name;
        // Mode 13 with the stretch flag must pick the same function as mode 13 without it.
        EXPECT_EQ(pick(sk, dk, 1, 13, key, depth)->fn, scaled->fn) << cellName(sk, dk, scaled->cell);
      }
  // Palettised onto palettised kind 9 is the exception: unscaled mode 13 stays the plain index
  // copy.
  EXPECT_STREQ(drawSpanSelect(9, true, 9, true, 0, 13, false, false)->name, "drawSpan8To8Copy");
}

// Each list of cells that one loop serves resolves to one function.
TEST(SpanSelect, SharedLoopsAreOneFunction) {
  // Describes one shared loop: the cell it serves and every block that must reach it. loop is null
  // when the name follows from the first block.
  struct Shared {
    const char* loop;
    int cell;
    std::vector<std::pair<int, int>> blocks;  // (source kind, target kind); source 0 is P8
  };
  std::vector<Shared> lists;
  // The 565, 555 and 1555 same-kind blocks, whose copy cells all carry the 565-to-565 loop names.
  const std::vector<std::pair<int, int>> same16 = {{4, 4}, {5, 5}, {6, 6}};
  lists.push_back({"drawSpan565To565CopyScaled", 1, same16});
  lists.push_back({"drawSpan565To565Copy", 7, same16});
  lists.push_back({"drawSpan565To565CopyZ", 9, same16});
  for (int cell : {1, 3, 7, 9, 11, 15})
    lists.push_back({nullptr, cell, {{5, 4}, {6, 4}}});  // drawSpan555To565...
  for (int cell : {3, 11, 15}) lists.push_back({nullptr, cell, {{5, 5}, {6, 6}}});  // drawSpan555To555...
  for (int cell : {1, 7, 9}) lists.push_back({nullptr, cell, {{0, 4}, {0, 5}, {0, 6}}});  // drawSpanP8To565...
  // For each shared loop, the first block fixes the expected name and function, and every listed
  // block must match both.
  for (const Shared& sh : lists) {
    const Flags f = flagsOf(sh.cell);
    const auto [s0, d0] = sh.blocks[0];
    const SpanEntry* first = pick(s0, d0, f.stretch, f.mode, f.key, f.depth);
    ASSERT_NE(first, nullptr) << cellName(s0, d0, sh.cell);
    // Example: blocks {5,4} with cell 3 build "drawSpan555To565BlendScaled". Blocks {0,4} with
    // cell 7 build "drawSpanP8To565Copy".
    const std::string want =
        sh.loop ? sh.loop : "drawSpan" + std::string(srcWord(s0)) + "To" + dstWord(d0, s0 == 0) + ending(sh.cell);
    EXPECT_EQ(first->name, want) << cellName(s0, d0, sh.cell);
    for (const auto& [sk, dk] : sh.blocks) {
      const SpanEntry* e = pick(sk, dk, f.stretch, f.mode, f.key, f.depth);
      ASSERT_NE(e, nullptr) << cellName(sk, dk, sh.cell);
      // Equal names alone are not enough here; the function pointers must match too.
      EXPECT_EQ(e->fn, first->fn) << cellName(sk, dk, sh.cell) << " runs " << e->name << ", not " << want;
      EXPECT_EQ(e->name, want) << cellName(sk, dk, sh.cell);
    }
  }
}
