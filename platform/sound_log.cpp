// Sound diagnostics: a formatted line to the installed hook or to stderr.
#include "platform/sound_log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace plat {
namespace {
std::mutex g_mutex;
SoundLogHook& hook() {
  static SoundLogHook h;
  return h;
}
}  // namespace

void set_sound_log_hook(SoundLogHook h) {
  std::lock_guard<std::mutex> lock(g_mutex);
  hook() = std::move(h);
}

void sound_log(const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  std::lock_guard<std::mutex> lock(g_mutex);
  if (hook())
    hook()(buf);
  else
    std::fprintf(stderr, "sound: %s\n", buf);
}

}  // namespace plat
