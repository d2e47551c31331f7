// The vector kernels of the plain span loops, as data: the list of the
// (source word, target word, operation, key) combinations that have one,
// and per vector level a table of kernels in list order.
//
// A kernel takes the loop's arguments (the whole rectangle), does the same
// prefix of every row and returns its length; the scalar loop finishes
// each row. Every kernel gives the scalar loop's pels bit for bit.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "blit/pel_ops.h"
#include "blit/span.h"
#include "blit/span_rules.h"

namespace blit {

using RowFn = int (*)(const SpanArgs& a);

struct RowSlot {
  SrcWord s;
  DstWord d;
  Md op;  // Md::Copy or an operator
  bool key;
};

// Pairs with vector kernels: every direct-colour source but the 5-5-5 ones
// onto every target, and palettised sources onto every target they have.
constexpr bool rowPair(SrcWord s, DstWord d) {
  if (d == dw8) return false;
  switch (s) {
    case sw24:
    case sw32:
    case sw565: return true;
    case swP8: return d != dw1555;
    default: return false;
  }
}

// The operation of a plain cell without depth and without map, or false
// when the cell is not one (scaled, depth, map cells).
constexpr bool plainCellOp(SrcWord s, DstWord d, int cell, Md& op, bool& key) {
  const CellInfo ci = cellInfo(cell);
  if (ci.scaled || ci.z || ci.op == CellOp::BlendMap) return false;
  key = ci.key;
  op = ci.op == CellOp::Copy ? Md::Copy : cellMode(s, d, cell);
  return true;
}


template <class F>
constexpr void forEachRowSlot(F f) {
  for (int s = 0; s < swCount; ++s)
    for (int d = 0; d < dwCount; ++d) {
      if (!rowPair(SrcWord(s), DstWord(d))) continue;
      for (int c = 0; c < kCellCount; ++c) {
        Md op{};
        bool key = false;
        if (!plainCellOp(SrcWord(s), DstWord(d), c, op, key)) continue;
        if (op == Md::Copy && !key && copiesRows(SrcWord(s), DstWord(d))) continue;  // row copies
        f(RowSlot{SrcWord(s), DstWord(d), op, key});
      }
    }
}

constexpr int countRowSlots() {
  int n = 0;
  forEachRowSlot([&](RowSlot) { ++n; });
  return n;
}
inline constexpr int kRowSlotCount = countRowSlots();

inline constexpr std::array<RowSlot, kRowSlotCount> kRowSlots = [] {
  std::array<RowSlot, kRowSlotCount> out{};
  int n = 0;
  forEachRowSlot([&](RowSlot r) { out[n++] = r; });
  return out;
}();

// The slot of a combination, or -1 when it has no kernel.
constexpr int rowSlot(SrcWord s, DstWord d, Md op, bool key) {
  for (int i = 0; i < kRowSlotCount; ++i)
    if (kRowSlots[i].s == s && kRowSlots[i].d == d && kRowSlots[i].op == op && kRowSlots[i].key == key) return i;
  return -1;
}

// The kernels in effect (null: scalar), set by simdSetLevel.
extern RowFn gRowKernels[kRowSlotCount];

// The kernel tables of each instruction set (null where that set has none).
extern const std::array<RowFn, kRowSlotCount> kRowKernelsSse2;
extern const std::array<RowFn, kRowSlotCount> kRowKernelsSsse3;
extern const std::array<RowFn, kRowSlotCount> kRowKernelsAvx2;

}  // namespace blit
