// The window's first shown frame, for work that should not compete with
// start-up: such work waits for it (the display's present reports it).
#pragma once
#include <atomic>
#include <chrono>

namespace plat::detail {

// Called by the display device after it has shown pels in a window.
void note_frame_shown();
// Whether a frame has been shown.
bool frame_shown();
// Waits until a frame has been shown, no window exists, `cancel` is set
// or `limit` has passed, looking at `cancel` and the windows every few
// milliseconds. Callable from any thread.
void wait_first_frame(std::chrono::milliseconds limit, const std::atomic<bool>& cancel);

}  // namespace plat::detail
