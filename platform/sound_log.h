// Diagnostics of the sound device and the MIDI output: one line of text per
// event, to stderr by default or to a hook that tests and the application
// install.
#pragma once
#include <functional>
#include <string>

namespace plat {

using SoundLogHook = std::function<void(const std::string& line)>;

// Installs a hook that receives every line instead of stderr; an empty hook
// restores stderr. Thread-safe.
void set_sound_log_hook(SoundLogHook hook);
// Logs one line (printf-style, bounded).
void sound_log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace plat
