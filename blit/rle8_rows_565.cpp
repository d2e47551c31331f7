// The RLE8 row blitters and drivers onto R5G6B5 targets.
#include "blit/rle8_rows.h"

BLIT_RLE8_GROUP_TABLE(kCells565, g565)
