// Cursor display counter.
#include "platform/cursor.h"

#include <atomic>

namespace plat {
namespace {
std::atomic<int> g_count{0};
}

int show_cursor(bool show) { return show ? ++g_count : --g_count; }
int cursor_count() { return g_count.load(); }
bool cursor_visible() { return g_count.load() >= 0; }
void set_cursor_count(int count) { g_count = count; }

}  // namespace plat
