// The window layer's name for the cursor display counter (one counter for
// the whole process, shared with the error box).
#include "platform/cursor.h"
#include "platform/window.h"

namespace plat {

int show_cursor_count(bool show) { return show_cursor(show); }

}  // namespace plat
