// blitInstall: the blitter's back ends put into the image layer's slots.
#include <mutex>

#include "blit/alpha_draw.h"
#include "blit/blit.h"
#include "blit/rle8_draw.h"
#include "gfx/img_alpha_draw.h"
#include "gfx/img_drawex.h"

namespace {

// Serialises the installs; a slot is only written when it holds something
// else, so once installed, a later call only reads, also while other
// threads draw.
std::mutex gInstallLock;

template <class Fn>
void put(Fn (*get)(), void (*set)(Fn), Fn fn) {
  if (get() != fn) set(fn);
}

}  // namespace

void blitInstall() {
  std::lock_guard<std::mutex> hold(gInstallLock);
  put(&imgGetDrawExHook, &imgSetDrawExHook, &blitDrawEx);
  put(&imgGetAlphaRunsHook, &imgSetAlphaRunsHook, &blit::blitAlphaRunsDraw);
  put(&imgGetRle8RowsHook, &imgSetRle8RowsHook, &blit::blitRle8Rows);
}
