// The retry loop shared by the surface operations (see gfx/surface.h).
#pragma once
#include <cstdint>
#include <initializer_list>

#include "base/err.h"
#include "gfx/surface.h"

namespace gfx_detail {

// Attempts before a loop that makes no progress gives up (reported).
constexpr int kSurfaceRetryLimit = 10000;

// Runs call() until it succeeds. restore: the surfaces to restore after a
// loss, in order. fallback: codes handed back to the caller without a
// report (a blit then takes the software path). Returns DD_OK, the fallback
// code, or the failing code when the operation gave up.
template <class Call>
int32_t ddRetry(std::initializer_list<gSurfDxdCTy*> restore, Call&& call, bool fallback = false) {
  int32_t r = plat::DD_OK;
  for (int attempt = 0; attempt < kSurfaceRetryLimit; ++attempt) {
    r = call();
    if (r == plat::DD_OK) return r;
    if (r == plat::DDERR_WASSTILLDRAWING) continue;
    if (fallback && (r == plat::E_NOTIMPL || r == plat::DDERR_NOSTRETCHHW)) return r;
    bool lost = r == plat::DDERR_SURFACELOST;
    if (!lost) {
      errDebugOnRetry(errReportCode(r));
      // A restore only helps a surface that is lost.
      for (gSurfDxdCTy* s : restore)
        if (s && s->surface && s->surface->is_lost() == plat::DDERR_SURFACELOST) lost = true;
      if (!lost) return r;
    }
    for (gSurfDxdCTy* s : restore)
      if (s && !s->Restore()) return r;
  }
  errDebugOnRetry(errReportCode(r));
  return r;
}

}  // namespace gfx_detail
