// The two walks of the alpha-run kernels over an image's run list.
//
// A cursor stands on a pel of the run stream: the run word, the pels of it
// already passed, and the next alpha byte and colour pel. Skipping n pels
// visits runs, not pels, moving the alpha position over translucent pels and
// the colour position over translucent and opaque ones.
//
// Unscaled: skip to the rectangle's first pel; per row, hand each piece of a
// run to the step (transparent pieces only move the target pointer), then
// skip the rest of the image row. Scaled: target pel (i, j) of the rectangle
// takes source pel ((rect.x + i) * xstep >> 16, (rect.y + j) * ystep >> 16)
// in 16.16 unsigned arithmetic; the cursor only moves forward within a row,
// and the cursor at the start of the current source row is kept, so a row
// drawn again (vertical enlargement) starts from there instead of from the
// first run.
#pragma once
#include <cstdint>

#include "blit/alpha_steps.h"
#include "blit/alpha_wide.h"
#include "gfx/img_alpha_draw.h"
#include "gfx/img_scale.h"

namespace blit::alpha {

struct Cursor {
  const uint16_t* run;
  int64_t off;  // pels of the current run already passed
  const uint8_t* alpha;
  const uint8_t* color;
};

template <int SB>
inline void skip(Cursor& c, int64_t n) {
  while (n > 0) {
    const unsigned word = *c.run;
    const int64_t rest = int64_t(word >> alphaRUN_SHIFT) - c.off;
    int64_t m;
    if (n < rest) {
      m = n;
      c.off += n;
      n = 0;
    } else {
      m = rest;
      c.off = 0;
      ++c.run;
      n -= m;
    }
    const unsigned cls = word & alphaRUN_CLASS_MASK;
    if (cls == alphaRUN_TRANSLUCENT) c.alpha += m;
    if (cls == alphaRUN_TRANSLUCENT || cls == alphaRUN_OPAQUE) c.color += m * SB;
  }
}

// A piece of n opaque pels: a converted row copy, wide where the step has
// a wide form (blit/alpha_wide.h), the scalar step for the rest.
template <class St, int DB, int SB>
inline void opaquePiece(uint8_t* d, const uint8_t* s, int64_t n, int k) {
  if constexpr (St::opaqueIsWordCopy && DB == SB) {
    std::memcpy(d, s, size_t(n) * DB);
  } else {
    int64_t i = wide::opaquePart<typename St::Dst, St::kind, St::group, St::premul>(d, s, n);
    for (; i < n; ++i) St::opaque(d + i * DB, s + i * SB, k);
  }
}

// A piece of n translucent pels, likewise.
template <class St, int DB, int SB>
inline void translucentPiece(uint8_t* d, const uint8_t* s, const uint8_t* a, int64_t n, int k) {
  int64_t i = wide::translucentPart<typename St::Dst, St::kind, St::group, St::premul>(d, s, a, n);
  for (; i < n; ++i) St::translucent(d + i * DB, s + i * SB, a[i], k);
}

template <class St, int DB, int SB>
void walkUnscaled(const imgAlpha& im, uint8_t* target, int64_t pitchBytes, const imgRect& r, int kOpaque,
                  int kTranslucent) {
  if (r.w <= 0 || r.h <= 0) return;
  Cursor c{im.runs, 0, im.alphas, im.colors};
  const int64_t w = im.width;
  skip<SB>(c, int64_t(r.y) * w + r.x);
  for (int row = 0; row < r.h; ++row) {
    uint8_t* d = target + row * pitchBytes;
    int64_t left = r.w;
    while (left > 0) {
      const unsigned word = *c.run;
      const int64_t len = word >> alphaRUN_SHIFT;
      if (c.off >= len) {
        ++c.run;
        c.off = 0;
        continue;
      }
      const int64_t n = c.off + left < len ? left : len - c.off;
      left -= n;
      c.off += n;
      switch (word & alphaRUN_CLASS_MASK) {
        case alphaRUN_TRANSLUCENT:
          translucentPiece<St, DB, SB>(d, c.color, c.alpha, n, kTranslucent);
          c.alpha += n;
          c.color += n * SB;
          break;
        case alphaRUN_OPAQUE:
          opaquePiece<St, DB, SB>(d, c.color, n, kOpaque);
          c.color += n * SB;
          break;
        default:
          break;
      }
      d += n * DB;
    }
    if (row + 1 < r.h && w > r.w) skip<SB>(c, w - r.w);
  }
}

template <class St, int DB, int SB>
void walkScaled(const imgAlpha& im, uint8_t* target, int64_t pitchBytes, const imgRect& r, float sx, float sy,
                int kOpaque, int kTranslucent) {
  uint32_t xstep, ystep;
  if (r.w <= 0 || r.h <= 0 || !imgScaleStep(sx, &xstep) || !imgScaleStep(sy, &ystep)) return;
  const Cursor start{im.runs, 0, im.alphas, im.colors};
  const int64_t w = im.width;
  Cursor c = start;
  int64_t p = 0;  // stream index of the pel under the cursor
  Cursor rowStart = start;
  int64_t rowStartIndex = -1;
  uint32_t y = uint32_t(r.y) * ystep;
  for (int row = 0; row < r.h; ++row, y += ystep) {
    const int64_t rowIndex = int64_t(y >> 16) * w;
    if (rowIndex == rowStartIndex) {
      c = rowStart;
    } else {
      if (rowIndex < p) c = start, p = 0;
      skip<SB>(c, rowIndex - p);
      rowStart = c;
      rowStartIndex = rowIndex;
    }
    p = rowIndex;
    int64_t col = 0;
    uint8_t* d = target + row * pitchBytes;
    uint32_t x = uint32_t(r.x) * xstep;
    while (c.off >= int64_t(*c.run >> alphaRUN_SHIFT)) ++c.run, c.off = 0;
    int64_t len = *c.run >> alphaRUN_SHIFT;
    unsigned cls = *c.run & alphaRUN_CLASS_MASK;
    for (int i = 0; i < r.w; ++i, x += xstep, d += DB) {
      const int64_t u = x >> 16;
      if (u > col) {
        const int64_t n = u - col;
        p += n;
        col = u;
        if (c.off + n < len) {  // still in the same run
          c.off += n;
          if (cls == alphaRUN_TRANSLUCENT) c.alpha += n;
          if (cls == alphaRUN_TRANSLUCENT || cls == alphaRUN_OPAQUE) c.color += n * SB;
        } else {
          skip<SB>(c, n);
          while (c.off >= int64_t(*c.run >> alphaRUN_SHIFT)) ++c.run, c.off = 0;
          len = *c.run >> alphaRUN_SHIFT;
          cls = *c.run & alphaRUN_CLASS_MASK;
        }
      }
      if (cls == alphaRUN_TRANSLUCENT) St::translucent(d, c.color, *c.alpha, kTranslucent);
      else if (cls == alphaRUN_OPAQUE) St::opaque(d, c.color, kOpaque);
    }
  }
}

// One kernel: target kind D, colour kind Kind, group, image form and walk.
template <class D, int Kind, AlphaGroup G, bool Premul, bool Scaled>
void kernel(const imgAlpha* image, imgCTy* target, const imgRect* rect, float sx, float sy,
            const alphaRunOp* opaqueOp, const alphaRunOp* translucentOp) {
  using St = Step<D, Kind, G, Premul>;
  const int64_t pitchBytes = int64_t(target->pitch) * D::bytes;
  if constexpr (Scaled) {
    walkScaled<St, D::bytes, Src<Kind>::bytes>(*image, target->data, pitchBytes, *rect, sx, sy, opaqueOp->k,
                                               translucentOp->k);
  } else {
    walkUnscaled<St, D::bytes, Src<Kind>::bytes>(*image, target->data, pitchBytes, *rect, opaqueOp->k,
                                                 translucentOp->k);
  }
}

}  // namespace blit::alpha
