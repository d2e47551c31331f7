// Single instance: one running program per window class and caption.
// The first instance holds a lock file named from the class and caption and
// listens on a local socket beside it; a later instance finds the lock held,
// asks the first one to come to the front and is told so.
#pragma once
#include <functional>
#include <string>

namespace plat {

class InstanceLock {
 public:
  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Tries to become the one instance for (class, caption). Returns true when
  // this process now holds the lock; false when another instance holds it, in
  // which case that instance has been asked to come to the front.
  bool acquire(const std::string& window_class, const std::string& caption);
  // Releases the lock (also done by the destructor).
  void release();
  bool held() const { return fd_ >= 0; }

  // Called by the holder's poll() for each "come to the front" request.
  void set_on_activate(std::function<void()> f) { on_activate_ = std::move(f); }
  // Serves pending requests without blocking; returns how many were served.
  int poll();

  // Folder of the lock files: $VANTREL_LOCK_DIR, else $XDG_RUNTIME_DIR, else
  // the temporary folder. Tests may override it.
  static void set_folder(const std::string& dir);
  static std::string folder();

 private:
  int fd_ = -1;
  int listen_fd_ = -1;
  std::string lock_path_, sock_path_;
  std::function<void()> on_activate_;
};

}  // namespace plat
