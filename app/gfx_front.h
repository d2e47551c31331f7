// The graphics front as the shell uses it: the one display device with its
// back buffer, the screen's size and mode, and the screen's dirty grid with
// the application's present. The device itself lives in the graphics
// library; this header is all the shell and the game know of it.
#pragma once
#include <cstdint>

#include "platform/window.h"

namespace plat {
class DisplayDevice;
}
class gDDCTy;

// ---------------------------------------------------------------------------
// Device front.

// The one device, made by grInit and deleted by grShutdown; else null.
extern gDDCTy* gDevice;
// The display object while it exists, else null ("the display object
// exists" tests below read this).
extern plat::DisplayDevice* gDirectDraw;

// Creates the device when there is none, gives it the window and sets the
// mode; mode flags: 1 full screen, 2 back buffer in video memory, 4 flip
// chain, 8 clipper in full screen. Returns 0.
int grInit(plat::Hwnd window, int modeFlags, int width, int height, int bitsPerPel);
// New mode: the device's surfaces are made again (black); the screen's
// size becomes width by height. In a window the client area becomes that
// size. Returns 1.
int grSetMode(int modeFlags, int width, int height, int bitsPerPel);
// Releases and deletes the device (nothing when not initialised).
void grShutdown();
// The device's present: a flip, or the whole back buffer to the window.
void grPresent();

// The mode flags of gDevice; 0 when there is none. A full-screen device is
// one whose flags have 1.
int grDeviceFlags();
// Size given to the last grSetMode (0 before), and the screen's bits per
// pel.
int grScreenWidth();
int grScreenHeight();
int grScreenBitsPerPel();

// ---------------------------------------------------------------------------
// Screen dirty grid (32 x 24-pel cells) and the application's present.

// Copy of NEED_DRAW_FPS taken at start-up: draw the FPS line at (10, 10).
extern int fpsSwitch;

// The grid for the current screen size, at start-up.
void dirtyInit();
// The grid again for the current screen size (drops every mark); 1.
int dirtySetup();
// Frees the grid; it is inactive until the next set-up.
void dirtyShutdown();
// True while the grid is set up for a screen of non-zero size.
bool dirtyIsActive();
// Marks the cells under the rectangle (clipped to the screen); 1.
int dirtyAddXYWH(int x, int y, int w, int h);
// Marks the FPS line when switched on, merges the marks into rectangles,
// restores lost surfaces, draws the FPS line and copies the rectangles
// from the back buffer to the window (or flips). Only while gDirectDraw
// exists.
void appPresent();

// ---------------------------------------------------------------------------
// Provisional, for the game's hooks until the sprite set draws: fills the
// whole back buffer with a pel of the screen's kind (nothing without one).
void grFillBackBuffer(uint32_t pel);
