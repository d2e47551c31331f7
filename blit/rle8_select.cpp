// The RLE8 drivers by name, the choice of one driver per draw, the driver
// parameter, the two row dispatchers of imgRle8CTy and the rows hook of its
// draw slots, which blitInstall puts in place. Names and table come
// from the grid of blit/rle8_grid.h.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "blit/pel_pack.h"
#include "blit/rle8_grid.h"

namespace blit {
namespace {

using namespace rle8;

// Builds the RLE8 drivers once from the grid's cells and the scaled functions, names them and
// indexes them by cell, then picks and runs one per draw. blitRle8Rows sends DrawEx and
// DrawExMirrorH through imgRle8CTy's two row dispatchers and every other slot straight to
// dispatch. dispatch builds the palette table in the target's kind and picks the slot's driver.
// run then builds the parameter and calls the driver's function for its shape.
constexpr int kScaledCount = 6;

struct Table {
  Rle8Driver drivers[kCells + kScaledCount] = {};
  int count = 0;
  const Rle8Driver* byCell[kCells] = {};
  const Rle8Driver* scaledBy[3][2] = {};

  Table() {
    const GroupTable* perGroup[kGroups] = {&kCells24, &kCells32, &kCells565, &kCells555, &kCells16};
    for (int g = 0; g < kGroups; ++g)
      for (int m = 0; m < kModes; ++m)
        for (int v = 0; v < kVariants; ++v) {
          if (!cellExists(g, m, v)) continue;
          // Each group's table holds only that group's cells, indexed from 0, so the group term of
          // the index is 0 here; byCell below uses the full index.
          const Cell& c = (*perGroup[g])[cellIndex(0, m, v)];
          // Filled in grid order: 58 cells each for 24 and 32, 55 each for 565 and 555, 3 for 16,
          // giving 229 before the scaled six.
          Rle8Driver& d = drivers[count++];
          // The longest name, drawRle8Rows555AddSigned2xKeyMirrorH, is 36 characters and fits the
          // 40-byte fields. For g 2, m 5, v 1 this gives rle8Row565AddKey.
          std::snprintf(d.rowName, sizeof d.rowName, "rle8Row%s%s%s", kGroupNames[g], kModeNames[m],
                        kVariantNames[v]);
          std::snprintf(d.name, sizeof d.name, "drawRle8Rows%s%s%s", kGroupNames[g], kModeNames[m],
                        kVariantNames[v]);
          d.shape = hasZ(v) ? Rle8Shape::Depth : isMirrored(v) ? Rle8Shape::Mirrored : Rle8Shape::Plain;
          d.group = uint8_t(g);
          // Holds the draw mode, not the mode index: Add (index 5) becomes 7. run compares this
          // against dm_BLEND.
          d.mode = uint8_t(kDrawModes[m]);
          d.key = hasKey(v);
          d.rows = c.rows;
          d.rowsZ = c.rowsZ;
          d.row = c.row;
          d.rowZ = c.rowZ;
          byCell[cellIndex(g, m, v)] = &d;
        }
    // Scaled drivers keep a zeroed rowName and null row functions.
    for (int s = 0; s < 3; ++s)
      for (int mirrored = 0; mirrored < 2; ++mirrored) {
        Rle8Driver& d = drivers[count++];
        std::snprintf(d.name, sizeof d.name, "drawRle8Rows%sScaled%s", kGroupNames[kScaledGroups[s]],
                      mirrored ? "MirrorH" : "");
        d.shape = Rle8Shape::Scaled;
        d.group = uint8_t(kScaledGroups[s]);
        d.mode = dm_STRETCH;
        d.scaled = kScaled[s][mirrored];
        scaledBy[s][mirrored] = &d;
      }
  }
};

// Built on the first call; the initialization of a function-local static runs once.
const Table& table() {
  static const Table t;
  return t;
}

// Never yields the 16 group; rle8DriverSelect moves unkeyed 565 and 555 copies there.
int groupOfKind(int kind) {
  switch (kind) {
    case pel_FMT_R8G8B8: return g24;
    case pel_FMT_X8R8G8B8:
    case pel_FMT_A8R8G8B8: return g32;
    case pel_FMT_R5G6B5: return g565;
    case pel_FMT_X1R5G5B5:
    case pel_FMT_A1R5G5B5: return g555;
    default: return -1;
  }
}

// Modes 2, 3, 12 and any unknown mode give -1. dm_STRETCH is handled before this is called.
int modeIndex(int mode) {
  for (int m = 0; m < kModes; ++m)
    if (kDrawModes[m] == mode) return m;
  return -1;
}

// Runs a driver over the row rectangle. The image's palette table is built
// in the target's kind; a depth driver needs both maps locked.
void run(const Rle8Driver* d, imgRle8CTy* image, imgCTy* target, const imgRect* rowRect, const imgDrawPrm* prm) {
  if (!d || !image->rows || !target->data || rowRect->w <= 0 || rowRect->h <= 0) return;
  const Rle8Param param = rle8ParamFor(image, target->pelFmt.kind, prm->k);
  // Blend row blitters read k and then the key at offset 4, the layout of Rle8Param; the others
  // read the key from offset 0.
  const void* p = d->mode == dm_BLEND ? static_cast<const void*>(&param) : static_cast<const void*>(param.key);
  switch (d->shape) {
    case Rle8Shape::Plain:
    case Rle8Shape::Mirrored:
      d->rows(image, target, rowRect, p);
      break;
    case Rle8Shape::Depth:
      // A depth driver without both maps locked draws nothing.
      if (prm->srcDepth && prm->dstDepth && prm->srcDepth->data && prm->dstDepth->data)
        d->rowsZ(image, target, prm->srcDepth, prm->dstDepth, rowRect, p);
      break;
    case Rle8Shape::Scaled:
      d->scaled(image, target, rowRect, prm->sx, prm->sy);
      break;
  }
}

// The palette's table in the target's kind (reported and null without a
// palette or for another kind), then the driver of the slot.
void dispatch(int entry, imgRle8CTy* image, imgCTy* target, const imgRect* rowRect, const imgDrawPrm* prm) {
  if (!image || !target || !rowRect || !prm) return;
  // Without a table in the target's kind nothing is drawn.
  if (!image->BuildPalTbl(target->pelFmt.kind)) return;
  run(rle8EntryDriver(entry, target->pelFmt.kind, prm->mode, image->hasColorKey != 0, prm->srcDepth != nullptr),
      image, target, rowRect, prm);
}

}  // namespace

const Rle8Driver* rle8DriverSelect(int targetKind, int mode, bool keyed, bool depth, bool mirrored) {
  int g = groupOfKind(targetKind);
  if (g < 0) return nullptr;
  // 565 and 555 both take the 16 group's scaled drivers, which copy entries whole; the key and
  // depth flags are ignored.
  if (mode == dm_STRETCH) return table().scaledBy[g == g24 ? 0 : g == g32 ? 1 : 2][mirrored];
  const int m = modeIndex(mode);
  if (m < 0) return nullptr;
  // Blend and mirrored cells have no depth variants, so the flag is dropped rather than failing.
  // For example, Add keyed mirrored gives vKeyMirrorH.
  if (m == mBlend || mirrored) depth = false;
  // The 565 and 555 groups hold only keyed copies.
  if (m == mCopy && !keyed && (g == g565 || g == g555)) g = g16;
  const int v = mirrored ? (keyed ? vKeyMirrorH : vMirrorH)
                         : keyed ? (depth ? vKeyZ : vKey) : (depth ? vZ : vPlain);
  return table().byCell[cellIndex(g, m, v)];
}

const Rle8Driver* rle8EntryDriver(int entry, int targetKind, int mode, bool keyed, bool depth) {
  switch (entry) {
    case rle8_DRAW: return rle8DriverSelect(targetKind, dm_COPY, false, false, false);
    case rle8_DRAW_ALPHA: return rle8DriverSelect(targetKind, dm_BLEND, false, false, false);
    case rle8_DRAW_MIRROR_H: return rle8DriverSelect(targetKind, dm_COPY, false, false, true);
    case rle8_DRAW_EX: return rle8DriverSelect(targetKind, mode, keyed, depth, false);
    case rle8_DRAW_EX_MIRROR_H: return rle8DriverSelect(targetKind, mode, keyed, false, true);
    default: return nullptr;
  }
}

int rle8DriverCount() { return table().count; }

const Rle8Driver* rle8DriverAt(int index) {
  return index >= 0 && index < table().count ? &table().drivers[index] : nullptr;
}

const Rle8Driver* rle8DriverNamed(const char* name) {
  for (int i = 0; name && i < table().count; ++i)
    if (std::strcmp(table().drivers[i].name, name) == 0) return &table().drivers[i];
  return nullptr;
}

Rle8Param rle8ParamFor(const imgRle8CTy* image, int targetKind, int k) {
  Rle8Param p;
  // A k of 300 becomes 256 and -5 becomes 0.
  p.k = std::clamp(k, 0, 256);
  uint16_t pel = 0;
  switch (groupOfKind(targetKind)) {
    case g24: std::memcpy(p.key, image->keyColor, 3); break;
    case g32: std::memcpy(p.key, image->keyColor, 4); break;
    // The key is stored as the single 16-bit pel the table entries are compared with.
    case g565: std::memcpy(p.key, pelRgbTo565(&pel, image->keyColor), 2); break;
    case g555: std::memcpy(p.key, pelRgbTo555(&pel, image->keyColor), 2); break;
    default: break;
  }
  return p;
}

void blitRle8Rows(imgRle8CTy* image, imgCTy* target, int x, int y, const imgRect* rowRect, const imgDrawPrm* prm,
                  int entry) {
  if (!image) return;
  // The x and y arguments are not used on any path; both member dispatchers come back to dispatch
  // with the same entry.
  if (entry == rle8_DRAW_EX) image->DrawExRows(target, x, y, rowRect, prm);
  else if (entry == rle8_DRAW_EX_MIRROR_H) image->DrawExRowsMirrorH(target, x, y, rowRect, prm);
  else dispatch(entry, image, target, rowRect, prm);
}

}  // namespace blit

void imgRle8CTy::DrawExRows(imgCTy* target, int, int, const imgRect* rowRect, const imgDrawPrm* prm) {
  blit::dispatch(rle8_DRAW_EX, this, target, rowRect, prm);
}

void imgRle8CTy::DrawExRowsMirrorH(imgCTy* target, int, int, const imgRect* rowRect, const imgDrawPrm* prm) {
  blit::dispatch(rle8_DRAW_EX_MIRROR_H, this, target, rowRect, prm);
}
