// The 64 alpha-run kernels onto A1R5G5B5 targets: four colour kinds, four
// groups, straight and premultiplied images, unscaled and scaled walks.
#include "blit/alpha_kernels.h"
#include "blit/alpha_walk.h"

BLIT_ALPHA_TARGET_TABLE(1555, D1555, false)
