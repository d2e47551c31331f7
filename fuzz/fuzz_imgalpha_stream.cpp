// Fuzz target: the alpha-run image's stream form read from arbitrary bytes.
// A form that reads must be consistent (the runs cover the image, the
// counts match them, the box is theirs) and must decode, re-encode and
// change colour kind without leaving its arrays; a refused form must leave
// the image as it was.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/err.h"
#include "base/rwbuf.h"
#include "gfx/img_alpha.h"

namespace {

int ignoreReports(ErrState*) { return errANSWER_IGNORE; }

// The buffer reads the input in place; it must not free it.
struct InputBuffer {
  RwBuffer buf;
  InputBuffer(const uint8_t* data, size_t size) {
    buf.data = const_cast<uint8_t*>(data);
    buf.size = buf.capacity = int(size);
  }
  ~InputBuffer() { buf.data = nullptr; }
};

void check(bool ok) {
  if (!ok) __builtin_trap();
}

void checkConsistent(const imgAlpha& img) {
  int64_t pels = 0, translucent = 0, visible = 0;
  for (int i = 0; i < img.runCount; ++i) {
    const int length = img.runs[i] >> alphaRUN_SHIFT, cls = img.runs[i] & alphaRUN_CLASS_MASK;
    check(length > 0 && cls != 3);
    pels += length;
    translucent += cls == alphaRUN_TRANSLUCENT ? length : 0;
    visible += cls != alphaRUN_TRANSPARENT ? length : 0;
  }
  check(pels == int64_t(img.width) * img.height || (img.runCount == 0 && (img.width == 0 || img.height == 0)));
  check(translucent == img.alphaCount && visible == img.colorCount && alphaColorKindOk(img.colorKind));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  errInitFiles();
  errSetFatalHandler(ignoreReports);

  InputBuffer in(data, size);
  imgAlpha img;
  img.Read(&in.buf);
  if (img.width == 0 && img.runCount == 0) {  // refused (or an empty image): nothing taken
    check(img.runs == nullptr && img.alphas == nullptr && img.colors == nullptr);
    return 0;
  }
  checkConsistent(img);
  imgRect box = img.opaqueBox;
  img.ComputeBounds();
  check(std::memcmp(&box, &img.opaqueBox, sizeof box) == 0);

  // Decoding allocates 4 bytes per pel: keep the work per input small.
  if (int64_t(img.width) * img.height > (1 << 20)) return 0;
  img.Lock(nullptr, img_LOCK_READ);
  check(img.data != nullptr);
  volatile uint8_t sink = img.data[0];
  (void)sink;
  img.Unlock();
  img.Lock(nullptr, img_LOCK_RW);
  img.Unlock();
  checkConsistent(img);
  for (int kind : {4, 5, 2, 1}) {
    check(img.SetColorKind(&kind) == 0);
    checkConsistent(img);
  }
  img.Lock(nullptr, img_LOCK_READ);
  img.Unlock();
  return 0;
}
