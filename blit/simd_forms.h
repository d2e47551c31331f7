// The pel forms of the span kernels, over a vector type V: how a block of
// source and target pels is loaded, laid out in registers and stored.
//
// A kernel works on blocks of 8 pels per 128-bit lane. 32-bit targets hold
// a block as two registers of 32-bit pels (B, G, R, X bytes) in memory
// order. 24-bit and 16-bit targets work lane by lane on the 8 pels that
// follow each other: as two registers of 32-bit pels (the lane's first and
// last four) or, for 16-bit targets, as channels in 16-bit lanes.
//
// Sources of three bytes a pel are loaded as 16-byte quads of which 12
// bytes are used; the last quad of a block is loaded 4 bytes early, so no
// load passes the block's last pel.
//
// Everything here lives in an unnamed namespace so that the build for one
// instruction set can never stand in for another's.
#pragma once
#include <cstdint>
#include <cstring>

#include "blit/simd_rows.h"

namespace blit {
namespace {

enum class Layout { Memory, Lanes };

// Byte-shuffle masks of one 128-bit lane; -1 gives a zero byte.
struct Shuf {
  int8_t b[16];
};
constexpr Shuf shufShift(Shuf m, int by) {
  for (auto& v : m.b)
    if (v >= 0) v = int8_t(v + by);
  return m;
}
// Four 3-byte pels into 32-bit pels with byte 3 zero.
inline constexpr Shuf kS24To32 = {{0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1}};
// Four 32-bit pels into the words G0B0..G3B3 and A0R0..A3R3.
inline constexpr Shuf kSDeint = {{0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15}};
// Four 3-byte pels into the words G0B0..G3B3 and R0..R3.
inline constexpr Shuf kS24Deint = {{0, 1, 3, 4, 6, 7, 9, 10, 2, -1, 5, -1, 8, -1, 11, -1}};
// Eight 32-bit pels (registers a, b) into 24 bytes: a's pels into bytes
// 0..11 and b's first four bytes into 12..15; b's other bytes into 0..7.
inline constexpr Shuf kS32To24A = {{0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1}};
inline constexpr Shuf kS32To24B = {{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 1, 2, 4}};
inline constexpr Shuf kS32To24C = {{5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, -1, -1, -1, -1}};

template <class V>
struct Forms {
  using R = typename V::Reg;
  static constexpr int kLanes = V::kBytes / 16;
  static constexpr int kBlock = 8 * kLanes;  // pels per block

  // Where m is all ones keep d, else take r.
  static R keep(R m, R d, R r) { return V::select(m, d, r); }

  // The first pel of lane l of register g (0: first, 1: second) of a block.
  template <Layout L>
  static constexpr int quadStart(int g, int l) {
    return L == Layout::Memory ? g * 4 * kLanes + l * 4 : l * 8 + g * 4;
  }
  // 3-byte pels: the byte where a quad is loaded, and whether it is early.
  static constexpr bool early24(int q) { return q + 4 == kBlock; }
  static constexpr int at24(int q) { return early24(q) ? 3 * q - 4 : 3 * q; }

  template <Layout L, int G>
  static R load24(const uint8_t* p) {
    if constexpr (kLanes == 1) return V::load(p + at24(quadStart<L>(G, 0)));
    else return V::load2(p + at24(quadStart<L>(G, 0)), p + at24(quadStart<L>(G, 1)));
  }
  template <Layout L, int G>
  static R load32(const uint8_t* p) {
    constexpr int q0 = quadStart<L>(G, 0);
    if constexpr (kLanes == 1 || quadStart<L>(G, 1) == q0 + 4) return V::load(p + 4 * q0);
    else return V::load2(p + 4 * q0, p + 4 * quadStart<L>(G, 1));
  }
  // The shuffle of the quads of register G of 3-byte pels.
  template <Layout L, int G, const Shuf& M>
  static R mask24() {
    static constexpr Shuf m0 = early24(quadStart<L>(G, 0)) ? shufShift(M, 4) : M;
    static constexpr Shuf m1 = early24(quadStart<L>(G, kLanes - 1)) ? shufShift(M, 4) : M;
    return V::lanes(m0.b, m1.b);
  }

  // Constants of a kernel call.
  template <Layout L>
  struct Ctx {
    R z = V::zero();
    R k16, ik16;    // k and 256 - k in 16-bit lanes
    R key32, key16;  // the key in 32-bit and 16-bit lanes
    R keyLo, keyHi;  // its low and high 16 bits in 16-bit lanes
    R rgb = V::set32(0x00FFFFFF);
    R alpha = V::set32(0xFF000000u);
    R m24a, m24b, deint24a, deint24b, deint, to24a, to24b, to24c;
    [[gnu::always_inline]] Ctx(int k, uint32_t key)
        : k16(V::set16(int16_t(k))),
          ik16(V::set16(int16_t(256 - k))),
          key32(V::set32(key)),
          key16(V::set16(int16_t(key))),
          keyLo(V::set16(int16_t(key & 0xFFFF))),
          keyHi(V::set16(int16_t(key >> 16))) {
      if constexpr (V::kShuffle) {
        m24a = mask24<L, 0, kS24To32>();
        m24b = mask24<L, 1, kS24To32>();
        deint24a = mask24<L, 0, kS24Deint>();
        deint24b = mask24<L, 1, kS24Deint>();
        deint = V::lanes(kSDeint.b, kSDeint.b);
        to24a = V::lanes(kS32To24A.b, kS32To24A.b);
        to24b = V::lanes(kS32To24B.b, kS32To24B.b);
        to24c = V::lanes(kS32To24C.b, kS32To24C.b);
      }
    }
  };

  // Channels of 8 pels a lane as 8-bit values in 16-bit lanes, with the
  // key mask; for 3- and 4-byte sources also the words G << 8 | B and
  // A << 8 | R (A 0 for 3-byte pels); for 16-bit sources the source words.
  // (Members a kernel does not use are never computed.)
  struct Planar {
    R b, g, r, gb, ra, key, word;
  };

  // The two registers of quads a, b (Lanes layout) into the words G << 8 | B
  // and A << 8 | R, and these into channels. Where a key test needs them,
  // the key is tested on the words.
  static void fromQuads(R qa, R qb, Planar& p) {
    p.gb = V::unpacklo64(qa, qb);
    p.ra = V::unpackhi64(qa, qb);
    const R m = V::set16(0xFF);
    p.b = V::and_(p.gb, m);
    p.g = V::srli16(p.gb, 8);
    p.r = V::and_(p.ra, m);
  }
  static void keyFromWords(Planar& p, const Ctx<Layout::Lanes>& c) {
    p.key = V::and_(V::cmpeq16(p.gb, c.keyLo), V::cmpeq16(p.ra, c.keyHi));
  }
  // Four 32-bit pels a lane (registers a, b in the Lanes layout).
  static void deinterleave(R a, R b, const Ctx<Layout::Lanes>& c, Planar& p) {
    if constexpr (V::kShuffle) {
      fromQuads(V::shuffle8(a, c.deint), V::shuffle8(b, c.deint), p);
    } else {
      // Words kept by the signed pack: the low ones sign-extended first.
      p.gb = V::packs32(V::srai32(V::slli32(a, 16), 16), V::srai32(V::slli32(b, 16), 16));
      p.ra = V::packs32(V::srai32(a, 16), V::srai32(b, 16));
      const R m = V::set16(0xFF);
      p.b = V::and_(p.gb, m);
      p.g = V::srli16(p.gb, 8);
      p.r = V::and_(p.ra, m);
      }
    keyFromWords(p, c);
  }

  // ---- sources ---------------------------------------------------------------
  // raw(): a block's pels as two registers of 32-bit lanes: 32-bit pels,
  // 3-byte pels with byte 3 zero, or 16-bit words zero-extended. chans():
  // the source's B, G, R in bytes 0..2 of 32-bit pels. copy32(): the pel a
  // copy writes onto a 32-bit target. key32(): all ones where the pel is
  // the key. planar(): the block's channels for 16-bit targets.
  struct S24 {
    static constexpr int bytes = 3;
    static constexpr bool shuffles = true;
    static constexpr DstWord sameWord = dwCount;
    template <Layout L>
    static void raw(const uint8_t* p, const Ctx<L>& c, R& a, R& b) {
      a = V::shuffle8(load24<L, 0>(p), c.m24a);
      b = V::shuffle8(load24<L, 1>(p), c.m24b);
    }
    template <class C>
    static R chans(R r, const C&) { return r; }
    template <class C>
    static R copy32(R r, const C& c) { return V::or_(r, c.alpha); }
    template <class C>
    static R key32(R r, const C& c) { return V::cmpeq32(r, c.key32); }
    // Straight into channels.
    static Planar planar(const uint8_t* p, const Ctx<Layout::Lanes>& c) {
      Planar out;
      fromQuads(V::shuffle8(load24<Layout::Lanes, 0>(p), c.deint24a),
                V::shuffle8(load24<Layout::Lanes, 1>(p), c.deint24b), out);
      keyFromWords(out, c);
      return out;
    }
  };

  struct S32 {
    static constexpr int bytes = 4;
    static constexpr bool shuffles = false;
    static constexpr DstWord sameWord = dwCount;
    template <Layout L>
    static void raw(const uint8_t* p, const Ctx<L>&, R& a, R& b) {
      a = load32<L, 0>(p);
      b = load32<L, 1>(p);
    }
    template <class C>
    static R chans(R r, const C&) { return r; }
    template <class C>
    static R copy32(R r, const C&) { return r; }
    template <class C>
    static R key32(R r, const C& c) { return V::cmpeq32(r, c.key32); }
    static Planar planar(const uint8_t* p, const Ctx<Layout::Lanes>& c) {
      Planar out;
      R a, b;
      raw<Layout::Lanes>(p, c, a, b);
      deinterleave(a, b, c, out);
      return out;
    }
  };

  // Channels of 16-bit words: R5G6B5 (G6) or 5-5-5.
  template <bool G6>
  static void widenWords(R w, Planar& p) {
    p.b = V::slli16(V::and_(w, V::set16(31)), 3);
    if constexpr (G6) {
      p.g = V::and_(V::srli16(w, 3), V::set16(0xFC));
      p.r = V::and_(V::srli16(w, 8), V::set16(0xF8));
    } else {
      p.g = V::and_(V::srli16(w, 2), V::set16(0xF8));
      p.r = V::and_(V::srli16(w, 7), V::set16(0xF8));
    }
  }

  // 16-bit sources: R5G6B5 (G6), 5-5-5; KeyMask the bits the key test sees.
  template <bool G6, uint16_t KeyMask>
  struct S16 {
    static constexpr int bytes = 2;
    static constexpr bool shuffles = false;
    static constexpr DstWord sameWord = G6 ? dw565 : dwCount;  // the target kind whose words it has
    template <Layout L>
    static void raw(const uint8_t* p, const Ctx<L>& c, R& a, R& b) {
      if constexpr (L == Layout::Memory && kLanes > 1) {
        a = V::widen16(p);
        b = V::widen16(p + V::kBytes / 2);
      } else {
        const R v = V::load(p);
        a = V::unpacklo16(v, c.z);
        b = V::unpackhi16(v, c.z);
      }
    }
    template <class C>
    static R chans(R w, const C&) {
      R b = V::slli32(V::and_(w, V::set32(0x1F)), 3);
      if constexpr (G6)
        return V::or_(V::or_(b, V::slli32(V::and_(w, V::set32(0x7E0)), 5)), V::slli32(V::and_(w, V::set32(0xF800)), 8));
      else
        return V::or_(V::or_(b, V::slli32(V::and_(w, V::set32(0x3E0)), 6)), V::slli32(V::and_(w, V::set32(0x7C00)), 9));
    }
    template <class C>
    static R copy32(R w, const C& c) { return V::or_(chans(w, c), c.alpha); }
    template <class C>
    static R key32(R w, const C& c) {
      if constexpr (KeyMask == 0xFFFF) return V::cmpeq32(w, c.key32);
      else return V::cmpeq32(V::and_(w, V::set32(KeyMask)), c.key32);
    }
    static Planar fromWords(R w, const Ctx<Layout::Lanes>& c) {
      Planar out;
      out.word = w;
      if constexpr (KeyMask == 0xFFFF) out.key = V::cmpeq16(w, c.key16);
      else out.key = V::cmpeq16(V::and_(w, V::set16(int16_t(KeyMask))), c.key16);
      widenWords<G6>(w, out);
      return out;
    }
    static Planar planar(const uint8_t* p, const Ctx<Layout::Lanes>& c) { return fromWords(V::load(p), c); }
  };

  // Palettised sources onto 16-bit targets: the table's words, in the
  // target's form.
  template <bool G6, uint16_t KeyMask>
  struct SPal16 {
    static constexpr int bytes = 1;
    static constexpr bool shuffles = false;
    static constexpr DstWord sameWord = G6 ? dw565 : dw555;
    static Planar planar(const uint8_t* p, const Ctx<Layout::Lanes>& c, const uint8_t* table) {
      return S16<G6, KeyMask>::fromWords(V::gather16(table, p), c);
    }
  };

  // Palettised sources onto 32-bit and 24-bit targets: the table's entries
  // (target pels) as the 32-bit pels of Base, the source of the target's
  // form, which does the rest.
  template <class Base, int Entry>
  struct SPalWide : Base {
    static constexpr int bytes = 1;
    static constexpr bool shuffles = false;
    template <Layout L>
    static void raw(const uint8_t* p, const Ctx<L>&, const uint8_t* table, R& a, R& b) {
      a = V::template lookup<Entry>(table, p + quadStart<L>(0, 0), p + quadStart<L>(0, kLanes - 1));
      b = V::template lookup<Entry>(table, p + quadStart<L>(1, 0), p + quadStart<L>(1, kLanes - 1));
    }
  };

  // ---- targets ---------------------------------------------------------------
  struct D32 {
    static constexpr Layout layout = Layout::Memory;
    static constexpr int bytes = 4;
    static constexpr bool shuffles = false;
    static void load(const uint8_t* p, const Ctx<layout>&, R& a, R& b) {
      a = V::load(p);
      b = V::load(p + V::kBytes);
    }
    static void store(uint8_t* p, const Ctx<layout>&, R a, R b) {
      V::store(p, a);
      V::store(p + V::kBytes, b);
    }
  };
  struct D24 {
    static constexpr Layout layout = Layout::Lanes;
    static constexpr int bytes = 3;
    static constexpr bool shuffles = true;
    static void load(const uint8_t* p, const Ctx<layout>& c, R& a, R& b) { S24::raw(p, c, a, b); }
    static void store(uint8_t* p, const Ctx<layout>& c, R a, R b) {
      const R lo = V::or_(V::shuffle8(a, c.to24a), V::shuffle8(b, c.to24b));
      const R hi = V::shuffle8(b, c.to24c);
      V::storeLanes24(p, lo, hi);
    }
  };
  // 16-bit targets: R5G6B5, X1R5G5B5 and A1R5G5B5.
  template <DstWord W>
  struct D16 {
    static constexpr Layout layout = Layout::Lanes;
    static constexpr int bytes = 2;
    static constexpr bool shuffles = false;
    static constexpr DstWord word = W;
  };

};

// The sources and targets of a kernel by word.
template <class V, SrcWord S, DstWord D>
struct SrcFor;
template <class V, DstWord D> struct SrcFor<V, sw24, D> { using type = typename Forms<V>::S24; };
template <class V, DstWord D> struct SrcFor<V, sw32, D> { using type = typename Forms<V>::S32; };
template <class V, DstWord D> struct SrcFor<V, sw565, D> { using type = typename Forms<V>::template S16<true, 0xFFFF>; };
template <class V> struct SrcFor<V, swP8, dw565> { using type = typename Forms<V>::template SPal16<true, 0xFFFF>; };
template <class V> struct SrcFor<V, swP8, dw32> { using type = typename Forms<V>::template SPalWide<typename Forms<V>::S32, 4>; };
template <class V> struct SrcFor<V, swP8, dw24> { using type = typename Forms<V>::template SPalWide<typename Forms<V>::S24, 3>; };
template <class V> struct SrcFor<V, swP8, dw555> { using type = typename Forms<V>::template SPal16<false, 0x7FFF>; };
template <class V, DstWord D>
struct DstFor {
  using type = typename Forms<V>::template D16<D>;
};
template <class V> struct DstFor<V, dw32> { using type = typename Forms<V>::D32; };
template <class V> struct DstFor<V, dw24> { using type = typename Forms<V>::D24; };

}  // namespace
}  // namespace blit
