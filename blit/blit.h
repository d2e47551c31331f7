// The software blitter: the back end of imgCTy::DrawEx.
//
//   blitInstall();                       // once at start-up, before drawing
//   src->DrawEx(dst, x, y, &rect, &prm); // now drawn by blitDrawEx
//
// blitDrawEx locks the source (read), the target (read-write) and the maps
// of the parameters (over the source rectangle), routes by palettes
// (palettised source onto a target without palette: DrawPalSrc; a source
// without palette onto a palettised target: refused with a report; every
// other pair: DrawPelSrc), and unlocks everything. Before that it holds
// every draw to the source, the target and the maps it uses, clamps the
// factor to 0..256, refuses scales that are not finite and positive, skips
// draws that need a map they were not given, and draws an image onto itself
// through a copy of its pels. Locks the caller left on the source, the
// target or a map the loop reads are released and taken anew over the
// draw's rectangles.
//
// The loops, their names and their selection are in blit/span.h; the
// per-pixel operators in blit/pel_ops.h; the pel packers in blit/pel_pack.h.
#pragma once
#include "gfx/img.h"

// Installs every back end of the blitter: blitDrawEx for imgCTy::DrawEx,
// the alpha-run drawing of imgAlpha (blit/alpha_draw.h) and the row drawing
// of imgRle8CTy (blit/rle8_draw.h). Call it once before drawing; further
// calls, also from several threads at once, change nothing, and put back
// a back end that was taken out of its slot since.
void blitInstall();

void blitDrawEx(imgCTy* source, imgCTy* target, int x, int y, const imgRect* rect, const imgDrawPrm* prm);
