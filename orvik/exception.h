// The library's error model: exceptions with a fixed 2048-byte message,
// error descriptions (ErrorInfo) that format themselves into a buffer and
// chain to their cause, the throw-site report on the "exception" log
// channel, and the error, exception and assertion boxes.
//
// Library code throws through the site macro, which logs the site first:
//
//   ORVIK_THROW(orvik::io::Failure("bad header"));
//
// and refuses unsupported calls with orvik::throw_exception("NOT IMPLEMENTED").
#pragma once
#include <cstddef>
#include <exception>
#include <string>
#include <typeinfo>

namespace orvik {

// A place in the source: file (may be null or empty), line (0 for none),
// function (may be null).
struct SourceSite {
  const char* file;
  int line;
  const char* function;
};

// "file(line) : function : " as far as the parts are present.
std::string site_text(const SourceSite& site);

// The readable (demangled) name of a type.
std::string type_name_of(const std::type_info& type);
// The dynamic class name of an exception.
std::string exception_type_name(const std::exception& e);

// Base of the error descriptions. A description writes its own text and
// then the base part: the inner description (its cause) and, when set, the
// context as " ('context')". Every piece is cut to the space that remains;
// the result is always NUL-terminated inside the buffer.
class ErrorInfo {
 public:
  explicit ErrorInfo(const char* context = nullptr, const ErrorInfo* inner = nullptr)
      : context(context), inner(inner) {}
  virtual ~ErrorInfo() = default;

  // Writes into buffer (size chars) and returns the number of characters
  // written; a null buffer or a size of 0 writes nothing and returns 0.
  virtual std::size_t format(char* buffer, std::size_t size) const;
  // The formatted text (at most 2047 characters). TextualErrorInfo's own
  // field hides text(); formatted() is the same for every description.
  std::string text() const { return formatted(); }
  std::string formatted() const;

  const char* context;     // file name or similar; may be null
  const ErrorInfo* inner;  // the cause; not owned, may be null

 protected:
  // Appends text at buffer[pos] within size, NUL-terminated; returns the new
  // position. buffer must be non-null and size above pos.
  static std::size_t append(char* buffer, std::size_t size, std::size_t pos, const char* text);
  // Own text then the base part, for the descriptions' format overrides.
  std::size_t finish(char* buffer, std::size_t size, std::size_t pos) const;
};

class TextualErrorInfo : public ErrorInfo {
 public:
  explicit TextualErrorInfo(const char* text, const char* context = nullptr, const ErrorInfo* inner = nullptr)
      : ErrorInfo(context, inner), text(text) {}
  std::size_t format(char* buffer, std::size_t size) const override;
  const char* text;
};

// The system's message for an error number (errno); 0 means the calling
// thread's last error at that moment.
class SystemErrorInfo : public ErrorInfo {
 public:
  explicit SystemErrorInfo(int code = 0, const char* context = nullptr, const ErrorInfo* inner = nullptr);
  void set_code(int code);
  int code() const { return code_; }
  std::size_t format(char* buffer, std::size_t size) const override;

 private:
  int code_;
};

class Exception : public std::exception {
 public:
  static constexpr std::size_t message_size = 2048;

  Exception() noexcept;
  // A null or empty text leaves the message empty; otherwise at most 2047
  // characters are kept.
  explicit Exception(const char* text) noexcept;
  explicit Exception(const std::string& text) noexcept : Exception(text.c_str()) {}
  explicit Exception(const ErrorInfo& info) noexcept;
  Exception(const Exception& other) noexcept;
  Exception& operator=(const Exception& other) noexcept;
  ~Exception() override;

  // The message; an empty message is first filled with the class name.
  const char* what() const noexcept override;
  // Copies the dynamic class name into buffer (message_size chars).
  virtual void put_type_name(char* buffer) const noexcept;

 protected:
  mutable char message[message_size];
};

// Throws Exception(text) without logging.
[[noreturn]] void throw_exception(const char* text);

// Logs the site and the message on the "exception" channel before a throw;
// true asks the caller to break into the debugger before it throws.
bool report_throw(const SourceSite& site, const std::exception& e);
// Whether report_throw shows the assertion box (off unless switched on).
void set_show_on_throw(bool show);
bool show_on_throw();

// Answers of report_error, also its "kind" bits: the answers the caller can
// handle.
enum ReportAnswer : int { report_ok = 0, report_stop = 1, report_retry = 2, report_ignore = 4 };

// The error box: text (may be null), two line feeds, the last lines of the
// log once the unnamed info channel has its stream, then extra (may be
// null). Returns the answer as one bit (see ReportAnswer). Never throws.
int report_error(const char* text, const char* caption, int kind, void* owner, const char* extra);
// report_error with the exception's text under its class name.
int report_exception(const std::exception& e, int kind, void* owner, const char* extra);

// The assertion box (Abort, Retry, Ignore): returns 0 debug, 1 continue,
// 2 abort. A nested call is logged and answered 1 without a box.
int show_assertion_message(const SourceSite& site, const char* message);
// 0 -> true (break into the debugger), 1 -> false, other -> SIGABRT.
bool handle_assertion_answer(int answer);
// The window that owns the assertion box (default: none). The application
// installs its own.
using OwnerWindowGetter = void* (*)();
void set_assertion_owner_getter(OwnerWindowGetter getter);

// Stops in the debugger when one is attached.
void debug_break();

// Reports the site and throws the exception.
template <class E>
[[noreturn]] void throw_at(const SourceSite& site, const E& e) {
  if (report_throw(site, e)) debug_break();
  throw e;
}

namespace io {

class Failure : public Exception {
 public:
  // A null or empty text says "i/o error".
  explicit Failure(const char* text = nullptr) noexcept;
  explicit Failure(const std::string& text) noexcept : Failure(text.c_str()) {}
  explicit Failure(const ErrorInfo& info) noexcept : Exception(info) {}
};

// ": " and zlib's message for a zlib return code.
class ZipError : public ErrorInfo {
 public:
  explicit ZipError(int code, const char* context = nullptr, const ErrorInfo* inner = nullptr)
      : ErrorInfo(context, inner), code(code) {}
  std::size_t format(char* buffer, std::size_t size) const override;
  int code;
};

class InvalidFactoryNameLengthError : public ErrorInfo {
 public:
  explicit InvalidFactoryNameLengthError(int length, const char* context = nullptr, const ErrorInfo* inner = nullptr)
      : ErrorInfo(context, inner), length(length) {}
  std::size_t format(char* buffer, std::size_t size) const override;
  int length;
};

class InvalidFactoryIdError : public ErrorInfo {
 public:
  InvalidFactoryIdError(int id, int count, const char* context = nullptr, const ErrorInfo* inner = nullptr)
      : ErrorInfo(context, inner), id(id), count(count) {}
  std::size_t format(char* buffer, std::size_t size) const override;
  int id;
  int count;
};

// Text of a stream header error code (1 to 5); "" for any other code.
const char* stream_error_text(int code);

}  // namespace io
}  // namespace orvik

// The current source site.
#define ORVIK_SITE (::orvik::SourceSite{__FILE__, __LINE__, __func__})

// Logs the site of the throw and throws the exception.
#define ORVIK_THROW(exception_expr) \
  ::orvik::throw_at(ORVIK_SITE, (exception_expr))

// Shows the assertion box when the condition is false.
#define ORVIK_ASSERT(cond)                                                                                 \
  do {                                                                                                     \
    if (!(cond)) {                                                                                         \
      static const ::orvik::SourceSite orvik_site_{__FILE__, __LINE__, __func__};                          \
      if (::orvik::handle_assertion_answer(::orvik::show_assertion_message(orvik_site_, #cond)))           \
        ::orvik::debug_break();                                                                            \
    }                                                                                                      \
  } while (0)
