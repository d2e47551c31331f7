// The vector kernels of the plain span loops, written once over a vector
// type V (128-bit SSE2 or SSSE3 lanes, 256-bit AVX2 lanes: simd_sse2.cpp,
// simd_ssse3.cpp, simd_avx2.cpp) and over the pel forms of simd_forms.h:
// the channel arithmetic of every operation, the block of each form, the
// walk over a rectangle and the table of an instruction set.
//
// Channel arithmetic is done in 16-bit lanes, where no product passes
// 65535 and shifts are logical; 8-bit results are clamped by the saturating
// pack.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "blit/simd_forms.h"
#include "blit/simd_rows.h"

namespace blit {
namespace {

template <class V>
struct K : Forms<V> {
  using F = Forms<V>;
  using typename F::R;
  using typename F::Planar;
  template <Layout L>
  using Ctx = typename F::template Ctx<L>;
  using F::keep;

  // ---- channel arithmetic ------------------------------------------------------
  // One operator on 8-bit values (or 5- and 6-bit fields for the blends
  // onto 16-bit targets) in 16-bit lanes. Clamp: bring the result to
  // 0..255 (else the saturating pack does).
  template <Md O, bool Clamp>
  static R chan(R d, R s, const R& k16, const R& ik16) {
    const R c255 = V::set16(255);
    R v;
    if constexpr (O == Md::Blend) {
      return V::add16(V::srli16(V::mullo16(d, ik16), 8), V::srli16(V::mullo16(s, k16), 8));
    } else if constexpr (O == Md::BlendJoint) {
      return V::srli16(V::add16(V::mullo16(s, k16), V::mullo16(d, ik16)), 8);
    } else if constexpr (O == Md::BlendPremul) {
      v = V::add16(V::srli16(V::mullo16(d, ik16), 8), s);
    } else if constexpr (O == Md::Modulate) {
      return V::srli16(V::mullo16(d, s), 8);
    } else if constexpr (O == Md::Modulate2x) {
      v = V::srli16(V::mullo16(d, s), 7);
    } else if constexpr (O == Md::Modulate4x) {
      v = V::srli16(V::mullo16(d, s), 6);
    } else if constexpr (O == Md::Add) {
      v = V::add16(d, s);
    } else if constexpr (O == Md::AddSigned) {
      v = V::sub16(V::add16(d, s), V::set16(128));
      if constexpr (Clamp) v = V::max16(v, V::zero());
    } else if constexpr (O == Md::AddSigned2x) {
      v = V::sub16(V::slli16(V::add16(d, s), 1), V::set16(256));
      if constexpr (Clamp) v = V::max16(v, V::zero());
    } else if constexpr (O == Md::Subtract) {
      return V::subsU16(d, s);
    } else if constexpr (O == Md::AddSmooth) {
      return V::add16(d, V::srli16(V::mullo16(V::sub16(V::set16(256), d), s), 8));
    }
    if constexpr (Clamp) v = V::min16(v, c255);
    return v;
  }

  // The operator on 32-bit pels: bytes 0..2 combined, byte 3 of d kept.
  template <Md O, Layout L>
  static R op32(R d, R s, const Ctx<L>& c) {
    if constexpr (O == Md::Add) return V::addsU8(d, V::and_(s, c.rgb));
    if constexpr (O == Md::Subtract) return V::subsU8(d, V::and_(s, c.rgb));
    const R lo = chan<O, false>(V::unpacklo8(d, c.z), V::unpacklo8(s, c.z), c.k16, c.ik16);
    const R hi = chan<O, false>(V::unpackhi8(d, c.z), V::unpackhi8(s, c.z), c.k16, c.ik16);
    return V::or_(V::and_(V::packus16(lo, hi), c.rgb), V::andnot(c.rgb, d));
  }

  // Channels packed into a 16-bit target word (bit 15 of 5-5-5 targets 0).
  template <bool G6>
  static R pack16(R b, R g, R r) {
    if constexpr (G6)
      return V::or_(V::or_(V::slli16(V::and_(r, V::set16(0xF8)), 8), V::slli16(V::and_(g, V::set16(0xFC)), 3)),
                    V::srli16(b, 3));
    else
      return V::or_(V::or_(V::slli16(V::and_(r, V::set16(0xF8)), 7), V::slli16(V::and_(g, V::set16(0xF8)), 2)),
                    V::srli16(b, 3));
  }

  // The fields of 16-bit words, and words from fields (bit 15 of 5-5-5
  // words 0).
  template <bool G6>
  static void fields(R w, R& b, R& g, R& r) {
    const R m31 = V::set16(31);
    b = V::and_(w, m31);
    if constexpr (G6) {
      g = V::and_(V::srli16(w, 5), V::set16(63));
      r = V::srli16(w, 11);
    } else {
      g = V::and_(V::srli16(w, 5), m31);
      r = V::and_(V::srli16(w, 10), m31);
    }
  }
  template <bool G6>
  static R fromFields(R b, R g, R r) {
    return V::or_(V::or_(V::slli16(r, G6 ? 11 : 10), V::slli16(g, 5)), b);
  }

  // The operator onto 16-bit target words w (bit 15 of 5-5-5 targets kept).
  // Same: the source words are in the target's form. The blends work on
  // the fields; so do add and subtract from a source of the target's form,
  // which give on fields what they give on the widened channels.
  template <Md O, DstWord W, bool Same>
  static R op16(R w, const Planar& s, const Ctx<Layout::Lanes>& c) {
    constexpr bool g6 = W == dw565;
    const R top = g6 ? V::zero() : V::and_(w, V::set16(int16_t(0x8000)));
    R db, dg, dr, b, g, r;
    if constexpr (O == Md::Blend || O == Md::BlendJoint || (Same && (O == Md::Add || O == Md::Subtract))) {
      fields<g6>(w, db, dg, dr);
      R sb, sg, sr;
      if constexpr (Same) {
        fields<g6>(s.word, sb, sg, sr);
      } else {
        // The source brought to the target's field widths.
        sb = V::srli16(s.b, 3);
        sg = V::srli16(s.g, g6 ? 2 : 3);
        sr = V::srli16(s.r, 3);
      }
      if constexpr (O == Md::Add) {
        const R m31 = V::set16(31);
        b = V::min16(V::add16(db, sb), m31);
        g = V::min16(V::add16(dg, sg), g6 ? V::set16(63) : m31);
        r = V::min16(V::add16(dr, sr), m31);
      } else if constexpr (O == Md::Subtract) {
        b = V::subsU16(db, sb);
        g = V::subsU16(dg, sg);
        r = V::subsU16(dr, sr);
      } else {
        b = chan<O, false>(db, sb, c.k16, c.ik16);
        g = chan<O, false>(dg, sg, c.k16, c.ik16);
        r = chan<O, false>(dr, sr, c.k16, c.ik16);
      }
      return g6 ? fromFields<true>(b, g, r) : V::or_(fromFields<false>(b, g, r), top);
    } else {
      Planar d;
      F::template widenWords<g6>(w, d);
      b = chan<O, true>(d.b, s.b, c.k16, c.ik16);
      g = chan<O, true>(d.g, s.g, c.k16, c.ik16);
      r = chan<O, true>(d.r, s.r, c.k16, c.ik16);
      return g6 ? pack16<true>(b, g, r) : V::or_(pack16<false>(b, g, r), top);
    }
  }

  // ---- blocks ------------------------------------------------------------------
  // The pel a copy writes onto a 16-bit target, from the source channels
  // (w the target words, read only where bit 15 is kept).
  template <class S, DstWord W>
  static R copy16(const Planar& s, const uint8_t* d) {
    if constexpr (S::sameWord == W) {
      return s.word;  // the table entry, or the source word as it stands
    } else if constexpr (S::bytes >= 3) {
      // From the words G << 8 | B and A << 8 | R.
      const R b = V::and_(V::srli16(s.gb, 3), V::set16(0x1F));
      if constexpr (W == dw565)
        return V::or_(V::or_(V::and_(V::slli16(s.ra, 8), V::set16(int16_t(0xF800))),
                             V::and_(V::srli16(s.gb, 5), V::set16(0x07E0))),
                      b);
      const R f = V::or_(V::or_(V::and_(V::slli16(s.ra, 7), V::set16(0x7C00)),
                                V::and_(V::srli16(s.gb, 6), V::set16(0x03E0))),
                         b);
      if constexpr (W == dw555) return V::or_(f, V::and_(V::load(d), V::set16(int16_t(0x8000))));
      else if constexpr (S::bytes == 4) return V::or_(f, V::and_(s.ra, V::set16(int16_t(0x8000))));
      else return V::or_(f, V::set16(int16_t(0x8000)));
    } else if constexpr (W == dw565) {
      return pack16<true>(s.b, s.g, s.r);
    } else if constexpr (W == dw555) {
      return V::or_(pack16<false>(s.b, s.g, s.r), V::and_(V::load(d), V::set16(int16_t(0x8000))));
    } else {
      return V::or_(pack16<false>(s.b, s.g, s.r), V::set16(int16_t(0x8000)));
    }
  }
  // The pels a block writes: for 32-bit and 24-bit targets two registers
  // of 32-bit pels, for 16-bit targets one of words (a).
  struct Out {
    R a, b;
  };

  // A block's source pels as raw() gives them (palettised sources look
  // them up in the table).
  template <class S, Layout L>
  [[gnu::always_inline]] static void rawOf(const uint8_t* s, const Ctx<L>& c, const uint8_t* table, R& a, R& b) {
    if constexpr (S::bytes == 1) S::raw(s, c, table, a, b);
    else S::raw(s, c, a, b);
  }

  template <class S>
  [[gnu::always_inline]] static Planar planarOf(const uint8_t* s, const Ctx<Layout::Lanes>& c, const uint8_t* table) {
    if constexpr (S::bytes == 1) return S::planar(s, c, table);
    else return S::planar(s, c);
  }

  // The pels of a block from the target pels d as they are now.
  template <class S, class D, Md O, bool Key>
  [[gnu::always_inline]] static Out value(const uint8_t* d, const uint8_t* s, const Ctx<D::layout>& c,
                                          const uint8_t* table) {
    Out o;
    if constexpr (D::bytes >= 3) {
      R sa, sb, da, db;
      rawOf<S>(s, c, table, sa, sb);
      D::load(d, c, da, db);
      if constexpr (O == Md::Copy) {
        o.a = S::copy32(sa, c);
        o.b = S::copy32(sb, c);
      } else {
        o.a = op32<O>(da, S::chans(sa, c), c);
        o.b = op32<O>(db, S::chans(sb, c), c);
      }
      if constexpr (Key) {
        o.a = keep(S::key32(sa, c), da, o.a);
        o.b = keep(S::key32(sb, c), db, o.b);
      }
    } else {
      const Planar p = planarOf<S>(s, c, table);
      const R w = V::load(d);
      if constexpr (O == Md::Copy) o.a = copy16<S, D::word>(p, d);
      else o.a = op16<O, D::word, S::sameWord == D::word>(w, p, c);
      if constexpr (Key) o.a = keep(p.key, w, o.a);
    }
    return o;
  }

  template <class D>
  [[gnu::always_inline]] static void put(uint8_t* d, const Ctx<D::layout>& c, const Out& o) {
    if constexpr (D::bytes >= 3) D::store(d, c, o.a, o.b);
    else V::store(d, o.a);
  }

  // One block in place. A keyed copy stores a block without key pels
  // without reading the target. (Sprites' key pels mostly share blocks
  // with drawn pels, so a test for blocks of key pels only would mostly
  // mispredict.)
  template <class S, class D, Md O, bool Key>
  [[gnu::always_inline]] static void block(uint8_t* d, const uint8_t* s, const Ctx<D::layout>& c,
                                           const uint8_t* table) {
    if constexpr (O == Md::Copy && Key) {
      if constexpr (D::bytes >= 3) {
        R sa, sb;
        rawOf<S>(s, c, table, sa, sb);
        if (V::none(V::or_(S::key32(sa, c), S::key32(sb, c))))
          return D::store(d, c, S::copy32(sa, c), S::copy32(sb, c));
      } else {
        const Planar p = planarOf<S>(s, c, table);
        if (V::none(p.key)) return V::store(d, copy16<S, D::word>(p, d));
      }
    }
    put<D>(d, c, value<S, D, O, Key>(d, s, c, table));
  }
};

// The kernel of a combination over a whole rectangle. Rows of a block or
// more are done whole: the blocks that fit, and for the pels left the
// block (of 8 pels where that covers them) that ends at the row's end,
// worked out from the target pels before the other blocks write and stored
// after them (the pels it shares with the last of them get the same values
// twice). Narrower rows of 8 pels or more go to the 128-bit
// kernel; rows below 8 pels are left to the scalar loop. Returns the pels
// done in each row.
template <class V, SrcWord SW, DstWord DW, Md O, bool Key>
int rectKernel(const SpanArgs& a) {
  using KV = K<V>;
  using S = typename SrcFor<V, SW, DW>::type;
  using D = typename DstFor<V, DW>::type;
  constexpr int block = KV::kBlock;
  const int w = a.w;
  if constexpr (KV::kLanes > 1) {
    if (w < block) return rectKernel<typename V::Half, SW, DW, O, Key>(a);
  } else {
    if (w < block) return 0;
  }
  // The pels left after the whole blocks are done by a block of the
  // 128-bit kernel where 8 pels cover them.
  using H = typename V::Half;
  using HS = typename SrcFor<H, SW, DW>::type;
  using HD = typename DstFor<H, DW>::type;
  constexpr int half = K<H>::kBlock;
  const int nb = w / block, rest = w % block;
  const int tailPels = rest == 0 ? 0 : rest <= half ? half : block;
  const typename KV::template Ctx<D::layout> c(a.k, a.key);
  const typename K<H>::template Ctx<D::layout> ch(a.k, a.key);
  const size_t last = size_t(w - tailPels);
  uint8_t* drow = a.dst;
  const uint8_t* srow = a.src;
  for (int r = 0; r < a.h; ++r, drow += a.dstPitch, srow += a.srcPitch) {
    uint8_t* const dt = drow + last * D::bytes;
    const uint8_t* const st = srow + last * S::bytes;
    typename K<H>::Out halfTail;
    typename KV::Out wholeTail;
    if (tailPels == half) halfTail = K<H>::template value<HS, HD, O, Key>(dt, st, ch, a.table);
    else if (tailPels == block) wholeTail = KV::template value<S, D, O, Key>(dt, st, c, a.table);
    uint8_t* d = drow;
    const uint8_t* s = srow;
    for (int i = 0; i < nb; ++i, d += block * D::bytes, s += block * S::bytes)
      KV::template block<S, D, O, Key>(d, s, c, a.table);
    if (tailPels == half) K<H>::template put<HD>(dt, ch, halfTail);
    else if (tailPels == block) KV::template put<D>(dt, c, wholeTail);
  }
  return w;
}

// The table of an instruction set, in the order of kRowSlots: null where
// the set lacks the byte shuffles a source or target needs.
template <class V, int I>
constexpr RowFn kernelAt() {
  constexpr RowSlot r = kRowSlots[I];
  using S = typename SrcFor<V, r.s, r.d>::type;
  using D = typename DstFor<V, r.d>::type;
  if constexpr ((S::shuffles || D::shuffles) && !V::kShuffle) return nullptr;
  else return &rectKernel<V, r.s, r.d, r.op, r.key>;
}
template <class V, size_t... I>
constexpr std::array<RowFn, kRowSlotCount> kernelTable(std::index_sequence<I...>) {
  return {kernelAt<V, int(I)>()...};
}
template <class V>
constexpr std::array<RowFn, kRowSlotCount> kernelTable() {
  return kernelTable<V>(std::make_index_sequence<kRowSlotCount>{});
}

}  // namespace
}  // namespace blit
