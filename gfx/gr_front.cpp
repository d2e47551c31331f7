// The procedural graphics front: the one device in gDevice, the screen's
// size and pel format, colour packing and text onto the back buffer.
#include <cstdarg>
#include <cstdio>

#include "base/err.h"
#include "base/errtext.h"
#include "gfx/device.h"

gDDCTy* gDevice = nullptr;
plat::DisplayDevice* gDirectDraw = nullptr;
int grInitialised = 0;
int screenWidth = 0;
int screenHeight = 0;
// R5G6B5 before any mode is set: shifts 11, 5 and 0, losses 3, 2 and 3.
grScreenFormat screenFormat = {16, 2, 0xF800, 0x07E0, 0x001F, 11, 5, 0, 3, 2, 3};
uint32_t grTextColor = 0x00FFFFFF;

void* grGetOwnerWindow() { return gDevice ? static_cast<void*>(gDevice->hwnd) : nullptr; }

int grInit(plat::Hwnd hwnd, int flags, int width, int height, int bitsPerPel) {
  // A second grInit reuses the existing device and only rebinds its window and mode. grInit
  // returns 0 even when grSetMode fails.
  if (!gDevice) gDevice = new gDDCTy();
  errAddTexts(errDirectDrawTexts());
  const ErrBoxHooks hooks{grGetOwnerWindow, doNothing, doNothing, doNothing, nullptr};
  errSetBoxHooks(&hooks);
  gDevice->SetHwnd(hwnd);
  grSetMode(flags, width, height, bitsPerPel);
  grInitialised = 1;
  return 0;
}

int grSetMode(int flags, int width, int height, int bitsPerPel) {
  if (!gDevice) {
    errDebugOnRetry(errReportCode(errCODE_NOT_CREATED));
    return 0;
  }
  gDevice->SetMode(width, height, bitsPerPel, 0, flags);
  // The format is read after SetMode so that the new primary surface is the one queried.
  grSetScreenFormat(bitsPerPel);
  grTextColor = 0x00FFFFFF;
  screenWidth = width;
  screenHeight = height;
  return 1;
}

void grShutdown() {
  if (!grInitialised) return;
  if (gDevice) {
    gDevice->Release();
    delete gDevice;
    gDevice = nullptr;
  }
  grInitialised = 0;
}

void grPresent() {
  if (gDevice) gDevice->Present();
}

namespace {
// Gives 0 for a zero mask as well as for a mask whose bit 0 is set.
int trailingZeros(uint32_t m) {
  int n = 0;
  while (m && !(m & 1u)) {
    m >>= 1;
    ++n;
  }
  return n;
}
// Left shifts that bring the top bit of the shifted-down mask to bit 7.
int lossOf(uint32_t m) {
  // For 0x07E0 the mask shifts down to 0x3F, and two left shifts reach bit 7, giving a loss of 2.
  // For 0xF800 the loss is 3, and a zero mask gives 8.
  m >>= trailingZeros(m);
  if (!m) return 8;
  int n = 0;
  while (!(m & 0x80u) && n < 8) {
    m <<= 1;
    ++n;
  }
  return n;
}
}  // namespace

void grSetScreenFormat(int bitsPerPel) {
  screenFormat = {16, 2, 0xF800, 0x07E0, 0x001F, 11, 5, 0, 3, 2, 3};
  // For these values the R5G6B5 masks, shifts and losses stay as they are; only the bit count
  // changes.
  if (bitsPerPel != 0 && bitsPerPel != 16) {
    screenFormat.bitsPerPel = bitsPerPel;
  } else if (gDevice && gDevice->primary && gDevice->primary->surface) {
    plat::PixelFormat f;
    if (int32_t r = gDevice->primary->surface->get_pixel_format(f); r != plat::DD_OK) {
      errDebugOnRetry(errReportCode(r));
    } else {
      screenFormat.bitsPerPel = f.bits;
      // Masks are taken from the primary only at 16 bits; other depths keep the R5G6B5 fields.
      if (f.bits == 16) {
        screenFormat.redMask = f.red_mask;
        screenFormat.greenMask = f.green_mask;
        screenFormat.blueMask = f.blue_mask;
        screenFormat.redShift = trailingZeros(f.red_mask);
        screenFormat.greenShift = trailingZeros(f.green_mask);
        screenFormat.blueShift = trailingZeros(f.blue_mask);
        screenFormat.redLoss = lossOf(f.red_mask);
        screenFormat.greenLoss = lossOf(f.green_mask);
        screenFormat.blueLoss = lossOf(f.blue_mask);
      }
    }
  }
  // The byte count rounds the bit count up: 15 bits give 2 bytes and 24 give 3.
  screenFormat.bytesPerPel = (screenFormat.bitsPerPel + 7) / 8;
}

uint32_t grPackScreenColor(uint32_t colorref) {
  // In R5G6B5, 0x00FF8040 gives red (0x40 >> 3) << 11 = 0x4000, green (0x80 >> 2) << 5 = 0x400 and
  // blue 0xFF >> 3 = 0x1F, so 0x441F.
  const uint32_t r = colorref & 0xFF, g = (colorref >> 8) & 0xFF, b = (colorref >> 16) & 0xFF;
  const grScreenFormat& f = screenFormat;
  return ((r >> f.redLoss) << f.redShift) | ((g >> f.greenLoss) << f.greenShift) | ((b >> f.blueLoss) << f.blueShift);
}

void grTextOut(int x, int y, const char* format, ...) {
  char text[128];
  int len = 0;
  text[0] = 0;
  if (format) {
    va_list args;
    va_start(args, format);
    len = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // vsnprintf returns the length the full text would have, so a value above 127 means the text
    // was cut short.
    if (len < 0 || len > 127) return;  // does not fit: nothing is drawn
  }
  // The text is formatted before the device is checked. A null format draws an empty text of
  // length 0.
  if (!gDevice || !gDevice->backBuffer) return;
  plat::TextDC* dc = gDevice->backBuffer->GetDC();
  if (!dc) return;
  plat::set_text_color(dc, grTextColor);
  plat::set_bk_color(dc, 0);
  plat::set_bk_mode(dc, plat::OPAQUE);
  plat::text_out(dc, x, y, text, len);
  gDevice->backBuffer->ReleaseDC(dc);
}
