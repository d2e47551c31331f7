// The main draw entry of the images: hands every draw to the installed
// back end (the software blitter). Without one, a draw reports
// "imgCTy::Draw: This is not impelmetned yet" and draws nothing.
#include "gfx/img_drawex.h"

#include "gfx/img_pel.h"

namespace {
imgDrawExFn gDrawExHook = nullptr;
}

void imgSetDrawExHook(imgDrawExFn fn) { gDrawExHook = fn; }
imgDrawExFn imgGetDrawExHook() { return gDrawExHook; }

void imgCTy::DrawEx(imgCTy* target, int x, int y, const imgRect* rect, const imgDrawPrm* prm) {
  if (gDrawExHook) return gDrawExHook(this, target, x, y, rect, prm);
  gfx_detail::reportNotImplemented("imgCTy::Draw");
}
