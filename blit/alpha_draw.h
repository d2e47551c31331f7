// Drawing of alpha-run images (imgAlpha) straight from their runs: one
// kernel per target pel kind (R8G8B8, X8R8G8B8, A8R8G8B8, R5G6B5, X1R5G5B5,
// A1R5G5B5), colour kind (1, 2, 4, 5), kernel group (Copy, Add, Alpha,
// AlphaK), straight or premultiplied image and unscaled or scaled walk:
// 384 kernels named
//
//   drawAlphaRuns<Src>To<Dst><Group>[Premul][Scaled]
//   Src 24 32 565 555 (colour kinds 1 2 4 5), Dst 24 32 32A 565 555 1555
//
// imgAlpha::DrawEx (gfx/img_alpha_draw.cpp) locks the target and calls the
// runs hook, which blitInstall (blit/blit.h) sets to blitAlphaRunsDraw. The
// hook picks the kernel by target kind, premultiplied flag, scaled test
// (stretch flag or dm_STRETCH), mode table and colour kind, and runs it
// with two operator records, one for opaque and one for translucent pels.
// Modes: dm_COPY Copy, dm_ADD Add, dm_ALPHA Alpha, dm_ALPHA_K AlphaK,
// dm_STRETCH the scaled Alpha kernels; every other mode draws nothing.
//
//   const blit::AlphaKernel* k = blit::alphaKernelSelect(pel_FMT_R5G6B5, 0, 0, dm_ALPHA, 1);
//   // k->name == "drawAlphaRuns24To565Alpha"
#pragma once
#include <cstdint>

#include "gfx/img_alpha.h"

namespace blit {

// Operator record of one pel class: the constant factor k (0..256) that the
// AlphaK kernels read; the other kernels read nothing from it.
struct alphaRunOp {
  int k = 0;
};

// A kernel. `target` is locked at `rect` moved by the draw position; `rect`
// is in image coordinates (unscaled) or in the coordinates of the scaled
// image (scaled kernels, which alone read sx and sy).
using AlphaKernelFn = void (*)(const imgAlpha* image, imgCTy* target, const imgRect* rect, float sx, float sy,
                               const alphaRunOp* opaqueOp, const alphaRunOp* translucentOp);

struct AlphaKernel {
  const char* name;
  AlphaKernelFn fn;
};

enum class AlphaGroup : uint8_t { Copy, Add, Alpha, AlphaK };

// Kernel group of a draw mode for the unscaled or the scaled walk; -1 when
// the mode draws nothing (also outside 0..15).
int alphaModeGroup(int mode, bool scaled);

// The kernel of a draw, or null when none draws it (target kind outside
// 1..6, a mode without kernel, colour kind other than 1, 2, 4, 5).
const AlphaKernel* alphaKernelSelect(int targetKind, int premultiplied, int stretch, int mode, int colorKind);

// The 384 kernels in grid order (target, colour kind, group, premultiplied,
// scaled; the last key runs fastest).
int alphaKernelCount();
const AlphaKernel* alphaKernelAt(int index);

// The runs hook of imgAlpha::DrawEx: selects and runs the kernel on the
// locked target; k is held to 0..256.
void blitAlphaRunsDraw(const imgAlpha* image, imgCTy* target, const imgRect* rect, const imgDrawPrm* prm);

}  // namespace blit
