// The frame-rate line: frames per second over the last 11 frames, the time
// they took and the video memory in use, drawn at a point of the back
// buffer every frame.
#include <cstdio>

#include "gfx/device.h"
#include "gfx/screen.h"
#include "platform/clock.h"

namespace {
unsigned g_frames = 0;
uint32_t g_last = 0;
char g_text[260] = "";
}  // namespace

const char* grFpsText() { return g_text; }

void grFpsReset() {
  g_frames = 0;
  g_last = 0;
  g_text[0] = 0;
}

void grDrawFps(int x, int y) {
  if (g_frames == 0) g_last = plat::time_ms();
  if (g_frames > 10) {
    const uint32_t now = plat::time_ms();
    const uint32_t elapsed = now - g_last;
    g_last = now;
    if (elapsed != 0) {
      plat::DeviceCaps caps;
      if (gDirectDraw) gDirectDraw->get_caps(caps);
      const unsigned f = unsigned(uint64_t(g_frames) * 10000u / elapsed);
      std::snprintf(g_text, sizeof g_text, " %3d %5d.%1d  V_M = %d", int(elapsed / 10), int(f / 10), int(f % 10),
                    int(caps.vid_mem_total - caps.vid_mem_free));
    }
    g_frames = 0;
  }
  grTextOut(x, y, "%s", g_text);
  ++g_frames;
}
