// One target row of the scaled alpha-run walk, run by run.
//
// Target pel i of the row takes the source pel in column x_i >> 16 of the
// current source row, x_i = x_0 + i * step. The target pels that fall on
// one run form a segment, which ends at the first target pel past the
// run's last column; a segment is drawn as a whole (a transparent one is
// passed over without looking at its pels). Where the cell has wide steps
// and the step enlarges (every step up to 65536 at level 2, the step of a
// scale of 2 at both levels), whole vectors of source pels are spread over
// the target pels: opaque pels whose step is a plain conversion straight
// into the target, the others into short blocks drawn by the piece
// functions of the unscaled walk. Other segments are gathered a pel at a
// time, into blocks for the wide steps, or drawn by the scalar step.
//
// The row needs the columns to rise with i, which holds while x_0 + (w - 1)
// * step stays below 2^32; the walk runs rows that wrap per pel instead
// (blit/alpha_walk.h).
#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "blit/alpha_pieces.h"

#if BLIT_ALPHA_WIDE
#include "blit/alpha_scaled_double.h"
#endif
#if BLIT_ALPHA_AVX2
#include "blit/alpha_scaled_avx2.h"
#endif

namespace blit::alpha {
inline namespace BLIT_ALPHA_ISA {
namespace scaled {

// Pels gathered at a time.
inline constexpr int kBlock = 64;

// The ends of the colour and alpha arrays, which no gather reads past.
struct Ends {
  const uint8_t* colors;
  const uint8_t* alphas;
};

// Whether an opaque pel of the cell is drawn by a plain conversion that
// `direct` does.
template <class St>
inline constexpr bool kOpaqueDirect =
    St::opaqueIsWordCopy ||
    (std::is_same_v<typename St::Dst, D32> && (St::kind == 1 || St::kind == 2) &&
     (St::group == AlphaGroup::Copy || St::group == AlphaGroup::Alpha));

template <class St, int DB, int SB>
inline void direct(uint8_t* d, const uint8_t* s) {
  if constexpr (St::opaqueIsWordCopy) {
    std::memcpy(d, s, DB);
  } else if constexpr (SB == 4) {
    st32(d, ld32(s) | 0xFF000000u);
  } else {
    st32(d, ld24(s) | 0xFF000000u);
  }
}

// The pels of a segment: target pel j takes source pel (f + j * step) >> 16
// counted from the cursor.
template <int SB>
BLIT_ALPHA_INLINE void gatherColors(uint8_t* out, const uint8_t* s, int n, uint64_t f, uint64_t step) {
  for (int j = 0; j < n; ++j, f += step) std::memcpy(out + j * SB, s + (f >> 16) * SB, SB);
}
BLIT_ALPHA_INLINE void gatherAlphas(uint8_t* out, const uint8_t* a, int n, uint64_t f, uint64_t step) {
  for (int j = 0; j < n; ++j, f += step) out[j] = a[f >> 16];
}

// Enlarging steps gather whole vectors of pels: the step of a scale of 2
// (Double, alpha_scaled_double.h; at level 2 onto 16-bit targets), and at
// level 2 every step up to 65536 (Expand, alpha_scaled_avx2.h). The cells
// with wide steps take 3-byte colours widened to 4 bytes, which their
// steps read as they read colour kind 2.
template <class St>
inline constexpr bool kEnlargeWide = wide::Has<typename St::Dst, St::kind, St::group, St::premul>::opaque;
template <class St>
using Widened = Step<typename St::Dst, St::kind == 1 ? 2 : St::kind, St::group, St::premul>;

template <class St, int DB, int SB, class Enlarge>
BLIT_ALPHA_INLINE void enlargeOpaque(const Enlarge& enlarge, uint8_t* d, const uint8_t* s, int64_t m, uint64_t f,
                                     uint32_t step, const Ends& ends, int k) {
  if constexpr (kOpaqueDirect<St>) {
    int64_t j = enlarge.template direct<DB, SB>(d, s, ends.colors, m, f);
    for (f += uint64_t(j) * step; j < m; ++j, f += step) direct<St, DB, SB>(d + j * DB, s + (f >> 16) * SB);
  } else {
    using W = Widened<St>;
    constexpr int WB = Src<W::kind>::bytes;
    alignas(32) uint8_t colors[(kBlock + 16) * WB];
    for (int64_t j = 0; j < m; j += kBlock, f += kBlock * uint64_t(step)) {
      const int64_t n = m - j < kBlock ? m - j : kBlock;
      enlarge.template colors<SB>(colors, s, ends.colors, n, f);
      opaquePiece<W, DB, WB>(d + j * DB, colors, n, k);
    }
  }
}

template <class St, int DB, int SB, class Enlarge>
BLIT_ALPHA_INLINE void enlargeTranslucent(const Enlarge& enlarge, uint8_t* d, const uint8_t* s, const uint8_t* a,
                                          int64_t m, uint64_t f, uint32_t step, const Ends& ends, int k) {
  using W = Widened<St>;
  constexpr int WB = Src<W::kind>::bytes;
  alignas(32) uint8_t colors[(kBlock + 16) * WB], alphas[kBlock + 16];
  for (int64_t j = 0; j < m; j += kBlock, f += kBlock * uint64_t(step)) {
    const int64_t n = m - j < kBlock ? m - j : kBlock;
    enlarge.template colors<SB>(colors, s, ends.colors, n, f);
    enlarge.alphas(alphas, a, ends.alphas, n, f);
    translucentPiece<W, DB, WB>(d + j * DB, colors, alphas, n, k);
  }
}

template <class St, int DB, int SB>
BLIT_ALPHA_INLINE void opaqueSegment(uint8_t* d, const uint8_t* s, int64_t m, uint64_t f, uint64_t step,
                                     const Ends& ends, int k) {
#if BLIT_ALPHA_WIDE
  if constexpr (kEnlargeWide<St>) {
    if (step == Double::kStep && Double::kOnto<DB>)
      return enlargeOpaque<St, DB, SB>(Double(), d, s, m, f, Double::kStep, ends, k);
#if BLIT_ALPHA_AVX2
    if (step <= 0x10000) return enlargeOpaque<St, DB, SB>(Expand(uint32_t(step)), d, s, m, f, uint32_t(step), ends, k);
#endif
  }
#endif
  if constexpr (kOpaqueDirect<St>) {
    for (int64_t j = 0; j < m; ++j, f += step) direct<St, DB, SB>(d + j * DB, s + (f >> 16) * SB);
  } else if constexpr (wide::Has<typename St::Dst, St::kind, St::group, St::premul>::opaque) {
    uint8_t colors[kBlock * SB];
    for (int64_t j = 0; j < m; j += kBlock, f += kBlock * step) {
      const int n = int(m - j < kBlock ? m - j : kBlock);
      gatherColors<SB>(colors, s, n, f, step);
      opaquePiece<St, DB, SB>(d + j * DB, colors, n, k);
    }
  } else {
    for (int64_t j = 0; j < m; ++j, f += step) St::opaque(d + j * DB, s + (f >> 16) * SB, k);
  }
}

template <class St, int DB, int SB>
BLIT_ALPHA_INLINE void translucentSegment(uint8_t* d, const uint8_t* s, const uint8_t* a, int64_t m, uint64_t f,
                                          uint64_t step, const Ends& ends, int k) {
  if constexpr (wide::Has<typename St::Dst, St::kind, St::group, St::premul>::translucent) {
#if BLIT_ALPHA_WIDE
    if (step == Double::kStep && Double::kOnto<DB>)
      return enlargeTranslucent<St, DB, SB>(Double(), d, s, a, m, f, Double::kStep, ends, k);
#if BLIT_ALPHA_AVX2
    if (step <= 0x10000)
      return enlargeTranslucent<St, DB, SB>(Expand(uint32_t(step)), d, s, a, m, f, uint32_t(step), ends, k);
#endif
#endif
    uint8_t colors[kBlock * SB], alphas[kBlock];
    for (int64_t j = 0; j < m; j += kBlock, f += kBlock * step) {
      const int n = int(m - j < kBlock ? m - j : kBlock);
      gatherColors<SB>(colors, s, n, f, step);
      gatherAlphas(alphas, a, n, f, step);
      translucentPiece<St, DB, SB>(d + j * DB, colors, alphas, n, k);
    }
  } else {
    for (int64_t j = 0; j < m; ++j, f += step) St::translucent(d + j * DB, s + (f >> 16) * SB, a[f >> 16], k);
  }
}

// Counts target pels without a division: for 0 < n < 2^40 and 0 < step <
// 2^31 the least q with q * step >= n (the estimate n * (1 / step),
// truncated, is within 2^-12 of n / step, so it lies at most one below q
// and never above it); for n <= 0 a q <= 0.
struct Counter {
  int64_t step;
  double inverse;
  explicit Counter(uint64_t s) : step(int64_t(s)), inverse(s ? 1.0 / double(int64_t(s)) : 0.0) {}
  int64_t ceilDiv(int64_t n) const {
    int64_t q = int64_t(double(n) * inverse);
    while (q * step < n) ++q;
    return q;
  }
};

// Draws w target pels, target pel i from source column (x0 + i * step) >>
// 16 of the row the cursor stands in (at column col), and returns the
// column the cursor is left at. Each run of the row ends its segment at
// the first target pel past the run's last column, counted from the run's
// end alone, so that one run's count need not wait for the one before.
template <class St, int DB, int SB>
BLIT_ALPHA_INLINE int64_t row(Cursor& c, int64_t col, uint8_t* d, int64_t w, uint64_t x0, const Counter& counter,
                              const Ends& ends, int kOpaque, int kTranslucent) {
  const uint64_t step = uint64_t(counter.step);
  const uint16_t* run = c.run;
  int64_t len = *run >> alphaRUN_SHIFT;
  int64_t end = col + len - c.off;  // the column after the run under the cursor
  unsigned cls = *run & alphaRUN_CLASS_MASK;
  const uint8_t* alpha = c.alpha;
  const uint8_t* color = c.color;
  for (int64_t i = 0;;) {
    int64_t last = w;  // the end of the target pels on this run
    if (step) {
      const int64_t t = counter.ceilDiv((end << 16) - int64_t(x0));
      if (t < last) last = t;
    }
    if (last > i) {
      const uint64_t f = x0 + uint64_t(i) * step - (uint64_t(col) << 16);
      const int64_t m = last - i;
      if (cls == alphaRUN_TRANSLUCENT) {
        translucentSegment<St, DB, SB>(d + i * DB, color, alpha, m, f, step, ends, kTranslucent);
      } else if (cls == alphaRUN_OPAQUE) {
        opaqueSegment<St, DB, SB>(d + i * DB, color, m, f, step, ends, kOpaque);
      }
      i = last;
      if (i == w) break;
    }
    // On to the next run.
    const int64_t n = end - col;
    if (cls == alphaRUN_TRANSLUCENT) alpha += n;
    if (cls == alphaRUN_TRANSLUCENT || cls == alphaRUN_OPAQUE) color += n * SB;
    col = end;
    ++run;
    len = *run >> alphaRUN_SHIFT;
    end += len;
    cls = *run & alphaRUN_CLASS_MASK;
  }
  c = Cursor{run, len - (end - col), alpha, color};
  return col;
}

}  // namespace scaled
}  // namespace BLIT_ALPHA_ISA
}  // namespace blit::alpha
