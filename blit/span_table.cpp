// The loop list and the selection of a loop for a draw. The list of loops,
// their names and the cell table are all derived from the block layout and
// the shared-cell list of span_rules.h.
#include <cstdio>

#include "blit/span_loops.h"
#include "gfx/img_scale.h"
#include "gfx/pelfmt.h"

namespace blit {

namespace {

// Indexed by cell number, in the layout cellInfo reads: each pair puts the keyed cell at the even
// index, and the Z forms follow two further on. Tables joins these endings to the word names to
// give each loop its name.
const char* const kEndings[kCellCount] = {
    "CopyScaledKey", "CopyScaled", "BlendScaledKey", "BlendScaled", "AddScaledKey", "AddScaled",
    "CopyKey", "Copy", "CopyKeyZ", "CopyZ", "BlendKey", "Blend", "BlendPremulKey", "BlendPremul",
    "BlendMapKey", "BlendMap",
    "ModulateKey", "Modulate", "ModulateKeyZ", "ModulateZ",
    "Modulate2xKey", "Modulate2x", "Modulate2xKeyZ", "Modulate2xZ",
    "Modulate4xKey", "Modulate4x", "Modulate4xKeyZ", "Modulate4xZ",
    "AddKey", "Add", "AddKeyZ", "AddZ",
    "AddSignedKey", "AddSigned", "AddSignedKeyZ", "AddSignedZ",
    "AddSigned2xKey", "AddSigned2x", "AddSigned2xKeyZ", "AddSigned2xZ",
    "SubtractKey", "Subtract", "SubtractKeyZ", "SubtractZ",
    "AddSmoothKey", "AddSmooth", "AddSmoothKeyZ", "AddSmoothZ"};
// Indexed by SrcWord value, and the target names by DstWord value, so their order has to follow
// the enumerators.
const char* const kSrcWords[swCount] = {"P8", "24", "32", "565", "555", "1555", "8"};
const char* const kDstWords[dwCount] = {"24", "32", "565", "555", "1555", "8"};

const SpanFn* blockFns(SrcWord s, DstWord d) {
  switch (s) {
    case swP8: return blockFnsP8(d);
    case sw24: return blockFns24(d);
    case sw32: return blockFns32(d);
    case sw565: return blockFns565(d);
    case sw555: return blockFns555(d);
    case sw1555: return blockFns1555(d);
    case sw8: return blockFns8(d);
    default: return nullptr;
  }
}

// loops holds each distinct loop once, and count is how many are filled. cells maps every existing
// (source, target, cell) to its entry, which may be another block's.
struct Tables {
  SpanEntry loops[1400];
  int count = 0;
  const SpanEntry* cells[swCount][dwCount][kCellCount] = {};

  // Blocks are visited in ascending source, then target order. A shared cell finds its owner only
  // if the owner block was visited earlier; otherwise owner stays null and the cell gets a loop of
  // its own.
  Tables() {
    for (int s = 0; s < swCount; ++s) {
      for (int d = 0; d < dwCount; ++d) {
        const auto sw = SrcWord(s);
        const auto dw = DstWord(d);
        if (!blockExists(sw, dw)) continue;
        const SpanFn* fns = blockFns(sw, dw);
        for (int c = 0; c < kCellCount; ++c) {
          if (!cellExists(sw, dw, c)) continue;
          const SpanEntry* owner = nullptr;
          for (const SharedCells& sh : kSharedCells) {
            if (sh.s != sw || sh.d != dw) continue;
            for (int i = 0; i < sh.n; ++i)
              if (sh.cells[i] == c) owner = cells[sh.os][sh.od][c];
          }
          // The cell is not shared, so it gets a new entry, and its function comes from the
          // block's own array at the cell's index.
          if (!owner) {
            SpanEntry& e = loops[count++];
            // For example swP8 onto dw565 at cell 15 gives "drawSpanP8To565BlendMap"; snprintf
            // cuts the name to fit e.name.
            std::snprintf(e.name, sizeof e.name, "drawSpan%sTo%s%s", kSrcWords[s], kDstWords[d], kEndings[c]);
            e.fn = fns[c];
            e.src = sw;
            e.dst = dw;
            e.cell = uint8_t(c);
            owner = &e;
          }
          // A shared cell stores the owner's entry, so the src and dst it reports are the owner
          // block's, not the requested pair.
          cells[s][d][c] = owner;
        }
      }
    }
  }
};

// Built once, on the first call, as a function-local static; the first draw pays for the
// construction.
const Tables& tables() {
  static const Tables t;
  return t;
}

}  // namespace

// Out-of-range values give an empty string instead of indexing past the arrays.
const char* cellEnding(int cell) { return cell >= 0 && cell < kCellCount ? kEndings[cell] : ""; }
const char* srcWordName(SrcWord s) { return s < swCount ? kSrcWords[s] : ""; }
const char* dstWordName(DstWord d) { return d < dwCount ? kDstWords[d] : ""; }

namespace {

// The choice of a loop as rules, and as tables made from them at compile
// time, so that a draw finds its loop in a few lookups.
constexpr int cellOf(int stretch, int mode, bool keyed, bool depth) {
  // The keyed form takes the even cell, and depth moves to the Z pair two cells on. For example
  // mode 9, unstretched, keyed, with depth: 16 + 4*5 + 0 + 2 = 38, which is "AddSigned2xKeyZ".
  const int k = keyed ? 0 : 1;
  const int z = depth ? 2 : 0;
  // Stretched draws have cells only for the copy modes (0, 13, 14), the blends (1, 15) and add
  // (7); any other mode gives -1, meaning no loop.
  if (stretch) {
    switch (mode) {
      case 0:
      case 13:
      case 14: return 0 + k;
      case 1:
      case 15: return 2 + k;
      case 7: return 4 + k;
      default: return -1;
    }
  }
  switch (mode) {
    case 0:
    case 14: return 6 + k + z;
    case 1:
    case 15: return 10 + k;
    case 3: return 14 + k;
    case 12: return 12 + k;
    // Mode 13 takes the scaled copy cell even without stretch.
    case 13: return 0 + k;
    default:
      if (mode >= 4 && mode <= 11) return 16 + 4 * (mode - 4) + k + z;
      return -1;
  }
}

// A palettised source onto a target without a palette is read through its palette as swP8,
// whatever its kind. Unknown kinds give swCount, which the pair table turns into "nothing drawn".
constexpr SrcWord srcWordRule(int srcKind, bool srcPalette, bool dstPalette) {
  if (srcPalette && !dstPalette) return swP8;
  switch (srcKind) {
    case pel_FMT_R8G8B8: return sw24;
    case pel_FMT_X8R8G8B8:
    case pel_FMT_A8R8G8B8: return sw32;
    case pel_FMT_R5G6B5: return sw565;
    case pel_FMT_X1R5G5B5: return sw555;
    case pel_FMT_A1R5G5B5: return sw1555;
    case pel_FMT_P8: return sw8;
    default: return swCount;
  }
}

constexpr DstWord dstWordRule(SrcWord s, int dstKind) {
  // Index copies exist only from P8 onto P8.
  if (s == sw8) return dstKind == pel_FMT_P8 ? dw8 : dwCount;
  switch (dstKind) {
    case pel_FMT_R8G8B8: return dw24;
    case pel_FMT_X8R8G8B8:
    case pel_FMT_A8R8G8B8: return dw32;
    case pel_FMT_R5G6B5: return dw565;
    case pel_FMT_X1R5G5B5: return dw555;
    // A palettised source onto A1R5G5B5 uses the 555 block, since no P8-to-1555 block exists.
    case pel_FMT_A1R5G5B5: return s == swP8 ? dw555 : dw1555;
    default: return dwCount;
  }
}

// Modes -1..16 by index mode + 1; every other mode draws what mode -1 does.
constexpr int kModes = 18;
// Modes -1..16 fill indices 0..17. An entry of -1 means that combination has no loop.
struct CellTable {
  int8_t cell[2][kModes][2][2] = {};  // [stretch][mode + 1][keyed][depth]
  constexpr CellTable() {
    for (int st = 0; st < 2; ++st)
      for (int m = 0; m < kModes; ++m)
        for (int k = 0; k < 2; ++k)
          for (int z = 0; z < 2; ++z) cell[st][m][k][z] = int8_t(cellOf(st, m - 1, k != 0, z != 0));
  }
};
constexpr CellTable kCellTable;

// Source and target words of a pair of kinds: source word * 8 + target
// word, or 0xFF when nothing is drawn. [srcPalette][dstPalette][src][dst].
struct PairTable {
  // The packing needs every target word below 8. For example sw565 (3) onto dw565 (2) packs to 26,
  // and drawSpanSelect unpacks it as 26 >> 3 = 3 and 26 & 7 = 2.
  uint8_t pair[2][2][pel_FMT_COUNT][pel_FMT_COUNT] = {};
  constexpr PairTable() {
    for (int sp = 0; sp < 2; ++sp)
      for (int dp = 0; dp < 2; ++dp)
        for (int sk = 0; sk < pel_FMT_COUNT; ++sk)
          for (int dk = 0; dk < pel_FMT_COUNT; ++dk) {
            const SrcWord s = srcWordRule(sk, sp != 0, dp != 0);
            const DstWord d = s == swCount ? dwCount : dstWordRule(s, dk);
            // A direct-colour source is never drawn onto a palettised target.
            const bool refused = sp == 0 && dp != 0;
            pair[sp][dp][sk][dk] = refused || d == dwCount ? 0xFF : uint8_t(s * 8 + d);
          }
  }
};
constexpr PairTable kPairTable;

}  // namespace

int drawSpanCell(int stretch, int mode, bool keyed, bool depth) { return cellOf(stretch, mode, keyed, depth); }

const SpanEntry* drawSpanLoop(SrcWord s, DstWord d, int cell) {
  if (s >= swCount || d >= dwCount || cell < 0 || cell >= kCellCount) return nullptr;
  return tables().cells[s][d][cell];
}

SrcWord srcWordOf(int srcKind, bool srcPalette, bool dstPalette) {
  return srcWordRule(srcKind, srcPalette, dstPalette);
}

// The bool parameter is ignored.
DstWord dstWordOf(SrcWord s, int dstKind, bool) { return dstWordRule(s, dstKind); }

const SpanEntry* drawSpanSelect(int srcKind, bool srcPalette, int dstKind, bool dstPalette, int stretch, int mode,
                                bool keyed, bool depth) {
  // The unsigned casts reject negative kinds in the same comparison.
  if (unsigned(srcKind) >= unsigned(pel_FMT_COUNT) || unsigned(dstKind) >= unsigned(pel_FMT_COUNT)) return nullptr;
  const unsigned sd = kPairTable.pair[srcPalette][dstPalette][srcKind][dstKind];
  if (sd == 0xFF) return nullptr;
  const SrcWord s = SrcWord(sd >> 3);
  const DstWord d = DstWord(sd & 7);
  int cell;
  // Index copies ignore mode, key and depth, and use cell 1 when stretched or 7 otherwise, the
  // only cells cellExists allows them. For other pairs, a mode outside -1..16 is read as mode -1.
  if (s == sw8) cell = stretch ? 1 : 7;
  else cell = kCellTable.cell[stretch != 0][unsigned(mode + 1) < unsigned(kModes) ? mode + 1 : 0][keyed][depth];
  // An impossible combination gives -1, and the result is then null.
  return cell < 0 ? nullptr : tables().cells[s][d][cell];
}

int drawSpanLoopCount() { return tables().count; }
// Walks the distinct loops in build order; shared cells do not appear here a second time.
const SpanEntry* drawSpanLoopAt(int i) { return i >= 0 && i < tables().count ? &tables().loops[i] : nullptr; }

uint32_t scaleStep(float scale) {
  uint32_t step;
  imgScaleStep(scale, &step);
  return step;
}

bool pairBlendsJoint(SrcWord s, DstWord d) { return blendJoint(s, d); }
bool pairModulate2xPlain(SrcWord s, DstWord d) { return modulate2xPlain(s, d); }

}  // namespace blit
