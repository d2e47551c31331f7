// The image base class: construction and copying, the lock protocol, the
// colour key, the pel probes, Fill, the draw wrappers and the palette
// helpers.
#include "gfx/img.h"

#include <climits>
#include <cstring>

#include "base/err.h"
#include "gfx/img_pel.h"
#include "orvik/log.h"

using namespace gfx_detail;

namespace {

// c[0] becomes the lowest byte of the word.
uint32_t colourWord(const uint8_t* c) {
  return uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16 | uint32_t(c[3]) << 24;
}

}  // namespace

// ---- shared helpers --------------------------------------------------------

namespace gfx_detail {

orvik::LogChannel& gfxLogWarning() {
  // The channel is allocated once and never freed.
  static auto* channel = new orvik::LogChannel("gfx", orvik::log_flag_warning);
  return *channel;
}

void reportNotImplemented(const char* method) {
  errDebugOnRetry(errReport(errLEVEL_ERROR, "%s: This is not impelmetned yet", method));
}

bool decodedLockCorner(const imgCTy* img, const imgRect* rect, imgRect* want, int64_t* corner) {
  *want = rect ? *rect : imgRect{0, 0, img->width, img->height};
  *corner = int64_t(want->y) * img->width + want->x;
  // The origin may equal the width or the height. For a 10 x 10 image, (10, 9) gives a corner of
  // 100 and passes, while (10, 10) gives 110 and is rejected.
  if (want->x < 0 || want->y < 0 || want->x > img->width || want->y > img->height ||
      *corner > int64_t(img->width) * img->height) {
    errDebugOnRetry(errReportCode(errCODE_BAD_RANGE));
    return false;
  }
  return true;
}

bool clipToImage(const imgCTy* img, imgRect* area) {
  const imgRect whole = {0, 0, img->width, img->height};
  const imgRect wanted = *area;
  // An empty or negative request fails before the intersection, and *area is changed only on
  // success.
  if (wanted.w <= 0 || wanted.h <= 0) return false;
  imgRect out;
  if (!rectIntersect(&out, wanted, whole) || out.w <= 0 || out.h <= 0) return false;
  *area = out;
  return true;
}

uint8_t* lockArea(imgCTy* img, const imgRect& area, int mode) {
  // When nothing is locked, only the area is locked. Otherwise the area must lie inside the
  // rectangle already locked, and the pointer is offset into that lock's pels.
  if (!img->data) {
    img->Lock(&area, mode);
    return img->data;
  }
  const imgRect& held = img->lockRect;
  const bool inside = area.x >= held.x && area.y >= held.y && int64_t(area.x) + area.w <= int64_t(held.x) + held.w &&
                      int64_t(area.y) + area.h <= int64_t(held.y) + held.h;
  if (!inside) {
    errDebugOnRetry(errReportCode(errCODE_BAD_RANGE));
    return nullptr;
  }
  // The offset is measured from the locked rectangle's corner, with pitch counted in pels.
  const int64_t offset = (int64_t(area.y - held.y) * img->pitch + (area.x - held.x)) * img->BytesPerPel();
  return img->data + offset;
}

}  // namespace gfx_detail

int imgFactorToK(float factor) {
  const float k = factor * 256.0f;
  // A factor of 0.5 gives 128 and 1 or more gives 256.
  if (!(k > 0.0f)) return 0;  // also for a weight that is not a number
  if (k >= 256.0f) return 256;
  return int(k);
}

int64_t imgBufferBytes(int width, int height, int kind) {
  if (width < 0 || height < 0) {
    errDebugOnRetry(errReportCode(errCODE_BAD_ARGUMENT));
    return -1;
  }
  // width x height fits 62 bits; compared before the pel size multiplies it.
  const int64_t pels = int64_t(width) * int64_t(height);
  // The result is held to INT_MAX bytes. At 4 bytes per pel, 50000 x 50000 pels exceeds INT_MAX /
  // 4 and is refused.
  if (pels > INT_MAX / pelBytes(kind)) {
    errDebugOnRetry(errReportCode(errCODE_NO_MEMORY));
    return -1;
  }
  return pels * pelBytes(kind);
}

// ---- construction ----------------------------------------------------------

imgCTy::imgCTy(const imgCTy& other)
    : rwObjCTy(),
      storageKind(other.storageKind),
      pelFmt(other.pelFmt),
      width(other.width),
      height(other.height),
      hasColorKey(other.hasColorKey),
      keyPel(other.keyPel) {
  // The key's colour bytes come with its pel and flag. Members not named in the list are not taken
  // from other.
  std::memcpy(keyColor, other.keyColor, sizeof keyColor);
}

imgCTy::~imgCTy() = default;  // the pel format releases an owned palette

// ---- lock protocol ---------------------------------------------------------

imgRect* imgCTy::GetRect(const imgRect* rect, imgRect* out, int) {
  *out = rect ? *rect : imgRect{0, 0, width, height};
  return out;
}

void imgCTy::Lock(const imgRect* rect, int mode) {
  // A Lock while pels are held is ignored, keeping the first rectangle and mode.
  if (data) return;
  GetRect(rect, &lockRect, mode);
  lockMode = mode;
}

// Only data is cleared; lockRect and lockMode keep their last values.
void imgCTy::Unlock() { data = nullptr; }

imgRect* imgCTy::GetBounds(imgRect* out) {
  *out = {0, 0, width, height};
  return out;
}

void imgCTy::SetSize(int newWidth, int newHeight, const imgPelFmt*) {
  width = newWidth;
  height = newHeight;
}

// ---- colour key ------------------------------------------------------------

void imgCTy::SetColorKey(uint32_t pel) {
  keyPel = pel;
  hasColorKey = 1;
  // The key's colour is derived from the pel so that keyPel and keyColor describe the same key.
  const uint32_t colour = pelFmt.PelToColor(pel, pel_FMT_X8R8G8B8);
  for (int i = 0; i < 4; ++i) keyColor[i] = uint8_t(colour >> (8 * i));
}

void imgCTy::SetColorKeyRGB(const uint8_t* colour) {
  std::memcpy(keyColor, colour, sizeof keyColor);
  hasColorKey = 1;
  keyPel = pelFmt.ColorToPel(colourWord(keyColor), pel_FMT_X8R8G8B8);
}

uint32_t imgCTy::ColorToPel(const uint8_t* colour) const {
  return pelFmt.ColorToPel(colourWord(colour), pel_FMT_X8R8G8B8);
}

void imgCTy::SetPalette(const palCTy& palette) {
  pelFmt.SetPalette(palette);
  // The key's pel is rederived from its stored colour so that the key keeps the same colour under
  // the new palette.
  if (hasColorKey) keyPel = pelFmt.ColorToPel(colourWord(keyColor), pel_FMT_X8R8G8B8);
}

uint8_t* imgCTy::BuildPalTbl(int kind) { return pelFmt.BuildTbl(kind); }

// ---- probes and fill -------------------------------------------------------

uint32_t imgCTy::PelAtXY(int x, int y) {
  // Only kinds that plainPelBytes sizes can be read; 0xFFFFFFFF is returned for any failure.
  const int bytes = plainPelBytes(pelFmt.kind);
  if (!bytes) {
    errDebugOnRetry(errReport(errLEVEL_ERROR, "imgCTy::PelAtXY : this is not implemented yet"));
    return 0xFFFFFFFFu;
  }
  imgRect area = {x, y, 1, 1};
  if (!clipToImage(this, &area)) {
    errDebugOnRetry(errReportCode(errCODE_BAD_RANGE));
    return 0xFFFFFFFFu;
  }
  uint32_t value = 0xFFFFFFFFu;
  if (const uint8_t* p = lockArea(this, area, img_LOCK_READ)) {
    withPelBytes(bytes, [&](auto n) { value = pelGet<decltype(n)::value>(p); });
  }
  // Unlock runs even when lockArea returned null.
  Unlock();
  return value;
}

uint8_t* imgCTy::GetColorAtXY(uint8_t* out, int x, int y) {
  // A failed probe's 0xFFFFFFFF is converted like any other pel.
  const uint32_t colour = pelFmt.PelToColor(PelAtXY(x, y), pel_FMT_X8R8G8B8);
  for (int i = 0; i < 4; ++i) out[i] = uint8_t(colour >> (8 * i));
  return out;
}

void imgCTy::Fill(uint32_t pel, const imgRect* rect) {
  imgRect area = rect ? *rect : imgRect{0, 0, width, height};
  const int bytes = plainPelBytes(pelFmt.kind);
  const bool inside = clipToImage(this, &area);
  // For kinds without a plain pel size, the clipped area is locked and unlocked around the report,
  // and nothing is filled.
  if (!bytes) {
    if (inside) Lock(&area, img_LOCK_RW);
    reportNotImplemented("imgCTy::Fill");
    if (inside) Unlock();
    return;
  }
  if (!inside) return;
  if (uint8_t* base = lockArea(this, area, img_LOCK_RW)) {
    withPelBytes(bytes, [&](auto n) {
      constexpr int N = decltype(n)::value;
      for (int j = 0; j < area.h; ++j) {
        // Rows are pitch * N bytes apart.
        uint8_t* row = base + int64_t(j) * pitch * N;
        for (int i = 0; i < area.w; ++i) pelPut<N>(row + i * N, pel);
      }
    });
  }
  Unlock();
}

void imgCTy::FillRGB(const uint8_t* colour, const imgRect* rect) { Fill(ColorToPel(colour), rect); }

void imgCTy::DrawHLineRGB(const uint8_t* colour, int x, int y, int length, uint32_t pattern) {
  DrawHLine(ColorToPel(colour), x, y, length, pattern);
}

void imgCTy::DrawVLineRGB(const uint8_t* colour, int x, int y, int length, uint32_t pattern) {
  DrawVLine(ColorToPel(colour), x, y, length, pattern);
}

// ---- draw wrappers ---------------------------------------------------------

void imgCTy::LockImages(imgCTy*, int, int, const imgRect*, imgCTy*, imgCTy*) {
  reportNotImplemented("imgCTy::LockImages");
}

void imgCTy::Draw(imgCTy* target, int x, int y, const imgRect* rect) {
  imgDrawPrm prm;
  prm.mode = dm_COPY;
  DrawEx(target, x, y, rect, &prm);
}

void imgCTy::DrawMirrorH(imgCTy*, int, int, imgRect*) {
  // The warning is written only on the first call in the process, whatever the class; nothing is
  // drawn.
  static bool logged = false;
  if (!logged) gfxLogWarning().entry() << "imgCTy::DrawMirrorH draws nothing for " << GetClassName() << std::endl;
  logged = true;
}

void imgCTy::DrawExMirrorH(imgCTy*, int, int, imgRect*, const imgDrawPrm*) {
  static bool logged = false;
  if (!logged) gfxLogWarning().entry() << "imgCTy::DrawExMirrorH draws nothing for " << GetClassName() << std::endl;
  logged = true;
}

void imgCTy::DrawBlendMap(imgCTy* target, int x, int y, const imgRect* rect, imgCTy* alphaMap) {
  imgDrawPrm prm;
  prm.mode = dm_BLEND_MAP;
  prm.alphaMap = alphaMap;
  DrawEx(target, x, y, rect, &prm);
}

void imgCTy::DrawAlpha(imgCTy* target, int x, int y, const imgRect* rect, float factor) {
  imgDrawPrm prm;
  prm.mode = dm_BLEND;
  // The factor becomes a weight from 0 to 256 through imgFactorToK.
  prm.k = imgFactorToK(factor);
  DrawEx(target, x, y, rect, &prm);
}
