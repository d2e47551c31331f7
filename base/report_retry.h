// Reporting helpers of the base library's own modules: report a code and,
// when the answer is Retry, break into the debugger before going on.
#pragma once
#include "base/err.h"
#include "platform/process.h"

// Code of the last report made through these helpers on this thread
// (lets tests see a report whatever the error system does with it).
inline int& baseLastReport() {
  thread_local int code = 0;
  return code;
}

inline int baseReportCode(int code) {
  baseLastReport() = code;
  int answer = errReportCode(code);
  if (answer == errANSWER_RETRY) plat::debug_break();
  return answer;
}

inline int baseReportCodeFile(int code, const char* fileName) {
  baseLastReport() = code;
  int answer = errReportCodeFile(code, fileName);
  if (answer == errANSWER_RETRY) plat::debug_break();
  return answer;
}
