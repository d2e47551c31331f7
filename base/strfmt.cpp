// Provisional formatting over vsnprintf.
#include "base/strfmt.h"

#include <cstdio>

char* strFormatV(char* buf, size_t size, const char* format, va_list args) {
  if (!buf || !size) return buf;
  int n = std::vsnprintf(buf, size, format, args);
  if (n < 0) n = 0;
  if (static_cast<size_t>(n) >= size) n = static_cast<int>(size - 1);
  return buf + n;
}

char* strFormat(char* buf, size_t size, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  char* r = strFormatV(buf, size, format, ap);
  va_end(ap);
  return r;
}
