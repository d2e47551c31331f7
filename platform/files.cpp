// Files and folders over POSIX: Windows-style path resolution, listing,
// file handles, and shared memory mappings that grow with mremap.
#include "platform/files.h"
#include "platform/files_internal.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

// Maps errno to the coarse FileError categories, and anything not listed, EIO included, becomes
// io. EWOULDBLOCK counts as access denied because a non-blocking flock that finds the lock taken
// reports it, which is how lock_exclusive and open_stream see a file held elsewhere. ENOTDIR and
// ENAMETOOLONG count as not found because such a path cannot name an entry.
FileError error_from_errno(int e) {
  switch (e) {
    case 0: return FileError::none;
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG: return FileError::not_found;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case EISDIR:
    case EWOULDBLOCK: return FileError::access_denied;
    case EEXIST: return FileError::exists;
    case ENOSPC:
    case EDQUOT: return FileError::no_space;
    case EFBIG:
    case EOVERFLOW: return FileError::too_large;
    case ENOMEM: return FileError::no_memory;
    case EINVAL:
    case EBADF: return FileError::bad_argument;
    default: return FileError::io;
  }
}

namespace {

// Largest mapping we ever attempt: beyond what x86-64 user space can hold,
// so larger requests fail at once instead of touching the disk.
constexpr uint64_t kMaxMapping = uint64_t{1} << 46;

// Number of coming Mapping::grow calls that fail on purpose, set by test_fail_mapping_growth. Each
// injected failure lowers it by one and reports g_fail_growth_error.
int g_fail_growth = 0;
FileError g_fail_growth_error = FileError::no_space;

// Uses lstat, not stat, so a dangling symbolic link still counts as an existing name and
// resolve_path keeps it instead of searching for another spelling.
bool name_exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Lowers ASCII only: bytes outside A to Z, UTF-8 sequences included, must match exactly.
char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Compares a NUL-terminated entry name with b, ignoring ASCII case; both must end together, so
// "Data" matches "dATA" but not "data1".
bool equal_nocase(const char* a, const std::string& b) {
  size_t i = 0;
  for (; a[i] && i < b.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return a[i] == 0 && i == b.size();
}

// The entry of `dir` whose name equals `name` without regard to case; the
// smallest such name when several match. "" when none does.
std::string find_nocase(const std::string& dir, const std::string& name) {
  // An empty dir means the current folder, the same way join treats an empty prefix. An unreadable
  // folder gives "", which resolve_path reads as no match.
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::string best;
  while (dirent* e = readdir(d)) {
    // Keeping the byte-wise smallest of several matches ("DATA" before "Data" before "data") makes
    // the choice independent of readdir order.
    if (equal_nocase(e->d_name, name) && (best.empty() || best > e->d_name)) best = e->d_name;
  }
  closedir(d);
  return best;
}

// Joins without doubling the separator: ("/", "a") gives "/a", ("x", "a") gives "x/a" and ("",
// "a") gives "a".
std::string join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + '/' + name;
}

// Extends the file to `length` bytes with allocated blocks where the file
// system supports it, else sparsely.
bool extend_file(int fd, uint64_t length, FileError& error) {
  struct stat st;
  if (fstat(fd, &st) != 0) {
    error = error_from_errno(errno);
    return false;
  }
  // off_t is signed, so a length above INT64_MAX could not be passed to fallocate or ftruncate.
  if (length > static_cast<uint64_t>(INT64_MAX)) {
    error = FileError::too_large;
    return false;
  }
  uint64_t cur = static_cast<uint64_t>(st.st_size);
  // Never shrinks: a file already at or past length is left alone, and that counts as success.
  if (length <= cur) return true;
  int r;
  do {
    // Mode 0 allocates blocks for the range from cur to length and raises the file size. A call
    // interrupted by a signal is retried.
    r = fallocate(fd, 0, static_cast<off_t>(cur), static_cast<off_t>(length - cur));
  } while (r != 0 && errno == EINTR);
  if (r == 0) return true;
  // File systems without fallocate get a sparse extension instead. Their blocks are only allocated
  // on first write, so a lack of space shows up later.
  if (errno == EOPNOTSUPP || errno == ENOSYS) {
    if (ftruncate(fd, static_cast<off_t>(length)) == 0) return true;
  }
  // The cause is recorded before the rollback ftruncate, which could otherwise overwrite errno.
  error = error_from_errno(errno);
  // Give back whatever part of the range was allocated.
  if (ftruncate(fd, static_cast<off_t>(cur)) != 0) {
  }
  return false;
}

}  // namespace

// Gives fixed English text for each FileError. The final return covers values outside the enum.
const char* file_error_text(FileError error) {
  switch (error) {
    case FileError::none: return "no error";
    case FileError::not_found: return "not found";
    case FileError::access_denied: return "access denied";
    case FileError::exists: return "already exists";
    case FileError::no_space: return "no space left";
    case FileError::too_large: return "too large";
    case FileError::no_memory: return "out of memory";
    case FileError::bad_argument: return "bad argument";
    case FileError::io: return "input/output error";
  }
  return "unknown error";
}

std::string normalize_separators(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// Works on the '/' form of the path, so a mixed "a\b/c" resolves like "a/b/c".
std::string resolve_path(const std::string& input) {
  std::string path = normalize_separators(input);
  // An exact existing spelling is returned untouched, so the per-component search runs only when
  // something is missing.
  if (path.empty() || name_exists(path)) return path;

  // Rebuilds the path from its components into out: an absolute path starts at "/", a relative one
  // at "".
  std::string out = path[0] == '/' ? "/" : "";
  bool resolving = true;
  size_t pos = 0;
  while (pos < path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    std::string comp = path.substr(pos, end - pos);
    pos = end + 1;
    // Empty components from "//" or a trailing '/' are dropped, so "a//b" comes back as "a/b".
    if (comp.empty()) continue;
    std::string candidate = join(out, comp);
    // "." and ".." are kept literally. For any other component whose exact name is missing, the
    // folder built so far is searched without regard to case. Example: with DATA/Board.txt on
    // disk, "data/board.txt" resolves "data" to "DATA", then "board.txt" to "DATA/Board.txt".
    if (resolving && comp != "." && comp != ".." && !name_exists(candidate)) {
      std::string match = find_nocase(out, comp);
      // Once a component has no match, it and every later one are appended as given, giving
      // "DATA/new/x.txt" for a file about to be created.
      if (match.empty())
        resolving = false;  // nothing below a missing name can exist
      else
        candidate = join(out, match);
    }
    out = std::move(candidate);
  }
  // A trailing '/' in the input is put back, because the loop drops the empty last component.
  if (path.back() == '/' && !out.empty() && out.back() != '/') out += '/';
  return out;
}

bool file_exists(const std::string& path) {
  struct stat st;
  // Folders count as existing. stat follows links, so a dangling link does not count.
  return !path.empty() && stat(resolve_path(path).c_str(), &st) == 0;
}

bool is_directory(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(resolve_path(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int64_t file_size(const std::string& path) {
  struct stat st;
  // Also gives -1 for folders and other non-regular files, not only for missing ones.
  if (path.empty() || stat(resolve_path(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool list_dir(const std::string& dir, std::vector<DirEntry>& out) {
  out.clear();
  std::string resolved = dir.empty() ? std::string(".") : resolve_path(dir);
  DIR* d = opendir(resolved.c_str());
  if (!d) return false;
  while (dirent* e = readdir(d)) {
    if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
    DirEntry entry;
    entry.name = e->d_name;
    // d_type saves a stat per entry. Only when the file system leaves the type unknown, or the
    // entry is a link, is the target stat'ed, so a link to a folder reports is_dir.
    if (e->d_type == DT_DIR) {
      entry.is_dir = true;
    } else if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
      struct stat st;
      entry.is_dir = stat(join(resolved, entry.name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    out.push_back(std::move(entry));
  }
  closedir(d);
  // Sorting byte-wise by name gives the same order whatever order readdir returned.
  std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return true;
}

bool remove_file(const std::string& path) { return unlink(resolve_path(path).c_str()) == 0; }

bool rename_file(const std::string& from, const std::string& to) {
  // Each path is resolved on its own, so a missing destination keeps its given spelling inside
  // resolved folders.
  return rename(resolve_path(from).c_str(), resolve_path(to).c_str()) == 0;
}

// The 0777 permissions are reduced by the process umask.
bool make_dir(const std::string& path) { return mkdir(resolve_path(path).c_str(), 0777) == 0; }

bool remove_dir(const std::string& path) { return rmdir(resolve_path(path).c_str()) == 0; }

// ---- File ----

File::~File() { close(); }

// The moved-from File keeps its error but no descriptor, so destroying it closes nothing.
File::File(File&& other) noexcept : fd_(other.fd_), mode_(other.mode_), error_(other.error_) {
  other.fd_ = -1;
  other.mode_ = 0;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    // The current descriptor is closed before taking over the other one, so it does not leak.
    close();
    fd_ = other.fd_;
    mode_ = other.mode_;
    error_ = other.error_;
    other.fd_ = -1;
    other.mode_ = 0;
  }
  return *this;
}

bool File::open(const std::string& path, unsigned mode) {
  // Reopening closes any previous descriptor first and clears the last error.
  close();
  error_ = FileError::none;
  if (path.empty()) {
    error_ = FileError::not_found;
    return false;
  }
  // O_CLOEXEC keeps the descriptor out of programs started with exec.
  int flags = O_CLOEXEC;
  // The file is read-only unless open_write is set; open_read matters only together with
  // open_write, where it selects O_RDWR.
  if (mode & open_write)
    flags |= (mode & open_read) ? O_RDWR : O_WRONLY;
  else
    flags |= O_RDONLY;
  if (mode & open_create) flags |= O_CREAT;
  if (mode & open_truncate) flags |= O_TRUNC;
  if (mode & open_append) flags |= O_APPEND;
  if (mode & open_exclusive) flags |= O_EXCL;
  std::string resolved = resolve_path(path);
  int fd;
  do {
    // The 0666 permissions apply only when the file is created and are reduced by the umask.
    fd = ::open(resolved.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error_ = error_from_errno(errno);
    return false;
  }
  struct stat st;
  // On POSIX a folder can be opened read-only, so it is rejected here with access_denied.
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {  // folders are not files
    ::close(fd);
    error_ = FileError::access_denied;
    return false;
  }
  fd_ = fd;
  // mode_ is kept so writable() can check open_write later, as Mapping::map does.
  mode_ = mode;
  return true;
}

bool File::close() {
  if (fd_ < 0) return true;
  int r = ::close(fd_);
  // The descriptor is forgotten even when close fails, so it is never closed a second time.
  fd_ = -1;
  mode_ = 0;
  // An interrupted close is counted as success and is not retried.
  if (r != 0 && errno != EINTR) {
    error_ = error_from_errno(errno);
    return false;
  }
  return true;
}

// Makes a single read call, retried only when interrupted; a short count is not an error.
int64_t File::read(void* buffer, size_t length) {
  if (fd_ < 0) {
    error_ = FileError::bad_argument;
    return -1;
  }
  ssize_t n;
  do {
    n = ::read(fd_, buffer, length);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    error_ = error_from_errno(errno);
    return -1;
  }
  return n;
}

int64_t File::write(const void* buffer, size_t length) {
  if (fd_ < 0) {
    error_ = FileError::bad_argument;
    return -1;
  }
  const char* p = static_cast<const char*>(buffer);
  size_t left = length;
  // Loops over partial writes until every byte is out, so the result is either length or -1; bytes
  // written before a failure are not reported.
  while (left > 0) {
    ssize_t n = ::write(fd_, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = error_from_errno(errno);
      return -1;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return static_cast<int64_t>(length);
}

int64_t File::seek(int64_t offset, Seek from) {
  int whence = from == Seek::begin ? SEEK_SET : from == Seek::current ? SEEK_CUR : SEEK_END;
  // A closed file gives bad_argument without calling lseek.
  off_t r = fd_ >= 0 ? lseek(fd_, static_cast<off_t>(offset), whence) : -1;
  if (r < 0) {
    error_ = fd_ >= 0 ? error_from_errno(errno) : FileError::bad_argument;
    return -1;
  }
  return r;
}

// tell is const but records a failure through the mutable error_.
int64_t File::tell() const {
  off_t r = fd_ >= 0 ? lseek(fd_, 0, SEEK_CUR) : -1;
  if (r < 0) error_ = fd_ >= 0 ? error_from_errno(errno) : FileError::bad_argument;
  return r;
}

int64_t File::size() const {
  struct stat st;
  if (fd_ < 0 || fstat(fd_, &st) != 0) {
    error_ = fd_ >= 0 ? error_from_errno(errno) : FileError::bad_argument;
    return -1;
  }
  return static_cast<int64_t>(st.st_size);
}

bool File::truncate(uint64_t length) {
  // One check covers two cases: a closed handle gives bad_argument, and a length beyond off_t
  // gives too_large.
  if (fd_ < 0 || length > static_cast<uint64_t>(INT64_MAX)) {
    error_ = fd_ >= 0 ? FileError::too_large : FileError::bad_argument;
    return false;
  }
  if (ftruncate(fd_, static_cast<off_t>(length)) != 0) {
    error_ = error_from_errno(errno);
    return false;
  }
  return true;
}

// Unlike truncate, reserve only grows: a file already longer keeps its length.
bool File::reserve(uint64_t length) {
  if (fd_ < 0) {
    error_ = FileError::bad_argument;
    return false;
  }
  FileError e = FileError::none;
  if (!extend_file(fd_, length, e)) {
    error_ = e;
    return false;
  }
  return true;
}

bool File::sync() {
  if (fd_ < 0 || fsync(fd_) != 0) {
    error_ = fd_ >= 0 ? error_from_errno(errno) : FileError::bad_argument;
    return false;
  }
  return true;
}

bool File::lock_exclusive() {
  // LOCK_NB makes a held lock fail at once with access_denied instead of waiting. A flock lock
  // belongs to the open file, so it ends when the descriptor closes.
  if (fd_ < 0 || flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    error_ = fd_ >= 0 ? error_from_errno(errno) : FileError::bad_argument;
    return false;
  }
  return true;
}

std::FILE* open_stream(const std::string& path, const std::string& mode, bool deny_sharing) {
  if (path.empty() || mode.empty()) return nullptr;
  char kind = mode[0];
  // Only modes beginning with r, w or a are accepted.
  if (kind != 'r' && kind != 'w' && kind != 'a') return nullptr;
  bool update = mode.find('+') != std::string::npos;
  std::string clean;  // the mode without 't'
  // 't' is removed before the mode reaches fopen or fdopen, while 'b' passes through.
  for (char c : mode)
    if (c != 't') clean += c;
  std::string resolved = resolve_path(path);
  // Without deny_sharing this is a plain fopen of the resolved path.
  if (!deny_sharing) return std::fopen(resolved.c_str(), clean.c_str());

  // The open flags follow fopen: '+' gives read-write, "w" and "a" create, and "a" appends.
  // O_TRUNC is not used, because "w" truncates only after the lock below is taken, so a file held
  // by another process is not emptied.
  int flags = O_CLOEXEC | (update ? O_RDWR : kind == 'r' ? O_RDONLY : O_WRONLY);
  if (kind != 'r') flags |= O_CREAT;
  if (kind == 'a') flags |= O_APPEND;
  int fd;
  do {
    fd = ::open(resolved.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return nullptr;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 || (kind == 'w' && ftruncate(fd, 0) != 0)) {
    ::close(fd);
    return nullptr;
  }
  // On success fdopen takes over fd; on failure fd is closed here so it does not leak.
  std::FILE* stream = fdopen(fd, clean.c_str());
  if (!stream) ::close(fd);
  return stream;
}

// ---- Mapping ----

Mapping::~Mapping() { unmap(); }

// The moved-from Mapping is left unmapped and without a duplicate descriptor, so its destructor
// releases nothing.
Mapping::Mapping(Mapping&& other) noexcept
    : data_(other.data_), size_(other.size_), fd_(other.fd_), error_(other.error_) {
  other.data_ = nullptr;
  other.size_ = 0;
  other.fd_ = -1;
}

Mapping& Mapping::operator=(Mapping&& other) noexcept {
  if (this != &other) {
    unmap();
    data_ = other.data_;
    size_ = other.size_;
    fd_ = other.fd_;
    error_ = other.error_;
    other.data_ = nullptr;
    other.size_ = 0;
    other.fd_ = -1;
  }
  return *this;
}

bool Mapping::map(const File& file, size_t length, Access access) {
  // Any previous mapping is released first, even when this call then fails.
  unmap();
  error_ = FileError::none;
  if (!file.is_open() || length == 0) {
    error_ = FileError::bad_argument;
    return false;
  }
  if (length > kMaxMapping) {
    error_ = FileError::too_large;
    return false;
  }
  int prot = PROT_READ;
  int own = -1;
  if (access == Access::read_write) {
    if (!file.writable()) {
      error_ = FileError::access_denied;
      return false;
    }
    // The duplicate lets the mapping outlive the File and grow later. fd_ >= 0 is exactly what
    // makes writable() true.
    own = fcntl(file.native(), F_DUPFD_CLOEXEC, 0);
    if (own < 0) {
      error_ = error_from_errno(errno);
      return false;
    }
    FileError e = FileError::none;
    // The file is extended before mmap so that every mapped page has file behind it.
    if (!extend_file(own, length, e)) {
      ::close(own);
      error_ = e;
      return false;
    }
    prot |= PROT_WRITE;
  } else {
    // Reading past the end of a file through a mapping faults: refuse.
    int64_t have = file.size();
    // A failed size query (-1) and a file that is too short both give bad_argument.
    if (have < 0 || static_cast<uint64_t>(have) < length) {
      error_ = FileError::bad_argument;
      return false;
    }
  }
  // MAP_SHARED makes writes reach the file. A read mapping uses the File's descriptor directly and
  // keeps none of its own.
  void* p = mmap(nullptr, length, prot, MAP_SHARED, own >= 0 ? own : file.native(), 0);
  if (p == MAP_FAILED) {
    error_ = error_from_errno(errno);
    // Only the duplicate is closed on failure; the File's own descriptor is never closed here.
    if (own >= 0) ::close(own);
    return false;
  }
  data_ = static_cast<uint8_t*>(p);
  size_ = length;
  // own is -1 for a read mapping, which is how writable() and grow tell the two kinds apart.
  fd_ = own;
  return true;
}

bool Mapping::grow(size_t new_length) {
  error_ = FileError::none;
  // An unmapped Mapping gives bad_argument, and a read mapping, which has no descriptor of its
  // own, gives access_denied.
  if (!data_ || fd_ < 0) {
    error_ = data_ ? FileError::access_denied : FileError::bad_argument;
    return false;
  }
  // A request for the same or a smaller length succeeds without change.
  if (new_length <= size_) return true;
  // Injected failures come after the argument checks and before anything is touched, so a test
  // sees the mapping unchanged.
  if (g_fail_growth > 0) {
    --g_fail_growth;
    error_ = g_fail_growth_error;
    return false;
  }
  if (new_length > kMaxMapping) {
    error_ = FileError::too_large;
    return false;
  }
  // The old file size is taken before extending, so that a failed mremap can cut the file back to
  // it.
  struct stat st;
  if (fstat(fd_, &st) != 0) {
    error_ = error_from_errno(errno);
    return false;
  }
  FileError e = FileError::none;
  if (!extend_file(fd_, new_length, e)) {
    error_ = e;
    return false;
  }
  // MREMAP_MAYMOVE lets the kernel move the mapping when it cannot grow in place, so data_ may
  // change and pointers into the old data must be taken again.
  void* p = mremap(data_, size_, new_length, MREMAP_MAYMOVE);
  if (p == MAP_FAILED) {
    error_ = error_from_errno(errno);
    if (ftruncate(fd_, st.st_size) != 0) {  // back to the old length
    }
    return false;
  }
  data_ = static_cast<uint8_t*>(p);
  size_ = new_length;
  return true;
}

bool Mapping::flush() {
  if (!data_) return true;
  // MS_SYNC returns only once the pages are written. An unmapped Mapping has nothing to write and
  // succeeds.
  if (msync(data_, size_, MS_SYNC) != 0) {
    error_ = error_from_errno(errno);
    return false;
  }
  return true;
}

// Each resource is released only when held, then all fields are reset, so a second call does
// nothing.
void Mapping::unmap() {
  if (data_) munmap(data_, size_);
  if (fd_ >= 0) ::close(fd_);
  data_ = nullptr;
  size_ = 0;
  fd_ = -1;
}

void test_fail_mapping_growth(int count, FileError error) {
  // Negative counts are treated as 0, which ends the injection.
  g_fail_growth = count > 0 ? count : 0;
  g_fail_growth_error = error;
}

}  // namespace plat
