// Throw-site reports and the boxes: the error box with the log's last
// lines, the box for a caught exception and the assertion box.
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>

#include "orvik/exception.h"
#include "orvik/log.h"
#include "platform/msgbox.h"
#include "platform/process.h"

namespace orvik {

namespace {

// When set, report_throw shows the assertion box before it logs each throw.
bool g_show_on_throw = false;
// -1 while no assertion box is up. show_assertion_message raises it to 0 for its box, so a second
// entry during that box sees a positive value and only logs.
int g_assertion_nesting = -1;
OwnerWindowGetter g_owner_getter = nullptr;

constexpr unsigned box_default_button2 = 0x100;
constexpr unsigned box_topmost = 0x40000;
// report_error maps these two answers like Retry and Ignore.
constexpr int answer_try_again = 10;
constexpr int answer_continue = 11;

// "Recent log entries ..." with the last lines of the log file: a ring of
// ten slots, so at most the last nine complete lines, oldest first.
std::string log_tail(const std::string& name) {
  // The header line is returned even when the log file cannot be opened.
  std::string text = "Recent log entries (\"" + name + "\"):\n";
  std::ifstream in(name, std::ios::in);
  if (!in) return text;
  constexpr int slots = 10;
  constexpr std::size_t max_line = 258;
  std::string ring[slots];
  int slot = 0;
  for (;;) {
    std::string& line = ring[slot];
    line.clear();
    bool ended = false;
    bool cut = false;
    char ch;
    while (in.get(ch)) {
      if (ch == '\n') {
        ended = true;
        break;
      }
      line += ch;
      // A line that reaches 258 bytes counts as complete only when a newline follows. Otherwise
      // reading stops here, and this truncated line is the last one shown; later lines of the file
      // are never reached.
      if (line.size() >= max_line) {
        if (in.peek() == '\n') {
          in.get(ch);
          ended = true;
        } else {
          cut = true;
        }
        break;
      }
    }
    const bool read_nothing = !ended && line.empty();
    // One trailing carriage return is dropped, so CRLF logs print like LF ones.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Example: "a\nb\n" fills slot 0 with "a" and slot 1 with "b". Slot 2 then reads nothing, so
    // the loop stops with slot 2.
    if (cut || read_nothing) break;  // this slot holds the last read
    slot = (slot + 1) % slots;
  }
  // Starting at slot+1 walks the ring oldest first and ends with the slot read last. Empty slots
  // (unused, or blank lines) are skipped, so the example prints "a", "b".
  for (int i = 1; i <= slots; ++i) {
    const std::string& line = ring[(slot + i) % slots];
    if (line.empty()) continue;
    text += line;
    text += '\n';
  }
  text += '\n';
  return text;
}

}  // namespace

void debug_break() { plat::debug_break(); }

void set_show_on_throw(bool show) { g_show_on_throw = show; }
bool show_on_throw() { return g_show_on_throw; }
void set_assertion_owner_getter(OwnerWindowGetter getter) { g_owner_getter = getter; }

int report_error(const char* text, const char* caption, int kind, void* owner, const char* extra) {
  try {
    // The stop bit only counts together with retry or ignore. A kind of stop alone drops to a
    // plain OK box.
    if (!(kind & (report_retry | report_ignore))) kind &= ~report_stop;
    unsigned style = plat::MB_OK;
    // Only these exact combinations get other buttons; retry without stop still shows OK.
    if (kind == (report_stop | report_retry)) style = plat::MB_RETRYCANCEL;
    if (kind == (report_stop | report_retry | report_ignore)) style = plat::MB_ABORTRETRYIGNORE | box_default_button2;
    style |= plat::MB_ICONHAND | plat::MB_SETFOREGROUND | box_topmost;

    std::string body;
    if (text) {
      body += text;
      body += "\n\n";
    }
    LogChannel& info = log_info();
    // The tail is added only when the info channel has a stream. The opened path is preferred to
    // the configured file name.
    if (info.has_stream()) {
      const LogFileBuf* buf = info.stream()->buf();
      body += log_tail(buf->opened_path().empty() ? buf->file_name() : buf->opened_path());
    }
    if (extra) body += extra;

    const int answer = plat::message_box(owner, body.c_str(), caption ? caption : "", style);
    // Cancel and Abort give stop; Retry and try-again give retry; Ignore and continue give ignore;
    // anything else gives report_ok.
    switch (answer) {
      case plat::IDCANCEL:
      case plat::IDABORT:
        return report_stop;
      case plat::IDRETRY:
      case answer_try_again:
        return report_retry;
      case plat::IDIGNORE:
      case answer_continue:
        return report_ignore;
      default:
        return report_ok;
    }
  } catch (const std::exception& e) {
    try {
      log_error().entry() << "o::report_error() failed with std::exception: " << e.what() << std::endl;
    } catch (...) {
    }
    return report_stop;
  } catch (...) {
    try {
      log_error().entry() << "o::report_error() failed" << std::endl;
    } catch (...) {
    }
    return report_stop;
  }
}

int report_exception(const std::exception& e, int kind, void* owner, const char* extra) {
  std::string caption;
  try {
    // A type name that cannot be built leaves an empty caption.
    caption = exception_type_name(e);
  } catch (...) {
  }
  return report_error(e.what(), caption.c_str(), kind, owner, extra);
}

int show_assertion_message(const SourceSite& site, const char* message) {
  // A nested assertion is only logged and answered 1, so the caller continues.
  if (++g_assertion_nesting > 0) {
    --g_assertion_nesting;
    try {
      assertion_log().entry() << "Nested failed assertion: \n"
                              << "    " << site_text(site) << (message ? message : "") << std::endl;
    } catch (...) {
    }
    return 1;
  }
  try {
    void* owner = g_owner_getter ? g_owner_getter() : nullptr;
    std::string extra;
    if (site.file && *site.file) extra += std::string("File:     ") + site.file + "\n";
    if (site.line != 0) extra += "Line:     " + std::to_string(site.line) + "\n";
    if (site.function) extra += std::string("Function: ") + site.function + "\n";
    extra +=
        "\nPress 'Abort'  to stop program execution\nPress 'Retry'  to debug program\nPress 'Ignore' to continue "
        "program execution\n";
    const int answer = report_error(message, "Assertion failed!", 7, owner, extra.c_str());
    --g_assertion_nesting;
    // Ignore becomes 1, Retry 0, and everything else 2, including Abort, OK and the failure path.
    // These are the values handle_assertion_answer expects.
    return answer == report_ignore ? 1 : answer == report_retry ? 0 : 2;
  } catch (...) {
    --g_assertion_nesting;
    try {
      assertion_log().entry() << "\n    " << site_text(site) << std::endl
                              << "    Unexpected exception within o::show_assertion_message()" << std::endl;
    } catch (...) {
    }
    return 2;
  }
}

bool handle_assertion_answer(int answer) {
  if (answer == 0) return true;
  if (answer == 1) return false;
  // std::abort follows in case a SIGABRT handler returns.
  std::raise(SIGABRT);
  std::abort();
}

bool report_throw(const SourceSite& site, const std::exception& e) {
  // Without the show flag the answer is 1, so the throw goes ahead. The box comes before the log
  // line, so its log tail lacks this throw.
  const int answer = g_show_on_throw ? show_assertion_message(site, e.what()) : 1;
  try {
    if (LogEntry entry = exception_log().entry()) {
      entry << exception_type_name(e) << "\n    " << site_text(site) << "\n    " << e.what() << std::endl;
    }
  } catch (...) {
    // The throw goes ahead without its log line.
  }
  return handle_assertion_answer(answer);
}

}  // namespace orvik
