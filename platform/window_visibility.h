// Showing and hiding an owner window by its opaque handle. Code below the
// window layer (the error box) hides its owner window through this; the
// window layer installs the hook that does the work. Without a hook nothing
// happens.
#pragma once

namespace plat {

// Shows or hides the window; returns true when it was visible before.
using WindowVisibilityHook = bool (*)(void* owner, bool visible);

void set_window_visibility_hook(WindowVisibilityHook hook);
// Calls the hook; false when there is no hook or no owner.
bool set_window_visible(void* owner, bool visible);

}  // namespace plat
