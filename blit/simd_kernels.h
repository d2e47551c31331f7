// Row kernels written once over a vector type V (128-bit SSE2 or 256-bit
// AVX2 lanes, see simd_sse2.cpp and simd_avx2.cpp). Everything here lives in
// an unnamed namespace so that the AVX2 build of a kernel can never stand in
// for the SSE2 one.
#pragma once
#include <cstdint>

namespace blit {
namespace {

template <class V>
struct Kernels {
  using R = typename V::Reg;
  static constexpr int kBytes = V::kBytes;

  // Where m is all ones keep d, else take r.
  static R keep(R m, R d, R r) { return V::or_(V::and_(m, d), V::andnot(m, r)); }

  // ---- 32-bit pels; byte 3 of the target is kept except by copies ----
  template <bool Key>
  static int add32(uint8_t* d, const uint8_t* s, int n, int, uint32_t key) {
    const R rgb = V::set32(0x00FFFFFF);
    const R kv = V::set32(key);
    int x = 0;
    for (; x + kBytes / 4 <= n; x += kBytes / 4) {
      const R sv = V::load(s + x * 4);
      const R dv = V::load(d + x * 4);
      R r = V::addsU8(dv, V::and_(sv, rgb));
      if constexpr (Key) r = keep(V::cmpeq32(sv, kv), dv, r);
      V::store(d + x * 4, r);
    }
    return x;
  }

  static R blendHalf(R s16, R d16, R kv, R ikv) {
    return V::srli16(V::add16(V::mullo16(s16, kv), V::mullo16(d16, ikv)), 8);
  }

  template <bool Key>
  static int blend32(uint8_t* d, const uint8_t* s, int n, int k, uint32_t key) {
    const R rgb = V::set32(0x00FFFFFF);
    const R kv = V::set16(int16_t(k));
    const R ikv = V::set16(int16_t(256 - k));
    const R keyv = V::set32(key);
    const R z = V::zero();
    int x = 0;
    for (; x + kBytes / 4 <= n; x += kBytes / 4) {
      const R sv = V::load(s + x * 4);
      const R dv = V::load(d + x * 4);
      const R lo = blendHalf(V::unpacklo8(sv, z), V::unpacklo8(dv, z), kv, ikv);
      const R hi = blendHalf(V::unpackhi8(sv, z), V::unpackhi8(dv, z), kv, ikv);
      R r = V::or_(V::and_(V::packus16(lo, hi), rgb), V::andnot(rgb, dv));
      if constexpr (Key) r = keep(V::cmpeq32(sv, keyv), dv, r);
      V::store(d + x * 4, r);
    }
    return x;
  }

  static int copyKey32(uint8_t* d, const uint8_t* s, int n, int, uint32_t key) {
    const R kv = V::set32(key);
    int x = 0;
    for (; x + kBytes / 4 <= n; x += kBytes / 4) {
      const R sv = V::load(s + x * 4);
      const R dv = V::load(d + x * 4);
      V::store(d + x * 4, keep(V::cmpeq32(sv, kv), dv, sv));
    }
    return x;
  }

  // ---- R5G6B5 words, worked on their fields ----
  static R red(R w) { return V::srli16(w, 11); }
  static R green(R w) { return V::and_(V::srli16(w, 5), V::set16(63)); }
  static R blue(R w) { return V::and_(w, V::set16(31)); }
  static R pack565(R r, R g, R b) { return V::or_(V::or_(V::slli16(r, 11), V::slli16(g, 5)), b); }

  template <bool Key>
  static int add565(uint8_t* d, const uint8_t* s, int n, int, uint32_t key) {
    const R m31 = V::set16(31), m63 = V::set16(63);
    const R kv = V::set16(int16_t(key));
    int x = 0;
    for (; x + kBytes / 2 <= n; x += kBytes / 2) {
      const R sv = V::load(s + x * 2);
      const R dv = V::load(d + x * 2);
      R r = pack565(V::min16(V::add16(red(dv), red(sv)), m31), V::min16(V::add16(green(dv), green(sv)), m63),
                    V::min16(V::add16(blue(dv), blue(sv)), m31));
      if constexpr (Key) r = keep(V::cmpeq16(sv, kv), dv, r);
      V::store(d + x * 2, r);
    }
    return x;
  }

  template <bool Key>
  static int blend565(uint8_t* d, const uint8_t* s, int n, int k, uint32_t key) {
    const R kv = V::set16(int16_t(k));
    const R ikv = V::set16(int16_t(256 - k));
    const R keyv = V::set16(int16_t(key));
    int x = 0;
    for (; x + kBytes / 2 <= n; x += kBytes / 2) {
      const R sv = V::load(s + x * 2);
      const R dv = V::load(d + x * 2);
      R r = pack565(blendHalf(red(sv), red(dv), kv, ikv), blendHalf(green(sv), green(dv), kv, ikv),
                    blendHalf(blue(sv), blue(dv), kv, ikv));
      if constexpr (Key) r = keep(V::cmpeq16(sv, keyv), dv, r);
      V::store(d + x * 2, r);
    }
    return x;
  }

  static int copyKey565(uint8_t* d, const uint8_t* s, int n, int, uint32_t key) {
    const R kv = V::set16(int16_t(key));
    int x = 0;
    for (; x + kBytes / 2 <= n; x += kBytes / 2) {
      const R sv = V::load(s + x * 2);
      const R dv = V::load(d + x * 2);
      V::store(d + x * 2, keep(V::cmpeq16(sv, kv), dv, sv));
    }
    return x;
  }

  // 32-bit pels packed into R5G6B5: two source vectors make one target vector.
  static R pack32To565(R p) {
    const R b = V::and_(V::srli32(p, 3), V::set32(31));
    const R g = V::and_(V::srli32(p, 10), V::set32(63));
    const R r = V::and_(V::srli32(p, 19), V::set32(31));
    const R w = V::or_(V::or_(V::slli32(r, 11), V::slli32(g, 5)), b);
    return V::srai32(V::slli32(w, 16), 16);  // sign-extended, so the signed pack keeps it
  }
  static int copy32To565(uint8_t* d, const uint8_t* s, int n, int, uint32_t) {
    int x = 0;
    for (; x + kBytes / 2 <= n; x += kBytes / 2) {
      const R a = pack32To565(V::load(s + x * 4));
      const R b = pack32To565(V::load(s + x * 4 + kBytes));
      V::store(d + x * 2, V::packs32ordered(a, b));
    }
    return x;
  }

  static constexpr RowFn table[rkCount] = {
      &add32<false>, &add32<true>, &blend32<false>, &blend32<true>, &copyKey32,
      &add565<false>, &add565<true>, &blend565<false>, &blend565<true>, &copyKey565,
      &copy32To565,
  };
};

}  // namespace
}  // namespace blit
