// The graphics device and its procedural front.
//
// gDDCTy owns the display side: the display device (platform/display.h)
// with its cooperative level, the display mode in full screen or the
// window's client size in windowed mode, the primary surface and the back
// buffer that everything is drawn into, and presenting the back buffer.
// The front (grInit, grSetMode, grShutdown, grPresent, grTextOut,
// grPackScreenColor) keeps the one device in gDevice and the screen's size
// and pel format in globals that the rest of the program reads.
//
//   grInit(hwnd, flags, 800, 600, 16);   // once, at start-up
//   ... draw into gDevice->backBuffer ...
//   grPresent();                         // flip, or blit to the window
//   grSetMode(newFlags, 800, 600, 16);   // mode switches; surfaces are new
//   grShutdown();
#pragma once
#include <cstdint>
#include <memory>

#include "base/rect.h"
#include "gfx/surface.h"
#include "platform/display.h"
#include "platform/window.h"

// Mode flags.
enum : int {
  grFLAG_FULL_SCREEN = 1,  // exclusive full screen with a display mode
  grFLAG_VIDEO_MEMORY = 2, // back buffer in video memory (system memory when there is no room)
  grFLAG_FLIP = 4,         // flip chain of two back buffers; implies full screen
  grFLAG_CLIPPER = 8,      // clip the full-screen primary to the window
};

// The abstract graphics device.
class gCTy {
 public:
  virtual ~gCTy() = default;
  virtual void SetHwnd(plat::Hwnd hwnd) = 0;
  virtual void Release() = 0;
  virtual void SetMode(int width, int height, int bitsPerPel, int refreshRate, int flags) = 0;
  virtual void Present() = 0;
};

// The display-device graphics device.
class gDDCTy : public gCTy {
 public:
  gSurfDxdCTy* primary = nullptr;     // owned
  gSurfDxdCTy* backBuffer = nullptr;  // owned
  plat::Hwnd hwnd = nullptr;
  imgRect screenRect = {0, 0, 0, 0};  // {0, 0, width, height} of the current mode
  int flags = 0;                      // grFLAG_*
  std::unique_ptr<plat::DisplayDevice> directDraw;  // made once by Create
  unsigned coopLevel = 0;             // the cooperative level in force

  gDDCTy() = default;
  ~gDDCTy() override;
  gDDCTy(const gDDCTy&) = delete;
  gDDCTy& operator=(const gDDCTy&) = delete;

  void SetHwnd(plat::Hwnd hwnd) override;
  // ReleaseSurfaces, then the display device goes; gDirectDraw = null.
  void Release() override;
  // Sets the mode: flip adds full screen; leaving full screen restores the
  // desktop's mode; makes new surfaces (the back buffer starts black).
  void SetMode(int width, int height, int bitsPerPel, int refreshRate, int flags) override;
  // Flip chain: Flip; otherwise the whole back buffer to the window's
  // client area (the screen origin in full screen).
  void Present() override;

  // The display device and its cooperative level (nothing when it exists).
  void Create();
  void CreateSurfaces();
  // In full screen the desktop's mode comes back; the surfaces go.
  void ReleaseSurfaces();
};

// The screen's pel format: bits and bytes per pel, and for red, green and
// blue a 16-bit mask, the position of its lowest bit and the loss (8 minus
// the channel's width).
struct grScreenFormat {
  int bitsPerPel;
  int bytesPerPel;
  uint32_t redMask, greenMask, blueMask;
  int redShift, greenShift, blueShift;
  int redLoss, greenLoss, blueLoss;
};

extern gDDCTy* gDevice;                  // the one device, or null
extern plat::DisplayDevice* gDirectDraw; // the display device while it exists, else null
extern int grInitialised;                // set by grInit, cleared by grShutdown
extern int screenWidth;                  // the last size given to grSetMode
extern int screenHeight;
extern grScreenFormat screenFormat;
extern uint32_t grTextColor;             // 0x00BBGGRR; white after every grSetMode

// Creates gDevice when there is none, registers the display error texts,
// installs the error box's owner-window hook, sets the window and the mode.
// Returns 0.
int grInit(plat::Hwnd hwnd, int flags, int width, int height, int bitsPerPel);
// gDevice's SetMode (refresh 0), the screen format, the text colour and the
// screen size. Returns 1 (0 after a report when there is no device).
int grSetMode(int flags, int width, int height, int bitsPerPel);
// When initialised: releases and deletes the device.
void grShutdown();
// gDevice's Present.
void grPresent();
// Fills screenFormat: R5G6B5 masks; bits 0 or 16 take the primary's own
// bit count (and its masks when that is 16); other values are taken as the
// bit count.
void grSetScreenFormat(int bitsPerPel);
// A colour with red in the low byte, green in the next and blue in the
// third, packed into the screen format's 16-bit fields.
uint32_t grPackScreenColor(uint32_t colorref);
// printf-style text at (x, y) of the back buffer: grTextColor on opaque
// black. A text longer than 127 characters draws nothing.
void grTextOut(int x, int y, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;
// The error box's owner window: the device's window, or null.
void* grGetOwnerWindow();
