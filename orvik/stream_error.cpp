// Stream::Error: formatting of stream header failures.
#include "orvik/stream_error.h"

namespace orvik::io {

// Writes nothing and returns 0 for a null buffer or a zero size; otherwise the buffer starts as an
// empty string, so even an early finish leaves terminated text.
std::size_t Stream::Error::format(char* buffer, std::size_t size) const {
  if (!buffer || size == 0) return 0;
  buffer[0] = '\0';
  std::size_t pos = 0;
  if (code != 0) {
    const char* text = stream_error_text(code);
    if (text && *text) {
      pos = append(buffer, size, pos, " ");
      pos = append(buffer, size, pos, text);
    }
  }
  if (stream && stream->error_source) {
    if (const ErrorInfo* source = stream->error_source->error_info()) {
      // The source writes only while room for a byte and its terminator remains; pos is then
      // clamped to the last byte so finish gets an index inside the buffer.
      if (pos + 1 < size) pos += source->format(buffer + pos, size - pos);
      if (pos >= size) pos = size - 1;
    }
  }
  return finish(buffer, size, pos);
}

}  // namespace orvik::io
