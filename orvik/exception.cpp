// Exceptions and error descriptions: the bounded 2048-byte message, the
// ErrorInfo formatting rules and the class names for messages and captions.
#include "orvik/exception.h"

#include <cxxabi.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>

namespace orvik {

std::string type_name_of(const std::type_info& type) {
  const char* mangled = type.name();
  int status = 0;
  // __cxa_demangle allocates its result with malloc, so the unique_ptr frees it with std::free. A
  // nonzero status or a null result falls back to the raw name.
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  if (status == 0 && name) return name.get();
  return mangled;
}

std::string exception_type_name(const std::exception& e) {
  // Library exceptions give their name through the virtual put_type_name. Any other exception gets
  // the demangled name of its dynamic type.
  if (auto* ex = dynamic_cast<const Exception*>(&e)) {
    char buffer[Exception::message_size];
    ex->put_type_name(buffer);
    return buffer;
  }
  return type_name_of(typeid(e));
}

std::string site_text(const SourceSite& site) {
  std::string text;
  if (site.file && *site.file) {
    text += site.file;
    text += "(";
    text += std::to_string(site.line);
    text += ") : ";
  }
  if (site.function && *site.function) {
    text += site.function;
    text += " : ";
  }
  return text;
}

// ---- ErrorInfo ------------------------------------------------------------

std::size_t ErrorInfo::append(char* buffer, std::size_t size, std::size_t pos, const char* text) {
  // With no room left, pos comes back unchanged. Otherwise at most size-1-pos characters are
  // copied so the terminator always fits: size 8, pos 5 and text "abcd" write "ab" and return 7. A
  // null text still writes the terminator.
  if (!buffer || pos >= size) return pos;
  if (text) {
    const std::size_t room = size - 1 - pos;
    const std::size_t len = strnlen(text, room);
    std::memcpy(buffer + pos, text, len);
    pos += len;
  }
  buffer[pos] = '\0';
  return pos;
}

std::size_t ErrorInfo::finish(char* buffer, std::size_t size, std::size_t pos) const {
  if (!buffer || pos >= size) return pos;
  // The base format writes at buffer+pos into the remaining size, so its count is added to pos to
  // give the total.
  return pos + ErrorInfo::format(buffer + pos, size - pos);
}

std::size_t ErrorInfo::format(char* buffer, std::size_t size) const {
  if (!buffer || size == 0) return 0;
  buffer[0] = '\0';
  std::size_t pos = 0;
  // The cause is written right after this description's own text, and this description's context
  // follows the cause's whole text.
  if (inner) pos = inner->format(buffer, size);
  if (pos >= size) pos = size - 1;  // a description that miscounts stays inside
  if (context && *context) {
    pos = append(buffer, size, pos, " ('");
    pos = append(buffer, size, pos, context);
    pos = append(buffer, size, pos, "')");
  }
  return pos;
}

std::string ErrorInfo::formatted() const {
  char buffer[Exception::message_size];
  buffer[0] = '\0';
  format(buffer, sizeof buffer);
  return buffer;
}

std::size_t TextualErrorInfo::format(char* buffer, std::size_t size) const {
  if (!buffer || size == 0) return 0;
  // The own text is written from position 0, then finish appends the cause and the context after
  // it.
  return finish(buffer, size, append(buffer, size, 0, text));
}

SystemErrorInfo::SystemErrorInfo(int code, const char* context, const ErrorInfo* inner)
    : ErrorInfo(context, inner), code_(code ? code : errno) {}

void SystemErrorInfo::set_code(int code) { code_ = code ? code : errno; }

std::size_t SystemErrorInfo::format(char* buffer, std::size_t size) const {
  if (!buffer || size == 0) return 0;
  std::string text;
  try {
    // message() can allocate and throw. The catch leaves the text empty, and the next line turns
    // it into "system error N".
    text = std::error_code(code_, std::generic_category()).message();
  } catch (...) {
    text.clear();
  }
  if (text.empty()) text = "system error " + std::to_string(code_);
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  return finish(buffer, size, append(buffer, size, 0, text.c_str()));
}

namespace io {

std::size_t ZipError::format(char* buffer, std::size_t size) const {
  if (!buffer || size == 0) return 0;
  // The text is ": " followed by zError's message for the code, and finish then appends the cause
  // and the context.
  std::size_t pos = append(buffer, size, 0, ": ");
  pos = append(buffer, size, pos, zError(code));
  return finish(buffer, size, pos);
}

std::size_t InvalidFactoryNameLengthError::format(char* buffer, std::size_t size) const {
  if (!buffer || size == 0) return 0;
  // The text is built in a std::string so the numbers need no fixed-width buffer. append then cuts
  // it to fit the buffer.
  const std::string text = "Invalid factory name length (" + std::to_string(length) + ").";
  return finish(buffer, size, append(buffer, size, 0, text.c_str()));
}

std::size_t InvalidFactoryIdError::format(char* buffer, std::size_t size) const {
  if (!buffer || size == 0) return 0;
  const std::string text = "Invalid factory id (" + std::to_string(id) + ") while loading object. There are " +
                           std::to_string(count) + " factories loaded at this time.";
  return finish(buffer, size, append(buffer, size, 0, text.c_str()));
}

const char* stream_error_text(int code) {
  switch (code) {
    case 1: return "reading rw1 header failed";
    case 2: return "g1rw streams packed with zembric are not supported";
    case 3: return "Encrypted g1rw streams are not supported";
    case 4: return "Unknown g1rw stream packer type";
    case 5: return "z_uncompress() failed while opening g1rw stream";
    // An unknown code gives an empty string rather than null, so the result can always be used as
    // a C string.
    default: return "";
  }
}

}  // namespace io

// ---- Exception ------------------------------------------------------------

Exception::Exception() noexcept { message[0] = '\0'; }

Exception::Exception(const char* text) noexcept {
  message[0] = '\0';
  if (text && *text) {
    // strnlen stops scanning at 2047 characters, so an overlong text is cut and the terminator
    // always fits.
    const std::size_t len = strnlen(text, message_size - 1);
    std::memcpy(message, text, len);
    message[len] = '\0';
  }
  message[message_size - 1] = '\0';
}

Exception::Exception(const ErrorInfo& info) noexcept {
  message[0] = '\0';
  try {
    // If format throws partway, the text it already wrote stays in place. The last byte is forced
    // to NUL either way.
    info.format(message, message_size);
  } catch (...) {
    // A description that cannot format itself leaves what it wrote.
  }
  message[message_size - 1] = '\0';
}

// All message_size bytes are copied, so no length scan is needed.
Exception::Exception(const Exception& other) noexcept : std::exception(other) {
  std::memcpy(message, other.message, message_size);
}

Exception& Exception::operator=(const Exception& other) noexcept {
  if (this != &other) std::memcpy(message, other.message, message_size);
  return *this;
}

Exception::~Exception() = default;

const char* Exception::what() const noexcept {
  // message is mutable, so a const what() can fill an empty message with the class name; later
  // calls return that same name.
  if (message[0] == '\0') put_type_name(message);
  return message;
}

void Exception::put_type_name(char* buffer) const noexcept {
  if (!buffer) return;
  buffer[0] = '\0';
  try {
    // typeid(*this) gives the dynamic type, so a subclass reports its own name. If demangling or
    // allocation throws, the fixed base name is used.
    const std::string name = type_name_of(typeid(*this));
    std::snprintf(buffer, message_size, "%s", name.c_str());
  } catch (...) {
    std::snprintf(buffer, message_size, "%s", "orvik::Exception");
  }
  buffer[message_size - 1] = '\0';
}

void throw_exception(const char* text) { throw Exception(text); }

namespace io {

// A null or empty text becomes "i/o error" before the base constructor runs, so this constructor
// never leaves the message empty.
Failure::Failure(const char* text) noexcept : Exception(text && *text ? text : "i/o error") {}

}  // namespace io
}  // namespace orvik
