// Thin wrappers over the runtime library's stdio streams with flag-coded
// open modes.
#pragma once
#include <cstdio>
#include <string>

enum : unsigned {
  stdioREAD = 1,
  stdioWRITE = 2,            // with stdioREAD: read and update
  stdioBINARY = 4,           // else text
  stdioAPPEND = 8,
  stdioUPDATE = 0x10,        // '+'
  stdioWRITE_ONLY = 0x80,
  stdioSTDIN = 0x1000,
  stdioSTDOUT = 0x2000,
  stdioSTDERR = 0x4000,
  stdioDENY_SHARING = 0x10000,  // open with sharing denied (exclusive lock)
};

// The fopen mode text of the flags: "a", "w" or "r", then '+', then 'b'
// or 't' (for instance 5 gives "rb", 2 "wt", 3 "r+t", 8 "at").
std::string stdioModeText(unsigned flags);
// Opens a stream. A path of value 1 or stdioSTDOUT gives stdout, a null
// path or stdioSTDIN stdin, a path of value 2 or stdioSTDERR stderr.
// Null on failure.
std::FILE* stdioOpen(const char* path, unsigned flags);
// The same, reporting a failure as -17 with the path.
std::FILE* stdioOpenChecked(const char* path, unsigned flags);
// Closes a stream: 0, or -16 "Input/output error" reported. The standard
// streams and null are left alone and give 0.
int stdioCloseChecked(std::FILE* stream);
