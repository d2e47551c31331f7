// The blitter's draw entry: clipping, the lock choreography of a draw and
// the routing by palettes to the two dispatchers.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "blit/blit.h"
#include "blit/span.h"
#include "blit/span_rules.h"
#include "gfx/img_pel.h"
#include "gfx/img_scale.h"
#include "orvik/log.h"

using namespace blit;

namespace {

// A plain copy of an image's pels, standing in for the source when an image
// is drawn onto itself.
class PelCopy : public imgCTy {
 public:
  std::vector<uint8_t> pels;

  explicit PelCopy(imgCTy* from) {
    storageKind = img_STORE_ROWS;
    pelFmt.Init(from->pelFmt.kind, from->pelFmt.palette);  // shares the palette, not owned
    imgCTy::SetSize(from->width, from->height, nullptr);
    hasColorKey = from->hasColorKey;
    std::memcpy(keyColor, from->keyColor, 4);
    keyPel = from->keyPel;
    const size_t row = size_t(width) * BytesPerPel();
    pels.resize(row * size_t(height));
    if (pels.empty()) return;
    if (from->data) from->Unlock();
    from->Lock(nullptr, img_LOCK_READ);
    if (from->data) {
      const size_t pitch = size_t(from->pitch) * from->BytesPerPel();
      for (int y = 0; y < height; ++y) std::memcpy(pels.data() + y * row, from->data + y * pitch, row);
    }
    from->Unlock();
  }
  void Lock(const imgRect* rect, int mode) override {
    if (data) return;
    imgCTy::Lock(rect, mode);
    pitch = width;
    data = pels.data() + (int64_t(lockRect.y) * width + lockRect.x) * BytesPerPel();
  }
  imgCTy* Clone() override { return nullptr; }
  void FreeBuffer() override { pels.clear(); }
};

// [lo, hi) of a range held to [min, max).
void holdRange(int64_t& lo, int64_t& hi, int64_t min, int64_t max) {
  lo = std::max(lo, min);
  hi = std::min(hi, max);
}

orvik::LogChannel& warnings() { return gfx_detail::gfxLogWarning(); }

}  // namespace

void blitDrawEx(imgCTy* src, imgCTy* dst, int x, int y, const imgRect* rect, const imgDrawPrm* prmIn) {
  if (!src || !dst) return;
  const imgDrawPrm defaults;
  imgDrawPrm prm = prmIn ? *prmIn : defaults;
  prm.k = std::clamp(prm.k, 0, 256);

  const bool srcPal = src->pelFmt.palette != nullptr;
  const bool dstPal = dst->pelFmt.palette != nullptr;
  if (!srcPal && dstPal) {
    gfx_detail::reportNotImplemented("imgCTy::Draw");
    return;
  }
  // A palettised source has its palette's table built in the target's kind
  // before anything else, so that a kind without one is reported whatever
  // the rectangle or the scale (the dispatcher then finds it built).
  if (srcPal && !dstPal) src->BuildPalTbl(dst->pelFmt.kind);

  // An image drawn onto itself reads from a copy of its pels.
  if (src == dst) {
    PelCopy copy(src);
    blitDrawEx(&copy, dst, x, y, rect, &prm);
    return;
  }

  imgRect rc;
  if (rect) rc = *rect;
  else src->GetBounds(&rc);

  const SpanEntry* e = drawSpanSelect(src->pelFmt.kind, srcPal, dst->pelFmt.kind, dstPal, prm.stretch, prm.mode,
                                      src->hasColorKey != 0, prm.srcDepth != nullptr);
  const CellInfo ci = e ? cellInfo(e->cell) : CellInfo{};
  const bool scaled = e ? ci.scaled : (prm.stretch != 0 || prm.mode == dm_STRETCH);
  const bool usesMap = e && e->src != sw8 && ci.op == CellOp::BlendMap;
  const bool usesDepth = e && e->src != sw8 && ci.z;
  if (usesMap && !prm.alphaMap) return;
  if (usesDepth && (!prm.dstDepth || prm.srcDepth->BytesPerPel() != 4 || prm.dstDepth->BytesPerPel() != 4)) return;

  // Hold the rectangle to the source (and the maps the loop reads) and to
  // the target; in scaled draws its x and y are positions in the scaled
  // image.
  int64_t x0 = rc.x, x1 = int64_t(rc.x) + std::max(rc.w, 0);
  int64_t y0 = rc.y, y1 = int64_t(rc.y) + std::max(rc.h, 0);
  holdRange(x0, x1, -int64_t(x), int64_t(dst->width) - x);
  holdRange(y0, y1, -int64_t(y), int64_t(dst->height) - y);
  if (scaled) {
    uint32_t stepX, stepY;
    if (!imgScaleStep(prm.sx, &stepX) || !imgScaleStep(prm.sy, &stepY)) {
      warnings().entry() << "imgCTy::DrawEx: refused a draw with scale " << prm.sx << " x " << prm.sy << std::endl;
      return;
    }
    // Every sampled source position within the source, and every running
    // 16.16 sum within 32 bits.
    holdRange(x0, x1, 0, imgScaledEnd(src->width, stepX));
    holdRange(y0, y1, 0, imgScaledEnd(src->height, stepY));
  } else {
    holdRange(x0, x1, 0, src->width);
    holdRange(y0, y1, 0, src->height);
    if (usesMap) {
      holdRange(x0, x1, 0, prm.alphaMap->width);
      holdRange(y0, y1, 0, prm.alphaMap->height);
    }
    if (usesDepth) {
      for (imgCTy* z : {prm.srcDepth, prm.dstDepth}) {
        holdRange(x0, x1, 0, z->width);
        holdRange(y0, y1, 0, z->height);
      }
    }
  }
  if (x1 <= x0 || y1 <= y0) return;
  // A scaled draw's positions may pass INT_MAX (up to 2^32 with a step of
  // 1): they are carried modulo 2^32, as the scaled loops read them. The
  // target's rectangle lies within the target, so it is taken from the
  // held range, not from those positions.
  rc = {int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
  const imgRect tr = {int(x + x0), int(y + y0), rc.w, rc.h};

  // Maps the loop does not read are not locked: they need not cover the
  // rectangle.
  imgCTy* srcDepth = usesDepth ? prm.srcDepth : nullptr;
  imgCTy* dstDepth = usesDepth ? prm.dstDepth : nullptr;
  imgCTy* alphaMap = usesMap ? prm.alphaMap : nullptr;
  // Locks the caller left are released first, the maps' as the source's and
  // the target's: a second Lock would keep the caller's rectangle, and the
  // loop would walk the map from there.
  for (imgCTy* img : {src, srcDepth, alphaMap, dstDepth})
    if (img && img->data) img->Unlock();
  src->Lock(scaled ? nullptr : &rc, img_LOCK_READ);
  if (srcDepth) srcDepth->Lock(&rc, img_LOCK_READ);
  if (alphaMap) alphaMap->Lock(&rc, img_LOCK_READ);
  if (dst->data) dst->Unlock();
  dst->Lock(&tr, img_LOCK_RW);
  if (dstDepth) dstDepth->Lock(&rc, img_LOCK_RW);

  if (srcPal && !dstPal) src->DrawPalSrc(dst, &rc, &prm);
  else src->DrawPelSrc(dst, &rc, &prm);

  dst->Unlock();
  src->Unlock();
  if (alphaMap) alphaMap->Unlock();
  if (srcDepth) srcDepth->Unlock();
  if (dstDepth) dstDepth->Unlock();
}
