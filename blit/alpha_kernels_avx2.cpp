// The alpha-run kernels built for AVX2 (level 2): the cells with wide steps
// onto X8R8G8B8, R5G6B5 and X1R5G5B5 targets. Only the functions defined
// below the target switch use AVX2, and they live in their own namespace
// (blit::alpha::avx2); everything included before it, the pixel steps among
// them, is the same code as at level 1. The draw runs these kernels only
// where the processor has AVX2 (alpha_levels.cpp).
#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "blit/alpha_kernels.h"
#include "blit/alpha_steps.h"
#include "gfx/img_alpha.h"
#include "gfx/img_alpha_draw.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#define BLIT_ALPHA_AVX2 1
#include "blit/alpha_walk.h"

BLIT_ALPHA_TARGET_TABLE(32Avx2, D32, true)
BLIT_ALPHA_TARGET_TABLE(565Avx2, D565, true)
BLIT_ALPHA_TARGET_TABLE(555Avx2, D555, true)

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
