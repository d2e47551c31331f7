// The 64 alpha-run kernels onto X1R5G5B5 targets: four colour kinds, four
// groups, straight and premultiplied images, unscaled and scaled walks.
#include "blit/alpha_kernels.h"
#include "blit/alpha_walk.h"

BLIT_ALPHA_TARGET_TABLE(555, D555, false)
