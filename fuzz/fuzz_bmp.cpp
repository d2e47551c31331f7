// Fuzz target: BMP files in memory through the loader, then the loaded DIB
// through the rectangle copies and the converting copies.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/bmp.h"
#include "base/dib.h"
#include "platform/msgbox.h"

namespace {

// Reads every pixel byte so that a DIB smaller than its header says shows.
unsigned touch(const DibHeader* d) {
  const int rows = d->biHeight < 0 ? -d->biHeight : d->biHeight;
  const uint8_t* p = dibBits(d);
  unsigned sum = 0;
  for (size_t i = 0, n = dibRowBytes(*d) * static_cast<size_t>(rows); i < n; ++i) sum += p[i];
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::set_headless(true);
  plat::script_answers(std::vector<int>(16, plat::IDIGNORE));
  struct R {
    int x, y, w, h;
  } rects[] = {{0, 0, 1 << 30, 1 << 30}, {1, 1, 3, 3}, {-2, -3, 6, 5}};
  for (const R& r : rects) {
    DibHeader* dib = nullptr;
    if (bmpRead(data, size, r.x, r.y, r.w, r.h, &dib) != 0 || !dib) continue;
    volatile unsigned sink = touch(dib);
    (void)sink;
    const int bits = dib->biBitCount;
    DibHeader* copy = dibCopy(nullptr, nullptr, 0, 0, dib, nullptr, 1, 0, dib->biWidth, 2);
    if (copy) {
      dibCopy(copy, nullptr, 1, 1, copy, nullptr, 0, 0, copy->biWidth, 2);  // overlapping
      dibFree(copy);
    }
    if (bits == 8 || bits == 24) {
      DibHeader* c16 = dibConvert(nullptr, nullptr, 0, 0, 16, dib, nullptr, 0, 0, bits, dib->biWidth, 4);
      if (c16) sink = touch(c16);
      dibFree(c16);
    }
    if (bits == 8) {
      DibHeader* c24 = dibConvert(nullptr, nullptr, 0, 0, 24, dib, nullptr, 0, 0, 8, 3, 3);
      if (c24) sink = touch(c24);
      dibFree(c24);
    }
    dibFree(dib);
  }
  plat::script_answers({});
  plat::take_shown_boxes();
  return 0;
}
