// 256-bit blocks of the wide alpha-run steps (level 2 only; included by
// alpha_wide.h where BLIT_ALPHA_AVX2 is set): 8 pels onto X8R8G8B8 targets
// and 16 onto R5G6B5 and X1R5G5B5 ones, with the same results as the
// 128-bit blocks and the scalar steps.
//
// Onto X8R8G8B8 the translucent blend weighs byte 3 too, with 0 for the
// colour and 256 for the target, which gives the target's byte back
// unchanged: (d * 256) >> 8 = d.
#pragma once
#include <immintrin.h>

#include <cstdint>
#include <type_traits>

#include "blit/alpha_steps.h"

namespace blit::alpha {
inline namespace BLIT_ALPHA_ISA {
namespace wide {

inline __m256i load256(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline void store256(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
inline __m128i load128(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m256i set32x8(uint32_t v) { return _mm256_set1_epi32(int32_t(v)); }
inline __m256i set16x16(int v) { return _mm256_set1_epi16(int16_t(v)); }

// The 256-bit register operations of the register-width templates of
// alpha_wide.h.
struct V256 {
  using Reg = __m256i;
  static Reg and_(Reg a, Reg b) { return _mm256_and_si256(a, b); }
  static Reg or_(Reg a, Reg b) { return _mm256_or_si256(a, b); }
  template <int N>
  static Reg slli32(Reg a) {
    return _mm256_slli_epi32(a, N);
  }
  static Reg set32(uint32_t v) { return _mm256_set1_epi32(int32_t(v)); }
};

// Two 16-byte loads as the low and high halves of a register.
inline __m256i loadHalves(const uint8_t* lo, const uint8_t* hi) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(load128(lo)), load128(hi), 1);
}

// Eight colour pels of a kind as dwords B | G << 8 | R << 16, widened as
// the scalar step reads them; byte 3 is 0 for kinds 1, 4 and 5.
template <int Kind>
BLIT_ALPHA_INLINE __m256i colours8(const uint8_t* s) {
  if constexpr (Kind == 1) {
    // 24 bytes: pels 0-3 from bytes 0-11, pels 4-7 from bytes 12-23 (read
    // as bytes 8-23, so nothing past the eighth pel is read).
    const __m256i x = loadHalves(s, s + 8);
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,  //
                                            4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
    return _mm256_shuffle_epi8(x, spread);
  } else if constexpr (Kind == 2) {
    return load256(s);
  } else {
    return widenWords<Kind, V256>(_mm256_cvtepu16_epi32(load128(s)));
  }
}

// Colour dwords narrowed into words of target kind D (bit 15 clear).
template <class D>
BLIT_ALPHA_INLINE __m256i narrowToWords(__m256i x) {
  const __m256i b = _mm256_and_si256(_mm256_srli_epi32(x, 3), set32x8(0x1F));
  const __m256i g = _mm256_and_si256(_mm256_srli_epi32(x, 3 + D::gn), set32x8(uint32_t(D::gMask) << 5));
  const __m256i r = _mm256_and_si256(_mm256_srli_epi32(x, 19 - D::rShift), set32x8(0x1Fu << D::rShift));
  return _mm256_or_si256(b, _mm256_or_si256(g, r));
}

// Sixteen colour pels as words of target kind D: the colour's own fields
// with green fitted to D's width (bit 15 clear).
template <class D, int Kind>
BLIT_ALPHA_INLINE __m256i words16(const uint8_t* s) {
  if constexpr (Kind == 4 || Kind == 5) {
    const __m256i p = load256(s);
    if constexpr ((Kind == 4) == (D::gBits == 6)) {
      return Kind == 5 ? _mm256_and_si256(p, set16x16(0x7FFF)) : p;
    } else if constexpr (Kind == 4) {  // R5G6B5 colour onto X1R5G5B5: green loses its low bit
      const __m256i b = _mm256_and_si256(p, set16x16(0x1F));
      const __m256i g = _mm256_and_si256(_mm256_srli_epi16(p, 1), set16x16(0x3E0));
      const __m256i r = _mm256_and_si256(_mm256_srli_epi16(p, 1), set16x16(0x7C00));
      return _mm256_or_si256(b, _mm256_or_si256(g, r));
    } else {  // X1R5G5B5 colour onto R5G6B5: green gains a low 0
      const __m256i b = _mm256_and_si256(p, set16x16(0x1F));
      const __m256i gr = _mm256_and_si256(_mm256_slli_epi16(p, 1), set16x16(int16_t(0xFFC0)));
      return _mm256_or_si256(b, gr);
    }
  } else if constexpr (Kind == 1) {
    // Each half makes eight words from 24 bytes: pels 0-4 from its first
    // 16 bytes (a), pels 5-7 from the 16 bytes after its first 8 (b). The
    // shuffles gather G << 8 | B and R << 8 per pel.
    const __m256i a = loadHalves(s, s + 24), b = loadHalves(s + 8, s + 32);
    const __m256i gbA = _mm256_setr_epi8(0, 1, 3, 4, 6, 7, 9, 10, 12, 13, -1, -1, -1, -1, -1, -1,  //
                                         0, 1, 3, 4, 6, 7, 9, 10, 12, 13, -1, -1, -1, -1, -1, -1);
    const __m256i gbB = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 7, 8, 10, 11, 13, 14,  //
                                         -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 7, 8, 10, 11, 13, 14);
    const __m256i rA = _mm256_setr_epi8(-1, 2, -1, 5, -1, 8, -1, 11, -1, 14, -1, -1, -1, -1, -1, -1,  //
                                        -1, 2, -1, 5, -1, 8, -1, 11, -1, 14, -1, -1, -1, -1, -1, -1);
    const __m256i rB = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 9, -1, 12, -1, 15,  //
                                        -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 9, -1, 12, -1, 15);
    const __m256i gb = _mm256_or_si256(_mm256_shuffle_epi8(a, gbA), _mm256_shuffle_epi8(b, gbB));
    const __m256i r8 = _mm256_or_si256(_mm256_shuffle_epi8(a, rA), _mm256_shuffle_epi8(b, rB));
    const __m256i blue = _mm256_and_si256(_mm256_srli_epi16(gb, 3), set16x16(0x1F));
    const __m256i green = _mm256_and_si256(_mm256_srli_epi16(gb, 3 + D::gn), set16x16(D::gMask << 5));
    const __m256i red = _mm256_and_si256(_mm256_srli_epi16(r8, 11 - D::rShift), set16x16(0x1F << D::rShift));
    return _mm256_or_si256(blue, _mm256_or_si256(green, red));
  } else {
    constexpr int SB = Src<Kind>::bytes;
    const __m256i lo = narrowToWords<D>(colours8<Kind>(s));
    const __m256i hi = narrowToWords<D>(colours8<Kind>(s + 8 * SB));
    return _mm256_permute4x64_epi64(_mm256_packus_epi32(lo, hi), 0xD8);
  }
}

// (s * a + d * ia) >> 8 in 16-bit lanes.
BLIT_ALPHA_INLINE __m256i blend16x16(__m256i s, __m256i d, __m256i a, __m256i ia) {
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(s, a), _mm256_mullo_epi16(d, ia)), 8);
}

template <class D, int Kind>
struct Block256 {
  using Reg = __m256i;
  static constexpr bool d32 = std::is_same_v<D, D32>;
  static constexpr int pels = d32 ? 8 : 16;

  BLIT_ALPHA_INLINE static Reg loadTarget(const uint8_t* d) { return load256(d); }
  BLIT_ALPHA_INLINE static void storeTarget(uint8_t* d, Reg v) { store256(d, v); }

  BLIT_ALPHA_INLINE static Reg opaque(Reg t, const uint8_t* s) {
    if constexpr (d32) {
      return _mm256_or_si256(colours8<Kind>(s), set32x8(0xFF000000u));
    } else if constexpr ((std::is_same_v<D, D565> && Kind == 4) || (std::is_same_v<D, D555> && Kind == 5)) {
      return load256(s);  // the colour words as they are
    } else {
      const __m256i w = words16<D, Kind>(s);
      if constexpr (D::bit15 == Bit15::Kept) return _mm256_or_si256(w, _mm256_and_si256(t, set16x16(int16_t(0x8000))));
      else return w;
    }
  }

  BLIT_ALPHA_INLINE static Reg translucent(Reg t, const uint8_t* s, const uint8_t* a) {
    const __m256i z = _mm256_setzero_si256();
    if constexpr (d32) {
      const __m256i q = colours8<Kind>(s);
      // Alpha bytes 0-7 in both halves; each half spreads its own four
      // pels to 16-bit lanes a, a, a, 0 (byte 3 weighs the colour by 0).
      const __m256i av = _mm256_broadcastq_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)));
      const __m256i spreadLo = _mm256_setr_epi8(0, -1, 0, -1, 0, -1, -1, -1, 1, -1, 1, -1, 1, -1, -1, -1,  //
                                                4, -1, 4, -1, 4, -1, -1, -1, 5, -1, 5, -1, 5, -1, -1, -1);
      const __m256i spreadHi = _mm256_setr_epi8(2, -1, 2, -1, 2, -1, -1, -1, 3, -1, 3, -1, 3, -1, -1, -1,  //
                                                6, -1, 6, -1, 6, -1, -1, -1, 7, -1, 7, -1, 7, -1, -1, -1);
      // Target weights 255 - a for the channels and 256 for byte 3.
      const __m256i flip = _mm256_set1_epi64x(0x010000FF00FF00FFll);
      const __m256i alo = _mm256_shuffle_epi8(av, spreadLo), ahi = _mm256_shuffle_epi8(av, spreadHi);
      const __m256i lo =
          blend16x16(_mm256_unpacklo_epi8(q, z), _mm256_unpacklo_epi8(t, z), alo, _mm256_xor_si256(alo, flip));
      const __m256i hi =
          blend16x16(_mm256_unpackhi_epi8(q, z), _mm256_unpackhi_epi8(t, z), ahi, _mm256_xor_si256(ahi, flip));
      return _mm256_packus_epi16(lo, hi);
    } else {
      const __m256i m5 = set16x16(31);
      const __m256i w = words16<D, Kind>(s);
      const __m256i sb = _mm256_and_si256(w, m5);
      const __m256i sg = _mm256_and_si256(_mm256_srli_epi16(w, 5), set16x16(D::gMask));
      const __m256i sr = _mm256_and_si256(_mm256_srli_epi16(w, D::rShift), m5);
      const __m256i db = _mm256_and_si256(t, m5);
      const __m256i dg = _mm256_and_si256(_mm256_srli_epi16(t, 5), set16x16(D::gMask));
      const __m256i dr = _mm256_and_si256(_mm256_srli_epi16(t, D::rShift), m5);
      const __m256i av = _mm256_cvtepu8_epi16(load128(a));
      const __m256i ia = _mm256_xor_si256(av, set16x16(255));
      const __m256i b = blend16x16(sb, db, av, ia), g = blend16x16(sg, dg, av, ia), r = blend16x16(sr, dr, av, ia);
      __m256i v = _mm256_or_si256(b, _mm256_or_si256(_mm256_slli_epi16(g, 5), _mm256_slli_epi16(r, D::rShift)));
      if constexpr (D::bit15 == Bit15::Kept) v = _mm256_or_si256(v, _mm256_and_si256(t, set16x16(int16_t(0x8000))));
      return v;
    }
  }
};

// 128-bit blocks onto X8R8G8B8 with the byte shuffles of this level: P = 4
// or 2 pels, the same steps as Block256 on fewer pels.
template <int Kind, int P>
BLIT_ALPHA_INLINE __m128i colours4(const uint8_t* s) {
  constexpr int SB = Src<Kind>::bytes;
  if constexpr (Kind == 1) {
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    return _mm_shuffle_epi8(load<P * SB>(s), spread);
  } else if constexpr (Kind == 2) {
    return load<P * SB>(s);
  } else {
    return widenWords<Kind, V128>(_mm_cvtepu16_epi32(load<P * SB>(s)));
  }
}

template <int Kind, int P>
struct Block128x32 {
  using Reg = __m128i;
  static constexpr int pels = P;
  BLIT_ALPHA_INLINE static Reg loadTarget(const uint8_t* d) { return load<P * 4>(d); }
  BLIT_ALPHA_INLINE static void storeTarget(uint8_t* d, Reg v) { store<P * 4>(d, v); }
  BLIT_ALPHA_INLINE static Reg opaque(Reg, const uint8_t* s) {
    return _mm_or_si128(colours4<Kind, P>(s), set32(0xFF000000u));
  }
  BLIT_ALPHA_INLINE static Reg translucent(Reg t, const uint8_t* s, const uint8_t* a) {
    const __m128i z = _mm_setzero_si128();
    const __m128i q = colours4<Kind, P>(s);
    const __m128i av = load<P>(a);
    const __m128i flip = _mm_set1_epi64x(0x010000FF00FF00FFll);
    const __m128i alo = _mm_shuffle_epi8(av, _mm_setr_epi8(0, -1, 0, -1, 0, -1, -1, -1, 1, -1, 1, -1, 1, -1, -1, -1));
    const __m128i lo = blend16(_mm_unpacklo_epi8(q, z), _mm_unpacklo_epi8(t, z), alo, _mm_xor_si128(alo, flip));
    __m128i hi = z;
    if constexpr (P == 4) {
      const __m128i ahi = _mm_shuffle_epi8(av, _mm_setr_epi8(2, -1, 2, -1, 2, -1, -1, -1, 3, -1, 3, -1, 3, -1, -1, -1));
      hi = blend16(_mm_unpackhi_epi8(q, z), _mm_unpackhi_epi8(t, z), ahi, _mm_xor_si128(ahi, flip));
    }
    return _mm_packus_epi16(lo, hi);
  }
};

}  // namespace wide
}  // namespace BLIT_ALPHA_ISA
}  // namespace blit::alpha
