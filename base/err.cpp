// The error state of each thread, TRY frames, the central raise, the default
// raise and fatal handlers and the start-up and shutdown of the error system.
#include "base/err.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/errtext.h"
#include "base/strfmt.h"
#include "platform/process.h"

namespace {

thread_local ErrState t_state;
thread_local char t_text[errTEXT_BUFFER_SIZE];
// Text of a report raised while the handler runs: the outer report's text
// stays in t_text.
thread_local char t_nestedText[errTEXT_BUFFER_SIZE];
// Copies of the recorded file name and source file, so that a report keeps
// them after the caller's strings are gone (the frame's CATCH branch or
// errRethrow may use them).
thread_local char t_fileName[1024];
thread_local char t_sourceFile[1024];

std::atomic<ErrRaiseHandler> g_raise{nullptr};
std::atomic<ErrMessageHook> g_message{nullptr};
std::atomic<ErrFatalHandler> g_fatal{nullptr};
std::atomic<bool> g_init{false};
std::atomic<bool> g_initFiles{false};
std::once_flag g_atexit;

const char* keep(const char* s, char* buf, size_t size) {
  if (!s) return nullptr;
  if (s == buf) return buf;
  size_t n = std::strlen(s);
  if (n > size - 1) n = size - 1;
  std::memmove(buf, s, n);
  buf[n] = 0;
  return buf;
}

[[noreturn]] void unwind(ErrState& st, int code) {
  ErrFrame* frame = st.frame;
  st.frame = frame->prev;  // the frame is closed once a report unwinds to it
  throw ErrUnwind{code, frame};
}

// Sets the handler flags for the handler's run and restores them however it ends.
struct HandlerFlags {
  ErrState& st;
  uint8_t saved;
  explicit HandlerFlags(ErrState& s) : st(s), saved(s.handlerFlags) {
    st.handlerFlags |= errHANDLER_RUNNING | errHANDLER_NO_UNWIND;
  }
  ~HandlerFlags() { st.handlerFlags = saved; }
};

}  // namespace

ErrState& errState() { return t_state; }
char* errTextBuffer() { return t_text; }

ErrFrame::ErrFrame() : prev(t_state.frame) { t_state.frame = this; }
ErrFrame::~ErrFrame() { t_state.frame = prev; }

void errCatchReset(ErrState* state, ErrFrame* frame) {
  if (!state) state = &t_state;
  if (frame) state->frame = frame->prev;
  state->fileName = nullptr;
  state->code = 0;
  state->drive = errDRIVE_NONE;
}

int errRaise(int level, int code, const char* fileName, const char* text, const char* sourceFile, int line) {
  ErrState& st = t_state;
  if (st.handlerFlags & errHANDLER_RUNNING) {
    // A report raised while the handler works on another one (from a hook,
    // a window procedure behind the box, ...): the outer report's fields
    // stay as they are; this one neither shows a box nor unwinds.
    if (!(st.handlerFlags & errHANDLER_NO_UNWIND) && st.frame && code) unwind(st, code);
    return code;
  }
  st.level = static_cast<uint8_t>(level);
  st.code = code;
  st.fileName = keep(fileName, t_fileName, sizeof t_fileName);
  st.text = keep(text, t_text, sizeof t_text);
  st.sourceFile = keep(sourceFile, t_sourceFile, sizeof t_sourceFile);
  st.line = line;
  st.boxAnswer = 0;

  if (ErrRaiseHandler handler = g_raise.load()) {
    handler();
    return st.boxAnswer ? st.boxAnswer : code;
  }
  if (!(st.handlerFlags & errHANDLER_NO_UNWIND) && st.frame && code) unwind(st, code);
  return st.boxAnswer ? st.boxAnswer : code;
}

int errReportV(int level, const char* format, va_list args) {
  ErrState& st = t_state;
  char* buf = (st.handlerFlags & errHANDLER_RUNNING) ? t_nestedText : t_text;
  strFormatV(buf, errTEXT_BUFFER_SIZE, format, args);
  return errRaise(level, errCODE_TEXT, nullptr, buf, nullptr, -1);
}

int errReport(int level, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  const int r = errReportV(level, format, ap);
  va_end(ap);
  return r;
}

int errReportCode(int code) {
  if (!code) return 0;
  return errRaise(0, code, nullptr, nullptr, nullptr, -1);
}

int errReportCodeFile(int code, const char* fileName) {
  if (!code) return 0;
  return errRaise(0, code, fileName, nullptr, nullptr, -1);
}

int errRethrow() {
  ErrState& st = t_state;
  if (!st.code) return 0;
  return errRaise(st.level, st.code, st.fileName, st.text, st.sourceFile, st.line);
}

int errDebugOnRetry(int answer) {
  if (answer == errANSWER_RETRY) plat::debug_break();
  return answer;
}

void errDefaultHandler() {
  ErrState& st = t_state;
  HandlerFlags flags(st);
  errSetArgCode(st.code);
  int variant = 0;
  if (st.fileName) variant |= errTEXT_FILE;
  if (st.drive != errDRIVE_NONE) variant |= errTEXT_DRIVE;

  bool fatalOnly = false;
  if (!st.text) {
    const char* text = "";
    const int verdict = errFindText(nullptr, 0, nullptr, st.code, variant, nullptr, &text);
    if (verdict == errLOOKUP_SILENT) return;
    fatalOnly = verdict == errLOOKUP_FATAL_ONLY;
    st.text = text;
    if (!*text) st.level = errLEVEL_ERROR;
  }
  if (!fatalOnly) {
    if (st.code && st.frame) {
      st.handlerFlags = flags.saved;
      unwind(st, st.code);
    }
    if (ErrMessageHook hook = g_message.load()) hook(&st, st.text);
  }
  if (st.level & errLEVEL_ERROR)
    if (ErrFatalHandler fatal = g_fatal.load()) fatal(&st);
}

int errDefaultFatal(ErrState* state) {
  if (!state) state = &t_state;
  if (state->code == errCODE_EXIT) std::exit(-1);
  if (!(state->level & errLEVEL_ERROR)) return 0;
  return errShowBox(state->sourceFile, state->line, state->code, "%s", state->text ? state->text : "");
}

void doNothing() {}

void errSetFatalHandler(ErrFatalHandler handler) { g_fatal = handler; }
void errSetMessageHook(ErrMessageHook hook) { g_message = hook; }

void errInit() {
  if (g_init.exchange(true)) return;
  errAppendTexts(errGeneralTexts());
  g_raise = errDefaultHandler;
  g_message = nullptr;
  g_fatal = errDefaultFatal;
  std::call_once(g_atexit, [] { std::atexit(errShutdown); });
}

void errInitFiles() {
  if (g_initFiles.exchange(true)) return;
  errInit();
  errAddTexts(errFileTexts());
  g_fatal = errDefaultFatal;
}

void errShutdown() {
  g_init = false;
  g_initFiles = false;
}
