// The rows of the closed-form pel conversion over a vector type V (built
// once for SSE2 in pel_expand.cpp and once for AVX2 in pel_expand_avx2.cpp).
// V gives Reg, kPels, load, set1, and_, or_, add, mullo, mulhi (unsigned),
// srl and sll by a count in a 128-bit register, srli<N> and slli<N> (all on
// 16-bit lanes), and store (kPels pels from their two halves).
#pragma once
#include <emmintrin.h>

#include "platform/pel_expand.h"

namespace plat::detail {

// Rows through `block`, which converts V::kPels pels from s into d; the
// last block of a row overlaps the one before it.
template <class V, class Block>
inline void pel_expand_each_block(int width, int height, const uint8_t* src, int src_pitch, uint8_t* dst,
                                  int dst_pitch, const Block& block) {
  constexpr int K = V::kPels;
  for (int y = 0; y < height; ++y, src += src_pitch, dst += dst_pitch) {
    int x = 0;
    for (; x + K <= width; x += K) block(src + 2 * x, dst + 4 * x);
    if (x < width) block(src + 2 * (width - K), dst + 4 * (width - K));
  }
}

// Any expansion: the pieces' numbers in registers.
template <class V>
struct PelPieceRegs {
  typename V::Reg mask, mul, add;
  __m128i src_shift, drop, dst_shift;

  void set(const PelPiece& c) {
    mask = V::set1(c.src_mask);
    mul = V::set1(c.mul);
    add = V::set1(c.add);
    src_shift = _mm_cvtsi32_si128(c.src_shift);
    drop = _mm_cvtsi32_si128(c.drop);
    dst_shift = _mm_cvtsi32_si128(c.dst_shift);
  }
  typename V::Reg of(typename V::Reg v) const {
    return V::sll(V::srl(V::add(V::mullo(V::and_(V::srl(v, src_shift), mask), mul), add), drop), dst_shift);
  }
};

template <class V, int NLO, int NHI>
void pel_expand_rows_of(const PelExpansion& e, int width, int height, const uint8_t* src, int src_pitch,
                        uint8_t* dst, int dst_pitch) {
  using Reg = typename V::Reg;
  PelPieceRegs<V> lo_ch[NLO], hi_ch[NHI];
  for (int c = 0; c < NLO; ++c) lo_ch[c].set(e.lo[c]);
  for (int c = 0; c < NHI; ++c) hi_ch[c].set(e.hi[c]);
  const Reg klo = V::set1(e.klo), khi = V::set1(e.khi);
  pel_expand_each_block<V>(width, height, src, src_pitch, dst, dst_pitch, [&](const uint8_t* s, uint8_t* d) {
    const Reg v = V::load(s);
    Reg lo = klo, hi = khi;
#pragma GCC unroll 3
    for (int c = 0; c < NLO; ++c) lo = V::or_(lo, lo_ch[c].of(v));
#pragma GCC unroll 3
    for (int c = 0; c < NHI; ++c) hi = V::or_(hi, hi_ch[c].of(v));
    V::store(d, lo, hi);
  });
}

// A piece known when built: shifts by constants, and the steps its numbers
// make needless left out. (p * mul) >> drop with p taken in place at bit
// `at` is the high half of (p << at) * (mul << (16 - at - drop)) where that
// factor fits 16 bits: one product for the shift, the mask and the drop.
template <class V, PelPiece P>
inline typename V::Reg pel_fixed_piece(typename V::Reg v) {
  using Reg = typename V::Reg;
  constexpr int at = P.src_shift, r = P.drop, q = P.dst_shift;
  constexpr bool top = at + __builtin_popcount(P.src_mask) == 16;  // no bits above the piece
  constexpr bool whole = top && at == 0;                              // nor below
  constexpr uint32_t in_place = uint32_t(P.src_mask) << at;
  constexpr int lift = at + r <= 16 ? 16 - at - r : -1;  // of mul, for the high half of the product
  Reg t;
  if constexpr (P.add == 0 && (P.mul & (P.mul - 1)) == 0 && r == 0) {  // a shift alone
    constexpr int up = __builtin_ctz(P.mul) + q - at;
    t = whole ? v : V::and_(v, V::set1(uint16_t(in_place)));
    if constexpr (up > 0) return V::template slli<up>(t);
    else if constexpr (up < 0) return V::template srli<-up>(t);
    else return t;
  } else if constexpr (P.add == 0 && at > 0 && lift >= 0 && (uint32_t(P.mul) << (lift < 0 ? 0 : lift)) <= 0xFFFF) {
    t = whole ? v : V::and_(v, V::set1(uint16_t(in_place)));
    t = V::mulhi(t, V::set1(uint16_t(uint32_t(P.mul) << lift)));
  } else {
    t = at ? V::template srli<at>(v) : v;
    if constexpr (!top) t = V::and_(t, V::set1(P.src_mask));
    t = V::mullo(t, V::set1(P.mul));
    if constexpr (P.add != 0) t = V::add(t, V::set1(P.add));
    if constexpr (r != 0) t = V::template srli<r>(t);
  }
  if constexpr (q != 0) t = V::template slli<q>(t);
  return t;
}

template <class V, PelExpansion F, bool High, int I = 0>
inline typename V::Reg pel_fixed_half(typename V::Reg acc, typename V::Reg v) {
  if constexpr (I < (High ? F.nhi : F.nlo)) {
    acc = V::or_(acc, pel_fixed_piece<V, (High ? F.hi : F.lo)[I]>(v));
    return pel_fixed_half<V, F, High, I + 1>(acc, v);
  }
  return acc;
}

template <class V, PelExpansion F>
void pel_expand_rows_fixed(const PelExpansion& e, int width, int height, const uint8_t* src, int src_pitch,
                           uint8_t* dst, int dst_pitch) {
  using Reg = typename V::Reg;
  const Reg klo = V::set1(e.klo), khi = V::set1(e.khi);
  pel_expand_each_block<V>(width, height, src, src_pitch, dst, dst_pitch, [&](const uint8_t* s, uint8_t* d) {
    const Reg v = V::load(s);
    V::store(d, pel_fixed_half<V, F, false>(klo, v), pel_fixed_half<V, F, true>(khi, v));
  });
}

// The kernel for an expansion: a form of pel_expand_forms.h built for its
// numbers, else one for its shape (one to three pieces in each half).
template <class V, int I = 0>
PelExpandRows pel_expand_rows_for(const PelExpansion& e) {
  if constexpr (I < kPelFormCount) {
    if (pel_same_pieces(e, kPelForms[I])) return pel_expand_rows_fixed<V, kPelForms[I]>;
    return pel_expand_rows_for<V, I + 1>(e);
  } else {
    static constexpr PelExpandRows kRows[3][3] = {
        {pel_expand_rows_of<V, 1, 1>, pel_expand_rows_of<V, 1, 2>, pel_expand_rows_of<V, 1, 3>},
        {pel_expand_rows_of<V, 2, 1>, pel_expand_rows_of<V, 2, 2>, pel_expand_rows_of<V, 2, 3>},
        {pel_expand_rows_of<V, 3, 1>, pel_expand_rows_of<V, 3, 2>, pel_expand_rows_of<V, 3, 3>},
    };
    static_assert(kPelPiecesPerHalf == 3);
    if (e.nlo < 1 || e.nlo > 3 || e.nhi < 1 || e.nhi > 3) return nullptr;
    return kRows[e.nlo - 1][e.nhi - 1];
  }
}

}  // namespace plat::detail
