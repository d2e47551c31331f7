// The error box: builds the Abort/Retry/Ignore text of a report and shows it
// through the platform's message box, showing the cursor and hiding the
// owner window while it is up.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "base/err.h"
#include "platform/cursor.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/window_visibility.h"

namespace {

// Null means the box has no owner window; the three hooks below default to doNothing because they
// are called without a null check, while g_afterBox is checked before its call.
std::atomic<void* (*)()> g_ownerWindow{nullptr};
std::atomic<void (*)()> g_beforeMessageBox{doNothing};
std::atomic<void (*)()> g_afterMessageBox{doNothing};
std::atomic<void (*)()> g_beforeBox{doNothing};
std::atomic<void (*)(int)> g_afterBox{nullptr};
// True while a first box is up; only that first call clears it again.
std::atomic<bool> g_boxUp{false};

std::mutex g_pathLock;
char g_path[4096];
// False makes program_path fetch the executable's path on its next call.
bool g_pathKnown = false;

constexpr size_t kUserText = 512;
constexpr size_t kNameWidth = 64;
// Its sizeof, 22, includes the terminator, so copying it to offset 512 - 22 = 490 ends the user
// text exactly at the buffer's last byte.
const char kTooLong[] = "User message too long";

thread_local char t_box[1024];
thread_local char t_user[kUserText];

// Bounded text builder.
struct Text {
  char* buf;
  size_t size;
  size_t len = 0;
  // Stops at size - 1 characters and always terminates, so overlong parts are cut silently.
  void add(const char* s) {
    while (*s && len + 1 < size) buf[len++] = *s++;
    buf[len] = 0;
  }
  // A name longer than 64 characters shows its last 64 with the first three
  // replaced by "...".
  void add_name(const char* s) {
    // Example: a 100-character path gives "..." plus its last 61 characters, 64 in all.
    const size_t n = std::strlen(s);
    if (n > kNameWidth) {
      add("...");
      add(s + n - (kNameWidth - 3));
    } else {
      add(s);
    }
  }
  template <typename... A>
  void addf(const char* format, A... args) {
    // Formatted output beyond 127 characters is cut before it is appended.
    char tmp[128];
    std::snprintf(tmp, sizeof tmp, format, args...);
    add(tmp);
  }
};

void program_path(char* out, size_t size) {
  // The lock guards both the lazy fill and the copy against errSetProgramPath; an empty stored
  // path shows as "unknown".
  std::lock_guard<std::mutex> guard(g_pathLock);
  if (!g_pathKnown) {
    const std::string p = plat::exe_path();
    std::snprintf(g_path, sizeof g_path, "%s", p.c_str());
    g_pathKnown = true;
  }
  std::snprintf(out, size, "%s", g_path[0] ? g_path : "unknown");
}

}  // namespace

void errSetProgramPath(const char* path) {
  std::lock_guard<std::mutex> guard(g_pathLock);
  if (path) {
    std::snprintf(g_path, sizeof g_path, "%s", path);
    g_pathKnown = true;
  } else {
    g_pathKnown = false;
  }
}

void errSetBoxHooks(const ErrBoxHooks* hooks) {
  const ErrBoxHooks none{};
  // A null record is treated as all-null members, so ownerWindow and afterBox become null and the
  // rest doNothing.
  if (!hooks) hooks = &none;
  g_ownerWindow = hooks->ownerWindow;
  g_beforeMessageBox = hooks->beforeMessageBox ? hooks->beforeMessageBox : doNothing;
  g_afterMessageBox = hooks->afterMessageBox ? hooks->afterMessageBox : doNothing;
  g_beforeBox = hooks->beforeBox ? hooks->beforeBox : doNothing;
  g_afterBox = hooks->afterBox;
}

int errMessageBox(const char* text, const char* caption, unsigned style) {
  using namespace plat;
  void* (*getter)() = g_ownerWindow.load();
  void* owner = getter ? getter() : nullptr;
  // Repeats until show_cursor returns a non-negative count, however often the cursor was hidden
  // before.
  while (show_cursor(true) < 0) {
  }
  const bool ownerWasVisible = set_window_visible(owner, false);
  // The owner is shown again when the box closes (if it was visible).
  struct Reshow {
    void* owner;
    bool visible;
    ~Reshow() {
      if (visible) set_window_visible(owner, true);
    }
  } reshow{owner, ownerWasVisible};

  // Without a modality or icon the box is system-modal with the hand icon; it is always brought to
  // the foreground.
  if (!(style & (MB_SYSTEMMODAL | MB_TASKMODAL))) style |= MB_SYSTEMMODAL;
  if (!(style & MB_ICONMASK)) style |= MB_ICONHAND;
  style |= MB_SETFOREGROUND;

  // A nested box skips the before/after hooks and leaves g_boxUp set, so the outer box's Clear
  // still resets it.
  if (g_boxUp.exchange(true)) {
    // A box of ours is already up.
    style &= ~(MB_TASKMODAL | MB_ICONMASK);
    style |= MB_SYSTEMMODAL | MB_ICONHAND;
    return message_box(owner, text, "Debug Message - SECOND CALL", style);
  }
  // Resets the flag however the call ends, including when message_box or a hook throws.
  struct Clear {
    ~Clear() { g_boxUp = false; }
  } clear;
  g_beforeMessageBox.load()();
  const int answer = message_box(owner, text, caption, style);
  g_afterMessageBox.load()();
  return answer;
}

int errBuildBox(const char* format, va_list args, const char* sourceFile, int line, int code) {
  ErrState& st = errState();
  Text t{t_box, sizeof t_box};
  t_box[0] = 0;

  char path[4096];
  program_path(path, sizeof path);
  t.add("Program     : ");
  t.add_name(path);
  t.add("\n");
  if (sourceFile) {
    t.add("File        : ");
    t.add_name(sourceFile);
    t.add("\n");
    if (line > 0)
      t.addf("Line        : %d\n", line);
    else
      t.add("\n");
    // The source file is shown once per report and then dropped from the state.
    st.sourceFile = nullptr;
  }
  // Example: code -17 shows as 0xFFFFFFEF (-17); the decimal part is the low 16 bits read as
  // signed.
  if (code)
    t.addf("Error Code  : 0x%08lX (%d)\n", static_cast<unsigned long>(static_cast<uint32_t>(code)),
           static_cast<int>(static_cast<int16_t>(code & 0xFFFF)));
  else
    t.add("\n");

  t_user[0] = 0;
  if (format) {
    va_list ap;
    // A copy keeps the caller's va_list usable after formatting.
    va_copy(ap, args);
    // vsnprintf returns the full needed length, so n of 512 or more means the text was cut and
    // gets the too-long note.
    const int n = std::vsnprintf(t_user, kUserText, format, ap);
    va_end(ap);
    if (n < 0)
      t_user[0] = 0;
    else if (static_cast<size_t>(n) >= kUserText)
      std::memcpy(t_user + kUserText - sizeof kTooLong, kTooLong, sizeof kTooLong);
  }
  if (t_user[0]) {
    t.add("\n");
    t.add(t_user);
    t.add("\n");
  }
  t.add("\nPress Retry to debug the application");

  // The error bit wins over the warning bit.
  const char* caption = (st.level & errLEVEL_ERROR)     ? "Error Message"
                        : (st.level & errLEVEL_WARNING) ? "Warning Message"
                                                        : "Message";
  g_beforeBox.load()();
  const int answer = errMessageBox(t_box, caption, plat::MB_ABORTRETRYIGNORE);
  if (void (*after)(int) = g_afterBox.load()) after(answer);

  // Any answer other than Retry or Abort counts as Ignore.
  const int result = answer == plat::IDRETRY   ? errANSWER_RETRY
                     : answer == plat::IDABORT ? errANSWER_ABORT
                                               : errANSWER_IGNORE;
  st.boxAnswer = static_cast<int8_t>(result);
  // Abort never returns: it exits with the report's code, or -95 when the code is 0.
  if (result == errANSWER_ABORT) plat::exit_now(code ? code : errANSWER_ABORT);
  return result;
}

int errShowBox(const char* sourceFile, int line, int code, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  const int r = errBuildBox(format, ap, sourceFile, line, code);
  va_end(ap);
  return r;
}
