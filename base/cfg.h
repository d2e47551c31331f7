// Configuration store: named text values with case-insensitive names, kept
// in the order of their first creation, read from and written to a text
// file of "NAME = value" lines ("--" starts a comment).
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

// Size of the name and value buffers of the line reader (at most 1023
// characters each, plus the terminating NUL).
enum { cfgLINE_SIZE = 1024 };

// Results of the line readers.
enum {
  cfgLINE_END = 0,          // end of the stream (or no stream)
  cfgLINE_VAR = 1,          // a variable line: name and value filled
  cfgLINE_BLANK = 2,        // empty, blanks only or comment only (cfgParseLine)
  cfgLINE_EMPTY_NAME = -1,  // '=' before any name: "Empty variable name"
  cfgLINE_INVALID = -2,     // no '=' before the line's end or comment, or a
                            // name or value longer than 1023 characters
};

// One variable. Name and value are owned texts made with strDup and freed
// with memFree; the value is null only between creation and the first set.
// A faulty line met by cfgCTy::Load: its number (from 1) and its kind
// (cfgLINE_EMPTY_NAME or cfgLINE_INVALID).
struct cfgFaultyLine {
  long line;
  int kind;
};

struct cfgVar {
  char* name;
  char* value;

  // Stores the decimal text of the number ("-1" for -1); returns the new
  // value text (null when memory ran out).
  const char* SetInt(int number);
};

class cfgCTy {
 public:
  cfgCTy();
  virtual ~cfgCTy();
  cfgCTy(const cfgCTy&) = delete;
  cfgCTy& operator=(const cfgCTy&) = delete;

  // First variable whose name matches without regard to case, or null.
  cfgVar* Find(const char* name) const;
  // Find; when missing, appends a variable with a copy of the name and no
  // value. Null only when memory ran out (the store stays consistent).
  cfgVar* Add(const char* name);
  cfgVar* SetStr(const char* name, const char* text);
  cfgVar* SetInt(const char* name, int number);
  // Sets the number only when the variable exists; creates nothing.
  void UpdateInt(const char* name, int number);
  // Value text, valid until the variable is set again or the store dies;
  // "" (never null) when the name is missing.
  const char* GetStr(const char* name) const;
  // Decimal reading of the value as atoi reads it (leading blanks, sign,
  // digits up to the first other character), clamped to the int range;
  // 0 when the name is missing or the value has no leading digits.
  int GetInt(const char* name) const;

  // Reads the file and sets each variable it names. A file that cannot be
  // opened leaves the store unchanged without a report. A faulty line is
  // skipped and reading goes on; once the whole file has been applied,
  // each faulty line is reported ("Empty variable name" / "Invalid line").
  // When `faulty` is given it receives every faulty line before the first
  // report, so a caller whose TRY frame takes that report still knows them
  // all. Returns the number of faulty lines.
  int Load(const char* path, std::vector<cfgFaultyLine>* faulty = nullptr);
  // Writes every variable in store order as "%s = %s" lines ended by CR LF,
  // into a temporary file beside the target that then replaces it
  // (plat::replace_file: a link is written through, the file's mode is
  // kept, a file the user may not write is refused). A failure is reported
  // (the target is then left as it was) and gives false.
  bool Save(const char* path) const;

  uint32_t count;  // number of variables
  cfgVar** items;  // `count` variables in order of creation
};

// Parses one line held in memory (a trailing line end is allowed). Returns
// cfgLINE_VAR (name and value filled, NUL-terminated), cfgLINE_BLANK,
// cfgLINE_EMPTY_NAME or cfgLINE_INVALID. Never reports.
int cfgParseLine(const char* line, size_t length, char* name, char* value);

// Reads lines from the stream until a variable line, a faulty line or the
// end. A faulty line is consumed whole, so the next call reads on after it.
// Lines of any length are read; only the name and the value must fit the
// 1024-byte buffers. Never reports. Returns cfgLINE_VAR, cfgLINE_END,
// cfgLINE_EMPTY_NAME or cfgLINE_INVALID. When `lineNo` is given, it is
// advanced by every line consumed, so it holds the number of the line
// returned when counted from 0 before the first call.
int cfgScanLine(FILE* stream, char* name, char* value, long* lineNo = nullptr);

// The report text of a faulty line kind.
const char* cfgFaultText(int kind);

// As cfgScanLine, but a faulty line is reported at error level and gives 0,
// as does the end of the stream and a null stream. 1 for a variable line.
int cfgReadLine(FILE* stream, char* name, char* value);
