// The graphics device gDDCTy: display device and cooperative level, display
// mode or window size, the primary surface and the back buffer, present.
#include "gfx/device.h"

#include "base/err.h"

gDDCTy::~gDDCTy() {
  delete backBuffer;
  delete primary;
}

void gDDCTy::SetHwnd(plat::Hwnd window) { hwnd = window; }

void gDDCTy::Create() {
  const unsigned level = (flags & grFLAG_FULL_SCREEN)
                             ? plat::DDSCL_FULLSCREEN | plat::DDSCL_EXCLUSIVE | plat::DDSCL_ALLOWMODEX
                             : plat::DDSCL_NORMAL;
  if (!directDraw) {
    if (int32_t r = plat::DisplayDevice::create(directDraw); r != plat::DD_OK || !directDraw) {
      directDraw.reset();
      errDebugOnRetry(errReportCode(r != plat::DD_OK ? r : plat::DDERR_GENERIC));
      return;
    }
  } else if (level == coopLevel) {
    return;
  }
  // The level follows the full-screen flag of every mode change, so that a
  // switch between windowed and full screen gets the level it needs.
  coopLevel = level;
  if (int32_t r = directDraw->set_cooperative_level(hwnd, level); r != plat::DD_OK) errDebugOnRetry(errReportCode(r));
  gDirectDraw = directDraw.get();
}

void gDDCTy::SetMode(int width, int height, int bitsPerPel, int refreshRate, int newFlags) {
  (void)refreshRate;  // the display's default rate
  if (newFlags & grFLAG_FLIP) newFlags |= grFLAG_FULL_SCREEN;
  if ((flags & grFLAG_FULL_SCREEN) && !(newFlags & grFLAG_FULL_SCREEN)) {
    ReleaseSurfaces();
  } else {
    delete backBuffer;
    backBuffer = nullptr;
    delete primary;
    primary = nullptr;
  }
  flags = newFlags;
  screenRect = {0, 0, width, height};
  Create();
  if (!directDraw) return;
  if (flags & grFLAG_FULL_SCREEN) {
    if (int32_t r = directDraw->set_display_mode(width, height, bitsPerPel); r != plat::DD_OK)
      errDebugOnRetry(errReportCode(r));
  } else if (!plat::set_client_size(hwnd, width, height)) {
    errDebugOnRetry(errReport(errLEVEL_ERROR, "Can't set the window's client size to %d x %d", width, height));
  }
  CreateSurfaces();
  // The windowed primary takes display coordinates clipped to the window's
  // client area, so no clipper object is needed.
}

void gDDCTy::CreateSurfaces() {
  const int w = screenRect.w, h = screenRect.h;
  primary = new gSurfDxdCTy();
  if ((flags & grFLAG_FULL_SCREEN) && (flags & grFLAG_FLIP)) {
    primary->CreatePrimary(w, h, 2);
    backBuffer = primary->GetBackBuffer();
  } else {
    primary->CreatePrimary(w, h, 0);
    backBuffer = new gSurfDxdCTy();
    if (flags & grFLAG_VIDEO_MEMORY) {
      bool made = false;
      errTRY {
        backBuffer->CreateOffscreen(w, h, 1);
        made = true;
      }
      errCATCH(e) {
        errRESET();
      }
      if (!made) {
        delete backBuffer;
        backBuffer = new gSurfDxdCTy();
        errTRY {
          backBuffer->CreateOffscreen(w, h, 0);
        }
        errCATCH(e) {
          errRethrow();
        }
      }
    } else {
      backBuffer->CreateOffscreen(w, h, 0);
    }
  }
  backBuffer->FillAll(0);
}

void gDDCTy::ReleaseSurfaces() {
  if ((flags & grFLAG_FULL_SCREEN) && directDraw) {
    if (int32_t r = directDraw->restore_display_mode(); r != plat::DD_OK) errDebugOnRetry(errReportCode(r));
  }
  delete backBuffer;  // a flip chain's back buffer belongs to the primary: delete it first
  backBuffer = nullptr;
  delete primary;
  primary = nullptr;
}

void gDDCTy::Release() {
  ReleaseSurfaces();
  directDraw.reset();
  coopLevel = 0;
  if (gDirectDraw) gDirectDraw = nullptr;
}

void gDDCTy::Present() {
  if (!primary || !backBuffer) return;
  if (flags & grFLAG_FLIP) {
    primary->Flip();
    return;
  }
  plat::Point origin{0, 0};
  if (!(flags & grFLAG_FULL_SCREEN)) plat::client_to_screen(hwnd, origin);
  const imgRect all{0, 0, backBuffer->width, backBuffer->height};
  backBuffer->Draw(primary, origin.x, origin.y, &all);
}
