// The grid of the RLE8 row drivers and row blitters: the one list of their
// keys (target group, mode, variant) and the rule of which cells exist,
// from which the names, the instantiations and the selection all come.
//
//   cell = (group * kRle8Modes + mode) * kRle8Variants + variant
//
// Variants: plain, Key, Z, KeyZ, MirrorH, KeyMirrorH. Every group has the
// six for modes 4..11 and plain, Key, MirrorH, KeyMirrorH for Blend; 24 and
// 32 have the six for Copy, 565 and 555 only the keyed three (their copies
// without key are the 16 group's plain, Z and MirrorH).
#pragma once
#include <array>
#include <cstddef>

#include "blit/rle8_draw.h"

namespace blit::rle8 {

// Target groups, modes and variants in grid order.
inline constexpr int g24 = 0, g32 = 1, g565 = 2, g555 = 3, g16 = 4, kGroups = 5;
inline constexpr int mCopy = 0, mBlend = 1, mModulate = 2, mModulate2x = 3, mModulate4x = 4, mAdd = 5,
                     mAddSigned = 6, mAddSigned2x = 7, mSubtract = 8, mAddSmooth = 9, kModes = 10;
inline constexpr int vPlain = 0, vKey = 1, vZ = 2, vKeyZ = 3, vMirrorH = 4, vKeyMirrorH = 5, kVariants = 6;

inline constexpr const char* kGroupNames[kGroups] = {"24", "32", "565", "555", "16"};
inline constexpr const char* kModeNames[kModes] = {"Copy", "Blend", "Modulate", "Modulate2x", "Modulate4x",
                                                   "Add", "AddSigned", "AddSigned2x", "Subtract", "AddSmooth"};
inline constexpr const char* kVariantNames[kVariants] = {"", "Key", "Z", "KeyZ", "MirrorH", "KeyMirrorH"};
// Draw mode of each mode index.
inline constexpr int kDrawModes[kModes] = {0, 1, 4, 5, 6, 7, 8, 9, 10, 11};

constexpr bool hasKey(int v) { return v == vKey || v == vKeyZ || v == vKeyMirrorH; }
constexpr bool hasZ(int v) { return v == vZ || v == vKeyZ; }
constexpr bool isMirrored(int v) { return v == vMirrorH || v == vKeyMirrorH; }

constexpr bool cellExists(int g, int m, int v) {
  if (g == g16) return m == mCopy && (v == vPlain || v == vZ || v == vMirrorH);
  if (m == mBlend) return !hasZ(v);
  if (m == mCopy && (g == g565 || g == g555)) return hasKey(v);
  return true;
}

inline constexpr int kPerGroup = kModes * kVariants;
inline constexpr int kCells = kGroups * kPerGroup;
constexpr int cellIndex(int g, int m, int v) { return (g * kModes + m) * kVariants + v; }

// The functions of one cell (null where the cell does not exist).
struct Cell {
  Rle8RowsFn rows = nullptr;
  Rle8RowsZFn rowsZ = nullptr;
  Rle8RowFn row = nullptr;
  Rle8RowZFn rowZ = nullptr;
};
using GroupTable = std::array<Cell, kPerGroup>;
// One table per group, instantiated one group per file.
extern const GroupTable kCells24, kCells32, kCells565, kCells555, kCells16;

// The scaled drivers: groups 24, 32 and 16, straight and mirrored.
inline constexpr int kScaledGroups[3] = {g24, g32, g16};
extern const Rle8RowsScaledFn kScaled[3][2];

}  // namespace blit::rle8

// Instantiates the cells of group G (in that group's file).
#define BLIT_RLE8_GROUP_TABLE(table, G)                                                          \
  namespace blit::rle8 {                                                                         \
  template <std::size_t... I>                                                                    \
  constexpr GroupTable table##Of(std::index_sequence<I...>) {                                    \
    return {cellOf<G, int(I / kVariants), int(I % kVariants)>()...};                             \
  }                                                                                              \
  const GroupTable table = table##Of(std::make_index_sequence<kPerGroup>());                     \
  }
