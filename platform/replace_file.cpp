// Replacing a file's contents through a temporary file and a rename, with
// links followed and the target's mode kept.
#include "platform/replace_file.h"

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files_internal.h"

namespace plat {
namespace {

constexpr int kMaxLinks = 40;       // as the system's own limit on link chains
constexpr int kNameAttempts = 100;  // unique temporary names tried

// The folder part of a path, with its trailing '/'; "" for a bare name.
std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The path a chain of symbolic links ends at: an existing file or folder
// that is no link, or the missing name a dangling link points to.
FileError follow_links(std::string path, std::string& out) {
  for (int i = 0; i < kMaxLinks; ++i) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
      if (errno != ENOENT) return error_from_errno(errno);
      out = path;
      return FileError::none;
    }
    if (!S_ISLNK(st.st_mode)) {
      out = path;
      return FileError::none;
    }
    std::string target(size_t(st.st_size > 0 ? st.st_size : 0) + 256, '\0');
    const ssize_t n = readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return error_from_errno(errno);
    if (size_t(n) >= target.size()) return FileError::not_found;  // changed under us
    target.resize(size_t(n));
    if (target.empty()) return FileError::not_found;
    path = target[0] == '/' ? target : folder_of(path) + target;
  }
  return FileError::not_found;  // a loop of links
}

// Six characters that differ from call to call and process to process.
std::string unique_suffix() {
  static uint64_t counter = 0;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  uint64_t x = (uint64_t(getpid()) << 32) ^ uint64_t(now.tv_nsec) ^ (uint64_t(now.tv_sec) << 20) ^
               (++counter * 0x9E3779B97F4A7C15ull);
  x ^= x >> 33;
  x *= 0xFF51AFD7ED558CCDull;
  x ^= x >> 33;
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string s(6, '0');
  for (char& c : s) {
    c = digits[x % 36];
    x /= 36;
  }
  return s;
}

FileError write_all(File& file, const void* data, size_t length) {
  if (length && file.write(data, length) != int64_t(length)) return file.error();
  if (!file.sync()) return file.error() == FileError::none ? FileError::io : file.error();
  if (!file.close()) return file.error();
  return FileError::none;
}

}  // namespace

FileError replace_file(const std::string& path, const void* data, size_t length) {
  if (path.empty() || (length && !data)) return FileError::bad_argument;
  std::string target;
  if (FileError e = follow_links(resolve_path(path), target); e != FileError::none) return e;

  struct stat st;
  const bool exists = stat(target.c_str(), &st) == 0;
  if (exists) {
    if (!S_ISREG(st.st_mode)) return FileError::access_denied;
    if ((st.st_mode & 0222) == 0 || access(target.c_str(), W_OK) != 0) return FileError::access_denied;
  } else if (errno != ENOENT) {
    return error_from_errno(errno);
  }

  const size_t slash = target.rfind('/');
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  File temp;
  std::string temp_path;
  for (int i = 0; i < kNameAttempts && !temp.is_open(); ++i) {
    temp_path = folder_of(target) + name + ".tmp-" + unique_suffix();
    if (!temp.open(temp_path, File::open_write | File::open_create | File::open_exclusive) &&
        temp.error() != FileError::exists)
      break;
  }
  if (!temp.is_open()) {
    if (!exists || temp.error() != FileError::access_denied) return temp.error();
    // The folder takes no new file, the target may be written: in place.
    File in_place;
    if (!in_place.open(target, File::open_write | File::open_truncate)) return in_place.error();
    return write_all(in_place, data, length);
  }

  if (exists) {
    // Best effort for the owner: only a privileged process may give the
    // file away, and the mode is what matters to the user.
    if (st.st_uid != geteuid() || st.st_gid != getegid()) {
      const int given = fchown(temp.native(), st.st_uid, st.st_gid);
      (void)given;
    }
    if (fchmod(temp.native(), st.st_mode & 07777) != 0) {
      const FileError e = error_from_errno(errno);
      temp.close();
      unlink(temp_path.c_str());
      return e;
    }
  }
  if (FileError e = write_all(temp, data, length); e != FileError::none) {
    temp.close();
    unlink(temp_path.c_str());
    return e;
  }
  if (rename(temp_path.c_str(), target.c_str()) != 0) {
    const FileError e = error_from_errno(errno);
    unlink(temp_path.c_str());
    return e;
  }
  return FileError::none;
}

}  // namespace plat
