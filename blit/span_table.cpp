// The loop list and the selection of a loop for a draw. The list of loops,
// their names and the cell table are all derived from the block layout and
// the shared-cell list of span_rules.h.
#include <cstdio>

#include "blit/span_loops.h"
#include "gfx/img_scale.h"
#include "gfx/pelfmt.h"

namespace blit {

namespace {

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

struct Tables {
  SpanEntry loops[1400];
  int count = 0;
  const SpanEntry* cells[swCount][dwCount][kCellCount] = {};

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
          if (!owner) {
            SpanEntry& e = loops[count++];
            std::snprintf(e.name, sizeof e.name, "drawSpan%sTo%s%s", kSrcWords[s], kDstWords[d], kEndings[c]);
            e.fn = fns[c];
            e.src = sw;
            e.dst = dw;
            e.cell = uint8_t(c);
            owner = &e;
          }
          cells[s][d][c] = owner;
        }
      }
    }
  }
};

const Tables& tables() {
  static const Tables t;
  return t;
}

}  // namespace

const char* cellEnding(int cell) { return cell >= 0 && cell < kCellCount ? kEndings[cell] : ""; }
const char* srcWordName(SrcWord s) { return s < swCount ? kSrcWords[s] : ""; }
const char* dstWordName(DstWord d) { return d < dwCount ? kDstWords[d] : ""; }

int drawSpanCell(int stretch, int mode, bool keyed, bool depth) {
  const int k = keyed ? 0 : 1;
  const int z = depth ? 2 : 0;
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
    case 13: return 0 + k;
    default:
      if (mode >= 4 && mode <= 11) return 16 + 4 * (mode - 4) + k + z;
      return -1;
  }
}

const SpanEntry* drawSpanLoop(SrcWord s, DstWord d, int cell) {
  if (s >= swCount || d >= dwCount || cell < 0 || cell >= kCellCount) return nullptr;
  return tables().cells[s][d][cell];
}

SrcWord srcWordOf(int srcKind, bool srcPalette, bool dstPalette) {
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

DstWord dstWordOf(SrcWord s, int dstKind, bool dstPalette) {
  if (s == sw8) return dstKind == pel_FMT_P8 ? dw8 : dwCount;
  switch (dstKind) {
    case pel_FMT_R8G8B8: return dw24;
    case pel_FMT_X8R8G8B8:
    case pel_FMT_A8R8G8B8: return dw32;
    case pel_FMT_R5G6B5: return dw565;
    case pel_FMT_X1R5G5B5: return dw555;
    case pel_FMT_A1R5G5B5: return s == swP8 ? dw555 : dw1555;
    default: return dwCount;
  }
}

const SpanEntry* drawSpanSelect(int srcKind, bool srcPalette, int dstKind, bool dstPalette, int stretch, int mode,
                                bool keyed, bool depth) {
  if (!srcPalette && dstPalette) return nullptr;
  const SrcWord s = srcWordOf(srcKind, srcPalette, dstPalette);
  if (s == swCount) return nullptr;
  const DstWord d = dstWordOf(s, dstKind, dstPalette);
  if (d == dwCount) return nullptr;
  const int cell = s == sw8 ? (stretch ? 1 : 7) : drawSpanCell(stretch, mode, keyed, depth);
  return drawSpanLoop(s, d, cell);
}

int drawSpanLoopCount() { return tables().count; }
const SpanEntry* drawSpanLoopAt(int i) { return i >= 0 && i < tables().count ? &tables().loops[i] : nullptr; }

uint32_t scaleStep(float scale) {
  uint32_t step;
  imgScaleStep(scale, &step);
  return step;
}

bool pairBlendsJoint(SrcWord s, DstWord d) { return blendJoint(s, d); }
bool pairModulate2xPlain(SrcWord s, DstWord d) { return modulate2xPlain(s, d); }

}  // namespace blit
