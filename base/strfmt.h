// Formatted text of the base library.
// NOTE: provisional interface; the base library's own printf engine replaces this file.
#pragma once
#include <cstdarg>
#include <cstddef>

// Formats into buf (at most size bytes including the NUL); returns the
// position of the terminating NUL.
char* strFormatV(char* buf, size_t size, const char* format, va_list args);
char* strFormat(char* buf, size_t size, const char* format, ...);
