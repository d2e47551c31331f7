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

namespace orvik::g::blend::simd {
namespace {

template <class V>
struct Lanes {
  using R = typename V::Reg;

  static R set16u(std::uint32_t v) { return V::set16(static_cast<std::int16_t>(v & 0xFFFF)); }
  // m ? a : b, lane by lane (m all ones or all zeros).
  static R select(R m, R a, R b) { return V::or_(V::and_(m, a), V::andnot(m, b)); }
  static R mix16(R t, R d, R w, R iw) {
    return V::add16(V::srli16(V::mullo16(t, w), 8), V::srli16(V::mullo16(d, iw), 8));
  }
  static R approach16(R s, R d, R k) { return V::add16(d, V::srai16(V::mullo16(V::sub16(s, d), k), 8)); }
  // All bytes of s and d as channels, mixed.
  static R mix_bytes(R s, R d, R w, R iw) {
    const R z = V::zero();
    return V::packus16(mix16(V::unpacklo8(s, z), V::unpacklo8(d, z), w, iw),
                       mix16(V::unpackhi8(s, z), V::unpackhi8(d, z), w, iw));
  }
  template <int Shift, int Bits>
  static R field(R v) {
    return V::and_(V::srli16(v, Shift), set16u((1u << Bits) - 1));
  }
  template <int N>
  static R narrow(R v) {
    if constexpr (N == 8) {
      return v;
    } else {
      const R t = V::add16(V::mullo16(v, V::set16((1 << N) - 1)), V::set16(127));
      return V::srli16(V::add16(V::add16(t, V::set16(1)), V::srli16(t, 8)), 8);
    }
  }
  // The byte at Shift of the pixels of two vectors of 32-bit pixels, in
  // 16-bit lanes in pixel order.
  template <int Shift>
  static R byte16(R lo, R hi) {
    const R m = V::set32(0xFF);
    return V::packs32(V::and_(V::srli32(lo, Shift), m), V::and_(V::srli32(hi, Shift), m));
  }
  // The colour fields of D, each mixed from t's and d's, in place.
  template <class D>
  static R mix_fields(R t, R d, R w, R iw) {
    using T = PelTraits<D>;
    return V::or_(V::or_(V::slli16(mix16(field<T::r_shift, T::r_bits>(t), field<T::r_shift, T::r_bits>(d), w, iw),
                                    T::r_shift),
                         V::slli16(mix16(field<T::g_shift, T::g_bits>(t), field<T::g_shift, T::g_bits>(d), w, iw),
                                   T::g_shift)),
                  V::slli16(mix16(field<T::b_shift, T::b_bits>(t), field<T::b_shift, T::b_bits>(d), w, iw),
                            T::b_shift));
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
// each pixel's alpha (0 keeps d, 255 writes the converted source).
template <class V, class D, class S, bool Keyed, bool ByAlpha>
std::int32_t narrow_16(std::uint8_t* d, const std::uint8_t* s, std::int32_t w, std::uint32_t k, std::uint32_t key) {
  using L = Lanes<V>;
  using R = typename V::Reg;
  using T = PelTraits<D>;
  constexpr std::uint32_t key_mask = PelTraits<S>::key_mask, keep_mask = 0xFFFFu & ~colour_mask<D>;
  constexpr std::uint32_t full_alpha = T::has_alpha ? ((1u << T::a_bits) - 1) << T::a_shift : 0;
  const R keep = L::set16u(keep_mask), spare = L::set16u(T::spare_mask), opaque = L::set16u(full_alpha);
  const R km = V::set32(key_mask), kv = V::set32(key & key_mask);
  const R c256 = V::set16(256), c255 = V::set16(255);
  R wv = V::set16(std::int16_t(k)), iwv = V::set16(std::int16_t(256 - k));
  std::int32_t x = 0;
  for (; x + V::kBytes / 2 <= w; x += V::kBytes / 2, d += V::kBytes, s += 2 * V::kBytes) {
    const R s0 = V::load(s), s1 = V::load(s + V::kBytes), dv = V::load(d);
    const R tr = L::template narrow<T::r_bits>(L::template byte16<16>(s0, s1));
    const R tg = L::template narrow<T::g_bits>(L::template byte16<8>(s0, s1));
    const R tb = L::template narrow<T::b_bits>(L::template byte16<0>(s0, s1));
    const R t = V::or_(V::or_(V::slli16(tr, T::r_shift), V::slli16(tg, T::g_shift)), V::slli16(tb, T::b_shift));
    R a{};
    if constexpr (ByAlpha) {
      a = L::template byte16<24>(s0, s1);
      wv = a;
      iwv = V::sub16(c256, a);
    }
    R r = V::or_(L::template mix_fields<D>(t, dv, wv, iwv), V::and_(dv, keep));
    if constexpr (ByAlpha) {
      const R copy = V::or_(V::or_(t, opaque), V::and_(dv, spare));
      r = L::select(V::cmpeq16(a, c255), copy, r);
      r = L::select(V::cmpeq16(a, V::zero()), dv, r);
    }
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
// and byte 3 kept, alpha 255 copies the word, alpha 0 keeps d.
template <class V, bool Keyed>
std::int32_t draw_32(std::uint8_t* d, const std::uint8_t* s, std::int32_t w, std::uint32_t key) {
  using L = Lanes<V>;
  using R = typename V::Reg;
  const R z = V::zero(), keep = V::set32(0xFF000000u), c255 = V::set32(255), c256 = V::set16(256);
  const R kv = V::set32(key);
  std::int32_t x = 0;
  for (; x + V::kBytes / 4 <= w; x += V::kBytes / 4, d += V::kBytes, s += V::kBytes) {
    const R sv = V::load(s), dv = V::load(d);
    const R slo = V::unpacklo8(sv, z), shi = V::unpackhi8(sv, z);
    const R alo = V::dup_alpha16(slo), ahi = V::dup_alpha16(shi);
    const R lo = L::mix16(slo, V::unpacklo8(dv, z), alo, V::sub16(c256, alo));
    const R hi = L::mix16(shi, V::unpackhi8(dv, z), ahi, V::sub16(c256, ahi));
    R r = L::select(keep, dv, V::packus16(lo, hi));
    const R a = V::srli32(sv, 24);
    r = L::select(V::cmpeq32(a, c255), sv, r);
    r = L::select(V::cmpeq32(a, z), dv, r);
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
