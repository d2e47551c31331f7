// Warning lines of the sound system.
#include "sound/snd_log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#if __has_include("orvik/log.h")
#include <ostream>

#include "orvik/log.h"
#define SND_HAVE_ORVIK_LOG 1
#else
#include "platform/sound_log.h"
#endif

namespace {
// Guards the hook. A hook that logs or sets a hook would block on this non-recursive mutex.
std::mutex g_hookMutex;
SndLogHook g_hook;
}  // namespace

void sndSetLogHook(SndLogHook hook) {
  std::lock_guard<std::mutex> lock(g_hookMutex);
  g_hook = std::move(hook);
}

void sndLogWarning(const char* format, ...) {
  char text[512];
  va_list ap;
  va_start(ap, format);
  // Longer lines are cut to 511 characters.
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    if (g_hook) {
      g_hook(text);
      return;
    }
  }
#ifdef SND_HAVE_ORVIK_LOG
  // Created on the first warning that falls through to the log.
  static orvik::LogChannel channel("sound", orvik::log_flag_warning);
  if (auto entry = channel.entry()) entry << text << std::endl;
#else
  plat::sound_log("%s", text);
#endif
}
