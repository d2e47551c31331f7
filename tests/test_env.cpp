// Linked into every test binary: runs the tests headless. SDL uses its dummy
// video and audio drivers and message boxes take the headless default answer
// unless a test scripts another one. Values already set in the environment win.
#include <cstdlib>

namespace {
struct HeadlessEnvironment {
  HeadlessEnvironment() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("VANTREL_MSGBOX_ANSWER", "default", 0);
  }
} const g_headless;
}  // namespace
