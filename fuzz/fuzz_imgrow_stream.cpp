// Fuzz target: the stream form of the plain image read from arbitrary bytes
// in a serialisation buffer (built over the bytes themselves), both as a
// copy (Read) and in place (ReadInPlace). A refused form must leave the
// image and the buffer's position as they were; an accepted one must give
// pels that lie inside the buffer and can all be probed.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/err.h"
#include "base/mem.h"
#include "base/rwbuf.h"
#include "gfx/img_row.h"

namespace {

int ignoreReports(ErrState*) { return errANSWER_IGNORE; }

void over(RwBuffer& buf, const uint8_t* data, size_t size) {
  buf.data = static_cast<uint8_t*>(memAlloc(size ? size : 1));
  if (!buf.data) return;
  if (size) std::memcpy(buf.data, data, size);
  buf.size = buf.capacity = int(size);
  buf.position = 0;
}

void fresh(imgRowCTy& img) {
  imgPelFmt fmt(pel_FMT_R8G8B8);
  img.SetSize(2, 2, &fmt);
  if (img.pels) std::memset(img.pels, 0x33, 12);
}

void expectUnchanged(imgRowCTy& img, const RwBuffer& buf) {
  if (buf.position != 0) __builtin_trap();
  if (img.width != 2 || img.height != 2 || img.pelFmt.kind != pel_FMT_R8G8B8 || img.attached) __builtin_trap();
  for (int i = 0; i < 12; ++i)
    if (img.pels[i] != 0x33) __builtin_trap();
}

void probe(imgRowCTy& img) {
  if (img.width <= 0 || img.height <= 0) return;
  volatile uint32_t sink = 0;
  sink = sink + img.PelAtXY(0, 0) + img.PelAtXY(img.width - 1, img.height - 1);
  (void)sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  errInitFiles();
  errSetFatalHandler(ignoreReports);
  if (size > (1u << 24)) return 0;

  {
    RwBuffer buf;
    over(buf, data, size);
    if (!buf.data) return 0;
    imgRowCTy img;
    fresh(img);
    if (img.ReadHeader(&buf) != 0) {
      expectUnchanged(img, buf);
    } else if (img.ReadData(&buf) == 0) {
      if (buf.position > buf.size) __builtin_trap();
      probe(img);
    }
  }
  {
    RwBuffer buf;
    over(buf, data, size);
    if (!buf.data) return 0;
    imgRowCTy img;
    fresh(img);
    if (img.ReadInPlace(&buf) != 0) {
      // The header is checked against the buffer's length, so nothing is
      // refused after it was accepted.
      expectUnchanged(img, buf);
    } else {
      if (img.pels < buf.data || img.pels + img.PelBytes() > buf.data + buf.size) __builtin_trap();
      probe(img);
    }
  }
  return 0;
}
