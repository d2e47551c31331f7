// Queries of the graphics front made by the shell and the game.
#include "app/gfx_front.h"

#include "gfx/surface.h"

int grDeviceFlags() { return gDevice ? gDevice->flags : 0; }
int grScreenWidth() { return screenWidth; }
int grScreenHeight() { return screenHeight; }
int grScreenBitsPerPel() { return screenFormat.bitsPerPel; }
bool dirtyIsActive() { return dirtyArea != 0; }

void grFillBackBuffer(uint32_t pel) {
  if (gDevice && gDevice->backBuffer) gDevice->backBuffer->Fill(pel, nullptr);
}
