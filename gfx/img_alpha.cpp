// The alpha-run image: construction, the lock protocol (decode at Lock,
// encode at Unlock), the colour key, size, bounds, the draw wrappers and
// the registration in the class-factory name map.
#include "gfx/img_alpha.h"

#include <cstring>
#include <new>

#include "base/err.h"
#include "base/mem.h"
#include "gfx/img_pel.h"
#include "orvik/log.h"

namespace {

rwObjCTy* createImgAlpha() { return new (std::nothrow) imgAlpha; }

const bool imgAlphaRegistered = rwRegisterClass("imgAlpha", createImgAlpha);

}  // namespace

rwObjCTy* imgAlphaCreate() { return createImgAlpha(); }

int alphaColorBytes(int colorKind) {
  switch (colorKind) {
    case pel_FMT_R8G8B8:
      return 3;
    case pel_FMT_X8R8G8B8:
      return 4;
    case pel_FMT_R5G6B5:
    case pel_FMT_X1R5G5B5:
      return 2;
    default:
      return 0;
  }
}

// ---- construction ----------------------------------------------------------

imgAlpha::imgAlpha() {
  (void)imgAlphaRegistered;
  storageKind = img_STORE_ALPHA;
  pelFmt.Init(pel_FMT_A8R8G8B8, nullptr);
  const uint8_t key[4] = {0, 0, 0, 255};
  std::memcpy(keyColor, key, sizeof keyColor);
}

imgAlpha::~imgAlpha() {
  ReleaseDecodeBuffer();
  FreeBuffer();
}

const char* imgAlpha::GetClassName() const { return "imgAlpha"; }

imgCTy* imgAlpha::Clone() {
  static bool logged = false;
  if (!logged) gfx_detail::gfxLogWarning().entry() << "imgAlpha::Clone: not supported" << std::endl;
  logged = true;
  return nullptr;
}

void imgAlpha::FreeBuffer() {
  memFree(runs);
  memFree(alphas);
  memFree(colors);
  runs = nullptr;
  alphas = nullptr;
  colors = nullptr;
  runCount = alphaCount = colorCount = 0;
}

void imgAlpha::SetSize(int newWidth, int newHeight, const imgPelFmt* fmt) {
  if (fmt && fmt->kind != pel_FMT_R8G8B8 && fmt->kind != pel_FMT_A8R8G8B8) {
    errDebugOnRetry(
        errReport(errLEVEL_ERROR, "imgAlpha::SetSize: Only pel_FMT_R8G8B8, pel_FMT_A8R8G8B8 available"));
  }
  // The decoded pels of any size must fit one allocation with int offsets.
  if (imgBufferBytes(newWidth, newHeight, pel_FMT_A8R8G8B8) < 0) return;
  imgCTy::SetSize(newWidth, newHeight, nullptr);
}

// ---- lock protocol ---------------------------------------------------------

imgRect* imgAlpha::GetRect(const imgRect*, imgRect* out, int) {
  *out = {0, 0, width, height};
  return out;
}

void imgAlpha::Lock(const imgRect* rect, int mode) {
  if (data) return;
  imgRect want;
  int64_t corner = 0;
  if (!gfx_detail::decodedLockCorner(this, rect, &want, &corner)) return;
  const int64_t pels = int64_t(width) * height;
  auto* pels32 = static_cast<uint8_t*>(memAllocZero(size_t(pels) * 4));
  if (!pels32) return;  // reported by the allocator

  imgCTy::Lock(rect, mode);
  // The pels of the whole image are decoded, but data addresses the
  // requested rectangle, so that is the rectangle the lock records.
  lockRect = want;
  decodeBuffer = pels32;
  pitch = width;
  data = decodeBuffer + corner * 4;
  if (runCount > 0 && mode != img_LOCK_WRITE && mode != 3) DecodeInto(decodeBuffer);
}

void imgAlpha::Unlock() {
  if (!data) return;
  if (lockMode != img_LOCK_READ) Encode(decodeBuffer);
  ReleaseDecodeBuffer();
  imgCTy::Unlock();
}

void imgAlpha::ReleaseDecodeBuffer() {
  memFree(decodeBuffer);
  decodeBuffer = nullptr;
}

// ---- colour key and bounds ---------------------------------------------------

void imgAlpha::SetColorKeyRGB(const uint8_t* colour) {
  if (hasColorKey && std::memcmp(keyColor, colour, sizeof keyColor) == 0) return;
  hasColorKey = 1;
  std::memcpy(keyColor, colour, sizeof keyColor);
  // A caller's lock re-encodes with the new key at its own Unlock; the
  // decoded pels must not be taken from under it.
  if (runCount > 0 && !data) {
    Lock(nullptr, img_LOCK_RW);
    Unlock();
  }
}

imgRect* imgAlpha::GetBounds(imgRect* out) {
  *out = opaqueBox;
  return out;
}

// ---- draw wrappers -----------------------------------------------------------

void imgAlpha::Draw(imgCTy* target, int x, int y, const imgRect* rect) {
  imgDrawPrm prm;
  prm.mode = dm_ALPHA;
  DrawEx(target, x, y, rect, &prm);
}

void imgAlpha::DrawAlpha(imgCTy* target, int x, int y, const imgRect* rect, float factor) {
  imgDrawPrm prm;
  prm.mode = dm_ALPHA_K;
  prm.k = imgFactorToK(factor);
  DrawEx(target, x, y, rect, &prm);
}
