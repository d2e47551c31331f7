// The two draw dispatchers: with every image locked they pick the one span
// loop of the draw, bring the colour key into the loop's compare form and
// run the loop once. Palettised sources first have their palette's table
// built in the target's kind.
#include <cstring>

#include "blit/pel_pack.h"
#include "blit/span.h"
#include "blit/span_rules.h"
#include "gfx/img.h"

namespace {

using namespace blit;

ptrdiff_t pitchBytes(const imgCTy* img) { return ptrdiff_t(img->pitch) * img->BytesPerPel(); }

uint32_t ld24(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16; }
uint32_t ld32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// The key in the compare form of a source word (for P8: of the table's
// target word).
uint32_t keyFor(SrcWord s, DstWord d, const uint8_t* key) {
  uint16_t w = 0;
  const int form = s == swP8 ? (d == dw24 ? 1 : d == dw32 ? 2 : d == dw565 ? 4 : 5) : 0;
  if (s == sw24 || form == 1) return ld24(key);
  if (s == sw32 || form == 2) return ld32(key);
  if (s == sw565 || form == 4) return *pelRgbTo565(&w, key);
  if (s == sw555 || form == 5) return *pelRgbTo555(&w, key);
  if (s == sw1555) return pelKeyTo1555(key);
  return 0;
}

void run(imgCTy* src, imgCTy* dst, const imgRect* rect, const imgDrawPrm* prm, const SpanEntry* e,
         const uint8_t* table) {
  if (!e || !rect || !src->data || !dst->data) return;
  const CellInfo ci = cellInfo(e->cell);
  SpanArgs a;
  a.src = src->data;
  a.srcPitch = pitchBytes(src);
  a.dst = dst->data;
  a.dstPitch = pitchBytes(dst);
  a.x = rect->x;
  a.y = rect->y;
  a.w = rect->w;
  a.h = rect->h;
  a.sx = prm->sx;
  a.sy = prm->sy;
  a.k = prm->k < 0 ? 0 : prm->k > 256 ? 256 : prm->k;
  a.table = table;
  if (ci.op == CellOp::BlendMap && e->src != sw8) {
    imgCTy* m = prm->alphaMap;
    if (!m || !m->data) return;
    a.map = m->data;
    a.mapPitch = pitchBytes(m);
    a.mapStep = m->BytesPerPel();
  }
  if (ci.z && e->src != sw8) {
    imgCTy* sz = prm->srcDepth;
    imgCTy* dz = prm->dstDepth;
    if (!sz || !dz || !sz->data || !dz->data || sz->BytesPerPel() != 4 || dz->BytesPerPel() != 4) return;
    a.srcZ = sz->data;
    a.srcZPitch = pitchBytes(sz);
    a.dstZ = dz->data;
    a.dstZPitch = pitchBytes(dz);
  }
  if (ci.key && e->src != sw8) a.key = keyFor(e->src, e->dst, src->keyColor);
  e->fn(a);
}

}  // namespace

void imgCTy::DrawPalSrc(imgCTy* target, const imgRect* rect, const imgDrawPrm* prm) {
  if (!target || !prm || !pelFmt.palette) return;
  const uint8_t* table = BuildPalTbl(target->pelFmt.kind);
  if (!table) return;
  const SrcWord s = swP8;
  const DstWord d = dstWordOf(s, target->pelFmt.kind, false);
  if (d == dwCount) return;
  const int cell = drawSpanCell(prm->stretch, prm->mode, hasColorKey != 0, prm->srcDepth != nullptr);
  run(this, target, rect, prm, drawSpanLoop(s, d, cell), table);
}

void imgCTy::DrawPelSrc(imgCTy* target, const imgRect* rect, const imgDrawPrm* prm) {
  if (!target || !prm) return;
  const SpanEntry* e = drawSpanSelect(pelFmt.kind, pelFmt.palette != nullptr, target->pelFmt.kind, target->pelFmt.palette != nullptr,
                                      prm->stretch, prm->mode, hasColorKey != 0, prm->srcDepth != nullptr);
  run(this, target, rect, prm, e, nullptr);
}
