// The cursor of the alpha-run walks and the pieces they hand on.
//
// A cursor stands on a pel of the run stream: the run word, the pels of it
// already passed, and the next alpha byte and colour pel. Skipping n pels
// visits runs, not pels, moving the alpha position over translucent pels and
// the colour position over translucent and opaque ones.
//
// A piece is a stretch of one run drawn onto consecutive target pels: its
// colours (and, translucent, its alpha bytes) side by side. The piece
// functions draw it wide where the cell's step has a wide form
// (blit/alpha_wide.h) and with the scalar step of blit/alpha_steps.h
// otherwise; both give the same pels.
#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "blit/alpha_isa.h"
#include "blit/alpha_steps.h"
#include "blit/alpha_wide.h"
#include "gfx/img_alpha.h"

namespace blit::alpha {
inline namespace BLIT_ALPHA_ISA {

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

// Moves a cursor that stands past the end of its run onto the next run
// that has a pel left.
inline void settle(Cursor& c) {
  while (c.off >= int64_t(*c.run >> alphaRUN_SHIFT)) ++c.run, c.off = 0;
}

// A piece of n opaque pels: a converted row copy, wide where the step has
// a wide form, the scalar step for the rest.
template <class St, int DB, int SB>
BLIT_ALPHA_INLINE void opaquePiece(uint8_t* d, const uint8_t* s, int64_t n, int k) {
  if constexpr (St::opaqueIsWordCopy && DB == SB) {
    std::memcpy(d, s, size_t(n) * DB);
  } else {
    int64_t i = wide::opaquePart<typename St::Dst, St::kind, St::group, St::premul>(d, s, n);
    for (; i < n; ++i) St::opaque(d + i * DB, s + i * SB, k);
  }
}

// A piece of n translucent pels, likewise.
template <class St, int DB, int SB>
BLIT_ALPHA_INLINE void translucentPiece(uint8_t* d, const uint8_t* s, const uint8_t* a, int64_t n, int k) {
  int64_t i = wide::translucentPart<typename St::Dst, St::kind, St::group, St::premul>(d, s, a, n);
  for (; i < n; ++i) St::translucent(d + i * DB, s + i * SB, a[i], k);
}

}  // namespace BLIT_ALPHA_ISA
}  // namespace blit::alpha
