// PROVISIONAL graphics front: no display device yet. grInit and grSetMode
// only keep the screen's size; there is no back buffer, the dirty grid stays
// inactive and presenting does nothing. The graphics library replaces this
// file with the real device.
#include <cstdio>

#include "app/gfx_front.h"
#include "orvik/log.h"

gDDCTy* gDevice = nullptr;
plat::DisplayDevice* gDirectDraw = nullptr;
int fpsSwitch = 0;

namespace {
int gWidth = 0, gHeight = 0, gBits = 0;
bool gNoted = false;
}  // namespace

int grInit(plat::Hwnd window, int modeFlags, int width, int height, int bitsPerPel) {
  if (!gNoted) {
    gNoted = true;
    orvik::log_warning().entry() << "graphics: no display device in this build; nothing is drawn" << std::endl;
  }
  grSetMode(modeFlags, width, height, bitsPerPel);
  return 0;
}

int grSetMode(int modeFlags, int width, int height, int bitsPerPel) {
  gWidth = width;
  gHeight = height;
  gBits = bitsPerPel ? bitsPerPel : 16;
  return 1;
}

void grShutdown() {}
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

void grFillBackBuffer(uint32_t) {}
