// Wide forms of the commonest alpha-run pixel steps, applied to whole
// pieces of a run: the straight Alpha step of translucent pels onto
// X8R8G8B8, R5G6B5 and X1R5G5B5 targets, and the opaque step of the Copy
// and Alpha groups onto the same targets.
//
// A block is a fixed number of pels drawn in one vector: 128-bit blocks of
// 4 pels onto 32-bit targets and 8 onto 16-bit ones, smaller ones down to
// 2 pels, and at level 2 256-bit blocks of twice as many
// (alpha_wide_avx2.h). A piece is drawn whole by the widest block it fills:
// the block loop, then one block ending at the piece's end. Single pels,
// and steps without a wide form, are left to the scalar step of
// blit/alpha_steps.h, which stays the reference: every wide form gives
// exactly its result, bit for bit. A block reads only the colour
// pels and alpha bytes of its own pels and writes only its target pels.
//
// Arithmetic: the blend (s * a + d * (255 - a)) >> 8 of 8-bit channels or
// of 5- and 6-bit fields never passes 255 * 255, so it is exact in unsigned
// 16-bit lanes (255 - a is a ^ 255 for a byte a).
#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "blit/alpha_isa.h"
#include "blit/alpha_steps.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define BLIT_ALPHA_WIDE 1
#else
#define BLIT_ALPHA_WIDE 0
#endif

namespace blit::alpha {
inline namespace BLIT_ALPHA_ISA {
namespace wide {

// Whether the step of a cell has wide forms.
template <class D, int Kind, AlphaGroup G, bool Premul>
struct Has {
  static constexpr bool target = std::is_same_v<D, D32> || std::is_same_v<D, D565> || std::is_same_v<D, D555>;
  static constexpr bool opaque = BLIT_ALPHA_WIDE && target && (G == AlphaGroup::Copy || G == AlphaGroup::Alpha);
  static constexpr bool translucent = BLIT_ALPHA_WIDE && target && G == AlphaGroup::Alpha && !Premul;
};

#if BLIT_ALPHA_WIDE

// The low n bytes at p (n = 2, 4, 6, 8, 12 or 16), the rest of the
// register 0; and the store of the low 4, 8 or 16 bytes.
template <int N>
inline __m128i load(const uint8_t* p) {
  if constexpr (N == 16) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  } else if constexpr (N == 8 || N == 12) {
    const __m128i lo = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    if constexpr (N == 8) return lo;
    else return _mm_unpacklo_epi64(lo, load<4>(p + 8));
  } else if constexpr (N == 4 || N == 6) {
    int32_t v;
    std::memcpy(&v, p, 4);
    const __m128i lo = _mm_cvtsi32_si128(v);
    if constexpr (N == 4) return lo;
    else return _mm_insert_epi16(lo, ld16(p + 4), 2);
  } else {
    static_assert(N == 2);
    return _mm_cvtsi32_si128(ld16(p));
  }
}
template <int N>
inline void store(uint8_t* p, __m128i v) {
  static_assert(N == 16 || N == 8 || N == 4);
  if constexpr (N == 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
  } else if constexpr (N == 8) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
  } else {
    const int32_t w = _mm_cvtsi128_si32(v);
    std::memcpy(p, &w, 4);
  }
}
inline __m128i set32(uint32_t v) { return _mm_set1_epi32(int32_t(v)); }
inline __m128i set16(int v) { return _mm_set1_epi16(int16_t(v)); }

// The 128-bit register operations that the register-width templates below
// use (alpha_wide_avx2.h has the 256-bit ones).
struct V128 {
  using Reg = __m128i;
  static Reg and_(Reg a, Reg b) { return _mm_and_si128(a, b); }
  static Reg or_(Reg a, Reg b) { return _mm_or_si128(a, b); }
  template <int N>
  static Reg slli32(Reg a) {
    return _mm_slli_epi32(a, N);
  }
  static Reg set32(uint32_t v) { return _mm_set1_epi32(int32_t(v)); }
};

// 16-bit colour words of kind 4 or 5, one per 32-bit lane, as dwords
// B | G << 8 | R << 16, each field shifted to the top of its byte.
template <int Kind, class V>
BLIT_ALPHA_INLINE typename V::Reg widenWords(typename V::Reg p) {
  const auto b = V::template slli32<3>(V::and_(p, V::set32(0x1F)));
  if constexpr (Kind == 4) {
    const auto g = V::template slli32<5>(V::and_(p, V::set32(0x7E0)));
    const auto r = V::template slli32<8>(V::and_(p, V::set32(0xF800)));
    return V::or_(b, V::or_(g, r));
  } else {
    const auto g = V::template slli32<6>(V::and_(p, V::set32(0x3E0)));
    const auto r = V::template slli32<9>(V::and_(p, V::set32(0x7C00)));
    return V::or_(b, V::or_(g, r));
  }
}

// C colour pels of a kind (C = 2 or 4) as dwords B | G << 8 | R << 16, the
// channels widened as the scalar step reads them; byte 3 is undefined.
template <int Kind, int C>
BLIT_ALPHA_INLINE __m128i colours(const uint8_t* s) {
  constexpr int SB = Src<Kind>::bytes;
  const __m128i x = load<C * SB>(s);
  if constexpr (Kind == 1) {
    // Pel i is bytes 3i .. 3i + 2.
    const __m128i p01 = _mm_unpacklo_epi32(x, _mm_srli_si128(x, 3));
    if constexpr (C == 2) return p01;
    const __m128i p23 = _mm_unpacklo_epi32(_mm_srli_si128(x, 6), _mm_srli_si128(x, 9));
    return _mm_unpacklo_epi64(p01, p23);
  } else if constexpr (Kind == 2) {
    return x;
  } else {
    return widenWords<Kind, V128>(_mm_unpacklo_epi16(x, _mm_setzero_si128()));
  }
}

// P colour pels (P = 2, 4 or 8) as the fields of a word target D, one pel per
// 16-bit lane.
template <class D, int Kind, int P>
BLIT_ALPHA_INLINE void fields(const uint8_t* s, __m128i& b, __m128i& g, __m128i& r) {
  if constexpr (Kind == 4 || Kind == 5) {
    const __m128i p = load<P * 2>(s);
    const __m128i m5 = set16(31);
    b = _mm_and_si128(p, m5);
    if constexpr (Kind == 4) {
      g = _mm_and_si128(_mm_srli_epi16(p, 5), set16(63));
      r = _mm_srli_epi16(p, 11);
      if constexpr (D::gBits == 5) g = _mm_srli_epi16(g, 1);
    } else {
      g = _mm_and_si128(_mm_srli_epi16(p, 5), m5);
      r = _mm_and_si128(_mm_srli_epi16(p, 10), m5);
      if constexpr (D::gBits == 6) g = _mm_slli_epi16(g, 1);
    }
  } else {
    constexpr int SB = Src<Kind>::bytes;
    const __m128i x = colours<Kind, P == 2 ? 2 : 4>(s);
    const __m128i y = P == 8 ? colours<Kind, 4>(s + 4 * SB) : _mm_setzero_si128();
    const __m128i m5 = set32(31);
    const __m128i mg = set32(D::gMask);
    b = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(x, 3), m5), _mm_and_si128(_mm_srli_epi32(y, 3), m5));
    g = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(x, 8 + D::gn), mg),
                        _mm_and_si128(_mm_srli_epi32(y, 8 + D::gn), mg));
    r = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(x, 19), m5), _mm_and_si128(_mm_srli_epi32(y, 19), m5));
  }
}

// (s * a + d * ia) >> 8 in 16-bit lanes.
BLIT_ALPHA_INLINE __m128i blend16(__m128i s, __m128i d, __m128i a, __m128i ia) {
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(d, ia)), 8);
}

// Packs fields into target words, bit 15 as the target kind keeps it.
template <class D>
BLIT_ALPHA_INLINE __m128i packWords(__m128i b, __m128i g, __m128i r, __m128i old) {
  __m128i v = _mm_or_si128(b, _mm_or_si128(_mm_slli_epi16(g, 5), _mm_slli_epi16(r, D::rShift)));
  if constexpr (D::bit15 == Bit15::Kept) v = _mm_or_si128(v, _mm_and_si128(old, set16(0x8000)));
  return v;
}

// A 128-bit block of P pels of colour kind Kind onto target kind D: 4 or 2
// pels onto X8R8G8B8, 8, 4 or 2 onto the word targets.
template <class D, int Kind, int P>
struct Block128 {
  using Reg = __m128i;
  static constexpr int pels = P;
  static constexpr int SB = Src<Kind>::bytes;
  static constexpr bool d32 = std::is_same_v<D, D32>;
  static_assert(d32 ? (P == 4 || P == 2) : (P == 8 || P == 4 || P == 2));

  BLIT_ALPHA_INLINE static Reg loadTarget(const uint8_t* d) { return load<P * D::bytes>(d); }
  BLIT_ALPHA_INLINE static void storeTarget(uint8_t* d, Reg v) { store<P * D::bytes>(d, v); }

  // Opaque pels of the Copy and Alpha groups: the colour converted (t: the
  // target pels before).
  BLIT_ALPHA_INLINE static Reg opaque(Reg t, const uint8_t* s) {
    if constexpr (d32) {
      return _mm_or_si128(colours<Kind, P>(s), set32(0xFF000000u));
    } else if constexpr ((std::is_same_v<D, D565> && Kind == 4) || (std::is_same_v<D, D555> && Kind == 5)) {
      return load<P * 2>(s);  // the colour words as they are
    } else {
      __m128i b, g, r;
      fields<D, Kind, P>(s, b, g, r);
      return packWords<D>(b, g, r, t);
    }
  }

  // Translucent pels of the straight Alpha group.
  BLIT_ALPHA_INLINE static Reg translucent(Reg t, const uint8_t* s, const uint8_t* a) {
    const __m128i z = _mm_setzero_si128();
    const __m128i m8 = set16(255);
    if constexpr (d32) {
      const __m128i rgb = set32(0x00FFFFFFu);
      const __m128i q = colours<Kind, P>(s);
      const __m128i a16 = _mm_unpacklo_epi8(load<P>(a), z);  // a0 .. a3
      const __m128i a32 = _mm_unpacklo_epi16(a16, a16);      // a0 a0 a1 a1 ..
      const __m128i alo = _mm_unpacklo_epi32(a32, a32);      // a0 x4, a1 x4
      const __m128i lo = blend16(_mm_unpacklo_epi8(q, z), _mm_unpacklo_epi8(t, z), alo, _mm_xor_si128(alo, m8));
      __m128i hi = z;
      if constexpr (P == 4) {
        const __m128i ahi = _mm_unpackhi_epi32(a32, a32);  // a2 x4, a3 x4
        hi = blend16(_mm_unpackhi_epi8(q, z), _mm_unpackhi_epi8(t, z), ahi, _mm_xor_si128(ahi, m8));
      }
      return _mm_or_si128(_mm_and_si128(_mm_packus_epi16(lo, hi), rgb), _mm_andnot_si128(rgb, t));
    } else {
      const __m128i m5 = set16(31);
      __m128i sb, sg, sr;
      fields<D, Kind, P>(s, sb, sg, sr);
      const __m128i db = _mm_and_si128(t, m5);
      const __m128i dg = _mm_and_si128(_mm_srli_epi16(t, 5), set16(D::gMask));
      const __m128i dr = _mm_and_si128(_mm_srli_epi16(t, D::rShift), m5);
      const __m128i av = _mm_unpacklo_epi8(load<P>(a), z);
      const __m128i ia = _mm_xor_si128(av, m8);
      return packWords<D>(blend16(sb, db, av, ia), blend16(sg, dg, av, ia), blend16(sr, dr, av, ia), t);
    }
  }
};

// The block loops: the first whole blocks of a piece of n pels; they
// return the pels drawn (a multiple of B::pels).
template <class B, int DB, int SB>
BLIT_ALPHA_INLINE int64_t opaqueLoop(uint8_t* d, const uint8_t* s, int64_t n) {
  int64_t i = 0;
  for (; i + B::pels <= n; i += B::pels) B::storeTarget(d + i * DB, B::opaque(B::loadTarget(d + i * DB), s + i * SB));
  return i;
}
template <class B, int DB, int SB>
BLIT_ALPHA_INLINE int64_t translucentLoop(uint8_t* d, const uint8_t* s, const uint8_t* a, int64_t n) {
  int64_t i = 0;
  for (; i + B::pels <= n; i += B::pels)
    B::storeTarget(d + i * DB, B::translucent(B::loadTarget(d + i * DB), s + i * SB, a + i));
  return i;
}

// A whole piece of at least one block (n >= B::pels): the block loop, and
// for the last pels the block that ends at the piece's end, computed from
// the target pels as they were before the loop (each pel depends only on
// its own target pel, so the pels it shares with the loop come out the
// same).
template <class B, int DB, int SB>
BLIT_ALPHA_INLINE void opaqueAll(uint8_t* d, const uint8_t* s, int64_t n) {
  uint8_t* const lastD = d + (n - B::pels) * DB;
  const auto last = B::opaque(B::loadTarget(lastD), s + (n - B::pels) * SB);
  opaqueLoop<B, DB, SB>(d, s, n);
  B::storeTarget(lastD, last);
}
template <class B, int DB, int SB>
BLIT_ALPHA_INLINE void translucentAll(uint8_t* d, const uint8_t* s, const uint8_t* a, int64_t n) {
  uint8_t* const lastD = d + (n - B::pels) * DB;
  const auto last = B::translucent(B::loadTarget(lastD), s + (n - B::pels) * SB, a + (n - B::pels));
  translucentLoop<B, DB, SB>(d, s, a, n);
  B::storeTarget(lastD, last);
}

#endif  // BLIT_ALPHA_WIDE

}  // namespace wide
}  // namespace BLIT_ALPHA_ISA
}  // namespace blit::alpha

#if BLIT_ALPHA_AVX2
#include "blit/alpha_wide_avx2.h"
#endif

namespace blit::alpha {
inline namespace BLIT_ALPHA_ISA {
namespace wide {

#if BLIT_ALPHA_WIDE
// The 128-bit blocks of a target kind, from the full one down to two pels:
// onto X8R8G8B8 at level 2 the forms with byte shuffles.
#if BLIT_ALPHA_AVX2
template <class D, int Kind, int P>
using Block128Of = std::conditional_t<std::is_same_v<D, D32>, Block128x32<Kind, P>, Block128<D, Kind, P>>;
#else
template <class D, int Kind, int P>
using Block128Of = Block128<D, Kind, P>;
#endif
template <class D, int Kind>
using Full128 = Block128Of<D, Kind, std::is_same_v<D, D32> ? 4 : 8>;
template <class D, int Kind>
using Half128 = Block128Of<D, Kind, std::is_same_v<D, D32> ? 2 : 4>;
// Two pels onto the word targets (a quarter block); onto X8R8G8B8 the half.
template <class D, int Kind>
using Pair128 = Block128Of<D, Kind, 2>;
#endif

// The wide part of a piece for the step of a cell: n, drawn by the widest
// block the piece fills, or 0 where the step has no wide form or the piece
// is shorter than the smallest block.
template <class D, int Kind, AlphaGroup G, bool Premul>
BLIT_ALPHA_INLINE int64_t opaquePart(uint8_t* d, const uint8_t* s, int64_t n) {
#if BLIT_ALPHA_WIDE
  if constexpr (Has<D, Kind, G, Premul>::opaque) {
    constexpr int DB = D::bytes, SB = Src<Kind>::bytes;
#if BLIT_ALPHA_AVX2
    if (n >= Block256<D, Kind>::pels) return opaqueAll<Block256<D, Kind>, DB, SB>(d, s, n), n;
#endif
    if (n >= Full128<D, Kind>::pels) return opaqueAll<Full128<D, Kind>, DB, SB>(d, s, n), n;
    if (n >= Half128<D, Kind>::pels) return opaqueAll<Half128<D, Kind>, DB, SB>(d, s, n), n;
    if (n >= 2) return opaqueAll<Pair128<D, Kind>, DB, SB>(d, s, n), n;
  }
#endif
  return 0;
}
template <class D, int Kind, AlphaGroup G, bool Premul>
BLIT_ALPHA_INLINE int64_t translucentPart(uint8_t* d, const uint8_t* s, const uint8_t* a, int64_t n) {
#if BLIT_ALPHA_WIDE
  if constexpr (Has<D, Kind, G, Premul>::translucent) {
    constexpr int DB = D::bytes, SB = Src<Kind>::bytes;
#if BLIT_ALPHA_AVX2
    if (n >= Block256<D, Kind>::pels) return translucentAll<Block256<D, Kind>, DB, SB>(d, s, a, n), n;
#endif
    if (n >= Full128<D, Kind>::pels) return translucentAll<Full128<D, Kind>, DB, SB>(d, s, a, n), n;
    if (n >= Half128<D, Kind>::pels) return translucentAll<Half128<D, Kind>, DB, SB>(d, s, a, n), n;
    if (n >= 2) return translucentAll<Pair128<D, Kind>, DB, SB>(d, s, a, n), n;
  }
#endif
  return 0;
}

}  // namespace wide
}  // namespace BLIT_ALPHA_ISA
}  // namespace blit::alpha
