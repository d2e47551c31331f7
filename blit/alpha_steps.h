// Pixel steps of the alpha-run kernels: what one opaque (class 2) or
// translucent (class 1) pel of an alpha-run image does to one target pel,
// per target kind, colour kind, kernel group and straight or premultiplied
// image.
//
// A colour widens to 8-bit channels s by plain shifts (5-bit << 3, 6-bit
// << 2); the 16-bit targets take it narrowed to their field widths
// (s >> 3, green of R5G6B5 s >> 2). Weights are a and 255 - a (o = a * k
// >> 8 and 255 - o, k and 255 - k) over >> 8. A premultiplied image stores
// t = 255 - a and q = s * a >> 8; its Copy and Add undo the product by
// (q * 256) / a. The saturating adds are the blitter's Add operators.
// A premultiplied pel of alpha 0 (t = 255) draws nothing, and the opaque
// AlphaK step gives the source at k = 256.
#pragma once
#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "blit/alpha_draw.h"
#include "blit/pel_ops.h"

namespace blit::alpha {

// ---- colour kinds ----------------------------------------------------------
template <int Kind>
struct Src;
template <>
struct Src<1> {
  static constexpr int bytes = 3;
  using Form = FRgb;
};
template <>
struct Src<2> {
  static constexpr int bytes = 4;
  using Form = FRgb;
};
template <>
struct Src<4> {
  static constexpr int bytes = 2;
  using Form = F565;
};
template <>
struct Src<5> {
  static constexpr int bytes = 2;
  using Form = F555;
};

// ---- target kinds ----------------------------------------------------------
// Byte targets: B, G, R and, for 4-byte pels, byte 3 as padding (X) or alpha.
enum class Byte3 { None, X, A };
template <int Bytes, Byte3 B3>
struct DByte {
  static constexpr int bytes = Bytes;
  static constexpr Byte3 byte3 = B3;
  static constexpr bool wordTarget = false;
  using Ops = TRgb;  // operator target form of blit/pel_ops.h
};
using D24 = DByte<3, Byte3::None>;
using D32 = DByte<4, Byte3::X>;
using D32A = DByte<4, Byte3::A>;

// Word targets: field shifts of blue, green, red, the narrowing shift of
// green, and what bit 15 is.
enum class Bit15 { Colour, Kept, Alpha };
template <int GBits, Bit15 B15>
struct DWord {
  static constexpr int bytes = 2;
  static constexpr bool wordTarget = true;
  static constexpr int gBits = GBits;
  static constexpr int gn = 8 - GBits;  // narrowing shift of green
  static constexpr int gMask = (1 << GBits) - 1;
  static constexpr int rShift = 5 + GBits;
  static constexpr Bit15 bit15 = B15;
  static void fields(unsigned w, int& b, int& g, int& r) {
    b = int(w & 31);
    g = int((w >> 5) & gMask);
    r = int((w >> rShift) & 31);
  }
  static unsigned pack(int b, int g, int r) {
    return unsigned(b & 31) | unsigned(g & gMask) << 5 | unsigned(r & 31) << rShift;
  }
  using Ops = std::conditional_t<GBits == 6, T565, T555>;  // bit 15 kept by T555
};
using D565 = DWord<6, Bit15::Colour>;
using D555 = DWord<5, Bit15::Kept>;
using D1555 = DWord<5, Bit15::Alpha>;

// ---- the steps -------------------------------------------------------------
template <class D, int Kind, AlphaGroup G, bool Premul>
struct Step {
  using S = Src<Kind>;
  using F = typename S::Form;
  using Dst = D;
  static constexpr int kind = Kind;
  static constexpr AlphaGroup group = G;
  static constexpr bool premul = Premul;

  // Whether the opaque step is a plain copy of the colour pel.
  static constexpr bool opaqueIsWordCopy =
      (G == AlphaGroup::Copy || G == AlphaGroup::Alpha) &&
      ((std::is_same_v<D, D24> && Kind == 1) || (std::is_same_v<D, D565> && Kind == 4) ||
       (std::is_same_v<D, D555> && Kind == 5));

  static int blendK(int s, int d, int k) { return (s * k + d * (255 - k)) >> 8; }

  // Opaque pel (class 2); the same for straight and premultiplied images.
  static void opaque(uint8_t* d, const uint8_t* s, int k) {
    if constexpr (G == AlphaGroup::Add) {
      pelApply<Md::Add, F, typename D::Ops>(d, s, 0);
      return;
    } else if constexpr (!D::wordTarget) {
      int sb, sg, sr;
      F::read(s, sb, sg, sr);
      if constexpr (G == AlphaGroup::AlphaK) {
        if (k < 256) {
          sb = blendK(sb, d[0], k);
          sg = blendK(sg, d[1], k);
          sr = blendK(sr, d[2], k);
        }
      } else if constexpr (D::byte3 != Byte3::None) {
        d[3] = 255;
      }
      d[0] = uint8_t(sb), d[1] = uint8_t(sg), d[2] = uint8_t(sr);
    } else {
      const unsigned w = ld16(d);
      if constexpr (G == AlphaGroup::AlphaK) {
        int sb, sg, sr, db, dg, dr;
        F::read(s, sb, sg, sr);
        sb >>= 3, sg >>= D::gn, sr >>= 3;
        D::fields(w, db, dg, dr);
        if (k < 256) sb = blendK(sb, db, k), sg = blendK(sg, dg, k), sr = blendK(sr, dr, k);
        st16(d, uint16_t((w & (D::bit15 == Bit15::Colour ? 0u : 0x8000u)) | D::pack(sb, sg, sr)));
      } else if constexpr (std::is_same_v<D, D555> && Kind == 5) {
        st16(d, ld16(s));  // the whole word, bit 15 included
      } else if constexpr (std::is_same_v<D, D565> && Kind == 4) {
        st16(d, ld16(s));
      } else {
        int sb, sg, sr;
        F::read(s, sb, sg, sr);
        unsigned v = D::pack(sb >> 3, sg >> D::gn, sr >> 3);
        if constexpr (D::bit15 == Bit15::Kept) v |= w & 0x8000u;
        if constexpr (D::bit15 == Bit15::Alpha) v |= 0x8000u;
        st16(d, uint16_t(v));
      }
    }
  }

  // Translucent pel (class 1) with its stored alpha byte t.
  static void translucent(uint8_t* d, const uint8_t* s, int t, int k) {
    const int a = Premul ? 255 - t : t;
    if constexpr (Premul) {
      if (a == 0) return;  // alpha 0: transparent
    }
    if constexpr (!D::wordTarget) {
      translucentBytes(d, s, a, t, k);
    } else {
      translucentWord(d, s, a, t, k);
    }
  }

  static void translucentBytes(uint8_t* d, const uint8_t* s, int a, int t, int k) {
    int sc[3];
    F::read(s, sc[0], sc[1], sc[2]);
    if constexpr (G == AlphaGroup::Copy) {
      for (int i = 0; i < 3; ++i) d[i] = uint8_t(Premul ? (sc[i] * 256) / a : sc[i]);
      if constexpr (D::byte3 == Byte3::X) d[3] = 255;
      if constexpr (D::byte3 == Byte3::A) d[3] = uint8_t(a);
    } else if constexpr (G == AlphaGroup::Add) {
      for (int i = 0; i < 3; ++i) {
        const int u = Premul ? uint8_t((sc[i] * 256) / a) : sc[i];
        d[i] = uint8_t(std::min(255, d[i] + u));
      }
      if constexpr (D::byte3 == Byte3::A) d[3] = uint8_t(std::min(255, d[3] + a));
    } else if constexpr (G == AlphaGroup::Alpha) {
      if constexpr (Premul) {
        for (int i = 0; i < 3; ++i) d[i] = uint8_t(((d[i] * t) >> 8) + sc[i]);
        if constexpr (D::byte3 == Byte3::A) d[3] = uint8_t(((d[3] * t) >> 8) + a);
      } else {
        for (int i = 0; i < 3; ++i) d[i] = uint8_t((sc[i] * a + d[i] * (255 - a)) >> 8);
        if constexpr (D::byte3 == Byte3::A) d[3] = uint8_t(a + ((d[3] * (255 - a)) >> 8));
      }
    } else {
      const int o = (a * k) >> 8;
      const int w = Premul ? k : o;  // a premultiplied colour carries a already
      for (int i = 0; i < 3; ++i) d[i] = uint8_t((sc[i] * w + d[i] * (255 - o)) >> 8);
      if constexpr (D::byte3 == Byte3::A) d[3] = uint8_t(((d[3] * (255 - o)) >> 8) + o);
    }
  }

  static void translucentWord(uint8_t* d, const uint8_t* s, int a, int t, int k) {
    const unsigned w = ld16(d);
    int sb, sg, sr, db, dg, dr;
    F::read(s, sb, sg, sr);
    D::fields(w, db, dg, dr);
    unsigned keep = 0;     // bit 15 as kept
    int alphaIn = -1;      // effective alpha that may set bit 15 of A1R5G5B5
    if constexpr (G == AlphaGroup::Copy) {
      if constexpr (!Premul && std::is_same_v<D, D565> && Kind == 4) {
        st16(d, ld16(s));
        return;
      } else if constexpr (!Premul && std::is_same_v<D, D555> && Kind == 5) {
        st16(d, ld16(s));  // the whole word, bit 15 included
        return;
      } else {
        if constexpr (Premul) {
          sb = uint8_t((sb * 256) / a), sg = uint8_t((sg * 256) / a), sr = uint8_t((sr * 256) / a);
        }
        db = sb >> 3, dg = sg >> D::gn, dr = sr >> 3;
        if constexpr (D::bit15 == Bit15::Kept) keep = w & 0x8000u;
        if constexpr (D::bit15 == Bit15::Alpha) keep = unsigned(a >> 7) << 15;
      }
    } else if constexpr (G == AlphaGroup::Add) {
      if constexpr (Premul) {
        sb = uint8_t((sb * 256) / a), sg = uint8_t((sg * 256) / a), sr = uint8_t((sr * 256) / a);
      }
      db = std::min(255, (db << 3) + sb) >> 3;
      dg = std::min(255, (dg << D::gn) + sg) >> D::gn;
      dr = std::min(255, (dr << 3) + sr) >> 3;
      keep = w & 0x8000u;
      alphaIn = a;
    } else if constexpr (G == AlphaGroup::Alpha) {
      sb >>= 3, sg >>= D::gn, sr >>= 3;
      if constexpr (Premul) {
        db = sb + ((db * t) >> 8), dg = sg + ((dg * t) >> 8), dr = sr + ((dr * t) >> 8);
      } else {
        db = (sb * a + db * (255 - a)) >> 8;
        dg = (sg * a + dg * (255 - a)) >> 8;
        dr = (sr * a + dr * (255 - a)) >> 8;
      }
      keep = w & 0x8000u;
      alphaIn = a;
    } else {
      sb >>= 3, sg >>= D::gn, sr >>= 3;
      const int o = (a * k) >> 8;
      const int wt = Premul ? k : o;
      db = (sb * wt + db * (255 - o)) >> 8;
      dg = (sg * wt + dg * (255 - o)) >> 8;
      dr = (sr * wt + dr * (255 - o)) >> 8;
      keep = w & 0x8000u;
      alphaIn = o;
    }
    if constexpr (D::bit15 == Bit15::Colour) keep = 0;
    if constexpr (D::bit15 == Bit15::Alpha) {
      if (alphaIn >= 0) keep |= unsigned(alphaIn >> 7) << 15;
    }
    st16(d, uint16_t(keep | D::pack(db, dg, dr)));
  }
};

}  // namespace blit::alpha
