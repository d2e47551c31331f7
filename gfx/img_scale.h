// 16.16 steps of scaled draws: the source step of a scale and how far a
// scaled walk may go before it samples outside the source.
#pragma once
#include <cstdint>

// The source step of one scale: (1 / scale) x 65536 in double precision,
// truncated toward zero (65536 is one source pel: 2.0 gives 32768, 0.5
// gives 131072). Scales above 65536 give 0, so every position samples pel
// 0. False, with *step 0, for a scale that refuses the draw: not finite,
// not positive, or so small that the step does not fit 31 bits.
bool imgScaleStep(float scale, uint32_t* step);

// End (exclusive) of the scaled positions i >= 0 whose sampled pel
// (i x step) >> 16 lies within `size` pels, with every running 16.16 sum
// i x step within 32 bits. With step 0 every position samples pel 0: no
// end when the source has a pel, else 0.
int64_t imgScaledEnd(int64_t size, uint32_t step);
