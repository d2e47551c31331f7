// Stream buffers of the orvik streams: BasicFileBuf (a file stream buffer
// over any AbstractFile), FileBuf (over a File), ZipFileBuf (over a member
// of a ZIP archive) and MemBuf (over one growable heap block).
#pragma once
#include <cstddef>
#include <streambuf>
#include <string>

#include "orvik/file.h"

namespace orvik {

class ZipFile;

namespace io {

// What the streams ask of a file stream buffer when they describe a failure.
class StreamBufEx {
 public:
  virtual ~StreamBufEx() = default;
  // Description of the last failure of the underlying file, or null.
  virtual const ErrorInfo* error_info() = 0;
  // The name given when the file was attached; "" when none.
  virtual const char* name() const = 0;
};

// A file stream buffer whose file operations all go through an
// AbstractFile (not owned): reading with `read` (which does the text-mode
// conversion), writing with `write_text`, positions with `seek`, `size` and
// `text_size`. Input only while the file's mode has the input bit, output
// only while it has the output bit; switching between them writes pending
// output or drops buffered input. One character can always be put back.
class BasicFileBuf : public std::streambuf, public StreamBufEx {
 public:
  BasicFileBuf();
  BasicFileBuf(AbstractFile* file, const std::string& name);
  ~BasicFileBuf() override;

  // Attaches a file (not owned) and the name that failures report.
  void attach(AbstractFile* file, const std::string& name);
  AbstractFile* file() const { return file_; }
  bool is_open() const { return file_ != nullptr && file_->is_open(); }
  // Writes pending output and closes the file; false when either fails.
  bool close();

  const ErrorInfo* error_info() override;
  const char* name() const override { return name_.c_str(); }

 protected:
  std::streambuf* setbuf(char_type* s, std::streamsize n) override;
  pos_type seekoff(off_type off, std::ios_base::seekdir dir,
                   std::ios_base::openmode which = std::ios_base::in | std::ios_base::out) override;
  pos_type seekpos(pos_type pos,
                   std::ios_base::openmode which = std::ios_base::in | std::ios_base::out) override;
  int sync() override;
  std::streamsize showmanyc() override;
  int_type underflow() override;
  int_type pbackfail(int_type c = traits_type::eof()) override;
  int_type overflow(int_type c = traits_type::eof()) override;
  void imbue(const std::locale& loc) override;

  enum class Mode { none, input, output, error };

  bool ensure_buffer_();
  bool write_pending_();       // writes the put area; false on a short write
  void drop_input_();          // gives unread input back to the file
  bool leave_mode_();          // writes output, forgets input, mode none
  int logical_position_();     // position of the next character, or -1
  void release_buffer_();

  AbstractFile* file_ = nullptr;
  std::string name_;
  Mode mode_ = Mode::none;
  char* buf_ = nullptr;        // [0] is the putback slot, data from [1]
  std::size_t buf_size_ = 0;   // data capacity, without the putback slot
  bool owns_buf_ = false;
  bool started_ = false;       // input or output has happened
  char small_[2] = {};         // fallback when no buffer can be allocated
  char* user_buf_ = nullptr;   // caller's array from setbuf
  std::size_t user_size_ = 0;
  bool unbuffered_ = false;    // setbuf(nullptr, 0)
};

// A file stream buffer over its own File.
class FileBuf : public BasicFileBuf {
 public:
  // A closed file with the empty name.
  FileBuf();
  // Adopts an open stdio stream without owning it (see File::attach).
  FileBuf(std::FILE* handle, int mode);
  // Opens the path; the path becomes the buffer's name.
  FileBuf(const std::string& path, int mode);
  ~FileBuf() override;

  // Closes any open file and opens the path; the name stays as it is.
  bool open(const std::string& path, int mode);
  File& file_object() { return file_obj_; }

 private:
  File file_obj_;
};

// A read-only, forward-only stream buffer over an open ZIP member; owns the
// member file and deletes it at destruction.
class ZipFileBuf : public BasicFileBuf {
 public:
  explicit ZipFileBuf(ZipFile* file);
  ~ZipFileBuf() override;
  // Members have no system error to describe: null.
  const ErrorInfo* error_info() override;

 private:
  ZipFile* zip_;
};

// A stream buffer over one heap block that it owns. The read range runs
// from the block start; writing past the end grows the block (twice the
// written span, at least 4096 bytes).
class MemBuf : public std::streambuf {
 public:
  MemBuf();
  ~MemBuf() override;
  MemBuf(const MemBuf&) = delete;
  MemBuf& operator=(const MemBuf&) = delete;

  // Takes ownership of `block` (allocated with std::malloc; freed with
  // std::free), frees a block already held, makes the bytes up to
  // `capacity` readable and puts the write position at `length`.
  void attach(char* block, std::size_t length, std::size_t capacity);

  const char* data() const { return block_; }
  // Bytes from the block start to the write position.
  std::size_t written() const;

 protected:
  pos_type seekoff(off_type off, std::ios_base::seekdir dir,
                   std::ios_base::openmode which = std::ios_base::in | std::ios_base::out) override;
  pos_type seekpos(pos_type pos,
                   std::ios_base::openmode which = std::ios_base::in | std::ios_base::out) override;
  int_type underflow() override;
  int_type overflow(int_type c = traits_type::eof()) override;

 private:
  char* block_ = nullptr;
  std::size_t capacity_ = 0;
};

}  // namespace io
}  // namespace orvik
