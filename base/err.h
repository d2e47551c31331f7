// Error reporting of the base library.
//
// A report carries a level, a negative error code and either a ready text or
// none, in which case the text is looked up by code in the registered
// error-text tables (base/errtext.h). With a TRY frame open, a report with a
// non-zero code does not return: it unwinds (as a C++ exception, running the
// destructors on the way) to the innermost frame of the reporting thread,
// whose CATCH branch receives the code. With no frame open, an error-level
// report goes to the fatal handler, which shows the Abort/Retry/Ignore box:
// Abort ends the process with the report's code, Retry returns -94 (the
// caller then calls errDebugOnRetry), Ignore -93. Reports below error level
// with no frame open are silent and return their code.
//
// The error state, the frame chain and the text buffers are per thread; the
// handlers, hooks and text tables are shared by the process.
//
// Writing a TRY/CATCH block:
//
//   errTRY {
//     ...                        // reports in here unwind to the CATCH branch
//   } errCATCH(e) {              // e.code: the code of the report
//     errRESET();                // first step: closes the frame, clears the code
//     ...                        // go on, try another way, or errRethrow()
//   }
//
// errRethrow() in a CATCH branch (before errRESET) raises the same report
// again to the next outer frame or the box. A report raised in a noexcept
// function (a destructor) while a frame is open ends the program, as any
// exception would: report from destructors only what may not unwind.
#pragma once
#include <cstdarg>
#include <cstdint>

// ---------------------------------------------------------------------------
// Levels (tested by bits).
enum { errLEVEL_MESSAGE = 0, errLEVEL_WARNING = 2, errLEVEL_ERROR = 4 };

// Answers of the error box and reserved codes.
enum {
  errCODE_EXIT = -1,          // the default fatal handler ends the process with exit(-1)
  errANSWER_IGNORE = -93,
  errANSWER_RETRY = -94,
  errANSWER_ABORT = -95,
  errCODE_END_SEARCH = -96,   // a text record with this code ends the text search after its table
  errCODE_TEXT = -97,         // the code of every text report
};

// Codes of the general table: name, code, level, text.
#define ERR_GENERAL_CODES(X)                                         \
  X(NO_MEMORY, -2, 4, "No memory")                                   \
  X(ARRAY_TOO_LARGE, -3, 4, "Array too large")                       \
  X(DATA, -5, 4, "Data error")                                       \
  X(VALUE_NOT_FOUND, -6, 4, "Value not found")                       \
  X(BAD_LENGTH, -8, 4, "Bad length")                                 \
  X(ARRAY_EMPTY, -10, 4, "Array is empty")                           \
  X(ARRAY_OVERFLOW, -9, 4, "Array overflow")                         \
  X(BAD_EXE, -60, 4, "Bad EXE-file")                                 \
  X(BAD_VERSION, -61, 4, "Bad version")                              \
  X(BAD_RANGE, -62, 4, "Bad range")                                  \
  X(BAD_ARGUMENT, -63, 4, "Bad argument")                            \
  X(NOT_IMPLEMENTED, -64, 4, "Function is not implemented")          \
  X(STRING_TOO_LONG, -65, 4, "String too long")                      \
  X(NOT_CREATED, -66, 4, "Object is not created")                    \
  X(DUPLICATE, -67, 4, "Duplicate value")                            \
  X(TIMER_OVERFLOW, -68, 4, "Timer overflow")                        \
  X(NULL_POINTER, -69, 4, "Pointer is NULL")                         \
  X(NUMBER_OVERFLOW, -70, 2, "Number overflow")                      \
  X(DIVISION_BY_ZERO, -71, 4, "Division by zero")                    \
  X(FORMAT, -72, 4, "Format error")                                  \
  X(END_OF_DATA, -73, 4, "Unexpected end of data")                   \
  X(TOO_MANY_ITERATIONS, -76, 4, "To many iterations")               \
  X(NOT_POSITIVE, -77, 4, "Matrix is not positive")                  \
  X(BAD_NUMBER, -78, 4, "Bad number")                                \
  X(BAD_CHARACTER, -79, 4, "Bad character")                          \
  X(ACCESS_VIOLATION, -249, 4, "Memory access violation")            \
  X(INTERNAL, -250, 4, "Internal error")                             \
  X(INITIALIZATION, -251, 4, "Initialization error")                 \
  X(UNKNOWN, -252, 4, "Unknown error")                               \
  X(STACK_EMPTY, -253, 4, "Stack is empty")                          \
  X(STACK_OVERFLOW, -254, 4, "Stack overflow")                       \
  X(PROGRAM, -255, 4, "Program error (memory may be destroyed)")

// Codes of the file table: name, code, variant (NONE, FILE: the text names
// the recorded file with "%^s", DRIVE: the recorded drive with "%^c"),
// variant text, plain text.
#define ERR_FILE_CODES(X)                                                                          \
  X(IO, -16, NONE, nullptr, "Input/output error")                                                  \
  X(CANT_OPEN, -17, FILE, "Can't open file '%^s'", "Can't open file")                              \
  X(CANT_CREATE, -18, FILE, "Can't create file '%^s'", "Can't create file")                        \
  X(CANT_READ, -19, FILE, "Can't read from file '%^s'", "Can't read from file")                    \
  X(CANT_WRITE, -20, FILE, "Can't write to file '%^s'", "Can't write to file")                     \
  X(READ_AFTER_END, -21, FILE, "Can't read after end of file '%^s'", "Can't read after end of file") \
  X(WRITE_PROTECTED, -22, DRIVE, "Device '%^c' is write protected", "Device is write protected")   \
  X(ABORTED, -23, NONE, nullptr, "Operation is aborted")                                           \
  X(UNKNOWN_MEDIA, -24, NONE, nullptr, "Unknown media type")                                       \
  X(DISK_FULL, -25, DRIVE, "Disk '%^c' is full", "Disk is full")                                   \
  X(BAD_FILE_LENGTH, -26, FILE, "Bad file '%^s' length", "Bad file length")                        \
  X(PATH_NOT_FOUND, -27, NONE, nullptr, "Path or device not found")                                \
  X(ACCESS_DENIED, -28, NONE, nullptr, "Access denied")                                            \
  X(DEVICE_TIMEOUT, -29, NONE, nullptr, "Device timeout")                                          \
  X(BUFFER_OVERFLOW, -30, NONE, nullptr, "Buffer overflow")                                        \
  X(CANT_CLOSE, -31, FILE, "Can't close file '%^s'", "Can't close file")                           \
  X(NOT_TERMINAL, -32, NONE, nullptr, "Device is not a terminal")                                  \
  X(BAD_TERMINAL, -33, NONE, nullptr, "Bad terminal")                                              \
  X(DISK_TOO_BIG, -34, DRIVE, "Disk '%^c' is too big", "Disk is too big")                          \
  X(SEEK, -35, FILE, "File '%^s' seek error", "File seek error")                                   \
  X(NOT_READY, -36, NONE, nullptr, "Device is not ready")                                          \
  X(DEVICE_OFF, -37, NONE, nullptr, "Device is off")                                               \
  X(BAD_OBJECT_LEN, -38, FILE, "Bad object len in file '%^s'", "Bad object len in file")           \
  X(BAD_FILE_ARGUMENT, -39, FILE, "Bad argument in file '%^s'", "Bad argument in file")            \
  X(FILE_VERSION, -40, FILE, "Incorrect version of file '%^s'", "Incorrect version of file")       \
  X(BAD_FILE_DATA, -41, FILE, "Bad data in file '%^s'", "Bad data in file")                        \
  X(NOT_CLOSED, -42, FILE, "File '%^s' was not closed", "File was not closed")

#define ERR_CODE_ENUM_(name, code, ...) errCODE_##name = code,
enum { ERR_GENERAL_CODES(ERR_CODE_ENUM_) ERR_FILE_CODES(ERR_CODE_ENUM_) };
#undef ERR_CODE_ENUM_

// ---------------------------------------------------------------------------
// State.

struct ErrFrame;

// Handler flag bits.
enum { errHANDLER_RUNNING = 1, errHANDLER_NO_UNWIND = 2 };
enum { errDRIVE_NONE = 0xFF, errTEXT_BUFFER_SIZE = 512 };

// The error state of one thread: its innermost TRY frame and the fields of
// the report being handled.
struct ErrState {
  ErrFrame* frame = nullptr;         // innermost open frame
  const char* fileName = nullptr;    // file name recorded with the report ("%^s")
  int32_t code = 0;
  const char* text = nullptr;        // the report's message, given or looked up
  const char* sourceFile = nullptr;
  int32_t line = -1;
  uint16_t textSelector = 3;         // language 3, no code-page preference
  uint8_t level = 0;
  uint8_t handlerFlags = 0;          // errHANDLER_* bits
  uint8_t drive = errDRIVE_NONE;     // shown by "%^c" as 'A' + drive
  int8_t boxAnswer = 0;              // 0, or the answer of the box shown for this report
};

// The calling thread's state.
ErrState& errState();
// The calling thread's shared error text buffer (errTEXT_BUFFER_SIZE bytes).
char* errTextBuffer();

// The exception that carries a report to its TRY frame. It derives from no
// standard exception class, so ordinary catch clauses do not take it.
struct ErrUnwind {
  int code;
  ErrFrame* frame;  // the frame it unwinds to
  operator int() const { return code; }
};

// A TRY frame: opened by construction (it becomes the thread's innermost
// frame), closed when it goes out of scope or when a report unwinds to it.
struct ErrFrame {
  ErrFrame* prev;
  ErrFrame();
  ~ErrFrame();
  ErrFrame(const ErrFrame&) = delete;
  ErrFrame& operator=(const ErrFrame&) = delete;
};

#define errTRY if (ErrFrame errFrame_; false) {} else try
#define errCATCH(e) catch (const ErrUnwind& e)
#define errRESET() errCatchReset(&errState(), &errFrame_)

// First step of every CATCH branch: the frame's previous frame becomes the
// innermost again; the file name and code are cleared, the drive set to none.
void errCatchReset(ErrState* state, ErrFrame* frame);

// ---------------------------------------------------------------------------
// Reporters. Each returns the box answer (-94 Retry, -93 Ignore) when a box
// was shown, else the code; with a frame open a report with a non-zero code
// does not return.

// Formats the text into the shared text buffer and raises it with code -97.
int errReport(int level, const char* format, ...);
int errReportV(int level, const char* format, va_list args);
// Raises the code (0 returns 0 at once); the level and text come from the tables.
int errReportCode(int code);
// As errReportCode, recording the file name for the texts that name it.
int errReportCodeFile(int code, const char* fileName);
// Raises the recorded report again when its code is non-zero; else returns 0.
int errRethrow();
// The central raise. The file name and text are copied into the thread's
// buffers, so they may be temporaries.
int errRaise(int level, int code, const char* fileName, const char* text, const char* sourceFile, int line);

// Breaks into the debugger when the answer is Retry and a debugger is
// attached; returns the answer. Callers of the reporters pass their result.
int errDebugOnRetry(int answer);

// ---------------------------------------------------------------------------
// Handlers and hooks (process-wide).

using ErrRaiseHandler = void (*)();
using ErrMessageHook = void (*)(ErrState* state, const char* text);
using ErrFatalHandler = int (*)(ErrState* state);

struct ErrBoxHooks {
  void* (*ownerWindow)();            // owner window of the box, or none
  void (*beforeMessageBox)();
  void (*afterMessageBox)();
  void (*beforeBox)();
  void (*afterBox)(int answer);      // receives the box's answer (IDABORT, IDRETRY, IDIGNORE)
};

void errSetFatalHandler(ErrFatalHandler handler);
void errSetMessageHook(ErrMessageHook hook);
// Installs the five hooks; null members (or a null record) mean doNothing.
void errSetBoxHooks(const ErrBoxHooks* hooks);

// The default handlers.
void errDefaultHandler();
int errDefaultFatal(ErrState* state);
void doNothing();

// Once: the general text table at the end of the table list, the default
// raise handler and fatal handler, errShutdown at process exit.
void errInit();
// Once: errInit, the file text table at the head of the list, the default
// fatal handler again.
void errInitFiles();
// Marks the error system uninitialised (the next errInit / errInitFiles run
// again); the tables stay registered.
void errShutdown();

// ---------------------------------------------------------------------------
// The error box.

// Shows the box for a report: errBuildBox with these.
int errShowBox(const char* sourceFile, int line, int code, const char* format, ...);
// Builds the box text (program, source file and line, code, the user text
// formatted with the C library's vsnprintf) and shows it with Abort, Retry
// and Ignore. Returns -94 (Retry) or -93 (Ignore) and stores it as the box
// answer; Abort ends the process at once with the code (-95 when the code is
// 0).
int errBuildBox(const char* format, va_list args, const char* sourceFile, int line, int code);
// Shows a message box: the mouse cursor is shown, the owner window hidden
// while the box is up (and shown again when it closes if it was visible). A
// box raised while another is up shows with the caption
// "Debug Message - SECOND CALL".
int errMessageBox(const char* text, const char* caption, unsigned style);

// The program path shown in the box; nullptr returns to the executable's
// own path (tests set a path of their choosing).
void errSetProgramPath(const char* path);
