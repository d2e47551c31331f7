// The first shown frame (see first_frame.h).
#include "platform/first_frame.h"

#include <condition_variable>
#include <mutex>

#include "platform/window_internal.h"

namespace plat::detail {
namespace {

std::mutex g_mutex;
std::condition_variable g_shown_cv;
std::atomic<bool> g_shown{false};

}  // namespace

void note_frame_shown() {
  // g_shown never goes back to false, so later calls skip the lock.
  if (g_shown.load(std::memory_order_acquire)) return;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Storing under g_mutex means a waiter that has just checked g_shown while holding the lock
    // cannot miss the notify below.
    g_shown.store(true, std::memory_order_release);
  }
  g_shown_cv.notify_all();
}

bool frame_shown() { return g_shown.load(std::memory_order_acquire); }

void wait_first_frame(std::chrono::milliseconds limit, const std::atomic<bool>& cancel) {
  const auto end = std::chrono::steady_clock::now() + limit;
  std::unique_lock<std::mutex> lock(g_mutex);
  while (!g_shown.load(std::memory_order_acquire) && !cancel.load() && any_window()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) return;
    // Each wait lasts at most 5 ms, because cancel and the window count never notify and must be
    // checked again.
    g_shown_cv.wait_for(lock, std::min<std::chrono::steady_clock::duration>(end - now, std::chrono::milliseconds(5)));
  }
}

}  // namespace plat::detail
