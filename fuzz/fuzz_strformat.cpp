// Formats a format taken from the data with a fixed set of typed arguments
// into a small buffer: the output must stay inside the buffer and end with a
// NUL, and no conversion may read an argument it was not given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/err.h"
#include "base/strfmt.h"

namespace {
int32_t fnInt() { return -12345; }
int64_t fnInt64() { return 0x123456789LL; }
const void* fnPtr() { return reinterpret_cast<const void*>(0xABCDEF); }
const char* fnText() { return "function text"; }
const char* fnNull() { return nullptr; }
const char16_t* fnWText() { return u"wide function"; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const size_t bufSize = 1 + data[0] % 48;
  const int argCount = data[1] % 24;
  const int mode = (data[2] & 3) << 4;  // code-page bits
  data += 3;
  size -= 3;
  std::vector<char> format(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
  format.push_back(0);

  static const char text[] = "  some text\n ";
  static const char16_t wtext[] = u"wide text";
  static const int32_t i32 = 77;
  static const int64_t i64 = -88;
  static const char* const ptext = "pointed text";
  static const char16_t* const pwtext = u"pointed wide";
  int32_t counter = 0;
  const StrArg all[] = {
      StrArg(int32_t{42}), StrArg(text), StrArg(int64_t{-1}), StrArg(&counter), StrArg(wtext),
      StrArg(&i32), StrArg(&i64), StrArg(&ptext), StrArg(&pwtext), StrArg(fnInt), StrArg(fnInt64),
      StrArg(fnPtr), StrArg(fnText), StrArg(fnWText), StrArg(fnNull), StrArg(static_cast<const char*>(nullptr)),
      StrArg(int32_t{0x1A}), StrArg(int32_t{-7}), StrArg(text + 4), StrArg(static_cast<const int32_t*>(nullptr)),
      StrArg(int32_t{'d'}), StrArg(int32_t{600}), StrArg(int32_t{-600}), StrArg(int32_t{INT32_MIN}),
  };
  static_assert(sizeof all / sizeof all[0] >= 24);

  // Exactly bufSize bytes on the heap, so any overrun is caught.
  char* buf = static_cast<char*>(std::malloc(bufSize));
  StrArrayArgs args(all, argCount);
  strFormatContext().mode = mode;
  errState().code = 0;
  char* end = strFormatArgs(buf, bufSize, format.data(), &args);
  strFormatContext().mode = 0;
  if (end < buf || end >= buf + bufSize || *end != 0 || std::strlen(buf) != static_cast<size_t>(end - buf)) abort();
  if (args.used() > argCount) abort();
  const int status = errState().code;
  if (status != 0 && status != strSTATUS_FORMAT && status != strSTATUS_NO_ARGUMENT &&
      status != strSTATUS_NULL_POINTER)
    abort();
  errState().code = 0;
  std::free(buf);

  // The shared error text buffer path.
  StrArrayArgs again(all, argCount);
  char* e2 = strFormatArgs(nullptr, 0, format.data(), &again);
  if (e2 < errTextBuffer() || e2 >= errTextBuffer() + errTEXT_BUFFER_SIZE || *e2 != 0) abort();
  errState().code = 0;
  return 0;
}
