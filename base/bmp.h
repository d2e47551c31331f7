// Loading a rectangle of a BMP file into a new packed DIB. The file is
// checked before any pixel is read: "BM", a 40-byte info header, a bit count
// of 1, 4, 8, 16, 24 or 32, no compression (bit fields at 16 and 32 bits),
// a positive width, a non-zero height, at most 256 colour-table entries, and
// a colour table and pixel rows (at the file's pixel-data offset) that lie
// inside the file. Anything else is a data error (-5).
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/dib.h"

// Loads the rectangle x, y, w, h (from the top-left corner, clipped to the
// image) of a BMP file. Null when the file cannot be read (-17, reported
// with the path), is no acceptable BMP (-5, reported), or the rectangle lies
// outside the image (not reported).
DibHeader* bmpLoad(const char* path, int x, int y, int w, int h);

// The same from a BMP file's bytes in memory, without reporting the data
// error: returns 0 with *dib set (null for a rectangle outside the image),
// -5 for bytes that are no acceptable BMP, or -2 when no memory was left
// (reported by the allocator).
int bmpRead(const uint8_t* data, size_t size, int x, int y, int w, int h, DibHeader** dib);
