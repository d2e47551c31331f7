// Stream::Error: the description of a stream header failure (codes 1 to 5)
// followed by what the stream's file buffer says about its last failure.
#pragma once
#include "orvik/exception.h"
#include "orvik/stream.h"

namespace orvik::io {

class Stream::Error : public ErrorInfo {
 public:
  Error(int code, const Stream& stream, const char* context = nullptr, const ErrorInfo* inner = nullptr)
      : ErrorInfo(context, inner), code(code), stream(&stream) {}
  // " " and the code's text (nothing for code 0 or an unknown code), then
  // the error source's description when there is one, then the base part.
  std::size_t format(char* buffer, std::size_t size) const override;

  int code;
  const Stream* stream;
};

}  // namespace orvik::io
