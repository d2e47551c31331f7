// Process facilities over POSIX.
#include "platform/process.h"

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace plat {

// readlink writes no terminating zero, so the string is built from the byte count it returns.
std::string exe_path() {
  char buf[PATH_MAX + 1];
  ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
  if (n <= 0) return {};
  return std::string(buf, static_cast<size_t>(n));
}

std::string current_dir() {
  char buf[PATH_MAX + 1];
  if (!getcwd(buf, sizeof buf)) return {};
  return buf;
}

bool set_current_dir(const std::string& dir) { return chdir(dir.c_str()) == 0; }

std::string get_env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

bool has_env(const char* name) { return std::getenv(name) != nullptr; }

// An unset or empty TMPDIR gives "/tmp/"; the slash is added only when missing, so "/var/tmp"
// becomes "/var/tmp/".
std::string temp_dir() {
  std::string t = get_env("TMPDIR");
  if (t.empty()) t = "/tmp";
  if (t.back() != '/') t += '/';
  return t;
}

void exit_now(int code) {
  // _exit skips stdio's own flushing, so buffered output on every open stream is written out
  // first.
  std::fflush(nullptr);
  _exit(code);
}

bool debugger_present() {
  int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[4096];
  ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n <= 0) return false;
  buf[n] = 0;
  // The line holds the tracer's process id, 0 when none; atoi skips the whitespace after the
  // colon.
  const char* p = std::strstr(buf, "TracerPid:");
  if (!p) return false;
  return std::atoi(p + 10) != 0;
}

void debug_break() {
  if (debugger_present()) std::raise(SIGTRAP);
}

void sleep_ms(uint32_t ms) {
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  // When a signal interrupts the sleep, nanosleep stores the time left in ts, so the loop sleeps
  // only the rest.
  while (nanosleep(&ts, &ts) != 0) {
  }
}

void debug_output(const char* text) {
  if (text && debugger_present()) std::fputs(text, stderr);
}

uint64_t thread_id() { return static_cast<uint64_t>(syscall(SYS_gettid)); }

}  // namespace plat
