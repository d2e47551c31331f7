// Device surfaces as images: gSurfDxdCTy keeps its pels in a display
// surface (platform/display.h), so the whole image layer can draw into the
// back buffer like into any image, and a draw from one surface onto another
// goes through the display's blitter.
//
// Surfaces can be lost (another program takes the display, the mode
// changes). Every operation that touches the surface runs one retry loop
// around its display call:
//   - DDERR_WASSTILLDRAWING: call again at once;
//   - DDERR_SURFACELOST: Restore, then call again;
//   - any other failure: errReportCode, then Restore and call again when the
//     surface was lost; a surface that is not lost cannot be helped by a
//     restore, so the operation ends after the report;
//   - a failed Restore ends the operation (a blit restores its source, then
//     its target).
// An operation that gives up leaves things as they were: Lock leaves `data`
// null, GetDC yields none, a fill or blit draws nothing.
#pragma once
#include <cstdint>

#include "gfx/img.h"
#include "platform/display.h"
#include "platform/surface_text.h"

// The pel kind of a surface's pixel format: 32 bits 2 (X8R8G8B8), 24 bits 1
// (R8G8B8), 16 bits with green mask 0x07E0 4 (R5G6B5), with 0x03E0 5
// (X1R5G5B5), anything else 0.
int pelKindFromDDPixelFormat(const plat::PixelFormat& format);

class gSurfDxdCTy : public imgCTy {
 public:
  plat::Surface* surface = nullptr;  // null before creation
  int ownsSurface = 1;               // 0: a flip chain's back buffer, owned by its primary
  int isPrimary = 0;                 // a primary is never re-created after a loss
  int contentKind = 0;               // recorded content redrawn by Restore; 0: none

  gSurfDxdCTy();
  ~gSurfDxdCTy() override;
  gSurfDxdCTy(const gSurfDxdCTy&) = delete;

  // ---- image slots ------------------------------------------------------
  void SetColorKey(uint32_t pel) override;
  void SetColorKeyRGB(const uint8_t* colour) override;
  // Locks the whole surface and points `data` at the rectangle (null: the
  // whole image). A rectangle outside the surface's pels is reported (-62)
  // and leaves `data` null.
  void Lock(const imgRect* rect, int mode) override;
  void Unlock() override;
  // Colour fill of the rectangle (null: the whole surface), held to the
  // surface (a primary takes display coordinates as they are).
  void Fill(uint32_t pel, const imgRect* rect) override;
  // Onto a surface: BltTo; onto any other image: the base draw.
  void Draw(imgCTy* target, int x, int y, const imgRect* rect) override;
  // Draws nothing.
  void DrawMirrorH(imgCTy* target, int x, int y, imgRect* rect) override;
  // Copies and stretches between surfaces through the display's blitter;
  // every other draw goes through the software path, imgCTy::DrawEx.
  void DrawEx(imgCTy* target, int x, int y, const imgRect* rect, const imgDrawPrm* prm) override;
  imgRect* GetBounds(imgRect* out) override;
  // Reports DDERR_CURRENTLYNOTAVAIL ("Support is currently not available.")
  // and returns none: surfaces are not copied.
  imgCTy* Clone() override;
  // Unlock; releases the surface when owned; surface = null.
  void FreeBuffer() override;
  // An off-screen surface of that size in video memory; a given format is
  // copied into pelFmt first, then the kind is taken from the surface.
  void SetSize(int width, int height, const imgPelFmt* fmt) override;

  // ---- creation ---------------------------------------------------------
  // An off-screen surface in video memory (inVideoMemory != 0) or system
  // memory; pel kind from the surface.
  void CreateOffscreen(int width, int height, int inVideoMemory);
  // The primary surface (the window, or the full-screen front buffer), with
  // a flip chain of backBufferCount back buffers when above 0; tried in
  // video memory first, then in system memory.
  void CreatePrimary(int width, int height, int backBufferCount);
  // A new object for the back buffer attached to this flip-chain primary;
  // null when there is none.
  gSurfDxdCTy* GetBackBuffer();

  // ---- device context and presenting -------------------------------------
  // Unlock; a text context over the surface with origin (0, 0), or null.
  plat::TextDC* GetDC();
  void ReleaseDC(plat::TextDC* dc);
  void Flip();
  // 1 when restored or not lost, 0 when it failed.
  int Restore();
  // A new surface with the old one's size and capabilities, one memory kind
  // lower while video memory runs out. 1 or 0 (reported).
  int Recreate();

  // ---- blits between surfaces -----------------------------------------------
  // Source rectangle r (null: whole) to (x + r.x, y + r.y) of the target,
  // keyed when this surface has a colour key. Held to this surface's bounds.
  void BltTo(gSurfDxdCTy* target, int x, int y, const imgRect* rect);
  // As BltTo; stretched (dm_STRETCH or prm->stretch): the whole source into
  // the destination rectangle. Handed to imgCTy::DrawEx when the display
  // cannot do it (E_NOTIMPL, DDERR_NOSTRETCHHW).
  void BltToEx(gSurfDxdCTy* target, int x, int y, const imgRect* rect, const imgDrawPrm* prm);

 private:
  bool CreateSurface(const plat::SurfaceDesc& desc);
  void TakePelKind();
};
