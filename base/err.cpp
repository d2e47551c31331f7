// Provisional reporters: print to stderr and return the code.
#include "base/err.h"

#include <cstdarg>
#include <cstdio>

int errReport(int level, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::vfprintf(stderr, format, ap);
  va_end(ap);
  std::fputc('\n', stderr);
  return errCODE_TEXT;
}

int errReportCode(int code) {
  if (code) std::fprintf(stderr, "error %d\n", code);
  return code;
}

int errReportCodeFile(int code, const char* fileName) {
  if (code) std::fprintf(stderr, "error %d (%s)\n", code, fileName ? fileName : "");
  return code;
}
