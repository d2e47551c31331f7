// BasicFileBuf: a file stream buffer over an AbstractFile, and FileBuf, the
// same over its own File.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "orvik/stream_buf.h"

namespace orvik::io {
namespace {

// Any direction other than beg or cur, including an unexpected value, maps to seek_dir::end.
int to_file_dir(std::ios_base::seekdir dir) {
  if (dir == std::ios_base::beg) return seek_dir::begin;
  if (dir == std::ios_base::cur) return seek_dir::current;
  return seek_dir::end;
}

// The position the streambuf protocol treats as a failed seek.
const std::streampos kBadPos = std::streampos(std::streamoff(-1));

}  // namespace

BasicFileBuf::BasicFileBuf() = default;

BasicFileBuf::BasicFileBuf(AbstractFile* file, const std::string& name) : file_(file), name_(name) {}

// Pending output is written only while the file is still open and in output mode. FileBuf clears
// file_ in its own destructor, so this step is skipped for it.
BasicFileBuf::~BasicFileBuf() {
  if (file_ && file_->is_open() && mode_ == Mode::output) write_pending_();
  release_buffer_();
}

// Pending output goes to the old file before the switch. The old file is not closed, and both
// areas are emptied so the next read or write starts fresh on the new file.
void BasicFileBuf::attach(AbstractFile* file, const std::string& name) {
  if (mode_ == Mode::output) write_pending_();
  setg(nullptr, nullptr, nullptr);
  setp(nullptr, nullptr);
  mode_ = Mode::none;
  file_ = file;
  name_ = name;
}

// The file is still closed after a failed write, but the result then is false.
bool BasicFileBuf::close() {
  if (!file_ || !file_->is_open()) return false;
  bool ok = true;
  if (mode_ == Mode::output) ok = write_pending_();
  setg(nullptr, nullptr, nullptr);
  setp(nullptr, nullptr);
  mode_ = Mode::none;
  if (!file_->close()) ok = false;
  return ok;
}

const ErrorInfo* BasicFileBuf::error_info() { return file_ ? file_->error_info() : nullptr; }

// Only a malloc'd buffer is freed; the caller's array and small_ are only forgotten.
void BasicFileBuf::release_buffer_() {
  if (owns_buf_) std::free(buf_);
  buf_ = nullptr;
  owns_buf_ = false;
  buf_size_ = 0;
}

// Layout: buf_[0] is the putback slot and buf_size_ data bytes follow from buf_ + 1. Setting
// started_ makes any later setbuf a no-op.
bool BasicFileBuf::ensure_buffer_() {
  started_ = true;
  if (buf_) return true;
  // An array of n chars gives n - 1 data bytes. An array of one char cannot hold data, so it falls
  // through and gets a malloc'd one-byte buffer.
  if (user_buf_ && user_size_ > 1) {
    // The caller's array: its first char is the putback slot.
    buf_ = user_buf_;
    buf_size_ = user_size_ - 1;
    owns_buf_ = false;
    return true;
  }
  std::size_t size = 1;
  if (!unbuffered_ && !user_buf_) {
    // The size is the smallest multiple of the page size that is at least 4096. For example, a
    // page of 1024 gives 4096, a page of 4096 gives 4096 and a page of 16384 gives 16384.
    std::size_t page = static_cast<std::size_t>(page_size());
    size = page;
    while (size < 4096) size += page;
  }
  // One byte more than the data area, for the putback slot.
  buf_ = static_cast<char*>(std::malloc(size + 1));
  if (buf_) {
    buf_size_ = size;
    owns_buf_ = true;
  } else {
    // No memory: go on one character at a time.
    buf_ = small_;
    buf_size_ = 1;
    owns_buf_ = false;
  }
  return true;
}

// This has an effect only before the first read or write. A non-null s with n > 0 selects the
// caller's array, and (null, 0) selects unbuffered mode; any other pair is ignored.
std::streambuf* BasicFileBuf::setbuf(char_type* s, std::streamsize n) {
  if (started_ || buf_) return this;
  if (s && n > 0) {
    user_buf_ = s;
    user_size_ = static_cast<std::size_t>(n);
  } else if (!s && n == 0) {
    unbuffered_ = true;
  }
  return this;
}

// write_text turns LF into CR LF in text mode. After a short write the buffer stays in
// Mode::error, and underflow, overflow, sync and the seeks then refuse.
bool BasicFileBuf::write_pending_() {
  if (!pbase() || pptr() == pbase()) return true;
  int count = static_cast<int>(pptr() - pbase());
  int written = file_ ? file_->write_text(pbase(), count) : 0;
  if (written != count) {
    // Keep what was not written out of the way; the buffer is in error.
    setp(nullptr, nullptr);
    mode_ = Mode::error;
    return false;
  }
  setp(buf_ + 1, buf_ + 1 + buf_size_);
  return true;
}

// The file position is moved back by the unread bytes so that it matches what the reader consumed.
// In text mode each LF came from CR LF, so unread "a\nb" counts 3 + 1 = 4 bytes. The seek's result
// is not checked.
void BasicFileBuf::drop_input_() {
  if (mode_ != Mode::input) return;
  if (gptr() && gptr() < egptr()) {
    int unread = file_->is_binary() ? static_cast<int>(egptr() - gptr()) : file_->text_size(gptr(), egptr());
    file_->seek(-unread, seek_dir::current);
  }
  setg(nullptr, nullptr, nullptr);
  mode_ = Mode::none;
}

bool BasicFileBuf::leave_mode_() {
  // Before an absolute move: pending output is written, buffered input is
  // dropped without moving the file (the move sets the position anyway).
  if (mode_ == Mode::output && !write_pending_()) return false;
  setg(nullptr, nullptr, nullptr);
  setp(nullptr, nullptr);
  mode_ = Mode::none;
  return true;
}

// The position the reader or writer sees: the file position after writing pending output, less any
// unread buffered input. For example, a 4096-byte binary read with 100 bytes consumed gives 4096 -
// 3996 = 100. It returns -1 when the file is closed, a write fails or the file seek fails.
int BasicFileBuf::logical_position_() {
  if (!is_open()) return -1;
  if (mode_ == Mode::output && !write_pending_()) return -1;
  int pos = file_->seek(0, seek_dir::current);
  if (pos < 0) return -1;
  if (mode_ == Mode::input && gptr() && gptr() < egptr()) {
    int unread = file_->is_binary() ? static_cast<int>(egptr() - gptr()) : file_->text_size(gptr(), egptr());
    pos -= unread;
  }
  return pos;
}

BasicFileBuf::int_type BasicFileBuf::underflow() {
  if (gptr() && gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (!is_open() || !(file_->flags & mode::input) || mode_ == Mode::error) return traits_type::eof();
  // Switching from writing to reading writes pending output first. The put area is cleared so the
  // next put goes through overflow again.
  if (mode_ == Mode::output) {
    if (!write_pending_()) return traits_type::eof();
    setp(nullptr, nullptr);
  }
  ensure_buffer_();
  // Keep the last character read in the putback slot.
  bool has_last = mode_ == Mode::input && gptr() && gptr() > eback();
  if (has_last) buf_[0] = gptr()[-1];
  mode_ = Mode::input;
  // At end of file the get area is left empty but keeps the putback slot, so a character just read
  // can still be put back.
  int n = file_->read(buf_ + 1, static_cast<int>(buf_size_));
  if (n <= 0) {
    setg(buf_ + (has_last ? 0 : 1), buf_ + 1, buf_ + 1);
    return traits_type::eof();
  }
  setg(buf_ + (has_last ? 0 : 1), buf_ + 1, buf_ + 1 + n);
  return traits_type::to_int_type(*gptr());
}

// The first case steps back over the buffer and stores c there unless c is eof. The second uses
// the free slot buf_[0] when gptr is at the data start.
BasicFileBuf::int_type BasicFileBuf::pbackfail(int_type c) {
  if (mode_ != Mode::input || !gptr()) return traits_type::eof();
  if (gptr() > eback()) {
    gbump(-1);
    if (!traits_type::eq_int_type(c, traits_type::eof())) *gptr() = traits_type::to_char_type(c);
    return traits_type::not_eof(c);
  }
  // The slot before the data start, when it is free.
  if (eback() == buf_ + 1 && !traits_type::eq_int_type(c, traits_type::eof())) {
    buf_[0] = traits_type::to_char_type(c);
    setg(buf_, buf_, egptr());
    return c;
  }
  return traits_type::eof();
}

// Switching from reading drops the input, moving the file back to the reader's position. A put
// area that is already in use is written out first, which frees the whole data area for c.
BasicFileBuf::int_type BasicFileBuf::overflow(int_type c) {
  if (!is_open() || !(file_->flags & mode::output) || mode_ == Mode::error) return traits_type::eof();
  if (mode_ == Mode::input) drop_input_();
  ensure_buffer_();
  if (mode_ == Mode::output) {
    if (!write_pending_()) return traits_type::eof();
  } else {
    setp(buf_ + 1, buf_ + 1 + buf_size_);
    mode_ = Mode::output;
  }
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

// Returns -1 when pending output cannot be written or the buffer is already in error.
int BasicFileBuf::sync() {
  if (mode_ == Mode::output && !write_pending_()) return -1;
  if (mode_ == Mode::error) return -1;
  return 0;
}

// Returns the bytes left between the logical position and the file size. It returns -1 while
// writing or in error, and 0 when the position is unknown.
std::streamsize BasicFileBuf::showmanyc() {
  if (!is_open() || mode_ == Mode::output || mode_ == Mode::error) return -1;
  int size = file_->size();
  int pos = logical_position_();
  if (pos < 0) return 0;
  return size > pos ? size - pos : 0;
}

// A cur-relative offset is measured from the logical position, not from the file's raw position,
// which is ahead of the buffered input. An offset of 0 only reports the position and keeps the
// buffer.
BasicFileBuf::pos_type BasicFileBuf::seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) {
  if (!is_open() || mode_ == Mode::error) return kBadPos;
  if (dir == std::ios_base::cur) {
    int here = logical_position_();
    if (here < 0) return kBadPos;
    if (off == 0) return pos_type(here);
    return seekpos(pos_type(off_type(here) + off));
  }
  if (!leave_mode_()) return kBadPos;
  int r = file_->seek(static_cast<int>(off), to_file_dir(dir));
  return r < 0 ? kBadPos : pos_type(r);
}

// File positions are ints, so targets outside 0..0x7fffffff are refused.
BasicFileBuf::pos_type BasicFileBuf::seekpos(pos_type pos, std::ios_base::openmode) {
  if (!is_open() || mode_ == Mode::error) return kBadPos;
  off_type target = off_type(pos);
  if (target < 0 || target > 0x7fffffff) return kBadPos;
  // A forward move inside the unread input of a binary file stays in the
  // buffer, so that forward-only files can skip what is already buffered.
  if (mode_ == Mode::input && file_->is_binary() && gptr() && gptr() < egptr()) {
    int here = logical_position_();
    // For example, at 100 with 50 unread bytes, a target of 140 moves gptr by 40. A target of 160
    // is beyond the buffer, so the buffer is dropped and the file seeks.
    if (here >= 0 && target >= here && target - here <= egptr() - gptr()) {
      gbump(static_cast<int>(target - here));
      return pos_type(target);
    }
  }
  if (!leave_mode_()) return kBadPos;
  int r = file_->seek(static_cast<int>(target), seek_dir::begin);
  return r < 0 ? kBadPos : pos_type(r);
}

void BasicFileBuf::imbue(const std::locale& loc) {
  // Characters pass unconverted (the char-to-char conversion of every
  // locale is the identity).
  std::streambuf::imbue(loc);
}

// ---- FileBuf ----

FileBuf::FileBuf() : BasicFileBuf(&file_obj_, std::string()) {}

// The stream is adopted without being owned. A refused attach leaves the buffer closed, so callers
// check is_open.
FileBuf::FileBuf(std::FILE* handle, int mode) : BasicFileBuf(&file_obj_, std::string()) {
  file_obj_.attach(handle, mode);
}

// The open result is not returned; is_open tells whether it succeeded.
FileBuf::FileBuf(const std::string& path, int mode) : BasicFileBuf(&file_obj_, path) {
  file_obj_.open(path, mode);
}

// Closing here writes pending output while file_obj_ still exists. The member is destroyed before
// the base destructor runs.
FileBuf::~FileBuf() {
  if (file_obj_.is_open()) close();
  file_ = nullptr;  // the base must not touch the member file any more
}

// Closing the old file writes its pending output. The buffer itself is kept for the new file.
bool FileBuf::open(const std::string& path, int mode) {
  if (file_obj_.is_open()) close();
  setg(nullptr, nullptr, nullptr);
  setp(nullptr, nullptr);
  mode_ = Mode::none;
  return file_obj_.open(path, mode);
}

}  // namespace orvik::io
