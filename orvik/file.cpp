// AbstractFile's shared operations and File, a byte file over an
// unbuffered stdio stream with the library's open modes and text mode.
#include "orvik/file.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "orvik/exception.h"
#include "orvik/log.h"
#include "orvik/path.h"

namespace orvik {
namespace {

std::string error_text(const ErrorInfo& info) {
  char text[512];
  info.format(text, sizeof text);
  return text;
}

int query_page_size() {
  // The stream buffers are sized in pages; the data here is small, so one
  // conventional page is used.
  return 4096;
}

}  // namespace

int page_size() {
  // The lambda runs once; a non-positive answer falls back to 4096.
  static const int size = [] {
    int s = query_page_size();
    return s > 0 ? s : 4096;
  }();
  return size;
}

// ---- AbstractFile ----

AbstractFile::AbstractFile() { page_size(); }

AbstractFile::~AbstractFile() = default;

bool AbstractFile::open(const char* name, int m) {
  if (!do_open(name, m)) return false;
  // flags records the mode only after do_open succeeds, so a failed open leaves the earlier flags
  // as they were.
  flags = m;
  return true;
}

bool AbstractFile::close() {
  if (!is_open()) return false;
  if (!do_close()) return false;
  // flags is cleared only after do_close succeeds; a failed close leaves them as they were.
  flags = 0;
  return true;
}

int AbstractFile::write_text(const void* buffer, int count) {
  if (count <= 0) return 0;
  if (is_binary()) return write(buffer, count);
  const char* in = static_cast<const char*>(buffer);
  char piece[16];
  int done = 0;
  while (done < count) {
    int out = 0, taken = 0;
    // Each chunk stops at 15 output bytes, and an LF adds a CR before it. So at most 16 bytes
    // reach piece: 14 bytes followed by '\n' give 16.
    while (done + taken < count && out < 15) {
      char c = in[done + taken];
      if (c == '\n') piece[out++] = '\r';
      piece[out++] = c;
      ++taken;
    }
    // After a short write, the result counts only the input bytes of chunks that were fully
    // written.
    if (write(piece, out) != out) break;
    done += taken;
  }
  return done;
}

int AbstractFile::text_size(const char* begin, const char* end) const {
  if (!begin || end <= begin) return 0;
  int n = static_cast<int>(end - begin);
  // In text mode each LF is written as CR LF, so it counts twice; "a\nb" gives 4.
  if (!is_binary())
    for (const char* p = begin; p != end; ++p)
      if (*p == '\n') ++n;
  return n;
}

// ---- File ----

File::File() = default;

File::~File() {
  if (is_open()) close();
}

void File::fail_(int code) {
  // A code of 0 becomes EIO, so a recorded failure always has a nonzero code. The existing
  // description object is reused across failures.
  if (!code) code = EIO;
  if (error_)
    error_->set_code(code);
  else
    error_ = std::make_unique<SystemErrorInfo>(code);
}

bool File::do_open(const char* name, int m) {
  if (is_open() || handle_ || !name) return false;
  const char* how = nullptr;
  bool open_always = false;
  // at_end and binary are stripped before matching, so they combine with any listed mode. Any
  // other combination fails.
  switch (m & ~(mode::at_end | mode::binary)) {
    case mode::input: how = "rb"; break;
    case mode::output:
    // Output alone, or output with append, opens an existing file for update without truncating
    // it. open_always then creates the file with "wb" when it is missing.
    case mode::output | mode::append: how = "r+b"; open_always = true; break;
    case mode::input | mode::output: how = "r+b"; break;
    case mode::output | mode::truncate: how = "wb"; break;
    case mode::input | mode::output | mode::truncate: how = "w+b"; break;
    default: return false;
  }
  std::string path = resolve_path(name);
  errno = 0;
  std::FILE* f = std::fopen(path.c_str(), how);
  // Only ENOENT leads to creation; every other error is reported as it is.
  if (!f && open_always && errno == ENOENT) f = std::fopen(path.c_str(), "wb");
  bool ok = f != nullptr;
  // When the at_end seek fails, the stream is closed and the open fails.
  if (ok && (m & mode::at_end) && std::fseek(f, 0, SEEK_END) != 0) ok = false;
  if (!ok) {
    int code = errno;
    if (f) std::fclose(f);
    fail_(code);
    // Failed opens that ask for input are logged as warnings; all others are logged as errors.
    LogChannel& ch = (m & mode::input) ? io::log_warning() : io::log_error();
    LogEntry e = (m & mode::input) ? ch.entry(1) : ch.entry();
    e << "'" << name << "' open failed: " << error_text(*error_) << std::endl;
    return false;
  }
  // The stream is unbuffered, so each fwrite goes straight to the file without a flush.
  std::setvbuf(f, nullptr, _IONBF, 0);
  error_.reset();
  handle_ = f;
  owns_handle_ = true;
  last_op_ = 0;
  io::log_info().entry(5) << "'" << name << "' file opened." << std::endl;
  return true;
}

bool File::attach(std::FILE* handle, int m) {
  if (is_open() || handle_ || !handle) return false;
  error_.reset();
  handle_ = handle;
  // The caller keeps ownership of the stream, so do_close drops it without calling fclose.
  owns_handle_ = false;
  last_op_ = 0;
  flags = m;
  return true;
}

bool File::do_close() {
  if (!is_open() && !handle_) return false;
  bool ok = true;
  if (owns_handle_) {
    if (!handle_ || std::fclose(handle_) != 0) {
      fail_(errno);
      ok = false;
    }
  }
  handle_ = nullptr;
  owns_handle_ = false;
  last_op_ = 0;
  return ok;
}

bool File::prepare_(bool for_write) {
  // A stdio stream must be positioned between reading and writing.
  int op = for_write ? 2 : 1;
  // last_op_ is 1 after a read, 2 after a write and 0 after opening or seeking. Switching between
  // reading and writing inserts a zero seek, as the C standard requires.
  if (last_op_ != 0 && last_op_ != op) std::fseek(handle_, 0, SEEK_CUR);
  last_op_ = op;
  return true;
}

int File::read(void* buffer, int count) {
  if (!handle_ || !buffer || count <= 0) return 0;
  prepare_(false);
  errno = 0;
  std::size_t got = std::fread(buffer, 1, static_cast<std::size_t>(count), handle_);
  // An error is reported only when no bytes came back; bytes already read are returned.
  if (got == 0 && std::ferror(handle_)) {
    fail_(errno);
    std::clearerr(handle_);
    io::log_error().entry() << "reading failed: " << error_text(*error_) << std::endl;
    return 0;
  }
  std::clearerr(handle_);  // end of file is no lasting state: the file may grow
  int n = static_cast<int>(got);
  if (is_binary() || n == 0) return n;

  // Text mode: CR LF -> LF, Ctrl-Z ends the text.
  char* p = static_cast<char*>(buffer);
  int out = 0;
  for (int i = 0; i < n; ++i) {
    char c = p[i];
    // The stream steps back n-i bytes so the Ctrl-Z and everything after it stay unread. With n 10
    // and the Ctrl-Z at 6, it steps back 4.
    if (c == 26) {
      std::fseek(handle_, -static_cast<long>(n - i), SEEK_CUR);
      return out;
    }
    if (c == '\r') {
      // A CR followed by an LF inside the buffer is dropped, leaving the LF; a lone CR is kept.
      if (i + 1 < n) {
        if (p[i + 1] == '\n') continue;  // the LF follows
      } else {
        // The last byte read: look at the next one in the file.
        unsigned char next;
        if (std::fread(&next, 1, 1, handle_) == 1) {
          if (next == '\n') {
            p[out++] = '\n';  // CR LF across the buffer end: the LF is taken
            continue;
          }
          // The peeked byte is not an LF, so the stream steps back one byte to leave it for the
          // next read.
          std::fseek(handle_, -1, SEEK_CUR);
        }
        std::clearerr(handle_);
      }
    }
    p[out++] = c;
  }
  return out;
}

int File::write(const void* buffer, int count) {
  if (!handle_ || !buffer || count <= 0) return 0;
  prepare_(true);
  const char* p = static_cast<const char*>(buffer);
  int done = 0;
  while (done < count) {
    // In append mode every fwrite is preceded by a seek to the end, so the data lands at the end
    // wherever the position was.
    if ((flags & mode::append) && std::fseek(handle_, 0, SEEK_END) != 0) {
      fail_(errno);
      break;
    }
    errno = 0;
    std::size_t n = std::fwrite(p + done, 1, static_cast<std::size_t>(count - done), handle_);
    // An fwrite that writes zero bytes ends the loop; a partial write loops to send the rest.
    if (n == 0) {
      fail_(errno);
      std::clearerr(handle_);
      io::log_error().entry() << "writing failed: " << error_text(*error_) << std::endl;
      break;
    }
    done += static_cast<int>(n);
  }
  return done;
}

int File::seek(int offset, int direction) {
  if (!handle_) return -1;
  long long target;
  if (direction == seek_dir::begin) {
    if (offset < 0) return -1;
    target = offset;
  } else if (direction == seek_dir::current) {
    long long here = ftello(handle_);
    if (here < 0) return -1;
    target = here + offset;
  } else if (direction == seek_dir::end) {
    long long here = ftello(handle_);
    if (here < 0 || std::fseek(handle_, 0, SEEK_END) != 0) return -1;
    long long size = ftello(handle_);
    // The size is read and the old position is restored, so only the final fseeko moves the
    // stream.
    fseeko(handle_, here, SEEK_SET);
    // Negative targets are rejected. A 100-byte file with offset -30 gives target 70.
    if (size < 0 || size + offset < 0) return -1;
    target = size + offset;
  } else {
    return -1;
  }
  if (target < 0 || fseeko(handle_, static_cast<off_t>(target), SEEK_SET) != 0) {
    fail_(errno);
    return -1;
  }
  // After a seek either a read or a write may follow, so last_op_ is reset.
  last_op_ = 0;
  // The result is the low 32 bits of the new position, returned as an int.
  return static_cast<int>(static_cast<unsigned>(target & 0xffffffffu));
}

int File::size() {
  if (!handle_) return 0;
  long long here = ftello(handle_);
  if (here < 0 || std::fseek(handle_, 0, SEEK_END) != 0) return 0;
  long long size = ftello(handle_);
  // The stream returns to where it was, and last_op_ is reset because a seek took place.
  fseeko(handle_, here, SEEK_SET);
  last_op_ = 0;
  return size < 0 ? 0 : static_cast<int>(static_cast<unsigned>(size & 0xffffffffu));
}

bool File::flush() {
  if (!is_open() || !handle_) return false;
  if (std::fflush(handle_) != 0) {
    fail_(errno);
    io::log_error().entry() << "flush failed: " << error_text(*error_) << std::endl;
    return false;
  }
  return true;
}

const ErrorInfo* File::error_info() { return error_.get(); }

}  // namespace orvik
