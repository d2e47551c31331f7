// Owner-window visibility hook.
#include "platform/window_visibility.h"

#include <atomic>

namespace plat {
namespace {
std::atomic<WindowVisibilityHook> g_hook{nullptr};
}

void set_window_visibility_hook(WindowVisibilityHook hook) { g_hook = hook; }

bool set_window_visible(void* owner, bool visible) {
  // Read once, so the null test and the call use the same hook even if another thread replaces it
  // meanwhile.
  WindowVisibilityHook hook = g_hook.load();
  if (!hook || !owner) return false;
  return hook(owner, visible);
}

}  // namespace plat
