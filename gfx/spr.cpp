// The sprite base sprCTy and the image sprite sprImgCTy: position, depth,
// visibility and the marking of changed areas in the owning set, and the
// drawing of one image (plain, scaled or mirrored).
#include "gfx/spr.h"


// ---- sprCTy ----------------------------------------------------------------

void sprCTy::SetZ(int32_t newZ) {
  if (newZ == z || !set) return;
  if (inMap) set->depthMap.erase(mapEntry);
  // upper_bound: after the sprites already at this depth.
  mapEntry = set->depthMap.insert(set->depthMap.upper_bound(newZ), {newZ, this});
  inMap = 1;
  z = newZ;
  Invalidate();
}

void sprCTy::Move(int32_t newX, int32_t newY) {
  if (newX == x && newY == y) return;
  Invalidate();
  x = newX;
  y = newY;
  Invalidate();
}

void sprCTy::Show() {
  if (visible) return;
  visible = 1;
  Invalidate();
}

void sprCTy::Hide() {
  if (!visible || !set) return;
  visible = 0;
  Invalidate();
}

void sprCTy::Invalidate() {
  if (!set) return;
  imgRect r = GetRect();
  r.x -= set->originX;
  r.y -= set->originY;
  set->MarkDirty(r, set->area, sprDIRTY_COUNT);
}

void sprCTy::SetTarget(imgCTy* targetImage, int32_t tx, int32_t ty, const imgRect* source) {
  target = targetImage;
  targetX = tx;
  targetY = ty;
  srcRect = source ? *source : imgRect{0, 0, 0, 0};
}

// ---- sprImgCTy -------------------------------------------------------------

namespace {

bool isScaled(const imgDrawPrm& prm) { return prm.mode == dm_STRETCH || prm.stretch != 0; }

// The image's drawable box, mirrored when asked.
imgRect imageBounds(imgCTy* image, bool mirrored) {
  imgRect b = {0, 0, 0, 0};
  image->GetBounds(&b);
  if (mirrored) b.x = image->width - b.w - b.x + 1;
  return b;
}

// Each field times its scale, truncated toward zero.
imgRect scaleRect(const imgRect& b, const imgDrawPrm& prm) {
  return {int(double(b.x) * prm.sx), int(double(b.y) * prm.sy), int(double(b.w) * prm.sx),
          int(double(b.h) * prm.sy)};
}

}  // namespace

imgRect sprImgCTy::GetRect() {
  if (!image) return {0, 0, 0, 0};
  const imgRect b = imageBounds(image, mirrored != 0);
  if (isScaled(prm)) {
    return {int(double(b.x) * prm.sx + x), int(double(b.y) * prm.sy + y), int(double(b.w) * prm.sx),
            int(double(b.h) * prm.sy)};
  }
  return {b.x + x, b.y + y, b.w, b.h};
}

void sprImgCTy::Draw() {
  if (!image || !target) return;
  imgRect b = imageBounds(image, mirrored != 0);
  if (mirrored && prm.mode == dm_COPY) {
    imgRect s = imgRect::Intersect(srcRect, b);
    if (s.Empty()) return;
    image->DrawMirrorH(target, targetX, targetY, &s);
    return;
  }
  if (isScaled(prm)) b = scaleRect(b, prm);
  imgRect s = imgRect::Intersect(srcRect, b);
  if (s.Empty()) return;
  if (mirrored)
    image->DrawExMirrorH(target, targetX, targetY, &s, &prm);
  else
    image->DrawEx(target, targetX, targetY, &s, &prm);
}

void sprImgCTy::SetImage(imgCTy* newImage) {
  if (newImage == image) return;
  Invalidate();
  image = newImage;
  Invalidate();
}

void sprImgCTy::SetDrawPrm(const imgDrawPrm& newPrm) {
  prm = newPrm;
  Invalidate();
}
