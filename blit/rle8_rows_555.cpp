// The RLE8 row blitters and drivers onto X1R5G5B5 and A1R5G5B5 targets.
#include "blit/rle8_rows.h"

BLIT_RLE8_GROUP_TABLE(kCells555, g555)
