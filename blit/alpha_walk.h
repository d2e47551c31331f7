// The two walks of the alpha-run kernels over an image's run list, and the
// kernel that runs one of them for one cell.
//
// Unscaled: skip to the rectangle's first pel; per row, hand each piece of a
// run to the piece functions (transparent pieces only move the target
// pointer), then skip the rest of the image row. Scaled: target pel (i, j)
// of the rectangle takes source pel ((rect.x + i) * xstep >> 16, (rect.y +
// j) * ystep >> 16) in 16.16 unsigned arithmetic; the cursor only moves
// forward within a row, and the cursor at the start of the current source
// row is kept, so a row drawn again (vertical enlargement) starts from there
// instead of from the first run. Rows are drawn run by run
// (blit/alpha_scaled.h); a row whose 32-bit column position would wrap is
// drawn pel by pel, each pel by the class of the run under the cursor.
#pragma once
#include <cstdint>

#include "blit/alpha_levels.h"
#include "blit/alpha_pieces.h"
#include "blit/alpha_scaled.h"
#include "gfx/img_alpha_draw.h"
#include "gfx/img_scale.h"

namespace blit::alpha {
inline namespace BLIT_ALPHA_ISA {

template <class St, int DB, int SB>
void walkUnscaled(const imgAlpha& im, uint8_t* target, int64_t pitchBytes, const imgRect& r, int kOpaque,
                  int kTranslucent) {
  if (r.w <= 0 || r.h <= 0) return;
  Cursor c{im.runs, 0, im.alphas, im.colors};
  const int64_t w = im.width;
  skip<SB>(c, int64_t(r.y) * w + r.x);
  // The run under the cursor as its class and the pels left in it.
  const uint16_t* run = c.run;
  int64_t rest = int64_t(*run >> alphaRUN_SHIFT) - c.off;
  unsigned cls = *run & alphaRUN_CLASS_MASK;
  const uint8_t* alpha = c.alpha;
  const uint8_t* color = c.color;
  auto next = [&] {
    do {
      ++run;
      rest = *run >> alphaRUN_SHIFT;
    } while (rest == 0);
    cls = *run & alphaRUN_CLASS_MASK;
  };
  for (int row = 0;;) {
    if (rest == 0) next();
    uint8_t* d = target + row * pitchBytes;
    int64_t left = r.w;
    for (;;) {
      const int64_t n = rest < left ? rest : left;
      if (cls == alphaRUN_TRANSLUCENT) {
        translucentPiece<St, DB, SB>(d, color, alpha, n, kTranslucent);
        alpha += n;
        color += n * SB;
      } else if (cls == alphaRUN_OPAQUE) {
        opaquePiece<St, DB, SB>(d, color, n, kOpaque);
        color += n * SB;
      }
      d += n * DB;
      rest -= n;
      left -= n;
      if (left == 0) break;
      next();  // the run ended inside the row
    }
    if (++row == r.h) break;
    // The rest of the image row, run by run.
    for (int64_t n = w - r.w; n > 0;) {
      if (rest == 0) next();
      const int64_t m = rest < n ? rest : n;
      if (cls == alphaRUN_TRANSLUCENT) alpha += m;
      if (cls == alphaRUN_TRANSLUCENT || cls == alphaRUN_OPAQUE) color += m * SB;
      rest -= m;
      n -= m;
    }
  }
}

// One scaled row pel by pel, for rows whose column position wraps: x runs
// on in 32 bits, and a column below the cursor's draws the pel under it.
// Returns the column the cursor is left at.
template <class St, int DB, int SB>
int64_t scaledRowPerPel(Cursor& c, int64_t col, uint8_t* d, int64_t w, uint32_t x, uint32_t xstep, int kOpaque,
                        int kTranslucent) {
  settle(c);
  int64_t len = *c.run >> alphaRUN_SHIFT;
  unsigned cls = *c.run & alphaRUN_CLASS_MASK;
  for (int64_t i = 0; i < w; ++i, x += xstep, d += DB) {
    const int64_t u = x >> 16;
    if (u > col) {
      const int64_t n = u - col;
      col = u;
      if (c.off + n < len) {  // still in the same run
        c.off += n;
        if (cls == alphaRUN_TRANSLUCENT) c.alpha += n;
        if (cls == alphaRUN_TRANSLUCENT || cls == alphaRUN_OPAQUE) c.color += n * SB;
      } else {
        skip<SB>(c, n);
        settle(c);
        len = *c.run >> alphaRUN_SHIFT;
        cls = *c.run & alphaRUN_CLASS_MASK;
      }
    }
    if (cls == alphaRUN_TRANSLUCENT) St::translucent(d, c.color, *c.alpha, kTranslucent);
    else if (cls == alphaRUN_OPAQUE) St::opaque(d, c.color, kOpaque);
  }
  return col;
}

template <class St, int DB, int SB>
void walkScaled(const imgAlpha& im, uint8_t* target, int64_t pitchBytes, const imgRect& r, float sx, float sy,
                int kOpaque, int kTranslucent) {
  uint32_t xstep, ystep;
  if (r.w <= 0 || r.h <= 0 || !imgScaleStep(sx, &xstep) || !imgScaleStep(sy, &ystep)) return;
  const Cursor start{im.runs, 0, im.alphas, im.colors};
  const scaled::Counter counter(xstep);
  const scaled::Ends ends{im.colors + int64_t(im.colorCount) * SB, im.alphas + im.alphaCount};
  const int64_t w = im.width;
  // Whether the columns of a row rise with the pel, as the run-by-run row
  // needs: the last pel's 32-bit position does not wrap.
  const uint64_t x0 = uint64_t(uint32_t(r.x)) * xstep;
  const bool rising = x0 + uint64_t(r.w - 1) * xstep <= UINT32_MAX;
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
    uint8_t* d = target + row * pitchBytes;
    const int64_t col = rising ? scaled::row<St, DB, SB>(c, 0, d, r.w, x0, counter, ends, kOpaque, kTranslucent)
                               : scaledRowPerPel<St, DB, SB>(c, 0, d, r.w, uint32_t(x0), xstep, kOpaque,
                                                             kTranslucent);
    p = rowIndex + col;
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

// The piece functions of one cell, as the walks run them.
template <class D, int Kind, AlphaGroup G, bool Premul>
struct CellPieces {
  using St = Step<D, Kind, G, Premul>;
  static constexpr int DB = D::bytes, SB = Src<Kind>::bytes;
  static void opaque(uint8_t* d, const uint8_t* s, int64_t n, int k) { opaquePiece<St, DB, SB>(d, s, n, k); }
  static void translucent(uint8_t* d, const uint8_t* s, const uint8_t* a, int64_t n, int k) {
    translucentPiece<St, DB, SB>(d, s, a, n, k);
  }
  static void opaqueScaled(uint8_t* d, const uint8_t* s, const uint8_t* sEnd, int64_t m, uint64_t f, uint64_t step,
                           int k) {
    scaled::opaqueSegment<St, DB, SB>(d, s, m, f, step, scaled::Ends{sEnd, nullptr}, k);
  }
  static void translucentScaled(uint8_t* d, const uint8_t* s, const uint8_t* sEnd, const uint8_t* a,
                                const uint8_t* aEnd, int64_t m, uint64_t f, uint64_t step, int k) {
    scaled::translucentSegment<St, DB, SB>(d, s, a, m, f, step, scaled::Ends{sEnd, aEnd}, k);
  }
};
template <class D, int Kind, AlphaGroup G, bool Premul>
constexpr AlphaPieces cellPieces() {
  using P = CellPieces<D, Kind, G, Premul>;
  using H = wide::Has<D, Kind, G, Premul>;
  return {&P::opaque, &P::translucent, &P::opaqueScaled, &P::translucentScaled, H::opaque, H::translucent};
}

}  // namespace BLIT_ALPHA_ISA
}  // namespace blit::alpha
