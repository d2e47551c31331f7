// Single instance over flock and a Unix-domain socket.
#include "platform/instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <mutex>

#include "platform/process.h"

namespace plat {
namespace {
std::mutex g_dir_lock;
std::string g_dir;

// Lock names keep letters and digits; every other byte becomes its hex code,
// so no caption can reach outside the lock folder.
std::string safe_name(const std::string& s) {
  static const char hex[] = "0123456789abcdef";
  std::string r;
  for (unsigned char c : s) {
    // Example: "a b" becomes "a_20b". '_' is escaped as well, so different inputs never give the
    // same name, and '-' never appears inside one.
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      r += static_cast<char>(c);
    } else {
      r += '_';
      r += hex[c >> 4];
      r += hex[c & 15];
    }
  }
  return r;
}

// FNV-1a, to keep socket paths within sun_path.
std::string short_hash(const std::string& s) {
  uint64_t h = 1469598103934665603ULL;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ULL;
  static const char hex[] = "0123456789abcdef";
  std::string r;
  // Writes sixteen hex digits, lowest nibble first, so the socket name has the same length
  // whatever the caption.
  for (int i = 0; i < 16; ++i) r += hex[(h >> (i * 4)) & 15];
  return r;
}

bool fill_addr(sockaddr_un& a, const std::string& path) {
  std::memset(&a, 0, sizeof a);
  a.sun_family = AF_UNIX;
  // A path that would not fit sun_path together with its terminating NUL is refused rather than
  // cut.
  if (path.size() >= sizeof a.sun_path) return false;
  std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
  return true;
}
}  // namespace

void InstanceLock::set_folder(const std::string& dir) {
  std::lock_guard<std::mutex> g(g_dir_lock);
  g_dir = dir;
}

// A folder from set_folder comes first, then two environment variables, then temp_dir(). A
// trailing '/' is added where missing so file names can be appended.
std::string InstanceLock::folder() {
  {
    std::lock_guard<std::mutex> g(g_dir_lock);
    if (!g_dir.empty()) return g_dir.back() == '/' ? g_dir : g_dir + '/';
  }
  std::string d = get_env("VANTREL_LOCK_DIR");
  if (d.empty()) d = get_env("XDG_RUNTIME_DIR");
  if (d.empty()) return temp_dir();
  return d.back() == '/' ? d : d + '/';
}

InstanceLock::~InstanceLock() { release(); }

bool InstanceLock::acquire(const std::string& window_class, const std::string& caption) {
  release();
  const std::string key = safe_name(window_class) + "-" + safe_name(caption);
  const std::string dir = folder();
  lock_path_ = dir + "vantrel-" + key + ".lock";
  // The socket is named by a hash of the key, because the full key could exceed sun_path.
  sock_path_ = dir + "vantrel-" + short_hash(key) + ".sock";
  int fd = open(lock_path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return true;  // no lock folder: run as the only instance
  // The flock on the lock file decides which instance runs; the lock lasts while fd_ stays open.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    // Someone holds it: ask that instance to come to the front.
    int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a;
    if (s >= 0 && fill_addr(a, sock_path_) && connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      // Any byte will do, because the holder reads nothing and only counts connections in poll.
      const char msg = 'A';
      (void)!write(s, &msg, 1);
    }
    if (s >= 0) close(s);
    return false;
  }
  fd_ = fd;
  // A socket file left by an earlier holder would make bind fail, so it is removed once the lock
  // is held.
  unlink(sock_path_.c_str());
  // The socket is non-blocking so that accept4 in poll returns at once when nobody is waiting.
  int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_un a;
  if (s >= 0 && fill_addr(a, sock_path_) && bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      listen(s, 4) == 0) {
    // If the socket cannot be set up, the instance still runs, only without activation requests.
    listen_fd_ = s;
  } else if (s >= 0) {
    close(s);
  }
  return true;
}

int InstanceLock::poll() {
  // Drains every pending connection, calling on_activate_ once for each, and returns how many were
  // served.
  if (listen_fd_ < 0) return 0;
  int served = 0;
  for (;;) {
    int c = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) break;
    close(c);
    ++served;
    if (on_activate_) on_activate_();
  }
  return served;
}

void InstanceLock::release() {
  if (listen_fd_ >= 0) {
    close(listen_fd_);
    listen_fd_ = -1;
    // The socket file is removed by the holder that created it, before the lock itself is dropped.
    unlink(sock_path_.c_str());
  }
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
}

}  // namespace plat
