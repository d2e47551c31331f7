// The five draw slots of the RLE8 image: the rectangle (null: the trimmed
// box, mirrored for the mirrored draws), held to the box, the target and
// the depth maps the draw reads, in plain, mirrored and scaled
// coordinates; the row rectangle; the locks; the report for palettised
// targets; and the hand-over to the installed row drawing (blit/).
//
// Rows of a rectangle: picture pel (u, v) lands on target pel (x + u,
// y + v); mirrored, source column u lands on x + W - u, the rectangle's
// columns being W - u; scaled (dm_STRETCH), target column c of the
// rectangle shows stored column ((c - rect.x + rx) * xstep) >> 16 with
// rx = trunc(rect.x - boxX * sx), and rows likewise.
#include <algorithm>
#include <cmath>

#include "base/err.h"
#include "gfx/img_pel.h"
#include "gfx/img_rle8.h"
#include "gfx/img_scale.h"
#include "orvik/log.h"

namespace {

imgRle8RowsFn gRowsHook = nullptr;

const char* const kSlotNames[] = {"imgRle8CTy::Draw", "imgRle8CTy::Draw", "imgRle8CTy::DrawEx",
                                  "imgRle8CTy::DrawMirrorH", "imgRle8CTy::DrawExMirrorH"};

void hold(int64_t& lo, int64_t& hi, int64_t min, int64_t max) {
  lo = std::max(lo, min);
  hi = std::min(hi, max);
}

// End (exclusive) of the positions p >= 0 whose sample (p * step) >> 16
// lies below `size`; a step of 0 samples position 0 everywhere.
int64_t sampledEnd(int64_t size, uint32_t step) {
  if (size <= 0) return 0;
  if (step == 0) return INT64_MAX / 4;
  return ((size << 16) + step - 1) / step;
}

// A position computed in floating point, truncated toward zero and held
// far inside 64 bits.
int64_t truncated(double v) {
  constexpr double kFar = 4611686018427387904.0;  // 2^62
  return int64_t(std::trunc(std::clamp(v, -kFar, kFar)));
}

// One side of a draw: positions j in [lo, hi) counted from the rectangle's
// first column (row), or from its last column when mirrored, that sample
// stored pel ((start + j) * step) >> 16 of `size` stored pels; the others
// are dropped.
void holdSamples(int64_t& lo, int64_t& hi, int64_t start, int64_t size, uint32_t step) {
  hold(lo, hi, -start, sampledEnd(size, step) - start);
}

}  // namespace

bool imgRle8ScaleStep(float scale, uint32_t* step) { return imgScaleStep(scale, step); }

void imgSetRle8RowsHook(imgRle8RowsFn fn) { gRowsHook = fn; }
imgRle8RowsFn imgGetRle8RowsHook() { return gRowsHook; }

namespace {

// The whole draw of one slot.
void drawRows(imgRle8CTy* img, int entry, imgCTy* target, int x, int y, const imgRect* rect,
              const imgDrawPrm& prm) {
  if (!target) {
    errDebugOnRetry(errReportCode(errCODE_NULL_POINTER));
    return;
  }
  const bool mirrored = entry == rle8_DRAW_MIRROR_H || entry == rle8_DRAW_EX_MIRROR_H;
  const bool scaled = (entry == rle8_DRAW_EX || entry == rle8_DRAW_EX_MIRROR_H) && prm.mode == dm_STRETCH;
  const bool depth = imgRle8DrawReadsDepth(entry, prm);
  imgRect r;
  if (rect) {
    r = *rect;
  } else {
    img->GetBounds(&r);
    if (mirrored) r.x = img->width - r.w - r.x + 1;
  }
  if (target->data) target->Unlock();
  // The palette's table is built in the target's kind before any test, so
  // that a kind without one is reported whatever the rectangle, the mode or
  // the scale (the row drawing then finds it built). An image without
  // palette is left to the row drawing, which reports it once.
  const bool palettised = target->pelFmt.palette != nullptr;
  if (!palettised && img->pelFmt.palette) img->BuildPalTbl(target->pelFmt.kind);

  // The row rectangle's corner by the caller's rectangle: unscaled, the
  // rectangle moved to the box; scaled, with the box origin scaled and
  // truncated, and 16.16 steps; mirrored, from the source column of the
  // rectangle's last column (W - last, scaled trunc(W * sx - last)). The
  // unscaled draw is the scaled one at scale 1. A refused scale draws
  // nothing, but a palettised target is still reported.
  double sx = 1.0, sy = 1.0;
  uint32_t stepX = 0x10000, stepY = 0x10000;
  bool refused = false;
  if (scaled) {
    if (!imgRle8ScaleStep(prm.sx, &stepX) || !imgRle8ScaleStep(prm.sy, &stepY)) {
      gfx_detail::gfxLogWarning().entry() << kSlotNames[entry] << ": refused a draw with scale " << prm.sx << " x "
                                          << prm.sy << std::endl;
      refused = true;
    } else {
      sx = prm.sx;
      sy = prm.sy;
    }
  }
  const int64_t last = int64_t(r.x) + r.w - 1;
  int64_t startX = mirrored ? truncated(double(truncated(double(img->width) * sx - double(last))) - img->boxX * sx)
                            : truncated(double(r.x) - img->boxX * sx);
  // DrawExMirrorH (scaled or not) takes a negative row x as 0: a rectangle
  // whose last column lies right of the mirrored box's last column shows
  // the box's first stored column there, and the columns to its left go on
  // through the box. Columns past the box's end are dropped below, so the
  // rows never read past their codes.
  if (entry == rle8_DRAW_EX_MIRROR_H) startX = std::max<int64_t>(startX, 0);
  const int64_t startY = truncated(double(r.y) - img->boxY * sy);
  const int64_t rows = img->rows ? img->rowCount : 0;

  // Columns j (from the first column, or from the last when mirrored) and
  // rows i that land in the target, sample the box and, with a depth test,
  // lie on both depth maps.
  int64_t jlo = 0, jhi = std::max(r.w, 0), ilo = 0, ihi = std::max(r.h, 0);
  if (mirrored) hold(jlo, jhi, last - (int64_t(target->width) - x) + 1, last + x + 1);
  else hold(jlo, jhi, -int64_t(x) - r.x, int64_t(target->width) - x - r.x);
  hold(ilo, ihi, -int64_t(y) - r.y, int64_t(target->height) - y - r.y);
  holdSamples(jlo, jhi, startX, img->boxW, stepX);
  holdSamples(ilo, ihi, startY, rows, stepY);
  if (depth) {
    for (imgCTy* z : {prm.srcDepth, prm.dstDepth}) {
      if (!z || z->BytesPerPel() != 4) {
        jhi = jlo;  // a depth test needs both maps of 32-bit pels
        break;
      }
      hold(jlo, jhi, -int64_t(r.x), int64_t(z->width) - r.x);
      hold(ilo, ihi, -int64_t(r.y), int64_t(z->height) - r.y);
    }
  }
  const int64_t x0 = mirrored ? last - jhi + 1 : r.x + jlo;
  // Row rectangles are ints (a mirrored scaled image may start far out).
  const bool empty = refused || jhi <= jlo || ihi <= ilo || startX + jlo > INT32_MAX || startY + ilo > INT32_MAX;
  const imgRect area = empty ? imgRect{0, 0, 0, 0} : imgRect{int(x0), int(r.y + ilo), int(jhi - jlo), int(ihi - ilo)};
  const imgRect rowRect = empty ? area : imgRect{int(startX + jlo), int(startY + ilo), area.w, area.h};
  // Only the maps the row drawing reads are locked: the depth maps for a
  // depth test (DrawEx in dm_COPY or modes 4..11), the alpha map never, as
  // no RLE8 draw reads it. A given map that is not read sees no lock or
  // unlock (a lock its caller left on it stays); the pels drawn are the
  // same as with every given map locked.
  imgCTy* maps[2] = {depth && !empty ? prm.srcDepth : nullptr, depth && !empty ? prm.dstDepth : nullptr};
  // A lock the caller left on a map would keep its own rectangle.
  for (imgCTy* m : maps)
    if (m && m->data) m->Unlock();
  if (maps[0]) maps[0]->Lock(&area, img_LOCK_READ);
  if (!empty) {
    // The target's columns and rows lie within the target, but counted from
    // the rectangle they may pass INT_MAX (area carries them modulo 2^32).
    const imgRect lockRect = {int(x + x0), int(y + r.y + ilo), area.w, area.h};
    target->Lock(&lockRect, img_LOCK_RW);
  }
  if (maps[1]) maps[1]->Lock(&area, img_LOCK_RW);

  if (palettised) {
    errDebugOnRetry(errReport(errLEVEL_ERROR, "%s: This is not impelmetned yet", kSlotNames[entry]));
  } else if (!empty && target->data && (!maps[0] || (maps[0]->data && maps[1]->data))) {
    if (gRowsHook) {
      gRowsHook(img, target, x, y, &rowRect, &prm, entry);
    } else {
      static bool logged = false;
      if (!logged) gfx_detail::gfxLogWarning().entry() << "imgRle8CTy: no row drawing installed" << std::endl;
      logged = true;
    }
  }
  target->Unlock();
  for (imgCTy* m : maps)
    if (m) m->Unlock();
}

}  // namespace

void imgRle8CTy::Draw(imgCTy* target, int x, int y, const imgRect* rect) {
  imgDrawPrm prm;
  prm.mode = dm_COPY;
  drawRows(this, rle8_DRAW, target, x, y, rect, prm);
}

void imgRle8CTy::DrawAlpha(imgCTy* target, int x, int y, const imgRect* rect, float factor) {
  imgDrawPrm prm;
  prm.mode = dm_BLEND;
  prm.k = imgFactorToK(factor);
  drawRows(this, rle8_DRAW_ALPHA, target, x, y, rect, prm);
}

void imgRle8CTy::DrawEx(imgCTy* target, int x, int y, const imgRect* rect, const imgDrawPrm* prm) {
  if (!prm) {
    errDebugOnRetry(errReportCode(errCODE_NULL_POINTER));
    return;
  }
  drawRows(this, rle8_DRAW_EX, target, x, y, rect, *prm);
}

void imgRle8CTy::DrawMirrorH(imgCTy* target, int x, int y, imgRect* rect) {
  imgDrawPrm prm;
  prm.mode = dm_COPY;
  drawRows(this, rle8_DRAW_MIRROR_H, target, x, y, rect, prm);
  if (rect) {
    const int64_t sourceX = int64_t(width) - rect->w - rect->x + 1;
    rect->x = int(std::clamp<int64_t>(sourceX, INT32_MIN, INT32_MAX));
  }
}

void imgRle8CTy::DrawExMirrorH(imgCTy* target, int x, int y, imgRect* rect, const imgDrawPrm* prm) {
  if (!prm) {
    errDebugOnRetry(errReportCode(errCODE_NULL_POINTER));
    return;
  }
  imgDrawPrm plain = *prm;
  plain.srcDepth = plain.dstDepth = nullptr;  // no mirrored depth test
  plain.alphaMap = nullptr;
  drawRows(this, rle8_DRAW_EX_MIRROR_H, target, x, y, rect, plain);
}
