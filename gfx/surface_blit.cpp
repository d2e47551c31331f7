// Draws from a surface: between two surfaces through the display's blitter
// (copies, keyed copies and stretches), everything else through the
// software path of the image layer.
#include <cmath>

#include "gfx/surface.h"
#include "gfx/surface_retry.h"

using gfx_detail::ddRetry;

namespace {

// The source rectangle (null: the whole source) held to the source bounds.
bool sourceRect(gSurfDxdCTy* src, const imgRect* rect, imgRect& out) {
  // A null rectangle stands for the whole source and is taken only when the source has pels. A
  // given rectangle is cut to the source, and the result of rectIntersect decides whether anything
  // is left to draw.
  const imgRect bounds{0, 0, src->width, src->height};
  if (!rect) {
    out = bounds;
    return out.w > 0 && out.h > 0;
  }
  return rectIntersect(&out, *rect, bounds) != 0;
}

// One blit of src's rectangle s into d of target, keyed when asked, in the
// retry loop (the source is restored first, then the target).
int32_t blit(gSurfDxdCTy* target, gSurfDxdCTy* src, const plat::Rect& d, const plat::Rect& s, unsigned flags) {
  // Both surfaces are unlocked first, so the display blit never runs on a locked surface.
  src->Unlock();
  target->Unlock();
  // A missing surface comes back as a loss code, not as a fallback code, so callers draw nothing
  // and never reach the software path.
  if (!src->surface || !target->surface) return plat::DDERR_SURFACELOST;
  // With fallback on, E_NOTIMPL and DDERR_NOSTRETCHHW come back unreported, so the caller can hand
  // the draw to the software path.
  return ddRetry({src, target}, [&] { return target->surface->blt(&d, src->surface, &s, flags); }, true);
}

}  // namespace

void gSurfDxdCTy::Draw(imgCTy* target, int x, int y, const imgRect* rect) {
  // Only an image whose storage kind is marked as a surface is cast and blitted.
  if (target && target->storageKind == img_STORE_SURFACE) {
    BltTo(static_cast<gSurfDxdCTy*>(target), x, y, rect);
    return;
  }
  imgCTy::Draw(target, x, y, rect);
}

void gSurfDxdCTy::BltTo(gSurfDxdCTy* target, int x, int y, const imgRect* rect) {
  if (!target) return;
  imgRect r;
  if (!sourceRect(this, rect, r)) return;
  // Source and destination are both given as left, top, right, bottom. For example, x 10, y 20 and
  // r {4, 2, 8, 6} give d {14, 22, 22, 28} and s {4, 2, 12, 8}.
  const plat::Rect d{x + r.x, y + r.y, x + r.x + r.w, y + r.y + r.h};
  const plat::Rect s{r.x, r.y, r.x + r.w, r.y + r.h};
  const int32_t res = blit(target, this, d, s, hasColorKey ? plat::DDBLT_KEYSRC : 0u);
  // The fallback gets the clipped rectangle and default draw parameters.
  if (res == plat::E_NOTIMPL || res == plat::DDERR_NOSTRETCHHW) {
    imgDrawPrm prm;
    imgCTy::DrawEx(target, x, y, &r, &prm);
  }
}

void gSurfDxdCTy::BltToEx(gSurfDxdCTy* target, int x, int y, const imgRect* rect, const imgDrawPrm* prm) {
  if (!target) return;
  const imgDrawPrm plain;
  if (!prm) prm = &plain;
  int32_t res;
  // When stretched, the scaled bounds only stand in for a missing rectangle. A given rectangle is
  // the destination, offset by x and y, and the whole surface is the source. For example, bounds
  // 64 by 32 with sx 2 and sy 0.5 become 128 by 16.
  if (prm->mode == dm_STRETCH || prm->stretch) {
    imgRect b;
    GetBounds(&b);
    b.x = int(b.x * prm->sx);
    b.w = int(b.w * prm->sx);
    b.y = int(b.y * prm->sy);
    b.h = int(b.h * prm->sy);
    const imgRect r = rect ? *rect : b;
    if (r.w <= 0 || r.h <= 0 || width <= 0 || height <= 0) return;
    const plat::Rect d{x + r.x, y + r.y, x + r.x + r.w, y + r.y + r.h};
    const plat::Rect s{0, 0, width, height};
    res = blit(target, this, d, s, hasColorKey ? plat::DDBLT_KEYSRC : 0u);
  } else {
    imgRect r;
    if (!sourceRect(this, rect, r)) return;
    const plat::Rect d{x + r.x, y + r.y, x + r.x + r.w, y + r.y + r.h};
    const plat::Rect s{r.x, r.y, r.x + r.w, r.y + r.h};
    res = blit(target, this, d, s, hasColorKey ? plat::DDBLT_KEYSRC : 0u);
  }
  // The software path gets the caller's own rectangle and parameters, not the scaled or clipped
  // ones.
  if (res == plat::E_NOTIMPL || res == plat::DDERR_NOSTRETCHHW) imgCTy::DrawEx(target, x, y, rect, prm);
}

void gSurfDxdCTy::DrawEx(imgCTy* target, int x, int y, const imgRect* rect, const imgDrawPrm* prm) {
  const imgDrawPrm plain;
  if (!prm) prm = &plain;
  if (!target) return;
  const bool stretched = prm->mode == dm_STRETCH || prm->stretch;
  // Non-finite or non-positive scales are reported before any scaling, so the int conversions
  // below only see finite products.
  if (stretched && !(std::isfinite(prm->sx) && std::isfinite(prm->sy) && prm->sx > 0 && prm->sy > 0)) {
    errDebugOnRetry(errReportCode(errCODE_BAD_ARGUMENT));
    return;
  }
  imgRect b;
  GetBounds(&b);
  if (stretched) {
    b.x = int(b.x * prm->sx);
    b.w = int(b.w * prm->sx);
    b.y = int(b.y * prm->sy);
    b.h = int(b.h * prm->sy);
  }
  if (target->storageKind == img_STORE_SURFACE) {
    auto* t = static_cast<gSurfDxdCTy*>(target);
    // Copy and alpha draws that are not stretched go straight to the blitter.
    if ((prm->mode == dm_COPY || prm->mode == dm_ALPHA) && !prm->stretch) {
      BltToEx(t, x, y, rect, prm);
      return;
    }
    if (prm->mode == dm_STRETCH || prm->mode == dm_COPY || prm->mode == dm_ALPHA) {
      // A stretched draw reaches the blitter only when it is unkeyed and its rectangle is null or
      // equals the scaled bounds. Anything else, such as a keyed stretch, goes to the software
      // path.
      const bool exact = !rect || (rect->x == b.x && rect->y == b.y && rect->w == b.w && rect->h == b.h);
      if (!hasColorKey && exact) {
        BltToEx(t, x, y, rect, prm);
        return;
      }
    }
  }
  imgCTy::DrawEx(target, x, y, rect, prm);
}
