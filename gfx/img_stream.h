// The common header of the image stream forms, read into a record first so
// that a reader can check the whole form before it changes an image: the
// size, the colour key and the pel format.
#pragma once
#include <cstdint>

#include "gfx/img.h"

struct RwBuffer;

// The common header as read from a buffer.
struct imgStreamHeader {
  int32_t width = 0;
  int32_t height = 0;
  int32_t hasColorKey = 0;
  uint8_t keyColor[4] = {0, 0, 0, 0};
  uint32_t keyPel = 0;
  imgPelFmt pelFmt;
};

// Reads the common header at the buffer's position into `out`. On failure
// the position is back where it was and a negative code is returned after a
// report: the buffer's -73 for a form that ends early, the pel format's
// code for a bad palette kind, -5 "Data error" for a negative size or one
// whose pels would pass 2 GiB.
int imgReadStreamHeader(RwBuffer* buf, imgStreamHeader* out);

// Bytes the buffer holds after its position (0 for a null buffer).
int64_t imgBufRemaining(const RwBuffer* buf);

// Gives the image the header's size, colour key and pel format (the
// header's palette moves into the image).
void imgCommitStreamHeader(imgCTy* img, imgStreamHeader& header);
