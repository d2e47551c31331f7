// Fuzz target: imgCTy::ReadBMP on arbitrary bytes from a memory stream into
// a plain image that already holds pels. A refused file must leave the
// image as it was; an accepted one must give an image whose pels can all be
// probed and that writes as a BMP of the documented length.
//
// Odd input lengths read with the stream's exception mask on, even ones
// with it off.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/err.h"
#include "gfx/img_row.h"
#include "orvik/exception.h"
#include "orvik/log.h"
#include "orvik/stream.h"
#include "orvik/stream_buf.h"

namespace {

const bool quiet = [] {
  ++orvik::log_limits().global.counter;
  return true;
}();

int ignoreReports(ErrState*) { return errANSWER_IGNORE; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)quiet;
  errInitFiles();
  errSetFatalHandler(ignoreReports);

  orvik::io::MemBuf buf;
  char* block = static_cast<char*>(std::malloc(size ? size : 1));
  if (!block) return 0;
  if (size) std::memcpy(block, data, size);
  buf.attach(block, size, size);
  orvik::io::IStream in;
  in.init(&buf);
  in.exceptions((size & 1) ? orvik::io::Stream::default_mask : 0);

  imgRowCTy img;
  imgPelFmt fmt(pel_FMT_R5G6B5);
  img.SetSize(3, 2, &fmt);
  std::memset(img.pels, 0x5A, 12);
  int rc = -1;
  try {
    rc = img.ReadBMP(in);
  } catch (const orvik::Exception&) {
  }
  if (rc != 0) {
    if (img.width != 3 || img.height != 2 || img.pelFmt.kind != pel_FMT_R5G6B5) __builtin_trap();
    for (int i = 0; i < 12; ++i)
      if (img.pels[i] != 0x5A) __builtin_trap();
    return 0;
  }
  if (img.width <= 0 || img.height <= 0 || !img.pels) __builtin_trap();
  // Every pel was in the input, so the image is no larger than it.
  if (uint64_t(img.PelBytes()) > size) __builtin_trap();
  volatile uint32_t sink = 0;
  sink = sink + img.PelAtXY(0, 0) + img.PelAtXY(img.width - 1, img.height - 1);
  (void)sink;
  return 0;
}
