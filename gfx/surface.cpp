// Device surfaces as images: creation, lock and unlock, colour fill, colour
// key, device contexts, flip, and the restore after a loss.
#include "gfx/surface.h"

#include "base/err.h"
#include "gfx/device.h"
#include "gfx/surface_retry.h"

using gfx_detail::ddRetry;

// Sixteen-bit formats are told apart by the green mask: 0x07E0 holds six green bits (R5G6B5),
// 0x03E0 five (X1R5G5B5); any other mask or depth gives pel_FMT_NONE.
int pelKindFromDDPixelFormat(const plat::PixelFormat& f) {
  switch (f.bits) {
    case 32:
      return pel_FMT_X8R8G8B8;
    case 24:
      return pel_FMT_R8G8B8;
    case 16:
      if (f.green_mask == 0x07E0) return pel_FMT_R5G6B5;
      if (f.green_mask == 0x03E0) return pel_FMT_X1R5G5B5;
      return pel_FMT_NONE;
    default:
      return pel_FMT_NONE;
  }
}

gSurfDxdCTy::gSurfDxdCTy() { storageKind = img_STORE_SURFACE; }

// FreeBuffer unlocks and releases the surface only when this object owns it.
gSurfDxdCTy::~gSurfDxdCTy() { gSurfDxdCTy::FreeBuffer(); }

// ---- creation ----------------------------------------------------------------

void gSurfDxdCTy::TakePelKind() {
  if (!surface) return;
  plat::PixelFormat f;
  // On failure the report is made and the current pel kind stays.
  if (int32_t r = surface->get_pixel_format(f); r != plat::DD_OK) {
    errDebugOnRetry(errReportCode(r));
    return;
  }
  pelFmt.kind = pelKindFromDDPixelFormat(f);
}

// Creates the surface; a failure is reported, and a missing surface is
// reported as not available as well (a report inside a TRY frame unwinds).
bool gSurfDxdCTy::CreateSurface(const plat::SurfaceDesc& desc) {
  // Without gDirectDraw nothing is created and the report is not-created.
  if (!gDirectDraw) {
    errDebugOnRetry(errReportCode(errCODE_NOT_CREATED));
    return false;
  }
  plat::Surface* made = nullptr;
  const int32_t r = gDirectDraw->create_surface(desc, &made);
  // A failing call is reported but the result is still checked, so a null surface gets the second
  // report.
  if (r != plat::DD_OK) errDebugOnRetry(errReportCode(r));
  if (!made) {
    errDebugOnRetry(errReportCode(plat::DDERR_CURRENTLYNOTAVAIL));
    return false;
  }
  surface = made;
  ownsSurface = 1;
  return true;
}

void gSurfDxdCTy::SetSize(int w, int h, const imgPelFmt* fmt) {
  FreeBuffer();
  imgCTy::SetSize(w, h, fmt);
  // The given format is taken first; TakePelKind then sets the kind from the surface actually
  // made.
  if (fmt) pelFmt.Assign(*fmt);
  // The base size is already set, so a refused size leaves width and height but no surface.
  if (w <= 0 || h <= 0) {
    errDebugOnRetry(errReportCode(errCODE_BAD_ARGUMENT));
    return;
  }
  plat::SurfaceDesc d;
  d.caps = plat::DDSCAPS_OFFSCREENPLAIN | plat::DDSCAPS_VIDEOMEMORY;
  d.width = w;
  d.height = h;
  if (CreateSurface(d)) TakePelKind();
}

void gSurfDxdCTy::CreateOffscreen(int w, int h, int inVideoMemory) {
  FreeBuffer();
  imgCTy::SetSize(w, h, nullptr);
  if (w <= 0 || h <= 0) {
    errDebugOnRetry(errReportCode(errCODE_BAD_ARGUMENT));
    return;
  }
  plat::SurfaceDesc d;
  d.caps = plat::DDSCAPS_OFFSCREENPLAIN | (inVideoMemory ? plat::DDSCAPS_VIDEOMEMORY : plat::DDSCAPS_SYSTEMMEMORY);
  d.width = w;
  d.height = h;
  if (CreateSurface(d)) TakePelKind();
}

void gSurfDxdCTy::CreatePrimary(int w, int h, int backBufferCount) {
  FreeBuffer();
  imgCTy::SetSize(w, h, nullptr);
  // Set before creation; Fill then uses rectangles unclipped on the primary.
  isPrimary = 1;
  plat::SurfaceDesc d;
  d.caps = plat::DDSCAPS_PRIMARYSURFACE;
  if (backBufferCount > 0) {
    d.caps |= plat::DDSCAPS_FLIP | plat::DDSCAPS_COMPLEX;
    d.back_buffer_count = backBufferCount;
  }
  bool made = false;
  // Video memory first inside a TRY frame; a report raised there is caught and reset, and d, still
  // naming no memory kind, is then tried in system memory.
  errTRY {
    plat::SurfaceDesc v = d;
    v.caps |= plat::DDSCAPS_VIDEOMEMORY;
    made = CreateSurface(v);
  }
  errCATCH(e) {
    errRESET();
  }
  if (!made) {
    d.caps |= plat::DDSCAPS_SYSTEMMEMORY;
    made = CreateSurface(d);
  }
  if (made) TakePelKind();
}

gSurfDxdCTy* gSurfDxdCTy::GetBackBuffer() {
  // The caller owns the returned object; it borrows the attached surface (ownsSurface 0), so
  // freeing it does not release the back buffer. A failed query leaves its surface null.
  auto* back = new gSurfDxdCTy();
  plat::Surface* attached = nullptr;
  ddRetry({this}, [&] { return surface ? surface->attached_surface(&attached) : plat::DDERR_SURFACELOST; });
  back->surface = attached;
  back->pelFmt.Assign(pelFmt);
  back->width = width;
  back->height = height;
  back->ownsSurface = 0;
  back->isPrimary = 0;
  return back;
}

// ---- image slots ---------------------------------------------------------------

void gSurfDxdCTy::FreeBuffer() {
  Unlock();
  if (surface && ownsSurface) surface->release();
  surface = nullptr;
}

imgCTy* gSurfDxdCTy::Clone() {
  errDebugOnRetry(errRaise(errLEVEL_ERROR, plat::DDERR_CURRENTLYNOTAVAIL, nullptr, "Support is currently not available.",
                           __FILE__, __LINE__));
  return nullptr;
}

imgRect* gSurfDxdCTy::GetBounds(imgRect* out) {
  *out = {0, 0, width, height};
  return out;
}

void gSurfDxdCTy::Lock(const imgRect* rect, int mode) {
  // Locks do not nest: Lock while already locked does nothing.
  if (data) return;
  imgCTy::Lock(rect, mode);
  if (!surface) return;
  plat::LockedPels lp;
  if (ddRetry({this}, [&] { return surface->lock(lp); }) != plat::DD_OK || !lp.bits) return;
  const int bpp = pelBytes(pelFmt.kind);
  // The lock rectangle must lie inside the locked surface and its pel size must match; otherwise
  // the surface is unlocked and data stays null.
  if (lockRect.x < 0 || lockRect.y < 0 || lockRect.w < 0 || lockRect.h < 0 || lockRect.x + lockRect.w > lp.width ||
      lockRect.y + lockRect.h > lp.height || pelBytes(lp.pel_kind) != bpp) {
    surface->unlock();
    errDebugOnRetry(errReportCode(errCODE_BAD_RANGE));
    return;
  }
  // data points at the rectangle's corner and pitch turns from bytes into pels: 4 bytes, pitch
  // 3200, corner (10, 5) give offset 16040 and pitch 800.
  data = lp.bits + int64_t(lockRect.x) * bpp + int64_t(lockRect.y) * lp.pitch;
  pitch = lp.pitch / bpp;
}

void gSurfDxdCTy::Unlock() {
  if (!data) return;
  // data is cleared before the call so the image counts as unlocked even when the unlock fails; a
  // lost surface is not reported.
  data = nullptr;
  if (!surface) return;
  const int32_t r = surface->unlock();
  if (r != plat::DD_OK && r != plat::DDERR_SURFACELOST) errDebugOnRetry(errReportCode(r));
}

void gSurfDxdCTy::Fill(uint32_t pel, const imgRect* rect) {
  Unlock();
  if (!surface) return;
  plat::Rect dst{0, 0, 0, 0};
  const plat::Rect* dp = nullptr;
  if (rect) {
    imgRect r = *rect;
    // A non-primary rectangle is cut to the surface; a primary one is used as given; a null
    // rectangle fills the whole surface.
    if (!isPrimary && !rectIntersect(&r, *rect, imgRect{0, 0, width, height})) return;
    if (r.w <= 0 || r.h <= 0) return;
    dst = {r.x, r.y, r.x + r.w, r.y + r.h};
    dp = &dst;
  }
  ddRetry({this}, [&] { return surface->color_fill(dp, pel); });
}

void gSurfDxdCTy::SetColorKey(uint32_t pel) {
  imgCTy::SetColorKey(pel);
  if (!surface) return;
  // Only DDERR_WASSTILLDRAWING is retried, up to the retry limit; any other error is reported
  // once.
  for (int attempt = 0; attempt < gfx_detail::kSurfaceRetryLimit; ++attempt) {
    const int32_t r = surface->set_color_key(pel, pel);
    if (r == plat::DD_OK) return;
    if (r == plat::DDERR_WASSTILLDRAWING) continue;
    errDebugOnRetry(errReportCode(r));
    return;
  }
}

void gSurfDxdCTy::SetColorKeyRGB(const uint8_t* colour) {
  imgCTy::SetColorKeyRGB(colour);
  SetColorKey(keyPel);
}

void gSurfDxdCTy::DrawMirrorH(imgCTy*, int, int, imgRect*) {}

// ---- device context and flip -------------------------------------------------------

plat::TextDC* gSurfDxdCTy::GetDC() {
  Unlock();
  if (!surface) return nullptr;
  plat::TextDC* dc = nullptr;
  if (ddRetry({this}, [&] { return surface->get_dc(&dc); }) != plat::DD_OK) return nullptr;
  // The viewport origin is reset to (0, 0) on every returned context.
  plat::set_viewport_org(dc, 0, 0);
  return dc;
}

void gSurfDxdCTy::ReleaseDC(plat::TextDC* dc) {
  Unlock();
  if (!dc || !surface) return;
  ddRetry({this}, [&] { return surface->release_dc(dc); });
}

void gSurfDxdCTy::Flip() {
  if (!surface) return;
  ddRetry({this}, [&] { return surface->flip(); });
}

// ---- loss ------------------------------------------------------------------------

int gSurfDxdCTy::Recreate() {
  if (!surface) return 0;
  plat::SurfaceDesc old;
  if (int32_t r = surface->get_desc(old); r != plat::DD_OK) errDebugOnRetry(errReportCode(r));
  // The old surface goes first; on any failure below this object is left with no surface.
  if (ownsSurface) surface->release();
  surface = nullptr;
  plat::SurfaceDesc d;
  d.caps = old.caps;
  d.width = old.width;
  d.height = old.height;
  for (;;) {
    plat::Surface* made = nullptr;
    const int32_t r = gDirectDraw ? gDirectDraw->create_surface(d, &made) : plat::DDERR_GENERIC;
    // Out of video memory steps down from local to non-local video memory, then to system memory,
    // where the fallback ends: a LOCALVIDMEM request may be tried three times in all.
    if (r == plat::DDERR_OUTOFVIDEOMEMORY && !(d.caps & plat::DDSCAPS_SYSTEMMEMORY)) {
      if (d.caps & plat::DDSCAPS_LOCALVIDMEM) {
        d.caps = (d.caps & ~plat::DDSCAPS_LOCALVIDMEM) | plat::DDSCAPS_NONLOCALVIDMEM;
      } else {
        // Non-local video memory, or no memory kind named: system memory.
        d.caps = (d.caps & ~(plat::DDSCAPS_VIDEOMEMORY | plat::DDSCAPS_NONLOCALVIDMEM)) | plat::DDSCAPS_SYSTEMMEMORY;
      }
      continue;
    }
    if (r != plat::DD_OK) {
      errDebugOnRetry(errReportCode(r));
      return 0;
    }
    if (!made) {
      errDebugOnRetry(errReportCode(plat::DDERR_CURRENTLYNOTAVAIL));
      return 0;
    }
    surface = made;
    ownsSurface = 1;
    return 1;
  }
}

int gSurfDxdCTy::Restore() {
  if (!surface) return 0;
  if (surface->is_lost() == plat::DD_OK) return 1;
  // A lock of the lost surface is forgotten and taken again at the end.
  const bool wasLocked = data != nullptr;
  const imgRect keepRect = lockRect;
  const int keepMode = lockMode;
  data = nullptr;
  for (int attempt = 0;; ++attempt) {
    const int32_t r = surface->restore();
    if (r == plat::DD_OK) break;
    // An implicitly created surface, such as an attached back buffer, comes back with its primary:
    // that is restored, then this surface is checked again.
    if (r == plat::DDERR_IMPLICITLYCREATED) {
      if (gDevice && gDevice->primary && gDevice->primary != this) gDevice->primary->Restore();
      if (surface->is_lost() != plat::DD_OK) return 0;
      break;
    }
    // A primary is not recreated; any other surface is built anew with the same description.
    if (r == plat::DDERR_OUTOFVIDEOMEMORY || r == plat::DDERR_WRONGMODE) {
      if (isPrimary) return 0;
      if (!Recreate()) return 0;
      break;
    }
    errDebugOnRetry(errReportCode(r));
    if (attempt >= 2) return 0;  // a restore that keeps failing ends here
  }
  // After the restore the pel kind is read again; a keyed surface is filled with its key pel, so
  // it shows nothing until redrawn, and the key is set once more.
  if (surface->locked()) surface->unlock();
  TakePelKind();
  if (hasColorKey) {
    FillAll(keyPel);
    SetColorKey(keyPel);
  }
  // Recorded content: none is recorded (kind 0), so the pels stay as the
  // display leaves them; the owner redraws.
  if (wasLocked) Lock(&keepRect, keepMode);
  return 1;
}
