// Instruction-set levels of the alpha-run kernels. The level is chosen once,
// at the first draw, from the processor's CPUID as orvik::cpuInfo() read it:
// 2 (AVX2) where the processor has AVX2 and the system keeps the 256-bit
// registers, else 1 (SSE2). At level 2 the cells with wide steps (Copy and
// Alpha onto X8R8G8B8, R5G6B5 and X1R5G5B5) run kernels built for AVX2;
// every other cell runs its level-1 kernel.
//
// Tests set the level (alphaSetSimdLevel) and reach the piece functions the
// walks are made of (alphaPieces), to hold every level to the scalar steps.
#pragma once
#include <cstdint>

#include "blit/alpha_draw.h"

namespace blit {

// The level in effect, and the highest the processor runs.
int alphaSimdLevel();
int alphaSimdLevelMax();
// Sets the level, held to 1 .. alphaSimdLevelMax(), and returns it. Not
// for use while another thread draws.
int alphaSetSimdLevel(int level);

// The piece functions of one cell (target kind, colour kind, group, image
// form) at one level: an unscaled piece of n pels (colours and alpha bytes
// side by side) and a scaled segment of m target pels, target pel j taking
// source pel (f + j * step) >> 16, whose reads stay before the ends given
// for the colours (sEnd) and alpha bytes (aEnd). `wideOpaque` and
// `wideTranslucent` say whether the cell has wide steps at that level.
struct AlphaPieces {
  void (*opaque)(uint8_t* d, const uint8_t* s, int64_t n, int k);
  void (*translucent)(uint8_t* d, const uint8_t* s, const uint8_t* a, int64_t n, int k);
  void (*opaqueScaled)(uint8_t* d, const uint8_t* s, const uint8_t* sEnd, int64_t m, uint64_t f, uint64_t step,
                       int k);
  void (*translucentScaled)(uint8_t* d, const uint8_t* s, const uint8_t* sEnd, const uint8_t* a,
                            const uint8_t* aEnd, int64_t m, uint64_t f, uint64_t step, int k);
  bool wideOpaque, wideTranslucent;
};

// Null for a level or key outside the grid.
const AlphaPieces* alphaPieces(int level, int targetKind, int colorKind, AlphaGroup group, bool premul);

}  // namespace blit
