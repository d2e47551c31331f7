// Stdio stream wrappers: mode texts from flags, standard streams, and
// checked open and close.
#include "base/stdfile.h"

#include <cstdint>

#include "base/report_retry.h"
#include "platform/files.h"

// Reading with writing becomes update mode, and writing alone becomes write-only. Append wins over
// both letters, so flags 15 give "a+b".
std::string stdioModeText(unsigned flags) {
  if ((flags & stdioREAD) && (flags & stdioWRITE))
    flags |= stdioUPDATE;
  else if (flags & stdioWRITE)
    flags |= stdioWRITE_ONLY;
  std::string mode;
  mode += (flags & stdioAPPEND) ? 'a' : (flags & stdioWRITE_ONLY) ? 'w' : 'r';
  if (flags & stdioUPDATE) mode += '+';
  mode += (flags & stdioBINARY) ? 'b' : 't';
  return mode;
}

std::FILE* stdioOpen(const char* path, unsigned flags) {
  // The path is compared as a number before it is ever read, so the values 1 and 2 pick standard
  // streams. stdout is tested first, so stdioSTDOUT wins even with a null path.
  auto value = reinterpret_cast<uintptr_t>(path);
  if (value == 1 || (flags & stdioSTDOUT)) return stdout;
  if (!path || (flags & stdioSTDIN)) return stdin;
  if (value == 2 || (flags & stdioSTDERR)) return stderr;
  return plat::open_stream(path, stdioModeText(flags), (flags & stdioDENY_SHARING) != 0);
}

std::FILE* stdioOpenChecked(const char* path, unsigned flags) {
  std::FILE* stream = stdioOpen(path, flags);
  if (!stream) baseReportCodeFile(-17, path);
  return stream;
}

int stdioCloseChecked(std::FILE* stream) {
  // The standard streams are never closed, so later output through them keeps working.
  if (!stream || stream == stdin || stream == stdout || stream == stderr) return 0;
  if (std::fclose(stream) != 0) {
    baseReportCode(-16);
    return -16;
  }
  return 0;
}
