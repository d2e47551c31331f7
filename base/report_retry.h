// Reporting helpers of the base library's own modules: report a code and,
// when the answer is Retry, break into the debugger before going on.
#pragma once
#include "base/err.h"
#include "platform/process.h"

inline int baseReportCode(int code) {
  int answer = errReportCode(code);
  if (answer == errANSWER_RETRY) plat::debug_break();
  return answer;
}

inline int baseReportCodeFile(int code, const char* fileName) {
  int answer = errReportCodeFile(code, fileName);
  if (answer == errANSWER_RETRY) plat::debug_break();
  return answer;
}
