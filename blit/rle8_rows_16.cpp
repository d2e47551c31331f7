// The RLE8 row blitters and drivers onto any 16-bit kind (copies without key) targets.
#include "blit/rle8_rows.h"

BLIT_RLE8_GROUP_TABLE(kCells16, g16)
