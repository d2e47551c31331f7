// ZipFileBuf: the file stream buffer over an open ZIP member, which it owns.
#include "orvik/stream_buf.h"
#include "orvik/zip_file.h"

namespace orvik::io {

ZipFileBuf::ZipFileBuf(ZipFile* file) : BasicFileBuf(file, std::string()), zip_(file) {}

ZipFileBuf::~ZipFileBuf() {
  // Members are read-only: nothing to write before closing.
  setp(nullptr, nullptr);
  mode_ = Mode::none;
  if (zip_ && zip_->is_open()) zip_->close();
  delete zip_;
  zip_ = nullptr;
  file_ = nullptr;
}

const ErrorInfo* ZipFileBuf::error_info() { return nullptr; }

}  // namespace orvik::io
