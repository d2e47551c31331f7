// The span loop templates: pel traits of the sources and targets, the cell
// operations, and the plain and scaled walks. One instantiation per loop;
// the operation is inlined, so nothing is decided per pel.
#pragma once
#include <cstring>
#include <type_traits>
#include <utility>

#include "blit/pel_ops.h"
#include "blit/simd_rows.h"
#include "blit/span.h"
#include "blit/span_rules.h"

namespace blit::loops {

enum class SrcKind { K24, K32, K565, K555, K1555, KPal, K8 };

// ---- sources ---------------------------------------------------------------
// at(): the source colour of pel x of a row (a palette table entry for
// palettised sources); isKey(): the key test in the source's compare form.
struct Src24 {
  static constexpr SrcKind kind = SrcKind::K24;
  static constexpr SrcWord word = sw24;
  static constexpr int step = 3;
  using Form = FRgb;
  static const uint8_t* at(const uint8_t* row, uint32_t x, const uint8_t*) { return row + size_t(x) * 3; }
  static bool isKey(const uint8_t* c, uint32_t key) { return ld24(c) == key; }
};
struct Src32 {
  static constexpr SrcKind kind = SrcKind::K32;
  static constexpr SrcWord word = sw32;
  static constexpr int step = 4;
  using Form = FRgb;
  static const uint8_t* at(const uint8_t* row, uint32_t x, const uint8_t*) { return row + size_t(x) * 4; }
  static bool isKey(const uint8_t* c, uint32_t key) { return ld32(c) == key; }
};
template <SrcKind K, class F, unsigned KeyMask>
struct Src16 {
  static constexpr SrcKind kind = K;
  static constexpr SrcWord word = K == SrcKind::K565 ? sw565 : K == SrcKind::K555 ? sw555 : sw1555;
  static constexpr int step = 2;
  using Form = F;
  static const uint8_t* at(const uint8_t* row, uint32_t x, const uint8_t*) { return row + size_t(x) * 2; }
  static bool isKey(const uint8_t* c, uint32_t key) { return ((ld16(c) ^ key) & KeyMask) == 0; }
};
using Src565 = Src16<SrcKind::K565, F565, 0xFFFF>;
using Src555 = Src16<SrcKind::K555, F555, 0x7FFF>;
using Src1555 = Src16<SrcKind::K1555, F555, 0xFFFF>;
// A palettised source: the index picks a table entry of Bytes bytes that is
// already a target pel; the key is compared with the entry under KeyMask.
template <int Bytes, class F, uint32_t KeyMask>
struct SrcPal {
  static constexpr SrcKind kind = SrcKind::KPal;
  static constexpr SrcWord word = swP8;
  static constexpr int step = 1;
  using Form = F;
  static const uint8_t* at(const uint8_t* row, uint32_t x, const uint8_t* table) {
    return table + size_t(row[x]) * Bytes;
  }
  static bool isKey(const uint8_t* c, uint32_t key) {
    if constexpr (Bytes == 3) return ld24(c) == key;
    if constexpr (Bytes == 4) return ld32(c) == key;
    return ((ld16(c) ^ key) & KeyMask) == 0;
  }
};
struct Src8 {
  static constexpr SrcKind kind = SrcKind::K8;
  static constexpr SrcWord word = sw8;
  static constexpr int step = 1;
  using Form = FRgb;
  static const uint8_t* at(const uint8_t* row, uint32_t x, const uint8_t*) { return row + x; }
  static bool isKey(const uint8_t*, uint32_t) { return false; }
};

// ---- targets ---------------------------------------------------------------
template <DstWord W, int Bytes, class TFm>
struct Dst {
  static constexpr DstWord word = W;
  static constexpr int step = Bytes;
  using TF = TFm;
};
using D24 = Dst<dw24, 3, TRgb>;
using D32 = Dst<dw32, 4, TRgb>;
using D565 = Dst<dw565, 2, T565>;
using D555 = Dst<dw555, 2, T555>;
using D1555 = Dst<dw1555, 2, T555>;
using D8 = Dst<dw8, 1, TRgb>;

template <SrcWord S, DstWord D>
struct SrcOf;
template <DstWord D> struct SrcOf<sw24, D> { using type = Src24; };
template <DstWord D> struct SrcOf<sw32, D> { using type = Src32; };
template <DstWord D> struct SrcOf<sw565, D> { using type = Src565; };
template <DstWord D> struct SrcOf<sw555, D> { using type = Src555; };
template <DstWord D> struct SrcOf<sw1555, D> { using type = Src1555; };
template <> struct SrcOf<swP8, dw24> { using type = SrcPal<3, FRgb, 0xFFFFFF>; };
template <> struct SrcOf<swP8, dw32> { using type = SrcPal<4, FRgb, 0xFFFFFFFF>; };
template <> struct SrcOf<swP8, dw565> { using type = SrcPal<2, F565, 0xFFFF>; };
template <> struct SrcOf<swP8, dw555> { using type = SrcPal<2, F555, 0x7FFF>; };
template <> struct SrcOf<sw8, dw8> { using type = Src8; };

template <DstWord D> struct DstOf;
template <> struct DstOf<dw24> { using type = D24; };
template <> struct DstOf<dw32> { using type = D32; };
template <> struct DstOf<dw565> { using type = D565; };
template <> struct DstOf<dw555> { using type = D555; };
template <> struct DstOf<dw1555> { using type = D1555; };
template <> struct DstOf<dw8> { using type = D8; };

// ---- the copy of one pel, converted into the target's kind -------------------
template <class S, class D>
inline void copyPel(uint8_t* d, const uint8_t* c) {
  constexpr SrcKind K = S::kind;
  if constexpr (K == SrcKind::KPal || K == SrcKind::K8) {
    std::memcpy(d, c, D::step);  // a table entry or an index as it stands
  } else if constexpr ((K == SrcKind::K565 && D::word == dw565) || (K == SrcKind::K555 && D::word == dw555) ||
                       (K == SrcKind::K1555 && D::word == dw1555)) {
    st16(d, ld16(c));
  } else if constexpr (K == SrcKind::K32 && D::word == dw32) {
    std::memcpy(d, c, 4);
  } else {
    int b, g, r;
    S::Form::read(c, b, g, r);
    if constexpr (D::word == dw24 || D::word == dw32) {
      d[0] = uint8_t(b);
      d[1] = uint8_t(g);
      d[2] = uint8_t(r);
      if constexpr (D::word == dw32) {
        if constexpr (K == SrcKind::K1555) d[3] = (ld16(c) & 0x8000) ? 255 : 0;
        else d[3] = 255;
      }
    } else if constexpr (D::word == dw565) {
      st16(d, uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)));
    } else {
      const unsigned fields = unsigned(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
      unsigned top;
      if constexpr (D::word == dw555) top = ld16(d) & 0x8000u;  // kept
      else if constexpr (K == SrcKind::K32) top = unsigned(c[3] >> 7) << 15;
      else top = 0x8000u;
      st16(d, uint16_t(top | fields));
    }
  }
}

// Whether a copy keeps part of the target pel: bit 15 of X1R5G5B5 targets,
// unless the source is that form itself or a table entry.
template <class S, class D>
constexpr bool copyKeepsTarget() {
  return D::word == dw555 && S::kind != SrcKind::K555 && S::kind != SrcKind::KPal;
}

// ---- cell operations ---------------------------------------------------------
template <class S, class D>
struct OpCopy {
  static void apply(uint8_t* d, const uint8_t* c, int) { copyPel<S, D>(d, c); }
};
template <Md M, class S, class D>
struct OpMode {
  static void apply(uint8_t* d, const uint8_t* c, int f) { pelApply<M, typename S::Form, typename D::TF>(d, c, f); }
};

enum class Fac { None, K, Map };

// Same-format copies that are plain row copies.
template <class S, class D, class Op>
constexpr bool rowIsMemcpy() {
  return std::is_same_v<Op, OpCopy<S, D>> && copiesRows(S::word, D::word);
}

// ---- plain copies ------------------------------------------------------------
// Rows of n bytes; rows that follow each other without a gap on both sides
// as one block. Short rows are copied inline in 16-byte pieces (the last
// one ending at the row's end), longer ones and rows that overlap by
// memmove.
inline void copyRows(uint8_t* d, ptrdiff_t dPitch, const uint8_t* s, ptrdiff_t sPitch, size_t n, int h) {
  if (dPitch == ptrdiff_t(n) && sPitch == ptrdiff_t(n)) {
    std::memmove(d, s, n * size_t(h));
    return;
  }
  for (int r = 0; r < h; ++r, d += dPitch, s += sPitch) {
    if (n < 16 || n > 512 || (d < s + n && s < d + n)) {
      std::memmove(d, s, n);
      continue;
    }
    uint8_t piece[16];
    for (size_t i = 0; i + 16 < n; i += 16) {
      std::memcpy(piece, s + i, 16);
      std::memcpy(d + i, piece, 16);
    }
    std::memcpy(piece, s + n - 16, 16);
    std::memcpy(d + n - 16, piece, 16);
  }
}

// ---- the plain walk ----------------------------------------------------------
// Slot: the vector kernel that does a prefix of every row first, or -1.
template <class S, class D, class Op, Fac F, bool Key, bool Z, int Slot = -1>
void spanPlain(const SpanArgs& a) {
  if (a.w <= 0 || a.h <= 0) return;
  const int w = a.w;
  if constexpr (!Z && rowIsMemcpy<S, D, Op>() && !Key) {
    copyRows(a.dst, a.dstPitch, a.src, a.srcPitch, size_t(w) * D::step, a.h);
    return;
  }
  int x0 = 0;
  if constexpr (Slot >= 0) {
    if (RowFn fn = gRowKernels[Slot]) x0 = fn(a);
    if (x0 >= w) return;
  }
  const uint8_t* srow = a.src;
  uint8_t* drow = a.dst;
  const uint8_t* mrow = a.map;
  const uint8_t* szrow = a.srcZ;
  uint8_t* dzrow = a.dstZ;
  const int k = a.k;
  const uint32_t key = a.key;
  const uint8_t* const table = a.table;
  const int mapStep = a.mapStep;
  for (int r = 0; r < a.h; ++r) {
    for (int x = x0; x < w; ++x) {
      if constexpr (Z) {
        const int32_t sz = ldS32(szrow + size_t(x) * 4);
        if (sz <= ldS32(dzrow + size_t(x) * 4)) continue;
        std::memcpy(dzrow + size_t(x) * 4, &sz, 4);
      }
      const uint8_t* c = S::at(srow, uint32_t(x), table);
      if constexpr (Key) {
        if (S::isKey(c, key)) continue;
      }
      int f = 0;
      if constexpr (F == Fac::K) f = k;
      if constexpr (F == Fac::Map) f = mrow[size_t(x) * mapStep];
      Op::apply(drow + size_t(x) * D::step, c, f);
    }
    srow += a.srcPitch;
    drow += a.dstPitch;
    if constexpr (F == Fac::Map) mrow += a.mapPitch;
    if constexpr (Z) {
      szrow += a.srcZPitch;
      dzrow += a.dstZPitch;
    }
  }
}

// ---- the scaled walk ---------------------------------------------------------
// Copies whose pels are written as the source holds them, a word at a time.
template <class S, class D, class Op>
constexpr bool scaledIsWordCopy() {
  return rowIsMemcpy<S, D, Op>() && D::step != 3;
}

// One scaled row: target pel x shows source pel (sumX + x * stepX) >> 16.
// Everything the loop reads is in locals, so the stores into the target
// cannot make it read them again.
template <class S, class D, class Op, Fac F, bool Key>
inline void scaledRow(uint8_t* d, const uint8_t* srow, int w, uint32_t sumX, uint32_t stepX, int k, uint32_t key,
                      const uint8_t* table) {
  int x = 0;
  if constexpr (scaledIsWordCopy<S, D, Op>() && !Key) {
    constexpr int B = D::step;
    for (; x + 4 <= w; x += 4) {
      const uint8_t* c0 = srow + size_t(sumX >> 16) * B;
      const uint8_t* c1 = srow + size_t((sumX + stepX) >> 16) * B;
      const uint8_t* c2 = srow + size_t((sumX + 2 * stepX) >> 16) * B;
      const uint8_t* c3 = srow + size_t((sumX + 3 * stepX) >> 16) * B;
      sumX += 4 * stepX;
      uint8_t p[4 * B];
      std::memcpy(p, c0, B);
      std::memcpy(p + B, c1, B);
      std::memcpy(p + 2 * B, c2, B);
      std::memcpy(p + 3 * B, c3, B);
      std::memcpy(d + size_t(x) * B, p, 4 * B);
    }
  }
  for (; x < w; ++x, sumX += stepX) {
    const uint8_t* c = S::at(srow, sumX >> 16, table);
    if constexpr (Key) {
      if (S::isKey(c, key)) continue;
    }
    Op::apply(d + size_t(x) * D::step, c, k);
  }
}

template <class S, class D, class Op, Fac F, bool Key>
void spanScaled(const SpanArgs& a) {
  if (a.w <= 0 || a.h <= 0) return;
  const uint32_t stepX = scaleStep(a.sx);
  const uint32_t stepY = scaleStep(a.sy);
  const int w = a.w, h = a.h, k = F == Fac::K ? a.k : 0;
  const uint32_t key = a.key, sumX0 = uint32_t(a.x) * stepX;
  const uint8_t* const src = a.src;
  const uint8_t* const table = a.table;
  const ptrdiff_t srcPitch = a.srcPitch, dstPitch = a.dstPitch;
  // A copy without key that writes whole pels makes a row from its source
  // row alone: a row that shows the same source row as the one before is
  // that row again.
  constexpr bool repeatRows = std::is_same_v<Op, OpCopy<S, D>> && !Key && !copyKeepsTarget<S, D>();
  uint8_t* drow = a.dst;
  uint32_t sumY = uint32_t(a.y) * stepY;
  for (int r = 0; r < h; ++r, sumY += stepY) {
    if constexpr (repeatRows) {
      if (r > 0 && (sumY >> 16) == ((sumY - stepY) >> 16)) {
        std::memcpy(drow, drow - dstPitch, size_t(w) * D::step);
        drow += dstPitch;
        continue;
      }
    }
    scaledRow<S, D, Op, F, Key>(drow, src + ptrdiff_t(sumY >> 16) * srcPitch, w, sumX0, stepX, k, key, table);
    drow += dstPitch;
  }
}

// ---- one cell of one block -----------------------------------------------------
template <SrcWord SW, DstWord DW, int C>
void drawSpanCell(const SpanArgs& a) {
  using S = typename SrcOf<SW, DW>::type;
  using D = typename DstOf<DW>::type;
  constexpr CellInfo ci = cellInfo(C);
  constexpr int slot = [] {
    Md op{};
    bool key = false;
    return plainCellOp(SW, DW, C, op, key) ? rowSlot(SW, DW, op, key) : -1;
  }();
  if constexpr (ci.op == CellOp::Copy) {
    if constexpr (ci.scaled) spanScaled<S, D, OpCopy<S, D>, Fac::None, ci.key>(a);
    else spanPlain<S, D, OpCopy<S, D>, Fac::None, ci.key, ci.z, slot>(a);
  } else {
    constexpr Md m = cellMode(SW, DW, C);
    using Op = OpMode<m, S, D>;
    constexpr Fac f = ci.op == CellOp::Blend || ci.op == CellOp::Premul ? Fac::K
                      : ci.op == CellOp::BlendMap                       ? Fac::Map
                                                                        : Fac::None;
    if constexpr (ci.scaled) spanScaled<S, D, Op, f, ci.key>(a);
    else spanPlain<S, D, Op, f, ci.key, ci.z, slot>(a);
  }
}

template <SrcWord SW, DstWord DW, size_t... I>
constexpr void fillBlock(SpanFn* out, std::index_sequence<I...>) {
  ((out[I] = &drawSpanCell<SW, DW, int(I)>), ...);
}

}  // namespace blit::loops

namespace blit {
// The 48 loops of a block in cell order (null for an 8-to-8 cell without one).
template <SrcWord SW, DstWord DW>
struct BlockFns {
  SpanFn fn[kCellCount] = {};
  BlockFns() { loops::fillBlock<SW, DW>(fn, std::make_index_sequence<kCellCount>{}); }
};
// The blocks of one source word onto the direct-colour targets, made on
// first use (palettised sources have no A1R5G5B5 target).
template <SrcWord SW>
const SpanFn* directBlockFns(DstWord d) {
  switch (d) {
    case dw24: { static const BlockFns<SW, dw24> b; return b.fn; }
    case dw32: { static const BlockFns<SW, dw32> b; return b.fn; }
    case dw565: { static const BlockFns<SW, dw565> b; return b.fn; }
    case dw555: { static const BlockFns<SW, dw555> b; return b.fn; }
    case dw1555:
      if constexpr (SW != swP8) {
        static const BlockFns<SW, dw1555> b;
        return b.fn;
      }
      return nullptr;
    default: return nullptr;
  }
}
// Blocks of each source word, indexed by target word; instantiated one
// source word per file so the blocks compile in parallel.
const SpanFn* blockFnsP8(DstWord d);
const SpanFn* blockFns24(DstWord d);
const SpanFn* blockFns32(DstWord d);
const SpanFn* blockFns565(DstWord d);
const SpanFn* blockFns555(DstWord d);
const SpanFn* blockFns1555(DstWord d);
const SpanFn* blockFns8(DstWord d);
}  // namespace blit
