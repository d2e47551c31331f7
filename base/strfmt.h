// Formatted text of the base library: a printf-like engine of our own with
// indirect arguments ("%&d"), argument functions ("%^d"), centring, quoting,
// binary and base-36 numbers, a line-end conversion and a code-page
// conversion of converted arguments; the 866/1251 code-page tables and the
// base library's case mapping.
//
// The engine asks an argument source for each argument with its type, so the
// same engine serves a va_list and an array of typed arguments (formats that
// come from data use the array form: they can never read an argument that
// was not given). Output goes through a sink that may refuse characters once
// its target is full; formatting into a buffer is always bounded by its size.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Status codes the engine leaves in the error state's code.
enum {
  strSTATUS_NULL_POINTER = -69,  // a null pointer for '&', 'N', 'F' or a null '^' function
  strSTATUS_FORMAT = -72,        // faulty or unsupported conversion, format ends inside one
  strSTATUS_NO_ARGUMENT = -73,   // no argument (left) for a conversion
};

// Mode bits of one formatting call.
inline constexpr int strMODE_CRLF = 0x02;           // each line feed of the format is written as CR LF
inline constexpr int strMODE_CP1251_TO_866 = 0x10;  // converted arguments go from code page 1251 to 866
inline constexpr int strMODE_CP866_TO_1251 = 0x20;  // converted arguments go from code page 866 to 1251

// ---------------------------------------------------------------------------
// Arguments.

// What a conversion wants from its argument.
enum class StrArgType : uint8_t {
  Int32,    // 'd', 'u', 'x', 'c', ... and widths, precisions, conversion characters from '*'
  Int64,    // the same with 'L' or "I64"
  Pointer,  // 'p' without length modifier: the pointer's value
  Text,     // 's': const char*
  WText,    // "ws": const char16_t*
  IntOut,   // 'n': int32_t* that receives the count
};
// How the value is reached.
enum class StrArgVia : uint8_t {
  Value,     // the argument is the value
  Pointer,   // '&', 'N', 'F': the argument points to the value
  Function,  // '^': the argument is a function taking nothing that returns the value
};

union StrArgValue {
  int32_t i32;
  int64_t i64;
  uintptr_t ptr;
  const char* text;
  const char16_t* wtext;
  int32_t* out;
};

// Source of the arguments of one formatting call.
class StrArgSource {
 public:
  // Fetches the next argument as the type, reached the way given. Returns 0,
  // strSTATUS_NO_ARGUMENT when there is none (left) or it does not fit the
  // type, or strSTATUS_NULL_POINTER for a null pointer or function.
  virtual int next(StrArgType type, StrArgVia via, StrArgValue& out) = 0;

 protected:
  ~StrArgSource() = default;
};

// The arguments of a variadic call. The caller passes what the format asks
// for: int32_t / int for 32-bit values, long long for 64-bit ones, pointers
// for 'p', const char* / const char16_t* texts, int32_t* for 'n', a pointer to
// the value with '&' and a function pointer of the value's type with '^'
// (int32_t(*)(), int64_t(*)(), const void*(*)(), const char*(*)(),
// const char16_t*(*)()).
class StrVaArgs final : public StrArgSource {
 public:
  explicit StrVaArgs(va_list args) { va_copy(args_, args); }
  ~StrVaArgs() { va_end(args_); }
  StrVaArgs(const StrVaArgs&) = delete;
  StrVaArgs& operator=(const StrVaArgs&) = delete;
  int next(StrArgType type, StrArgVia via, StrArgValue& out) override;

 private:
  va_list args_;
};

// One typed entry of an argument array. An entry only serves a conversion
// whose type and way fit it (an integer serves Int32, Int64 and Pointer
// values; texts only text conversions); anything else fails with
// strSTATUS_NO_ARGUMENT, so no entry is ever read as something it is not.
struct StrArg {
  enum class Kind : uint8_t {
    End,  // ends an argument array
    Int, Text, WText, IntOut,
    PtrInt32, PtrInt64, PtrText, PtrWText,
    FnInt32, FnInt64, FnPointer, FnText, FnWText,
  };
  Kind kind = Kind::End;
  union {
    int64_t i;
    const char* text;
    const char16_t* wtext;
    int32_t* out;
    const int32_t* pi32;
    const int64_t* pi64;
    const char* const* ptext;
    const char16_t* const* pwtext;
    int32_t (*fi32)();
    int64_t (*fi64)();
    const void* (*fptr)();
    const char* (*ftext)();
    const char16_t* (*fwtext)();
  };

  constexpr StrArg() : i(0) {}
  constexpr StrArg(int32_t v) : kind(Kind::Int), i(v) {}
  constexpr StrArg(int64_t v) : kind(Kind::Int), i(v) {}
  constexpr StrArg(const char* v) : kind(Kind::Text), text(v) {}
  constexpr StrArg(const char16_t* v) : kind(Kind::WText), wtext(v) {}
  constexpr StrArg(int32_t* v) : kind(Kind::IntOut), out(v) {}
  constexpr StrArg(const int32_t* v) : kind(Kind::PtrInt32), pi32(v) {}
  constexpr StrArg(const int64_t* v) : kind(Kind::PtrInt64), pi64(v) {}
  constexpr StrArg(const char* const* v) : kind(Kind::PtrText), ptext(v) {}
  constexpr StrArg(const char16_t* const* v) : kind(Kind::PtrWText), pwtext(v) {}
  constexpr StrArg(int32_t (*v)()) : kind(Kind::FnInt32), fi32(v) {}
  constexpr StrArg(int64_t (*v)()) : kind(Kind::FnInt64), fi64(v) {}
  constexpr StrArg(const void* (*v)()) : kind(Kind::FnPointer), fptr(v) {}
  constexpr StrArg(const char* (*v)()) : kind(Kind::FnText), ftext(v) {}
  constexpr StrArg(const char16_t* (*v)()) : kind(Kind::FnWText), fwtext(v) {}
};

// Arguments from an array of typed entries: count entries, or up to the
// first End entry when count is negative.
class StrArrayArgs final : public StrArgSource {
 public:
  StrArrayArgs(const StrArg* args, int count = -1) : args_(args), count_(count) {}
  int next(StrArgType type, StrArgVia via, StrArgValue& out) override;
  int used() const { return pos_; }

 private:
  const StrArg* args_;
  int count_;
  int pos_ = 0;
};

// ---------------------------------------------------------------------------
// The engine.

// Character sink: takes one character for the target; returns false once the
// target takes no more (the engine then stops calling it for this call).
using StrSink = bool (*)(void* target, char c);

// Per-thread engine context: code-page mode bits or'ed into the mode of every
// call, and the number of characters the last call produced.
struct StrFormatContext {
  int mode = 0;
  int produced = 0;
};
StrFormatContext& strFormatContext();

// Formats the format through the sink. args == nullptr means no argument
// list: every conversion that needs an argument fails. Returns the number
// of characters produced (counting those a full sink refused). The status
// (0 or a strSTATUS_* code) goes into the thread's error-state code unless
// a non-zero code was pending there, which is kept; while the engine runs
// that code reads 0.
int strFormatEngine(StrSink sink, void* target, const char* format, int mode, StrArgSource* args);

// Bounded buffer sink target: writes at most size - 1 characters and keeps a
// NUL after the last one.
struct StrBufferTarget {
  char* buf;
  size_t size;
  size_t len = 0;
};
bool strBufferSink(void* target, char c);

// Formats into buf (at most size bytes including the NUL) in CR LF mode and
// returns the position of the terminating NUL. buf == nullptr formats into
// the thread's shared error text buffer (errTextBuffer, 512 bytes; size is
// then ignored). size 0 writes nothing and returns buf.
char* strFormatV(char* buf, size_t size, const char* format, va_list args);
char* strFormat(char* buf, size_t size, const char* format, ...);
// The same with an argument source (nullptr: no argument list).
char* strFormatArgs(char* buf, size_t size, const char* format, StrArgSource* args);

// ---------------------------------------------------------------------------
// Code pages and case.

// DOS Cyrillic 866 -> Windows Cyrillic 1251, and back.
extern const unsigned char strCp866To1251[256];
extern const unsigned char strCp1251To866[256];

// 'A'..'Z' -> 'a'..'z'; the 866 capitals 0x80..0x8F -> 0xA0..0xAF and
// 0x90..0x9F -> 0xE0..0xEF; every other byte unchanged.
int chrLower(int c);
// Upper-casing of the engine: 'a'..'z' -> 'A'..'Z' and the inverse of
// chrLower's 866 range (0xA0..0xAF -> 0x80..0x8F, 0xE0..0xEF -> 0x90..0x9F).
int chrUpper(int c);
// Lower-cases the text in place with chrLower; returns it (nullptr stays).
char* strLower(char* text);
