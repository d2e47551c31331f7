// Per-pixel operators: one source colour combined into one target pel in
// place, per draw mode, source form (Rgb bytes, 565, 555, 1555 words) and
// target form (Rgb bytes of a 24- or 32-bit pel, 565, 555, 1555 words).
//
// Channel formulas (d target, s source, k factor 0..256), each on B, G and R
// alone, every shifted product floored on its own:
//   Modulate (d*s)>>8           Modulate2x min(255,(d*s)>>7)
//   Modulate4x min(255,(d*s)>>6) Add min(255,d+s)
//   AddSigned clamp(d+s-128)    AddSigned2x clamp(2(d+s)-256)
//   Subtract max(0,d-s)         AddSmooth d+(((256-d)*s)>>8)
//   BlendPremul min(255,((d*(256-k))>>8)+s)
//   Blend ((d*(256-k))>>8)+((s*k)>>8)
//   BlendJoint (s*k+d*(256-k))>>8  (the one-sum blend some loops use)
// A 16-bit source widens (5-bit f<<3, 6-bit g<<2). Onto 16-bit targets the
// target widens likewise and the result narrows back, except Blend, which
// works on the fields themselves. Rgb targets keep byte 3 of a 32-bit pel;
// 555 and 1555 targets keep bit 15. No operator reads the source's bit 15.
#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace blit {

// The operation of a cell: a copy (which the loops do themselves, with no
// operator) or one of the operators below.
enum class Md : uint8_t {
  Copy,
  Blend,
  BlendJoint,
  BlendPremul,
  Modulate,
  Modulate2x,
  Modulate4x,
  Add,
  AddSigned,
  AddSigned2x,
  Subtract,
  AddSmooth,
};

inline uint16_t ld16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
inline void st16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
inline uint32_t ld32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void st32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline int32_t ldS32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline uint32_t ld24(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16; }

inline int clamp255(int x) { return x < 0 ? 0 : (x > 255 ? 255 : x); }

template <Md M>
inline int chan(int d, int s, int k) {
  if constexpr (M == Md::Blend) return ((d * (256 - k)) >> 8) + ((s * k) >> 8);
  if constexpr (M == Md::BlendJoint) return (s * k + d * (256 - k)) >> 8;
  if constexpr (M == Md::BlendPremul) {
    const int v = ((d * (256 - k)) >> 8) + s;
    return v > 255 ? 255 : v;
  }
  if constexpr (M == Md::Modulate) return (d * s) >> 8;
  if constexpr (M == Md::Modulate2x) {
    const int v = (d * s) >> 7;
    return v > 255 ? 255 : v;
  }
  if constexpr (M == Md::Modulate4x) {
    const int v = (d * s) >> 6;
    return v > 255 ? 255 : v;
  }
  if constexpr (M == Md::Add) {
    const int v = d + s;
    return v > 255 ? 255 : v;
  }
  if constexpr (M == Md::AddSigned) return clamp255(d + s - 128);
  if constexpr (M == Md::AddSigned2x) return clamp255(2 * (d + s) - 256);
  if constexpr (M == Md::Subtract) return d > s ? d - s : 0;
  if constexpr (M == Md::AddSmooth) {
    const int v = d + (((256 - d) * s) >> 8);
    return v > 255 ? 255 : v;
  }
  return d;
}

// Source colour forms: the widened B, G, R channels.
struct FRgb {
  static void read(const uint8_t* s, int& b, int& g, int& r) {
    b = s[0];
    g = s[1];
    r = s[2];
  }
};
struct F565 {
  static void read(const uint8_t* s, int& b, int& g, int& r) {
    const unsigned w = ld16(s);
    b = int(w & 31) << 3;
    g = int((w >> 5) & 63) << 2;
    r = int((w >> 11) & 31) << 3;
  }
};
struct F555 {  // also the 1555 form: bit 15 is not read
  static void read(const uint8_t* s, int& b, int& g, int& r) {
    const unsigned w = ld16(s);
    b = int(w & 31) << 3;
    g = int((w >> 5) & 31) << 3;
    r = int((w >> 10) & 31) << 3;
  }
};

// Target forms.
struct TRgb {};
struct T565 {
  static constexpr int gBits = 6;
  static void fields(unsigned w, int& b, int& g, int& r) {
    b = int(w & 31);
    g = int((w >> 5) & 63);
    r = int((w >> 11) & 31);
  }
  static uint16_t pack(unsigned keep, int b, int g, int r) { return uint16_t((r << 11) | (g << 5) | b); }
  static constexpr unsigned keepMask = 0;
};
struct T555 {  // also the 1555 target: bit 15 is kept
  static constexpr int gBits = 5;
  static void fields(unsigned w, int& b, int& g, int& r) {
    b = int(w & 31);
    g = int((w >> 5) & 31);
    r = int((w >> 10) & 31);
  }
  static uint16_t pack(unsigned keep, int b, int g, int r) { return uint16_t(keep | (r << 10) | (g << 5) | b); }
  static constexpr unsigned keepMask = 0x8000;
};

// The operator of mode M from source form SF onto target form TF.
template <Md M, class SF, class TF>
inline void pelApply(uint8_t* d, const uint8_t* s, int k) {
  int sb, sg, sr;
  SF::read(s, sb, sg, sr);
  if constexpr (std::is_same_v<TF, TRgb>) {
    d[0] = uint8_t(chan<M>(d[0], sb, k));
    d[1] = uint8_t(chan<M>(d[1], sg, k));
    d[2] = uint8_t(chan<M>(d[2], sr, k));
  } else {
    const unsigned w = ld16(d);
    int db, dg, dr;
    TF::fields(w, db, dg, dr);
    constexpr int gs = 8 - TF::gBits;
    if constexpr (M == Md::Blend || M == Md::BlendJoint) {
      // On the fields, the source brought to the target's field widths.
      db = chan<M>(db, sb >> 3, k);
      dg = chan<M>(dg, sg >> gs, k);
      dr = chan<M>(dr, sr >> 3, k);
    } else {
      db = chan<M>(db << 3, sb, k) >> 3;
      dg = chan<M>(dg << gs, sg, k) >> gs;
      dr = chan<M>(dr << 3, sr, k) >> 3;
    }
    st16(d, TF::pack(w & TF::keepMask, db, dg, dr));
  }
}

// The named operators: X(name, mode, source form, target form).
#define BLIT_OPS_TEN(X, S, SF, T, TF)                          \
  X(pelModulate##S##To##T, Modulate, SF, TF)                   \
  BLIT_OPS_NINE(X, S, SF, T, TF)                               \
  X(pelBlend##S##To##T, Blend, SF, TF)
#define BLIT_OPS_NINE(X, S, SF, T, TF)                         \
  X(pelModulate2x##S##To##T, Modulate2x, SF, TF)               \
  X(pelModulate4x##S##To##T, Modulate4x, SF, TF)               \
  X(pelAdd##S##To##T, Add, SF, TF)                             \
  X(pelAddSigned##S##To##T, AddSigned, SF, TF)                 \
  X(pelAddSigned2x##S##To##T, AddSigned2x, SF, TF)             \
  X(pelSubtract##S##To##T, Subtract, SF, TF)                   \
  X(pelAddSmooth##S##To##T, AddSmooth, SF, TF)                 \
  X(pelBlendPremul##S##To##T, BlendPremul, SF, TF)
#define BLIT_OPS_NO_BLEND(X, S, SF, T, TF)                     \
  X(pelModulate##S##To##T, Modulate, SF, TF)                   \
  BLIT_OPS_NINE(X, S, SF, T, TF)
#define BLIT_OPS_NO_MODULATE(X, S, SF, T, TF)                  \
  BLIT_OPS_NINE(X, S, SF, T, TF)                               \
  X(pelBlend##S##To##T, Blend, SF, TF)

#define BLIT_PEL_OPS(X)                                                     \
  X(pelModulate2xRgbToRgb, Modulate2x, FRgb, TRgb)                          \
  X(pelModulate4xRgbToRgb, Modulate4x, FRgb, TRgb)                          \
  X(pelAddRgbToRgb, Add, FRgb, TRgb)                                        \
  X(pelAddSignedRgbToRgb, AddSigned, FRgb, TRgb)                            \
  X(pelAddSigned2xRgbToRgb, AddSigned2x, FRgb, TRgb)                        \
  X(pelAddSmoothRgbToRgb, AddSmooth, FRgb, TRgb)                            \
  X(pelBlendPremulRgbToRgb, BlendPremul, FRgb, TRgb)                        \
  BLIT_OPS_NO_MODULATE(X, 565, F565, Rgb, TRgb)                             \
  BLIT_OPS_NO_MODULATE(X, 555, F555, Rgb, TRgb)                             \
  BLIT_OPS_NO_MODULATE(X, 1555, F555, Rgb, TRgb)                            \
  BLIT_OPS_TEN(X, Rgb, FRgb, 565, T565)                                     \
  BLIT_OPS_NO_BLEND(X, 565, F565, 565, T565)                                \
  BLIT_OPS_TEN(X, 555, F555, 565, T565)                                     \
  BLIT_OPS_NO_BLEND(X, 1555, F555, 565, T565)                               \
  BLIT_OPS_TEN(X, Rgb, FRgb, 555, T555)                                     \
  BLIT_OPS_TEN(X, 565, F565, 555, T555)                                     \
  BLIT_OPS_TEN(X, 555, F555, 555, T555)                                     \
  BLIT_OPS_TEN(X, 1555, F555, 555, T555)                                    \
  BLIT_OPS_TEN(X, Rgb, FRgb, 1555, T555)                                    \
  X(pelBlendRgbaTo1555, Blend, FRgb, T555)                                  \
  BLIT_OPS_TEN(X, 565, F565, 1555, T555)                                    \
  BLIT_OPS_TEN(X, 555, F555, 1555, T555)                                    \
  BLIT_OPS_NO_BLEND(X, 1555, F555, 1555, T555)

}  // namespace blit

// The operators by name: target pel, source colour (3 or 4 bytes B, G, R
// [, A] or a 16-bit word), factor (read by the Blend and BlendPremul
// operators only).
#define BLIT_DECLARE_OP_(name, mode, SF, TF) \
  inline void name(uint8_t* d, const uint8_t* s, int k = 0) { blit::pelApply<blit::Md::mode, blit::SF, blit::TF>(d, s, k); }
BLIT_PEL_OPS(BLIT_DECLARE_OP_)
#undef BLIT_DECLARE_OP_

namespace blit {
using PelOpFn = void (*)(uint8_t* d, const uint8_t* s, int k);
struct PelOpEntry {
  const char* name;
  PelOpFn fn;
};
// Every named operator, in list order.
extern const PelOpEntry kPelOps[];
extern const int kPelOpCount;
}  // namespace blit
