// The main draw of the alpha-run image: locks the target over the drawn
// rectangle, refuses palettised targets and hands the runs to the kernel
// of the target kind, draw mode and colour kind.
//
// STUB: the alpha-run kernels are not written yet. The entry locks the
// target and reports palettised targets as the finished draw will, then
// draws NOTHING (one warning on the "gfx" channel). This file is to be
// replaced whole by the alpha-run drawing.
#include "base/err.h"
#include "gfx/img_alpha.h"
#include "gfx/img_pel.h"
#include "orvik/log.h"

void imgAlpha::DrawEx(imgCTy* target, int x, int y, const imgRect* rect, const imgDrawPrm* prm) {
  if (!target || !prm) {
    errDebugOnRetry(errReportCode(errCODE_NULL_POINTER));
    return;
  }
  imgRect bounds;
  if (!rect) rect = GetBounds(&bounds);
  imgRect area = {x + rect->x, y + rect->y, rect->w, rect->h};
  if (target->data) target->Unlock();
  // Nothing outside the target is ever locked.
  if (!gfx_detail::clipToImage(target, &area)) return;
  target->Lock(&area, img_LOCK_RW);
  if (target->pelFmt.palette) {
    errDebugOnRetry(errReport(errLEVEL_ERROR, "imgCTy::Draw: This is not impelmetned yet"));
    target->Unlock();
    return;
  }

  static bool logged = false;
  if (!logged) gfx_detail::gfxLogWarning().entry() << "imgAlpha::DrawEx: alpha-run drawing is not available yet" << std::endl;
  logged = true;
  target->Unlock();
}
