// Error reporting of the base library.
// NOTE: provisional interface; the full error system replaces this file.
#pragma once
#include <cstdint>

// Report levels (bit values).
enum { errLEVEL_MESSAGE = 0, errLEVEL_WARNING = 2, errLEVEL_ERROR = 4 };

// Answers of the error box.
enum { errANSWER_RETRY = -94, errANSWER_IGNORE = -93, errANSWER_ABORT = -95, errCODE_TEXT = -97 };

int errReport(int level, const char* format, ...);
int errReportCode(int code);
int errReportCodeFile(int code, const char* fileName);
