// Fuzz target: the RLE8 image's stream form read from arbitrary bytes, as a
// copy and in place. A form that reads must be consistent (the box inside
// the image, every row code covering exactly the box width), must decode,
// code again and write a form that reads back to the same pels; a refused
// form must leave the image as it was (empty).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/err.h"
#include "base/rwbuf.h"
#include "gfx/img_rle8.h"

namespace {

int ignoreReports(ErrState*) { return errANSWER_IGNORE; }

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// A buffer over a copy of the input (the in-place rows point into it).
struct InputBuffer {
  std::vector<uint8_t> bytes;
  RwBuffer buf;
  InputBuffer(const uint8_t* data, size_t size) : bytes(data, data + size) {
    buf.data = bytes.data();
    buf.size = buf.capacity = int(size);
  }
  ~InputBuffer() { buf.data = nullptr; }
};

void checkConsistent(const imgRle8CTy& img) {
  check(img.boxX >= 0 && img.boxY >= 0 && img.boxW >= 0 && img.rowCount >= 0);
  check(int64_t(img.boxX) + img.boxW <= img.width && int64_t(img.boxY) + img.rowCount <= img.height);
  check(img.rows != nullptr || img.rowCount == 0);
  for (int i = 0; img.rows && i < img.rowCount; ++i)
    if (img.rows[i]) check(imgRle8CodeLength(img.rows[i], INT32_MAX, img.boxW) == img.RowBytes(i));
}

std::vector<uint8_t> decoded(imgRle8CTy& img) {
  img.Lock(nullptr, img_LOCK_READ);
  check(img.data != nullptr);
  std::vector<uint8_t> out(img.decodeBuffer, img.decodeBuffer + size_t(img.width) * img.height);
  img.Unlock();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  errInitFiles();
  errSetFatalHandler(ignoreReports);

  InputBuffer in(data, size);
  imgRle8CTy copy;
  copy.Read(&in.buf);
  InputBuffer in2(data, size);
  imgRle8CTy attached;
  const int rc = attached.ReadInPlace(&in2.buf);
  // A refused form leaves the image and the position as they were.
  const bool copied = in.buf.position != 0;
  if (!copied) check(copy.rows == nullptr && copy.width == 0);
  if (rc != 0) check(attached.rows == nullptr && attached.width == 0 && in2.buf.position == 0);
  // Version 1 forms read the same both ways (version 0 tables are read as
  // lengths by the copy and as positions in place).
  if (size >= 4 && data[0] == 1) check(copied == (rc == 0));
  if (!copied || rc != 0) return 0;
  checkConsistent(copy);
  checkConsistent(attached);
  // Decoding allocates a pel per pel and coding a row table: keep the work
  // per input small.
  if (int64_t(copy.width) * copy.height > (1 << 20) || copy.height > (1 << 16)) return 0;
  const std::vector<uint8_t> pels = decoded(copy);
  if (copy.version == 1) check(decoded(attached) == pels);

  // Coded again from its pels, and written and read back, it stays.
  copy.Lock(nullptr, img_LOCK_RW);
  copy.Unlock();
  checkConsistent(copy);
  check(decoded(copy) == pels);
  RwBuffer out;
  copy.Write(&out);
  bufSeek(&out, 0);
  imgRle8CTy again;
  again.Read(&out);
  check(out.position == out.size);
  check(decoded(again) == pels);
  return 0;
}
