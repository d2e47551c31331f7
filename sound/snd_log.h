// Diagnostics of the sound system: one warning line per event, to the
// framework's log (or the platform's sound log), or to a hook for tests.
#pragma once
#include <functional>
#include <string>

using SndLogHook = std::function<void(const std::string& line)>;

// Installs a hook that receives every line instead of the log; an empty
// hook restores the log. Thread-safe.
void sndSetLogHook(SndLogHook hook);
// Logs one warning line (printf-style, bounded).
void sndLogWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
