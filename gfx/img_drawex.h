// The back end of imgCTy::DrawEx. The image layer only holds the slot: the
// software blitter (blit/, blitInstall) puts its draw entry here, so that
// the image classes need not depend on it.
#pragma once
#include "gfx/img.h"

using imgDrawExFn = void (*)(imgCTy* source, imgCTy* target, int x, int y, const imgRect* rect,
                             const imgDrawPrm* prm);

// Installs the back end (null: none).
void imgSetDrawExHook(imgDrawExFn fn);
imgDrawExFn imgGetDrawExHook();
