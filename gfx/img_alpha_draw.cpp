// The main draw of the alpha-run image: takes the rectangle (null: the
// bounding box of the visible pels), holds it to the image and the target,
// relocks the target over it, refuses palettised targets with a report and
// hands the locked target to the installed run drawing (blit/alpha_draw.h).
// The target is always left unlocked, also when the caller had locked it.
#include "gfx/img_alpha_draw.h"

#include <algorithm>

#include "base/err.h"
#include "gfx/img_pel.h"
#include "gfx/img_scale.h"
#include "orvik/log.h"

namespace {

imgAlphaRunsFn gRunsHook = nullptr;

void holdRange(int64_t& lo, int64_t& hi, int64_t min, int64_t max) {
  lo = std::max(lo, min);
  hi = std::min(hi, max);
}

}  // namespace

void imgSetAlphaRunsHook(imgAlphaRunsFn fn) { gRunsHook = fn; }
imgAlphaRunsFn imgGetAlphaRunsHook() { return gRunsHook; }

void imgAlpha::DrawEx(imgCTy* target, int x, int y, const imgRect* rect, const imgDrawPrm* prm) {
  if (!target || !prm) {
    errDebugOnRetry(errReportCode(errCODE_NULL_POINTER));
    return;
  }
  imgRect bounds;
  if (!rect) rect = GetBounds(&bounds);
  if (target->data) target->Unlock();

  // Hold the rectangle to the target and, unless the target is refused
  // anyway, to the image (in a scaled draw: to the positions whose source
  // pel lies in the image, with every 16.16 sum within 32 bits).
  int64_t x0 = rect->x, x1 = int64_t(rect->x) + std::max(rect->w, 0);
  int64_t y0 = rect->y, y1 = int64_t(rect->y) + std::max(rect->h, 0);
  holdRange(x0, x1, -int64_t(x), int64_t(target->width) - x);
  holdRange(y0, y1, -int64_t(y), int64_t(target->height) - y);
  // A palettised target is reported below whatever the rectangle or the
  // scale.
  const bool palettised = target->pelFmt.palette != nullptr;
  if (!palettised && imgAlphaDrawScaled(*prm)) {
    uint32_t stepX, stepY;
    if (!imgScaleStep(prm->sx, &stepX) || !imgScaleStep(prm->sy, &stepY)) {
      gfx_detail::gfxLogWarning().entry() << "imgAlpha::DrawEx: refused a draw with scale " << prm->sx << " x "
                                          << prm->sy << std::endl;
      return;
    }
    holdRange(x0, x1, 0, imgScaledEnd(width, stepX));
    holdRange(y0, y1, 0, imgScaledEnd(height, stepY));
  } else if (!palettised) {
    holdRange(x0, x1, 0, width);
    holdRange(y0, y1, 0, height);
  }
  const bool empty = x1 <= x0 || y1 <= y0;
  const imgRect area = empty ? imgRect{0, 0, 0, 0} : imgRect{int(x0), int(y0), int(x1 - x0), int(y1 - y0)};

  if (!empty) {
    // The held range lies within the target, but a scaled draw's positions
    // may pass INT_MAX (area carries them modulo 2^32): the target's
    // rectangle comes from the range, not from area.
    const imgRect lockRect = {int(x + x0), int(y + y0), area.w, area.h};
    target->Lock(&lockRect, img_LOCK_RW);
  }
  if (palettised) {
    errDebugOnRetry(errReport(errLEVEL_ERROR, "imgCTy::Draw: This is not impelmetned yet"));
  } else if (!empty && target->data) {
    if (gRunsHook) {
      gRunsHook(this, target, &area, prm);
    } else {
      static bool logged = false;
      if (!logged) gfx_detail::gfxLogWarning().entry() << "imgAlpha::DrawEx: no run drawing installed" << std::endl;
      logged = true;
    }
  }
  target->Unlock();
}
