// The main draw entry of the images.
//
// PLACEHOLDER until the software blitter lands: DrawEx draws nothing. It
// logs one warning on the "gfx" channel so that a missing picture is
// explained in the log; the blitter replaces this whole file.
#include "gfx/img.h"
#include "gfx/img_pel.h"
#include "orvik/log.h"

void imgCTy::DrawEx(imgCTy*, int, int, const imgRect*, const imgDrawPrm*) {
  static bool logged = false;
  if (!logged) gfx_detail::gfxLogWarning().entry() << "imgCTy::DrawEx: drawing is not available yet" << std::endl;
  logged = true;
}
