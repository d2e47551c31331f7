// Mouse cursor display counter, in the manner of ShowCursor: every show
// raises the counter by one, every hide lowers it; the cursor is visible
// while the counter is 0 or more. The counter starts at 0. The window layer
// applies the visibility to the real cursor; here it is the plain counter.
#pragma once

namespace plat {

// Raises (show) or lowers (hide) the display counter and returns its new value.
int show_cursor(bool show);
// Current counter value and visibility, without changing them.
int cursor_count();
bool cursor_visible();
// Test hook: sets the counter to a value.
void set_cursor_count(int count);

}  // namespace plat
