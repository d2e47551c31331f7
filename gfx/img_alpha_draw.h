// The back end of imgAlpha::DrawEx. The image layer draws the entry (the
// rectangle, clipping, the lock of the target, the report for palettised
// targets); the kernels that turn the runs into target pels belong to the
// drawing code (blit/alpha_draw.h), which installs them here so that the
// image classes need not depend on it.
#pragma once
#include <cstdint>

#include "gfx/img_alpha.h"

// Draws the runs of `image` into `target`, which is locked at `rect` moved
// by the draw position; `rect` lies in the image (unscaled) or in the scaled
// image with every pel mapping into the image (scaled, see
// gfx/img_scale.h), and in the target.
using imgAlphaRunsFn = void (*)(const imgAlpha* image, imgCTy* target, const imgRect* rect, const imgDrawPrm* prm);

// Installs the back end (null: none).
void imgSetAlphaRunsHook(imgAlphaRunsFn fn);
imgAlphaRunsFn imgGetAlphaRunsHook();

// Whether a draw of these parameters walks the image scaled: the stretch
// flag, or dm_STRETCH.
inline bool imgAlphaDrawScaled(const imgDrawPrm& prm) { return prm.stretch != 0 || prm.mode == dm_STRETCH; }
