// The span loops of the blitter and their selection.
//
// A draw runs exactly one loop over its rectangle. Loops are grouped in
// blocks of 48 cells, one block per pair of source word and target word;
// the cell comes from the draw's path (plain or scaled), mode, colour-key
// flag and source depth map. Each loop is named drawSpan + source word +
// "To" + target word + the cell's name ending (drawSpan24To565AddKeyZ); a
// loop that serves several cells carries the name of the first of them.
//
// Cells: 0/1 CopyScaledKey/CopyScaled, 2/3 BlendScaledKey/BlendScaled,
// 4/5 AddScaledKey/AddScaled, 6..9 CopyKey/Copy/CopyKeyZ/CopyZ,
// 10/11 BlendKey/Blend, 12/13 BlendPremulKey/BlendPremul,
// 14/15 BlendMapKey/BlendMap, and from 16 one quad (Key, plain, KeyZ, Z)
// per mode 4..11: Modulate, Modulate2x, Modulate4x, Add, AddSigned,
// AddSigned2x, Subtract, AddSmooth.
//
// Per pel: the depth test (Z cells: drawn only where the source depth is
// greater, and then the target depth takes it), then the key test, then
// the operation. The scaled path maps target pel (c, r) to source pel
// ((x + c) * stepX >> 16, (y + r) * stepY >> 16) with 16.16 steps 65536/scale.
#pragma once
#include <cstddef>
#include <cstdint>

namespace blit {

enum SrcWord : uint8_t { swP8, sw24, sw32, sw565, sw555, sw1555, sw8, swCount };
enum DstWord : uint8_t { dw24, dw32, dw565, dw555, dw1555, dw8, dwCount };
enum { kCellCount = 48 };

// Everything a loop may read; each loop reads only what its cell uses.
// Pitches are in bytes.
struct SpanArgs {
  const uint8_t* src = nullptr;  // source rectangle's first pel; pel (0, 0) for scaled cells
  ptrdiff_t srcPitch = 0;
  uint8_t* dst = nullptr;  // target rectangle's first pel
  ptrdiff_t dstPitch = 0;
  int x = 0, y = 0, w = 0, h = 0;  // rectangle; x, y are used by scaled cells only
  float sx = 1.0f, sy = 1.0f;      // scales of the scaled cells
  int k = 0;                       // factor of the Blend and BlendPremul cells
  const uint8_t* map = nullptr;    // alpha map (first byte of each map pel is the factor)
  ptrdiff_t mapPitch = 0;
  int mapStep = 1;                 // bytes per alpha-map pel
  const uint8_t* srcZ = nullptr;   // signed 32-bit depths, read
  ptrdiff_t srcZPitch = 0;
  uint8_t* dstZ = nullptr;         // signed 32-bit depths, read and written
  ptrdiff_t dstZPitch = 0;
  uint32_t key = 0;                // key in the loop's compare form (see keyForm)
  const uint8_t* table = nullptr;  // palette table in the target's kind (P8 sources)
};

using SpanFn = void (*)(const SpanArgs&);

struct SpanEntry {
  char name[48];   // loop name, e.g. "drawSpan565To565Copy"
  SpanFn fn;
  SrcWord src;     // the block the loop belongs to (its first cell)
  DstWord dst;
  uint8_t cell;
};

// Name ending of a cell ("CopyScaledKey", ..., "AddSmoothZ").
const char* cellEnding(int cell);
// Words as they stand in loop names.
const char* srcWordName(SrcWord s);
const char* dstWordName(DstWord d);

// The cell of a draw of a direct-colour or palettised source, or -1 when
// such a draw draws nothing (mode 2, modes outside 0..15, scaled modes
// other than copy, blend and add).
int drawSpanCell(int stretch, int mode, bool keyed, bool depth);

// The loop of a cell of a block, or null when the block has none.
const SpanEntry* drawSpanLoop(SrcWord s, DstWord d, int cell);

// Source word of an image: P8 when it has a palette and the target has none,
// 8 when both have one, else by kind; swCount when no loop draws it.
SrcWord srcWordOf(int srcKind, bool srcPalette, bool dstPalette);
// Target word of an image for a source word; dwCount when there is none.
DstWord dstWordOf(SrcWord s, int dstKind, bool dstPalette);

// The whole choice: the loop that draws a source of srcKind onto a target
// of dstKind, or null when nothing is drawn.
const SpanEntry* drawSpanSelect(int srcKind, bool srcPalette, int dstKind, bool dstPalette, int stretch, int mode,
                                bool keyed, bool depth);

// Every distinct loop (1376) and every cell that has one.
int drawSpanLoopCount();
const SpanEntry* drawSpanLoopAt(int i);

// The 16.16 step of a scale (imgScaleStep of gfx/img_scale.h): 0 for
// scales above 65536, where every position samples pel 0, and for scales
// that refuse the draw (refused before a loop runs).
uint32_t scaleStep(float scale);

// Vector paths: 0 scalar only, 1 SSE2, 2 SSSE3, 3 AVX2 (a level the
// processor lacks gives the widest it has). Every vector path gives the
// scalar path's pels bit for bit.
int simdLevel();
int simdSetLevel(int level);  // returns the level in effect

// Per-pair rules: pairs whose blend is the one-sum form, and pairs whose
// Modulate2x cells modulate without doubling.
bool pairBlendsJoint(SrcWord s, DstWord d);
bool pairModulate2xPlain(SrcWord s, DstWord d);

}  // namespace blit
