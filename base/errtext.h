// Error-text tables: each module registers a static table of texts by error
// code; reports by code find their text in the chain of tables, searched from
// the head. A code may have several records: a text naming the recorded file
// ("%^s"), one naming the recorded drive ("%^c") and a plain one.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/err.h"
#include "base/strfmt.h"

// Record flags: the low four bits are the level.
inline constexpr int errTEXT_ANY_VARIANT = 0x08;  // matches every wanted variant
inline constexpr int errTEXT_FILE = 0x10;         // needs a recorded file name
inline constexpr int errTEXT_DRIVE = 0x20;        // needs a recorded drive

// Table selector bits and format bits.
inline constexpr unsigned errSEL_LANGUAGE = 0xFF;
inline constexpr unsigned errSEL_SECOND_PASS = 0x0800;  // the table serves other languages in the second pass
inline constexpr unsigned errSEL_CP866 = 0x1000;
inline constexpr unsigned errSEL_CP1251 = 0x2000;
inline constexpr unsigned errFMT_LEVEL = 0x0F;          // default level for records without one
inline constexpr unsigned errFMT_SHORT = 0x0400;        // records are ErrShortText pairs

// One record; code 0 ends the table (its text, if any, is the fallback).
// args: the argument array for the text's "%^" conversions, ended by an End
// entry, or none.
struct ErrText {
  int32_t code;
  int32_t flags;
  const char* text;
  const StrArg* args;
};
// The short form of a record.
struct ErrShortText {
  int32_t code;
  const char* text;
};

// Callback of a table: 0 makes the report silent, -2 fatal-only, anything
// else keeps the text.
using ErrTextCallback = int (*)(int level, int code, const char* text);

struct ErrTextTable {
  ErrTextTable* next;
  uint32_t selector;
  uint32_t format;
  const void* records;  // ErrText[] or, with errFMT_SHORT, ErrShortText[]
  ErrTextCallback callback;
};

// Links the table in at the head of the chain (searched first). A null
// table, or one already in the chain, is ignored.
void errAddTexts(ErrTextTable* table);
// Appends the table at the end of the chain (unless already in it).
void errAppendTexts(ErrTextTable* table);
// Head of the chain.
ErrTextTable* errTextTables();

// Results of errLookupText besides a text.
extern const char errTextSilent[];     // the report is silent
extern const char errTextFatalOnly[];  // the report goes straight to the fatal handler

// Finds and formats the text of the code. out/outSize: where to format it,
// or none (a text with arguments or a converted table is then formatted
// into the shared error text buffer, any other is returned as it stands).
// head: the chain to search, none for the registered one. variant: the
// wanted variant bits (errTEXT_FILE, errTEXT_DRIVE). level: receives the
// level (also stored in the thread's state). Returns the text, "" when none
// was found, or errTextSilent / errTextFatalOnly.
const char* errLookupText(char* out, size_t outSize, ErrTextTable* head, int code, int variant, int* level);

// The same, giving the text always (through text) and the table callback's
// verdict as the result.
enum { errLOOKUP_SILENT = 0, errLOOKUP_FATAL_ONLY = -2, errLOOKUP_TEXT = 1 };
int errFindText(char* out, size_t outSize, ErrTextTable* head, int code, int variant, int* level,
                const char** text);

// Argument functions of the tables.
const char* errArgFileName();  // "%^s": the file name recorded with the report
int32_t errArgDrive();         // "%^c": 'A' + the recorded drive
int32_t errArgCode();          // "%^d": the code the raise handler is handling
// The copy of the code that errArgCode returns (set by the raise handler).
void errSetArgCode(int32_t code);

// The tables of the base library and of the graphics device.
ErrTextTable* errGeneralTexts();
ErrTextTable* errFileTexts();
ErrTextTable* errDirectDrawTexts();
