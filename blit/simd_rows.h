// Whole-row vector kernels of the hottest plain cells. Each takes a target
// row, a source row, the pel count, the factor and the key, does a prefix
// of the row and returns how many pels it did; the scalar loop finishes the
// rest. Every kernel gives the scalar loop's pels bit for bit: all of them
// work in 16-bit lanes where no intermediate passes 65535.
#pragma once
#include <cstdint>

namespace blit {

using RowFn = int (*)(uint8_t* d, const uint8_t* s, int n, int k, uint32_t key);

enum RowKernelId {
  rk32To32Add,        // min(255, d + s) on bytes 0..2
  rk32To32AddKey,
  rk32To32Blend,      // (s*k + d*(256-k)) >> 8 on bytes 0..2
  rk32To32BlendKey,
  rk32To32CopyKey,    // whole pel where it differs from the key
  rk565To565Add,      // field-wise saturating add
  rk565To565AddKey,
  rk565To565Blend,    // (s*k + d*(256-k)) >> 8 on the fields
  rk565To565BlendKey,
  rk565To565CopyKey,
  rk32To565Copy,      // pack B, G, R into R5G6B5
  rkCount
};

// The kernels in effect (null: scalar), set by simdSetLevel.
extern RowFn gRowKernels[rkCount];

// The kernel tables of each instruction set (entries may be null).
extern const RowFn kRowKernelsSse2[rkCount];
extern const RowFn kRowKernelsAvx2[rkCount];

}  // namespace blit
