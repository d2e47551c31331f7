// PROVISIONAL graphics front, windowed only: the display device with its
// primary surface (the window's client area, sized to the mode) and no back
// buffer; "filling the back buffer" fills the window itself. Full-screen
// and flip flags are taken as windowed, the dirty grid stays inactive and
// the application's present does nothing. The graphics library replaces
// this file with the real device.
#include <memory>
#include <ostream>

#include "app/gfx_front.h"
#include "orvik/log.h"
#include "platform/display.h"

gDDCTy* gDevice = nullptr;
plat::DisplayDevice* gDirectDraw = nullptr;
int fpsSwitch = 0;

namespace {
std::unique_ptr<plat::DisplayDevice> gDisplay;
plat::Surface* gPrimary = nullptr;
plat::Hwnd gWindow = nullptr;
int gWidth = 0, gHeight = 0, gBits = 0;

void releasePrimary() {
  if (gPrimary) gPrimary->release();
  gPrimary = nullptr;
}
}  // namespace

int grInit(plat::Hwnd window, int modeFlags, int width, int height, int bitsPerPel) {
  if (!gDisplay) {
    orvik::log_warning().entry() << "graphics: provisional front, windowed, nothing but a black window" << std::endl;
    if (plat::DisplayDevice::create(gDisplay) != plat::DD_OK) gDisplay.reset();
  }
  gWindow = window;
  if (gDisplay && gDisplay->set_cooperative_level(window, plat::DDSCL_NORMAL) != plat::DD_OK) gDisplay.reset();
  gDirectDraw = gDisplay.get();
  grSetMode(modeFlags, width, height, bitsPerPel);
  return 0;
}

int grSetMode(int modeFlags, int width, int height, int bitsPerPel) {
  gWidth = width;
  gHeight = height;
  gBits = bitsPerPel ? bitsPerPel : 16;
  releasePrimary();
  if (gDisplay && gWindow) {
    int cw = 0, ch = 0;
    if (!plat::get_client_size(gWindow, cw, ch) || cw != width || ch != height)
      plat::set_client_size(gWindow, width, height);
    plat::SurfaceDesc desc;
    desc.caps = plat::DDSCAPS_PRIMARYSURFACE;
    if (gDisplay->create_surface(desc, &gPrimary) != plat::DD_OK) gPrimary = nullptr;
    if (gPrimary) gPrimary->color_fill(nullptr, 0);
  }
  return 1;
}

void grShutdown() {
  releasePrimary();
  gDisplay.reset();
  gDirectDraw = nullptr;
  gWindow = nullptr;
}

void grPresent() {}
int grDeviceFlags() { return 0; }
int grScreenWidth() { return gWidth; }
int grScreenHeight() { return gHeight; }
int grScreenBitsPerPel() { return gBits; }

void dirtyInit() {}
int dirtySetup() { return 1; }
void dirtyShutdown() {}
bool dirtyIsActive() { return false; }
int dirtyAddXYWH(int, int, int, int) { return 1; }
void appPresent() {}

void grFillBackBuffer(uint32_t pel) {
  if (gPrimary) gPrimary->color_fill(nullptr, pel);
}
