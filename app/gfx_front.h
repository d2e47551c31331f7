// The graphics front as the shell uses it: the one display device with its
// back buffer, the screen's size and mode, and the screen's dirty grid with
// the application's present (declared by the graphics library), plus a few
// queries the shell and the game make of them.
#pragma once
#include <cstdint>

#include "gfx/device.h"
#include "gfx/screen.h"

// The mode flags of gDevice; 0 when there is none. A full-screen device is
// one whose flags have 1.
int grDeviceFlags();
// Size given to the last grSetMode (0 before), and the screen's bits per pel.
int grScreenWidth();
int grScreenHeight();
int grScreenBitsPerPel();
// True while the dirty grid is set up for a screen of non-zero size.
bool dirtyIsActive();
// Fills the whole back buffer with a pel of the screen's kind (nothing
// without a device).
void grFillBackBuffer(uint32_t pel);
