// Drawing of RLE8 images (imgRle8CTy) straight from their row codes, with
// no decode buffer: one row driver per combination of target group, draw
// mode, colour key, depth test and direction walks the rows of a row
// rectangle and hands each stored row to the row blitter of the same
// combination, which reads the packets (skips move the pointers, literals
// and repeats run the per-pel step) and looks every index up in the
// palette's table, already built in the target's kind.
//
//   drawRle8Rows<Dst><Mode>[Key][Z][MirrorH]   229 drivers, each calling
//   rle8Row<Dst><Mode>[Key][Z][MirrorH]        its row blitter
//   drawRle8Rows<24|32|16>Scaled[MirrorH]      6 point-sampling drivers (dm_STRETCH)
//
//   Dst   24 (R8G8B8), 32 (X8R8G8B8, A8R8G8B8), 565 (R5G6B5),
//         555 (X1R5G5B5, A1R5G5B5), 16 (copies without key onto any 16-bit kind)
//   Mode  Copy Blend Modulate Modulate2x Modulate4x Add AddSigned
//         AddSigned2x Subtract AddSmooth (draw modes 0, 1, 4..11)
//
// Per pel: the depth test (Z: drawn only where the source depth is greater,
// and then the target depth takes it), the key test (Key: a table entry
// equal to the key colour in the target's form is not drawn; 555 compares
// bits 0..14), then the operation. Only copies write byte 3 of a 32-bit
// pel and bit 15 of a 5-5-5 pel. Blends: 24 ((d(256-k))>>8)+((sk)>>8),
// 32 and 565 (sk+d(256-k))>>8 (on the fields of 565), 555 pelBlend555To555.
// Modulate2x doubles on every group.
//
// imgRle8CTy's draw slots (gfx/img_rle8_draw.cpp) hold and lock the draw
// and call the rows hook, which blitInstall (blit/blit.h) sets to
// blitRle8Rows:
//
//   const blit::Rle8Driver* d = blit::rle8DriverSelect(pel_FMT_R5G6B5, dm_ADD, true, false, false);
//   // d->name == "drawRle8Rows565AddKey", d->rowName == "rle8Row565AddKey"
#pragma once
#include <cstdint>

#include "gfx/img_rle8.h"

namespace blit {

// Row blitters: (row code, skip, width, target pel, palette table,
// parameter) and, with the depth test, the source and target depth of the
// first drawn pel before the target pel. Mirrored ones get the rightmost
// pel of the span and walk left.
using Rle8RowFn = void (*)(const uint8_t* code, int skip, int width, uint8_t* dst, const uint8_t* table,
                           const void* param);
using Rle8RowZFn = void (*)(const uint8_t* code, int skip, int width, const uint8_t* srcZ, uint8_t* dstZ,
                            uint8_t* dst, const uint8_t* table, const void* param);
// Row drivers over a row rectangle of an image, the target locked at the
// draw rectangle (and the depth maps at the picture rectangle).
using Rle8RowsFn = void (*)(const imgRle8CTy* image, imgCTy* target, const imgRect* rowRect, const void* param);
using Rle8RowsZFn = void (*)(const imgRle8CTy* image, imgCTy* target, imgCTy* srcDepth, imgCTy* dstDepth,
                             const imgRect* rowRect, const void* param);
using Rle8RowsScaledFn = void (*)(const imgRle8CTy* image, imgCTy* target, const imgRect* rowRect, float sx,
                                  float sy);

// What a driver's parameter points at: the key colour in the target's form
// (3 bytes B, G, R; 4 bytes B, G, R, A; one 16-bit pel), or for the blend
// drivers k followed by that key.
struct Rle8Param {
  int32_t k = 0;
  uint8_t key[4] = {0, 0, 0, 0};
};

enum class Rle8Shape : uint8_t { Plain, Depth, Mirrored, Scaled };

struct Rle8Driver {
  char name[40];     // drawRle8Rows...
  char rowName[40];  // the row blitter it calls (empty for the scaled drivers)
  Rle8Shape shape;
  uint8_t group;     // 0 24, 1 32, 2 565, 3 555, 4 16
  uint8_t mode;      // draw mode: 0, 1, 4..11, 13
  bool key;
  Rle8RowsFn rows;          // Plain and Mirrored
  Rle8RowsZFn rowsZ;        // Depth
  Rle8RowsScaledFn scaled;  // Scaled
  Rle8RowFn row;            // the row blitter of Plain and Mirrored drivers
  Rle8RowZFn rowZ;          // that of Depth drivers
};

// The driver of a draw by target kind, draw mode, colour-key flag, source
// depth map and direction, or null when nothing is drawn (kind outside
// 1..6, modes 2, 3, 12 and outside 0..13). Blends and mirrored draws have
// no depth test, dm_STRETCH neither key nor depth.
const Rle8Driver* rle8DriverSelect(int targetKind, int mode, bool keyed, bool depth, bool mirrored);
// The driver a draw slot (imgRle8Entry) runs: Draw and DrawMirrorH copy and
// DrawAlpha blends, all without key test; DrawEx and DrawExMirrorH go by
// the mode, the image's key flag and (DrawEx only) the source depth map.
const Rle8Driver* rle8EntryDriver(int entry, int targetKind, int mode, bool keyed, bool depth);

// The 235 drivers (229 with a row blitter, then the 6 scaled ones).
int rle8DriverCount();
const Rle8Driver* rle8DriverAt(int index);
const Rle8Driver* rle8DriverNamed(const char* name);

// The parameter of a driver for an image: k held to 0..256 and the image's
// key colour in the target kind's form.
Rle8Param rle8ParamFor(const imgRle8CTy* image, int targetKind, int k);

// The rows hook of imgRle8CTy's draw slots (put in place by blitInstall).
void blitRle8Rows(imgRle8CTy* image, imgCTy* target, int x, int y, const imgRect* rowRect, const imgDrawPrm* prm,
                  int entry);

}  // namespace blit
