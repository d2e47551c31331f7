// The instruction set the alpha-run walks are built for in a translation
// unit. The walks and their wide steps (alpha_pieces.h, alpha_scaled.h,
// alpha_walk.h, alpha_wide.h) are compiled once per level, each time in a
// namespace of its own, so that no function of one level is ever taken
// for the same function of another:
//
//   level 1  SSE2 (every x86-64 processor): namespace blit::alpha::base
//   level 2  AVX2: namespace blit::alpha::avx2, built in
//            alpha_kernels_avx2.cpp only, which defines BLIT_ALPHA_AVX2
//            and enables AVX2 for its own functions alone
//
// The pixel steps (alpha_steps.h) are the same code at every level.
#pragma once

#ifndef BLIT_ALPHA_AVX2
#define BLIT_ALPHA_AVX2 0
#endif

#if BLIT_ALPHA_AVX2
#define BLIT_ALPHA_ISA avx2
#else
#define BLIT_ALPHA_ISA base
#endif

// The layers of a walk (piece, wide part, block loop) are inlined into the
// kernel whatever the compiler would weigh: a call per piece costs more
// than the short pieces themselves.
#define BLIT_ALPHA_INLINE [[gnu::always_inline]] inline
