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

// A draw's rectangle [x0, x1) x [y0, y1) in the slot's coordinates and
// the row rectangle's corner.
struct Area {
  int64_t x0, x1, y0, y1;
  int64_t rowX = 0, rowY = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// A position computed in floating point, truncated toward zero and held
// far inside 64 bits.
int64_t truncated(double v) {
  constexpr double kFar = 4611686018427387904.0;  // 2^62
  return int64_t(std::trunc(std::clamp(v, -kFar, kFar)));
}

// Scaled rows (and unmirrored scaled columns): the first position whose
// row-rectangle coordinate trunc(p - origin) is not negative is
// floor(origin); then at most as many positions as sample the box. With a
// step of 0 every position samples the first stored pel.
void holdScaled(int64_t& lo, int64_t& hi, int64_t* rowStart, double origin, int64_t size, uint32_t step) {
  lo = std::max(lo, truncated(std::floor(origin)));
  *rowStart = step ? truncated(double(lo) - origin) : 0;
  hi = std::min(hi, lo + std::max<int64_t>(sampledEnd(size, step) - *rowStart, 0));
}

// Mirrored scaled columns: column c of the rectangle shows source position
// trunc(W * sx - c), and the row rectangle starts at trunc(that of the last
// column - boxX * sx). Drops the columns on the right whose row start would
// be negative (the start rises as the last column moves left), then those
// on the left that sample past the box.
void holdScaledMirrored(Area& a, double mirrorAt, double origin, int64_t size, uint32_t step) {
  auto start = [&](int64_t last) { return truncated(double(truncated(mirrorAt - double(last))) - origin); };
  if (a.x1 <= a.x0) return;
  if (start(a.x1 - 1) < 0) {
    int64_t good = a.x0 - 1, bad = a.x1 - 1;  // the last column to keep lies in [good, bad)
    while (bad - good > 1) {
      const int64_t mid = good + (bad - good) / 2;
      (start(mid) >= 0 ? good : bad) = mid;
    }
    a.x1 = good + 1;
    if (a.x1 <= a.x0) return;
  }
  a.rowX = step ? start(a.x1 - 1) : 0;
  a.x0 = std::max(a.x0, a.x1 - std::max<int64_t>(sampledEnd(size, step) - a.rowX, 0));
}

}  // namespace

bool imgRle8ScaleStep(float scale, uint32_t* step) {
  if (!std::isfinite(scale) || !(scale > 0.0f)) return false;
  const double s = (1.0 / double(scale)) * 65536.0;
  if (!(s < 2147483648.0)) return false;
  *step = uint32_t(s);
  return true;
}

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

  Area a = {r.x, int64_t(r.x) + std::max(r.w, 0), r.y, int64_t(r.y) + std::max(r.h, 0)};
  hold(a.x0, a.x1, -int64_t(x), int64_t(target->width) - x);
  hold(a.y0, a.y1, -int64_t(y), int64_t(target->height) - y);
  const int64_t rows = img->rows ? img->rowCount : 0;
  const int64_t W = img->width;
  if (scaled) {
    uint32_t stepX = 0, stepY = 0;
    if (!imgRle8ScaleStep(prm.sx, &stepX) || !imgRle8ScaleStep(prm.sy, &stepY)) {
      gfx_detail::gfxLogWarning().entry() << kSlotNames[entry] << ": refused a draw with scale " << prm.sx << " x "
                                          << prm.sy << std::endl;
      return;
    }
    holdScaled(a.y0, a.y1, &a.rowY, double(img->boxY) * prm.sy, rows, stepY);
    if (mirrored) holdScaledMirrored(a, double(W) * prm.sx, double(img->boxX) * prm.sx, img->boxW, stepX);
    else holdScaled(a.x0, a.x1, &a.rowX, double(img->boxX) * prm.sx, img->boxW, stepX);
  } else {
    hold(a.y0, a.y1, img->boxY, img->boxY + rows);
    if (mirrored) hold(a.x0, a.x1, W - img->boxX - img->boxW + 1, W - img->boxX + 1);
    else hold(a.x0, a.x1, img->boxX, int64_t(img->boxX) + img->boxW);
    if (depth) {
      for (imgCTy* z : {prm.srcDepth, prm.dstDepth}) {
        if (!z || z->BytesPerPel() != 4) {
          a.x1 = a.x0;  // a depth test needs both maps of 32-bit pels
          break;
        }
        hold(a.x0, a.x1, 0, z->width);
        hold(a.y0, a.y1, 0, z->height);
      }
    }
    a.rowX = (mirrored ? W - (a.x1 - a.x0) - a.x0 + 1 : a.x0) - img->boxX;
    a.rowY = a.y0 - img->boxY;
  }

  // Row rectangles are ints (a mirrored scaled image may reach far).
  const bool empty = a.empty() || a.rowX > INT32_MAX || a.rowY > INT32_MAX;
  const imgRect area = empty ? imgRect{0, 0, 0, 0} : imgRect{int(a.x0), int(a.y0), int(a.x1 - a.x0), int(a.y1 - a.y0)};
  const imgRect rowRect = {int(a.rowX), int(a.rowY), area.w, area.h};
  imgCTy* maps[2] = {depth && !empty ? prm.srcDepth : nullptr, depth && !empty ? prm.dstDepth : nullptr};
  // A lock the caller left on a map would keep its own rectangle.
  for (imgCTy* m : maps)
    if (m && m->data) m->Unlock();
  if (maps[0]) maps[0]->Lock(&area, img_LOCK_READ);
  if (!empty) {
    const imgRect lockRect = {x + area.x, y + area.y, area.w, area.h};
    target->Lock(&lockRect, img_LOCK_RW);
  }
  if (maps[1]) maps[1]->Lock(&area, img_LOCK_RW);

  if (target->pelFmt.palette) {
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
  if (rect) rect->x = width - rect->w - rect->x + 1;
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
