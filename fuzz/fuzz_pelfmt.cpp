// Fuzz target: the stream forms of the pel-format record (with its palette)
// and of the image header, read from arbitrary bytes; what was read is
// converted through the palette table and written back, and the written
// form must read back the same.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/err.h"
#include "base/rwbuf.h"
#include "gfx/img.h"

namespace {

class HeaderImage : public imgCTy {
 public:
  imgCTy* Clone() override { return nullptr; }
  void FreeBuffer() override {}
};

int ignoreReports(ErrState*) { return errANSWER_IGNORE; }

// The buffers live for the whole run: a buffer's first write allocates its
// growth step (10 MiB), far more than one input's work. Each input starts
// them empty.
RwBuffer& reused(int which) {
  static RwBuffer buffers[3];
  RwBuffer& buf = buffers[which];
  buf.size = 0;
  buf.position = 0;
  return buf;
}

RwBuffer& load(int which, const uint8_t* data, size_t size) {
  RwBuffer& buf = reused(which);
  if (size) bufWrite(&buf, data, size);
  bufSeek(&buf, 0);
  return buf;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  errInitFiles();
  errSetFatalHandler(ignoreReports);

  RwBuffer& buf = load(0, data, size);
  imgPelFmt fmt;
  if (fmt.Read(&buf) == 0) {
    if (fmt.palette) {
      for (int kind = 1; kind <= 6; ++kind) {
        const uint8_t* table = fmt.BuildTbl(kind);
        volatile uint8_t sink = table ? table[255 * pelBytes(kind)] : 0;
        (void)sink;
      }
      for (uint32_t i = 0; i < 300; ++i) fmt.PelToColor(i, pel_FMT_X8R8G8B8);
      const uint8_t grey[3] = {128, 128, 128};
      if (fmt.palette->FindNearest(grey) >= int(fmt.palette->count) && fmt.palette->count) __builtin_trap();
    }
    RwBuffer& out = reused(1);
    fmt.Write(&out);
    bufSeek(&out, 0);
    imgPelFmt again;
    if (again.Read(&out) != 0 || again.kind != fmt.kind || !again.palette != !fmt.palette) __builtin_trap();
    if (fmt.palette) {
      if (again.palette->count != fmt.palette->count) __builtin_trap();
      for (uint32_t i = 0; i < fmt.palette->count; ++i)
        if (std::memcmp(again.palette->Entry(i), fmt.palette->Entry(i), 4) != 0) __builtin_trap();
    }
  }

  RwBuffer& head = load(2, data, size);
  HeaderImage img;
  if (img.ReadHeader(&head) == 0 && (img.width < 0 || img.height < 0)) __builtin_trap();
  return 0;
}
