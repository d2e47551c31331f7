// The 64 alpha-run kernels onto X8R8G8B8 targets: four colour kinds, four
// groups, straight and premultiplied images, unscaled and scaled walks.
#include "blit/alpha_kernels.h"
#include "blit/alpha_walk.h"

BLIT_ALPHA_TARGET_TABLE(32, D32, false)
