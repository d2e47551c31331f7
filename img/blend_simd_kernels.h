// The vector rows of the blends, written once over a vector type V (128-bit
// SSE2 or 256-bit AVX2 lanes; blend_simd_sse2.cpp, blend_simd_avx2.cpp).
// Everything here lives in an unnamed namespace and uses only V and
// constants, so that the AVX2 build of a row never stands in for the SSE2
// one.
//
// Channels are blended in 16-bit lanes exactly as the per-pixel rules do:
// ((t * w) >> 8) + ((d * (256 - w)) >> 8), both products below 2^16; the
// difference rule as d + ((s - d) * k >> 8) with an arithmetic shift.
// 8-bit channels are narrowed to n bits in closed form,
// t = v * (2^n - 1) + 127, (t + 1 + (t >> 8)) >> 8, which equals the
// library's rounding table for every input.
#pragma once
#include <cstdint>

#include "img/blend_pel.h"
#include "img/blend_simd.h"

// The operations of a vector type Reg made of the intrinsics with prefix P
// (_mm, _mm256) and whole-register suffix SI (si128, si256); the including
// file adds kBytes and packs32 (signed 32-bit lanes of a then b narrowed
// to 16 bits, in order).
#define ORVIK_G_VECTOR_OPS(P, SI)                                                                            \
  static Reg load(const std::uint8_t* p) { return P##_loadu_##SI(reinterpret_cast<const Reg*>(p)); }        \
  static void store(std::uint8_t* p, Reg v) { P##_storeu_##SI(reinterpret_cast<Reg*>(p), v); }             \
  static Reg zero() { return P##_setzero_##SI(); }                                                           \
  static Reg set16(std::int16_t v) { return P##_set1_epi16(v); }                                             \
  static Reg set32(std::uint32_t v) { return P##_set1_epi32(static_cast<int>(v)); }                         \
  static Reg and_(Reg a, Reg b) { return P##_and_##SI(a, b); }                                               \
  static Reg or_(Reg a, Reg b) { return P##_or_##SI(a, b); }                                                 \
  static Reg andnot(Reg m, Reg a) { return P##_andnot_##SI(m, a); }                                          \
  static Reg add16(Reg a, Reg b) { return P##_add_epi16(a, b); }                                             \
  static Reg sub16(Reg a, Reg b) { return P##_sub_epi16(a, b); }                                             \
  static Reg sub32(Reg a, Reg b) { return P##_sub_epi32(a, b); }                                             \
  static Reg mullo16(Reg a, Reg b) { return P##_mullo_epi16(a, b); }                                         \
  static Reg mulhi16(Reg a, Reg b) { return P##_mulhi_epu16(a, b); }                                         \
  static Reg srli16(Reg a, int n) { return P##_srli_epi16(a, n); }                                           \
  static Reg slli16(Reg a, int n) { return P##_slli_epi16(a, n); }                                           \
  static Reg srai16(Reg a, int n) { return P##_srai_epi16(a, n); }                                           \
  static Reg srli32(Reg a, int n) { return P##_srli_epi32(a, n); }                                           \
  static Reg slli32(Reg a, int n) { return P##_slli_epi32(a, n); }                                           \
  static Reg srai32(Reg a, int n) { return P##_srai_epi32(a, n); }                                           \
  static Reg cmpeq8(Reg a, Reg b) { return P##_cmpeq_epi8(a, b); }                                           \
  static Reg cmpeq16(Reg a, Reg b) { return P##_cmpeq_epi16(a, b); }                                         \
  static Reg cmpeq32(Reg a, Reg b) { return P##_cmpeq_epi32(a, b); }                                         \
  static int movemask8(Reg a) { return P##_movemask_epi8(a); }                                               \
  /* Unpacks and packs work within 128-bit halves: a pack of two unpacks */                                 \
  /* of the same halves restores the order. */                                                               \
  static Reg unpacklo8(Reg a, Reg b) { return P##_unpacklo_epi8(a, b); }                                     \
  static Reg unpackhi8(Reg a, Reg b) { return P##_unpackhi_epi8(a, b); }                                     \
  static Reg unpacklo32(Reg a, Reg b) { return P##_unpacklo_epi32(a, b); }                                   \
  static Reg unpackhi32(Reg a, Reg b) { return P##_unpackhi_epi32(a, b); }                                   \
  static Reg packus16(Reg a, Reg b) { return P##_packus_epi16(a, b); }

namespace orvik::g::blend::simd {
namespace {

template <class V>
struct Lanes {
  using R = typename V::Reg;

  static R set16u(std::uint32_t v) { return V::set16(static_cast<std::int16_t>(v & 0xFFFF)); }
  // m ? a : b, lane by lane (m all ones or all zeros).
  static R select(R m, R a, R b) { return V::or_(V::and_(m, a), V::andnot(m, b)); }
  static R approach16(R s, R d, R k) { return V::add16(d, V::srai16(V::mullo16(V::sub16(s, d), k), 8)); }
  // All bytes of s and d as channels, mixed: each byte unpacked into the
  // high half of a 16-bit lane, so (v * w) >> 8 is one high-half multiply.
  static R mix_bytes(R s, R d, R w, R iw) {
    const R z = V::zero();
    return V::packus16(V::add16(V::mulhi16(V::unpacklo8(z, s), w), V::mulhi16(V::unpacklo8(z, d), iw)),
                       V::add16(V::mulhi16(V::unpackhi8(z, s), w), V::mulhi16(V::unpackhi8(z, d), iw)));
  }
  template <int Shift, int Bits>
  static R field(R v) {
    return V::and_(V::srli16(v, Shift), set16u((1u << Bits) - 1));
  }
  template <int N>
  static R narrow(R v) {
    if constexpr (N == 8)
      return v;
    else  // (t * 257) >> 16 is t / 255 rounded down for t below 65535
      return V::mulhi16(V::add16(V::mullo16(v, V::set16((1 << N) - 1)), V::set16(128)), V::set16(257));
  }
  // d's field (Shift, Bits) moved to bits 8 and up.
  template <int Shift, int Bits>
  static R field_high(R v) {
    const R m = set16u(((1u << Bits) - 1) << 8);
    if constexpr (Shift < 8)
      return V::and_(V::slli16(v, 8 - Shift), m);
    else if constexpr (Shift > 8)
      return V::and_(V::srli16(v, Shift - 8), m);
    else
      return V::and_(v, m);
  }
  // ((t * w) >> 8) + ((d * iw) >> 8) of t and of field (Shift, Bits) of d,
  // put back at Shift.
  template <int Shift, int Bits>
  static R mix_field(R t, R d, R w, R iw) {
    return V::slli16(V::add16(V::srli16(V::mullo16(t, w), 8), V::mulhi16(field_high<Shift, Bits>(d), iw)), Shift);
  }
  // The colour fields of D mixed from the fields tr, tg, tb and d's.
  template <class D>
  static R mix_fields(R tr, R tg, R tb, R d, R w, R iw) {
    using T = PelTraits<D>;
    return V::or_(V::or_(mix_field<T::r_shift, T::r_bits>(tr, d, w, iw), mix_field<T::g_shift, T::g_bits>(tg, d, w, iw)),
                  mix_field<T::b_shift, T::b_bits>(tb, d, w, iw));
  }
  template <class D>
  static R mix_fields(R t, R d, R w, R iw) {
    using T = PelTraits<D>;
    return mix_fields<D>(field<T::r_shift, T::r_bits>(t), field<T::g_shift, T::g_bits>(t),
                         field<T::b_shift, T::b_bits>(t), d, w, iw);
  }
  template <class D>
  static R approach_fields(R s, R d, R k) {
    using T = PelTraits<D>;
    return V::or_(
        V::or_(V::slli16(approach16(field<T::r_shift, T::r_bits>(s), field<T::r_shift, T::r_bits>(d), k), T::r_shift),
               V::slli16(approach16(field<T::g_shift, T::g_bits>(s), field<T::g_shift, T::g_bits>(d), k), T::g_shift)),
        V::slli16(approach16(field<T::b_shift, T::b_bits>(s), field<T::b_shift, T::b_bits>(d), k), T::b_shift));
  }
};

// 32-bit onto 32-bit, constant weight: bytes 0-2 blended, byte 3 kept.
template <class V, class S, bool Keyed>
std::int32_t alphak_32(std::uint8_t* d, const std::uint8_t* s, std::int32_t w, std::uint32_t k, std::uint32_t key) {
  using L = Lanes<V>;
  using R = typename V::Reg;
  constexpr std::uint32_t key_mask = PelTraits<S>::key_mask;
  const R kw = V::set16(std::int16_t(k)), ikw = V::set16(std::int16_t(256 - k)), keep = V::set32(0xFF000000u);
  const R km = V::set32(key_mask), kv = V::set32(key & key_mask);
  std::int32_t x = 0;
  for (; x + V::kBytes / 4 <= w; x += V::kBytes / 4, d += V::kBytes, s += V::kBytes) {
    const R sv = V::load(s), dv = V::load(d);
    R r = L::select(keep, dv, L::mix_bytes(sv, dv, kw, ikw));
    if constexpr (Keyed) r = L::select(V::cmpeq32(V::and_(sv, km), kv), dv, r);
    V::store(d, r);
  }
  return x;
}

// Rgb888 onto Rgb888, constant weight, unkeyed: every byte is a channel.
template <class V>
std::int32_t alphak_24(std::uint8_t* d, const std::uint8_t* s, std::int32_t w, std::uint32_t k, std::uint32_t) {
  using L = Lanes<V>;
  using R = typename V::Reg;
  const R kw = V::set16(std::int16_t(k)), ikw = V::set16(std::int16_t(256 - k));
  std::int32_t x = 0;
  for (; x + V::kBytes <= w; x += V::kBytes)  // kBytes pixels are three vectors
    for (int i = 0; i < 3; ++i, d += V::kBytes, s += V::kBytes) V::store(d, L::mix_bytes(V::load(s), V::load(d), kw, ikw));
  return x;
}

// A 16-bit format onto itself, constant weight: the word blend, or the
// difference blend for Rgb565.
template <class V, class D, bool Keyed>
std::int32_t alphak_16(std::uint8_t* d, const std::uint8_t* s, std::int32_t w, std::uint32_t k, std::uint32_t key) {
  using L = Lanes<V>;
  using R = typename V::Reg;
  constexpr std::uint32_t key_mask = PelTraits<D>::key_mask, keep_mask = 0xFFFFu & ~colour_mask<D>;
  const R kw = V::set16(std::int16_t(k)), ikw = V::set16(std::int16_t(256 - k)), keep = L::set16u(keep_mask);
  const R km = L::set16u(key_mask), kv = L::set16u(key & key_mask);
  std::int32_t x = 0;
  for (; x + V::kBytes / 2 <= w; x += V::kBytes / 2, d += V::kBytes, s += V::kBytes) {
    const R sv = V::load(s), dv = V::load(d);
    R r;
    if constexpr (alphak_rule<D, D> == Rule::difference)
      r = L::template approach_fields<D>(sv, dv, kw);
    else
      r = L::template mix_fields<D>(sv, dv, kw, ikw);
    r = V::or_(r, V::and_(dv, keep));
    if constexpr (Keyed) r = L::select(V::cmpeq16(V::and_(sv, km), kv), dv, r);
    V::store(d, r);
  }
  return x;
}

// A 32-bit source onto a 16-bit format: the source narrowed to the
// destination's fields, then blended with the constant k or, ByAlpha, with
// each pixel's alpha: 0 keeps d; 255 weighs 256, which gives the converted
// source, and sets the destination's alpha. A block of pixels all
// transparent is skipped.
template <class V, class D, class S, bool Keyed, bool ByAlpha>
std::int32_t narrow_16(std::uint8_t* d, const std::uint8_t* s, std::int32_t w, std::uint32_t k, std::uint32_t key) {
  using L = Lanes<V>;
  using R = typename V::Reg;
  using T = PelTraits<D>;
  constexpr std::uint32_t key_mask = PelTraits<S>::key_mask, keep_mask = 0xFFFFu & ~colour_mask<D>;
  constexpr std::uint32_t full_alpha = T::has_alpha ? ((1u << T::a_bits) - 1) << T::a_shift : 0;
  constexpr int alpha_bits = int(0x88888888u & ((1ull << V::kBytes) - 1));  // byte 3 of each pixel
  const R keep = L::set16u(keep_mask), opaque_alpha = L::set16u(full_alpha), low = V::set16(0xFF);
  const R km = V::set32(key_mask), kv = V::set32(key & key_mask), z = V::zero();
  const R c256 = V::set16(256), c255 = V::set16(255);
  R wv = V::set16(std::int16_t(k)), iwv = V::set16(std::int16_t(256 - k));
  std::int32_t x = 0;
  for (; x + V::kBytes / 2 <= w; x += V::kBytes / 2, d += V::kBytes, s += 2 * V::kBytes) {
    const R s0 = V::load(s), s1 = V::load(s + V::kBytes);
    if constexpr (ByAlpha) {
      if ((V::movemask8(V::cmpeq8(s0, z)) & alpha_bits) == alpha_bits &&
          (V::movemask8(V::cmpeq8(s1, z)) & alpha_bits) == alpha_bits)
        continue;
    }
    // The halves of each source word, in 16-bit lanes in pixel order.
    const R gb = V::packs32(V::srai32(V::slli32(s0, 16), 16), V::srai32(V::slli32(s1, 16), 16));
    const R ar = V::packs32(V::srai32(s0, 16), V::srai32(s1, 16));
    const R tr = L::template narrow<T::r_bits>(V::and_(ar, low));
    const R tg = L::template narrow<T::g_bits>(V::srli16(gb, 8));
    const R tb = L::template narrow<T::b_bits>(V::and_(gb, low));
    R full{};
    if constexpr (ByAlpha) {
      const R a = V::srli16(ar, 8);
      full = V::cmpeq16(a, c255);
      wv = V::sub16(a, full);  // 255 -> 256
      iwv = V::sub16(c256, wv);
    }
    const R dv = V::load(d);
    R r = V::or_(L::template mix_fields<D>(tr, tg, tb, dv, wv, iwv), V::and_(dv, keep));
    if constexpr (ByAlpha) r = V::or_(r, V::and_(full, opaque_alpha));
    if constexpr (Keyed)
      r = L::select(V::packs32(V::cmpeq32(V::and_(s0, km), kv), V::cmpeq32(V::and_(s1, km), kv)), dv, r);
    V::store(d, r);
  }
  return x;
}

template <class V, class D, bool Keyed>
std::int32_t draw_16(std::uint8_t* d, const std::uint8_t* s, std::int32_t w, std::uint32_t key) {
  return narrow_16<V, D, Rgba8888, Keyed, true>(d, s, w, 0, key);
}

// Rgba8888 onto a 32-bit format by each pixel's alpha: bytes 0-2 blended
// and byte 3 kept, alpha 255 copies the word, alpha 0 keeps d. Bytes 0-2
// weigh the alpha, but 255 weighs 256, which gives the source's bytes;
// byte 3 weighs 0 (d's), or 256 where the source is opaque (its 255);
// weight 0 gives d's bytes. The channels sit in the high byte of 16-bit
// lanes (an unpack below zero), so (v * w) >> 8 is one high-half multiply.
// A block of pixels all opaque is copied and one all transparent skipped,
// as the rule gives.
template <class V, bool Keyed>
std::int32_t draw_32(std::uint8_t* d, const std::uint8_t* s, std::int32_t w, std::uint32_t key) {
  using L = Lanes<V>;
  using R = typename V::Reg;
  const R z = V::zero(), c255 = V::set32(255), c256 = V::set16(256), kv = V::set32(key);
  constexpr int all = int((1ull << V::kBytes) - 1);
  std::int32_t x = 0;
  for (; x + V::kBytes / 4 <= w; x += V::kBytes / 4, d += V::kBytes, s += V::kBytes) {
    const R sv = V::load(s);
    const R a = V::srli32(sv, 24), opaque = V::cmpeq32(a, c255);
    const int opaque_bits = V::movemask8(opaque), clear_bits = V::movemask8(V::cmpeq32(a, z));
    if ((opaque_bits | clear_bits) == all) {  // only opaque and transparent pixels
      if (clear_bits == all) continue;
      if (!Keyed && opaque_bits == all) {
        V::store(d, sv);
        continue;
      }
    }
    const R dv = V::load(d);
    const R weight = V::sub32(a, opaque);  // 255 -> 256
    const R blue_green = V::or_(weight, V::slli32(weight, 16));
    const R red_top = V::or_(weight, V::and_(opaque, V::set32(256u << 16)));
    const R wlo = V::unpacklo32(blue_green, red_top), whi = V::unpackhi32(blue_green, red_top);
    const R lo = V::add16(V::mulhi16(V::unpacklo8(z, sv), wlo), V::mulhi16(V::unpacklo8(z, dv), V::sub16(c256, wlo)));
    const R hi = V::add16(V::mulhi16(V::unpackhi8(z, sv), whi), V::mulhi16(V::unpackhi8(z, dv), V::sub16(c256, whi)));
    R r = V::packus16(lo, hi);
    if constexpr (Keyed) r = L::select(V::cmpeq32(sv, kv), dv, r);
    V::store(d, r);
  }
  return x;
}

template <class V, class D, class S, bool Keyed>
constexpr AlphaKRow alphak_row_of() {
  if constexpr (PelTraits<D>::bytes == 4)
    return &alphak_32<V, S, Keyed>;
  else if constexpr (PelTraits<D>::bytes == 3)
    return Keyed ? nullptr : &alphak_24<V>;
  else if constexpr (PelTraits<S>::bytes == 2)
    return &alphak_16<V, D, Keyed>;
  else
    return &narrow_16<V, D, S, Keyed, false>;
}

template <class V, class D, bool Keyed>
constexpr DrawRow draw_row_of() {
  if constexpr (PelTraits<D>::bytes == 4)
    return &draw_32<V, Keyed>;
  else
    return &draw_16<V, D, Keyed>;
}

template <class V>
constexpr Kernels make_kernels() {
  Kernels out{};
#define ORVIK_G_FILL_ALPHAK(D, S) \
  out.alphak_##D##_from_##S[0] = alphak_row_of<V, D, S, false>(), out.alphak_##D##_from_##S[1] = alphak_row_of<V, D, S, true>();
  ORVIK_G_ALPHAK_VECTOR_PAIRS(ORVIK_G_FILL_ALPHAK)
#undef ORVIK_G_FILL_ALPHAK
#define ORVIK_G_FILL_DRAW(D) \
  out.draw_##D##_from_Rgba8888[0] = draw_row_of<V, D, false>(), out.draw_##D##_from_Rgba8888[1] = draw_row_of<V, D, true>();
  ORVIK_G_DRAW_VECTOR_DESTS(ORVIK_G_FILL_DRAW)
#undef ORVIK_G_FILL_DRAW
  return out;
}

}  // namespace
}  // namespace orvik::g::blend::simd
