// The cell layout and the per-pair rules of the span loops, as constants
// the loop templates and the selection share.
#pragma once
#include <cstdint>

#include "blit/pel_ops.h"
#include "blit/span.h"

namespace blit {

enum class CellOp : uint8_t { Copy, Blend, Premul, BlendMap, Mode };

struct CellInfo {
  bool scaled;
  bool key;
  bool z;
  CellOp op;
  int mode;  // 4..11 for CellOp::Mode, 7 for the scaled add
};

constexpr CellInfo cellInfo(int c) {
  if (c < 6) {
    const bool key = (c & 1) == 0;
    if (c < 2) return {true, key, false, CellOp::Copy, 0};
    if (c < 4) return {true, key, false, CellOp::Blend, 1};
    return {true, key, false, CellOp::Mode, 7};
  }
  if (c < 10) return {false, c == 6 || c == 8, c >= 8, CellOp::Copy, 0};
  if (c < 12) return {false, c == 10, false, CellOp::Blend, 1};
  if (c < 14) return {false, c == 12, false, CellOp::Premul, 12};
  if (c < 16) return {false, c == 14, false, CellOp::BlendMap, 3};
  const int q = (c - 16) & 3;
  return {false, q == 0 || q == 2, q >= 2, CellOp::Mode, 4 + (c - 16) / 4};
}

// Pairs whose Blend cells use the one-sum form (s*f + d*(256-f)) >> 8, on
// bytes (32-bit targets) or fields (R5G6B5 targets).
constexpr bool blendJoint(SrcWord s, DstWord d) {
  return (s == swP8 && d == dw32) || (s == sw32 && d == dw32) || (s == swP8 && d == dw565) ||
         (s == sw565 && d == dw565);
}

// Pairs whose Modulate2x cells compute the plain modulate.
constexpr bool modulate2xPlain(SrcWord s, DstWord d) { return (s == swP8 || s == sw32) && d == dw32; }

// The operator of a cell that is not a copy: the pair's blend for the
// Blend, BlendScaled and BlendMap cells, the premultiplied blend, or the
// cell's mode (Modulate2x as the plain modulate where the pair says so).
constexpr Md cellMode(SrcWord s, DstWord d, int cell) {
  const CellInfo ci = cellInfo(cell);
  if (ci.op == CellOp::Blend || ci.op == CellOp::BlendMap) return blendJoint(s, d) ? Md::BlendJoint : Md::Blend;
  if (ci.op == CellOp::Premul) return Md::BlendPremul;
  constexpr Md modes[8] = {Md::Modulate, Md::Modulate2x, Md::Modulate4x, Md::Add,
                           Md::AddSigned, Md::AddSigned2x, Md::Subtract, Md::AddSmooth};
  const Md m = modes[ci.mode - 4];
  return m == Md::Modulate2x && modulate2xPlain(s, d) ? Md::Modulate : m;
}

// Plain copies between the same forms: rows copied as they stand.
constexpr bool copiesRows(SrcWord s, DstWord d) {
  return (s == sw24 && d == dw24) || (s == sw32 && d == dw32) || (s == sw565 && d == dw565) ||
         (s == sw8 && d == dw8);
}

// Loops that serve cells of other blocks: the cells of block (s, d) that
// the loop of the same cell of block (os, od) draws.
struct SharedCells {
  SrcWord s;
  DstWord d;
  SrcWord os;
  DstWord od;
  uint8_t n;
  uint8_t cells[6];
};
inline constexpr SharedCells kSharedCells[] = {
    {sw555, dw555, sw565, dw565, 3, {1, 7, 9}},
    {sw1555, dw1555, sw565, dw565, 3, {1, 7, 9}},
    {sw1555, dw565, sw555, dw565, 6, {1, 3, 7, 9, 11, 15}},
    {sw1555, dw1555, sw555, dw555, 3, {3, 11, 15}},
    {swP8, dw555, swP8, dw565, 3, {1, 7, 9}},
};

// Blocks that exist: every direct-colour pair, palettised sources onto
// 24, 32, 565 and 555 (the 555 block also serves A1R5G5B5 targets), and the
// index copy 8 to 8 with its two cells.
constexpr bool blockExists(SrcWord s, DstWord d) {
  if (s == sw8) return d == dw8;
  if (d == dw8) return false;
  if (s == swP8) return d != dw1555;
  return true;
}
constexpr bool cellExists(SrcWord s, DstWord d, int c) {
  if (!blockExists(s, d) || c < 0 || c >= kCellCount) return false;
  if (s == sw8) return c == 1 || c == 7;
  return true;
}

}  // namespace blit
