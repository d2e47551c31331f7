// Byte files of the orvik library: the AbstractFile interface (open by name
// with an open mode, read, write, seek, size, flush, close, optional text
// mode with CR LF line ends) and File, its implementation over stdio.
#pragma once
#include <cstdio>
#include <memory>
#include <string>

namespace orvik {

class ErrorInfo;
class SystemErrorInfo;

// Open-mode bits, used as plain ints throughout the library.
namespace mode {
inline constexpr int append = 1;    // every write lands at the end
inline constexpr int at_end = 2;    // start at the end after opening
inline constexpr int binary = 4;    // no CR LF conversion
inline constexpr int input = 8;
inline constexpr int output = 16;
inline constexpr int truncate = 32;
}  // namespace mode

// Seek directions.
namespace seek_dir {
inline constexpr int begin = 1;
inline constexpr int current = 2;
inline constexpr int end = 4;
}  // namespace seek_dir

// The process-wide page size (4096 when the system reports none); the log
// buffer and the file stream buffers size themselves by it.
int page_size();

class AbstractFile {
 public:
  AbstractFile();
  virtual ~AbstractFile();
  AbstractFile(const AbstractFile&) = delete;
  AbstractFile& operator=(const AbstractFile&) = delete;

  virtual bool do_open(const char* name, int mode) = 0;
  virtual bool do_close() = 0;
  virtual int size() = 0;
  virtual bool flush() = 0;
  // Text mode (no binary bit): CR LF reads as LF; a Ctrl-Z ends the text.
  virtual int read(void* buffer, int count) = 0;
  virtual int write(const void* buffer, int count) = 0;
  // New position, or -1.
  virtual int seek(int offset, int direction) = 0;
  // Description of the last failure; null when nothing has failed.
  virtual const ErrorInfo* error_info() = 0;

  // do_open; on success `flags` becomes `mode`.
  bool open(const char* name, int mode);
  bool open(const std::string& name, int mode) { return open(name.c_str(), mode); }
  // false when not open; do_close, and `flags` 0 when that succeeds.
  bool close();
  bool is_open() const { return flags != 0; }
  bool is_binary() const { return (flags & mode::binary) != 0; }
  // write, with each LF written as CR LF unless in binary mode; returns
  // the number of input bytes whose converted form was written.
  int write_text(const void* buffer, int count);
  // Bytes the range takes in the file: its length plus one per LF unless
  // in binary mode.
  int text_size(const char* begin, const char* end) const;

  int flags = 0;  // open mode while open, 0 while closed
};

// A file over a stdio stream (unbuffered; the stream buffers above it do
// the buffering). Paths accept '\' as a separator and are resolved without
// case where the exact name does not exist.
class File : public AbstractFile {
 public:
  File();
  ~File() override;

  bool do_open(const char* name, int mode) override;
  bool do_close() override;
  int size() override;
  bool flush() override;
  int read(void* buffer, int count) override;
  int write(const void* buffer, int count) override;
  int seek(int offset, int direction) override;
  const ErrorInfo* error_info() override;

  // Adopts an already open stream without owning it; refused when this
  // file is open or the stream is null. On success `flags` becomes `mode`.
  bool attach(std::FILE* handle, int mode);
  std::FILE* handle() const { return handle_; }

 private:
  void fail_(int code);   // records a failed system call's error code
  bool prepare_(bool for_write);  // switches the stdio stream's direction

  std::FILE* handle_ = nullptr;
  bool owns_handle_ = false;
  int last_op_ = 0;  // 0 none, 1 read, 2 write: stdio needs a seek between
  // The last failure since the file was opened or attached; null until a
  // system call fails, so that failures found above the file (a bad
  // header, say) carry no stale system text.
  std::unique_ptr<SystemErrorInfo> error_;
};

}  // namespace orvik
