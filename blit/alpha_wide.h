// Wide (SSE2) forms of the commonest alpha-run pixel steps, applied to
// whole pieces of a run: the straight Alpha step of translucent pels onto
// X8R8G8B8, R5G6B5 and X1R5G5B5 targets, and the opaque step of the Copy
// and Alpha groups onto the same targets.
//
// A piece of at least one vector (4 pels onto 32-bit targets, 8 onto
// 16-bit ones) is drawn whole: the vector loop, then one vector ending at
// the piece's end. Shorter pieces and steps without a wide form are left to
// the scalar step of blit/alpha_steps.h, which stays the reference: every
// wide form gives exactly its result, bit for bit. They read only the n colour pels and n alpha bytes of the piece and
// write only its n target pels.
//
// Arithmetic: the blend (s * a + d * (255 - a)) >> 8 of 8-bit channels or
// of 5- and 6-bit fields never passes 255 * 255, so it is exact in unsigned
// 16-bit lanes (255 - a is a ^ 255 for a byte a).
#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "blit/alpha_steps.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define BLIT_ALPHA_WIDE 1
#else
#define BLIT_ALPHA_WIDE 0
#endif

namespace blit::alpha::wide {

// Whether the step of a cell has wide forms.
template <class D, int Kind, AlphaGroup G, bool Premul>
struct Has {
  static constexpr bool target = std::is_same_v<D, D32> || std::is_same_v<D, D565> || std::is_same_v<D, D555>;
  static constexpr bool opaque = BLIT_ALPHA_WIDE && target && (G == AlphaGroup::Copy || G == AlphaGroup::Alpha);
  static constexpr bool translucent = BLIT_ALPHA_WIDE && target && G == AlphaGroup::Alpha && !Premul;
};

#if BLIT_ALPHA_WIDE

inline __m128i load128(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store128(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline __m128i load64(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
inline __m128i load32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return _mm_cvtsi32_si128(v);
}
inline __m128i set32(uint32_t v) { return _mm_set1_epi32(int32_t(v)); }
inline __m128i set16(int v) { return _mm_set1_epi16(int16_t(v)); }

// Four colour pels of a kind as dwords B | G << 8 | R << 16, the channels
// widened as the scalar step reads them; byte 3 is undefined.
template <int Kind>
inline __m128i quad(const uint8_t* s) {
  if constexpr (Kind == 1) {
    // 12 bytes; pel i is bytes 3i .. 3i + 2.
    const __m128i x = _mm_unpacklo_epi64(load64(s), load32(s + 8));
    const __m128i p01 = _mm_unpacklo_epi32(x, _mm_srli_si128(x, 3));
    const __m128i p23 = _mm_unpacklo_epi32(_mm_srli_si128(x, 6), _mm_srli_si128(x, 9));
    return _mm_unpacklo_epi64(p01, p23);
  } else if constexpr (Kind == 2) {
    return load128(s);
  } else {
    const __m128i p = _mm_unpacklo_epi16(load64(s), _mm_setzero_si128());
    const __m128i b = _mm_slli_epi32(_mm_and_si128(p, set32(0x1F)), 3);
    if constexpr (Kind == 4) {
      const __m128i g = _mm_slli_epi32(_mm_and_si128(p, set32(0x7E0)), 5);
      const __m128i r = _mm_slli_epi32(_mm_and_si128(p, set32(0xF800)), 8);
      return _mm_or_si128(b, _mm_or_si128(g, r));
    } else {
      const __m128i g = _mm_slli_epi32(_mm_and_si128(p, set32(0x3E0)), 6);
      const __m128i r = _mm_slli_epi32(_mm_and_si128(p, set32(0x7C00)), 9);
      return _mm_or_si128(b, _mm_or_si128(g, r));
    }
  }
}

// Eight colour pels as the fields of a word target D (16-bit lanes).
template <class D, int Kind>
inline void fields8(const uint8_t* s, __m128i& b, __m128i& g, __m128i& r) {
  if constexpr (Kind == 4 || Kind == 5) {
    const __m128i p = load128(s);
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
    const __m128i x = quad<Kind>(s), y = quad<Kind>(s + 4 * SB);
    const __m128i m5 = set32(31);
    const __m128i mg = set32(D::gMask);
    b = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(x, 3), m5), _mm_and_si128(_mm_srli_epi32(y, 3), m5));
    g = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(x, 8 + D::gn), mg),
                        _mm_and_si128(_mm_srli_epi32(y, 8 + D::gn), mg));
    r = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(x, 19), m5), _mm_and_si128(_mm_srli_epi32(y, 19), m5));
  }
}

// (s * a + d * ia) >> 8 in 16-bit lanes.
inline __m128i blend16(__m128i s, __m128i d, __m128i a, __m128i ia) {
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(d, ia)), 8);
}

// Packs fields into target words, bit 15 as the target kind keeps it.
template <class D>
inline __m128i packWords(__m128i b, __m128i g, __m128i r, __m128i old) {
  __m128i v = _mm_or_si128(b, _mm_or_si128(_mm_slli_epi16(g, 5), _mm_slli_epi16(r, D::rShift)));
  if constexpr (D::bit15 == Bit15::Kept) v = _mm_or_si128(v, _mm_and_si128(old, set16(0x8000)));
  return v;
}

// Pels per vector onto a target kind.
template <class D>
inline constexpr int kLanes = D::bytes == 4 ? 4 : 8;

// One vector of opaque pels of the Copy and Alpha groups: the colour
// converted (t: the target pels before).
template <class D, int Kind>
inline __m128i opaqueBlock(__m128i t, const uint8_t* s) {
  if constexpr (std::is_same_v<D, D32>) {
    return _mm_or_si128(quad<Kind>(s), set32(0xFF000000u));
  } else if constexpr ((std::is_same_v<D, D565> && Kind == 4) || (std::is_same_v<D, D555> && Kind == 5)) {
    return load128(s);  // the colour words as they are
  } else {
    __m128i b, g, r;
    fields8<D, Kind>(s, b, g, r);
    return packWords<D>(b, g, r, t);
  }
}

// One vector of translucent pels of the straight Alpha group.
template <class D, int Kind>
inline __m128i translucentBlock(__m128i t, const uint8_t* s, const uint8_t* a) {
  const __m128i z = _mm_setzero_si128();
  const __m128i m8 = set16(255);
  if constexpr (std::is_same_v<D, D32>) {
    const __m128i rgb = set32(0x00FFFFFFu);
    const __m128i q = quad<Kind>(s);
    const __m128i a16 = _mm_unpacklo_epi8(load32(a), z);  // a0 .. a3
    const __m128i a32 = _mm_unpacklo_epi16(a16, a16);     // a0 a0 a1 a1 ..
    const __m128i alo = _mm_unpacklo_epi32(a32, a32);     // a0 x4, a1 x4
    const __m128i ahi = _mm_unpackhi_epi32(a32, a32);     // a2 x4, a3 x4
    const __m128i lo = blend16(_mm_unpacklo_epi8(q, z), _mm_unpacklo_epi8(t, z), alo, _mm_xor_si128(alo, m8));
    const __m128i hi = blend16(_mm_unpackhi_epi8(q, z), _mm_unpackhi_epi8(t, z), ahi, _mm_xor_si128(ahi, m8));
    return _mm_or_si128(_mm_and_si128(_mm_packus_epi16(lo, hi), rgb), _mm_andnot_si128(rgb, t));
  } else {
    const __m128i m5 = set16(31);
    __m128i sb, sg, sr;
    fields8<D, Kind>(s, sb, sg, sr);
    const __m128i db = _mm_and_si128(t, m5);
    const __m128i dg = _mm_and_si128(_mm_srli_epi16(t, 5), set16(D::gMask));
    const __m128i dr = _mm_and_si128(_mm_srli_epi16(t, D::rShift), m5);
    const __m128i av = _mm_unpacklo_epi8(load64(a), z);
    const __m128i ia = _mm_xor_si128(av, m8);
    return packWords<D>(blend16(sb, db, av, ia), blend16(sg, dg, av, ia), blend16(sr, dr, av, ia), t);
  }
}

// The vector loops: the first whole vectors of a piece of n pels; they
// return the pels drawn (a multiple of kLanes<D>).
template <class D, int Kind>
inline int64_t opaque(uint8_t* d, const uint8_t* s, int64_t n) {
  constexpr int SB = Src<Kind>::bytes, DB = D::bytes, L = kLanes<D>;
  int64_t i = 0;
  for (; i + L <= n; i += L) store128(d + i * DB, opaqueBlock<D, Kind>(load128(d + i * DB), s + i * SB));
  return i;
}
template <class D, int Kind>
inline int64_t translucent(uint8_t* d, const uint8_t* s, const uint8_t* a, int64_t n) {
  constexpr int SB = Src<Kind>::bytes, DB = D::bytes, L = kLanes<D>;
  int64_t i = 0;
  for (; i + L <= n; i += L)
    store128(d + i * DB, translucentBlock<D, Kind>(load128(d + i * DB), s + i * SB, a + i));
  return i;
}

// A whole piece of at least one vector: the vector loop, and for the last
// pels the vector that ends at the piece's end, computed from the target
// pels as they were before the loop (each pel depends only on its own
// target pel, so the pels it shares with the loop come out the same).
// Returns the pels drawn: n, or 0 for a piece shorter than one vector.
template <class D, int Kind>
inline int64_t opaqueAll(uint8_t* d, const uint8_t* s, int64_t n) {
  constexpr int SB = Src<Kind>::bytes, DB = D::bytes, L = kLanes<D>;
  if (n < L) return 0;
  uint8_t* const lastD = d + (n - L) * DB;
  const __m128i last = opaqueBlock<D, Kind>(load128(lastD), s + (n - L) * SB);
  opaque<D, Kind>(d, s, n);
  store128(lastD, last);
  return n;
}
template <class D, int Kind>
inline int64_t translucentAll(uint8_t* d, const uint8_t* s, const uint8_t* a, int64_t n) {
  constexpr int SB = Src<Kind>::bytes, DB = D::bytes, L = kLanes<D>;
  if (n < L) return 0;
  uint8_t* const lastD = d + (n - L) * DB;
  const __m128i last = translucentBlock<D, Kind>(load128(lastD), s + (n - L) * SB, a + (n - L));
  translucent<D, Kind>(d, s, a, n);
  store128(lastD, last);
  return n;
}

#endif  // BLIT_ALPHA_WIDE

// The wide part of a piece for the step of a cell: n, or 0 where the step
// has no wide form or the piece is shorter than one vector.
template <class D, int Kind, AlphaGroup G, bool Premul>
inline int64_t opaquePart(uint8_t* d, const uint8_t* s, int64_t n) {
#if BLIT_ALPHA_WIDE
  if constexpr (Has<D, Kind, G, Premul>::opaque) return opaqueAll<D, Kind>(d, s, n);
#endif
  return 0;
}
template <class D, int Kind, AlphaGroup G, bool Premul>
inline int64_t translucentPart(uint8_t* d, const uint8_t* s, const uint8_t* a, int64_t n) {
#if BLIT_ALPHA_WIDE
  if constexpr (Has<D, Kind, G, Premul>::translucent) return translucentAll<D, Kind>(d, s, a, n);
#endif
  return 0;
}

}  // namespace blit::alpha::wide
