// The RLE8 row blitters and drivers onto X8R8G8B8 and A8R8G8B8 targets.
#include "blit/rle8_rows.h"

BLIT_RLE8_GROUP_TABLE(kCells32, g32)
