// The software blitter: the back end of imgCTy::DrawEx.
//
//   blitInstall();                       // once at start-up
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

// Installs blitDrawEx as the back end of imgCTy::DrawEx (idempotent).
void blitInstall();

void blitDrawEx(imgCTy* source, imgCTy* target, int x, int y, const imgRect* rect, const imgDrawPrm* prm);
