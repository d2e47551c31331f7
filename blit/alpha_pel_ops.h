// The per-pel operations of the alpha-run kernels by name (the pelRunOp
// family): each is one pixel step of blit/alpha_steps.h, made a function
// from the one list below so that the name and the step the kernels run are
// the same code.
//
//   pelRun<Group>[Opaque]<Src>To<Dst>[Premul]
//   Src 24 32 565 555 (colour kinds 1 2 4 5), Rgb for bytes 0-2 of a 3- or
//   4-byte colour (kinds 1 and 2); Dst Rgb (bytes 0-2 of an R8G8B8,
//   X8R8G8B8 or A8R8G8B8 pel, byte 3 untouched), 32A, 565, 555, 1555.
//
// An opaque (class 2) operation takes the target pel and the colour pel; a
// translucent (class 1) one takes the alpha byte as stored too (a, or
// 255 - a in a premultiplied image). Every operation takes the operator
// record of its pel class; only the AlphaK ones read its k.
//
//   uint8_t pel[4] = {0, 0, 0, 9};
//   const uint8_t white[3] = {255, 255, 255};
//   pelRunAlphaK24To32A(pel, white, 200, blit::alphaRunOp{128});
//   // pel == {99, 99, 99, 105}: o = 100, byte 3 = 100 + ((9 * 155) >> 8)
#pragma once
#include <cstdint>

#include "blit/alpha_steps.h"

// X(name, class, target, colour kind, group, premultiplied): the operation
// and the step it is, Step<target, colour kind, group, premultiplied>::
// opaque or ::translucent. An Rgb source is colour kind 1 (kind 2 reads the
// same three bytes); an Rgb target is D24, whose steps write bytes 0-2 only.
#define BLIT_PEL_RUN_OPS(X)                                                  \
  /* bytes 0-2 of R8G8B8, X8R8G8B8 and A8R8G8B8 pels */                      \
  X(pelRunAddOpaque32ToRgb, Opaque, D24, 2, Add, false)                      \
  X(pelRunAdd24ToRgb, Translucent, D24, 1, Add, false)                       \
  X(pelRunAdd32ToRgb, Translucent, D24, 2, Add, false)                       \
  X(pelRunAdd565ToRgb, Translucent, D24, 4, Add, false)                      \
  X(pelRunAdd555ToRgb, Translucent, D24, 5, Add, false)                      \
  X(pelRunAddRgbToRgbPremul, Translucent, D24, 1, Add, true)                 \
  X(pelRunAdd565ToRgbPremul, Translucent, D24, 4, Add, true)                 \
  X(pelRunAdd555ToRgbPremul, Translucent, D24, 5, Add, true)                 \
  X(pelRunAlphaKOpaque24ToRgb, Opaque, D24, 1, AlphaK, false)                \
  X(pelRunAlphaKOpaque32ToRgb, Opaque, D24, 2, AlphaK, false)                \
  X(pelRunAlphaKOpaque565ToRgb, Opaque, D24, 4, AlphaK, false)               \
  X(pelRunAlphaKOpaque555ToRgb, Opaque, D24, 5, AlphaK, false)               \
  X(pelRunAlphaK565ToRgb, Translucent, D24, 4, AlphaK, false)                \
  X(pelRunAlphaK555ToRgb, Translucent, D24, 5, AlphaK, false)                \
  X(pelRunAlphaK565ToRgbPremul, Translucent, D24, 4, AlphaK, true)           \
  X(pelRunAlphaK555ToRgbPremul, Translucent, D24, 5, AlphaK, true)           \
  /* all four bytes of A8R8G8B8 pels */                                      \
  X(pelRunAdd32To32A, Translucent, D32A, 2, Add, false)                      \
  X(pelRunAdd24To32A, Translucent, D32A, 1, Add, false)                      \
  X(pelRunAdd565To32A, Translucent, D32A, 4, Add, false)                     \
  X(pelRunAdd555To32A, Translucent, D32A, 5, Add, false)                     \
  X(pelRunAddRgbTo32APremul, Translucent, D32A, 1, Add, true)                \
  X(pelRunAdd565To32APremul, Translucent, D32A, 4, Add, true)                \
  X(pelRunAdd555To32APremul, Translucent, D32A, 5, Add, true)                \
  X(pelRunAlpha565To32A, Translucent, D32A, 4, Alpha, false)                 \
  X(pelRunAlpha555To32A, Translucent, D32A, 5, Alpha, false)                 \
  X(pelRunAlphaK24To32A, Translucent, D32A, 1, AlphaK, false)                \
  X(pelRunAlphaK565To32A, Translucent, D32A, 4, AlphaK, false)               \
  X(pelRunAlphaK555To32A, Translucent, D32A, 5, AlphaK, false)               \
  X(pelRunAlphaK32To32APremul, Translucent, D32A, 2, AlphaK, true)           \
  X(pelRunAlphaK24To32APremul, Translucent, D32A, 1, AlphaK, true)           \
  X(pelRunAlphaK565To32APremul, Translucent, D32A, 4, AlphaK, true)          \
  X(pelRunAlphaK555To32APremul, Translucent, D32A, 5, AlphaK, true)          \
  /* R5G6B5 words */                                                         \
  X(pelRunAddOpaque32To565, Opaque, D565, 2, Add, false)                     \
  X(pelRunAdd24To565, Translucent, D565, 1, Add, false)                      \
  X(pelRunAdd32To565, Translucent, D565, 2, Add, false)                      \
  X(pelRunAdd565To565, Translucent, D565, 4, Add, false)                     \
  X(pelRunAdd555To565, Translucent, D565, 5, Add, false)                     \
  X(pelRunAddRgbTo565Premul, Translucent, D565, 1, Add, true)                \
  X(pelRunAdd565To565Premul, Translucent, D565, 4, Add, true)                \
  X(pelRunAdd555To565Premul, Translucent, D565, 5, Add, true)                \
  X(pelRunAlphaRgbTo565, Translucent, D565, 1, Alpha, false)                 \
  X(pelRunAlpha565To565, Translucent, D565, 4, Alpha, false)                 \
  X(pelRunAlpha555To565, Translucent, D565, 5, Alpha, false)                 \
  X(pelRunAlphaRgbTo565Premul, Translucent, D565, 1, Alpha, true)            \
  X(pelRunAlpha565To565Premul, Translucent, D565, 4, Alpha, true)            \
  X(pelRunAlpha555To565Premul, Translucent, D565, 5, Alpha, true)            \
  X(pelRunAlphaKOpaqueRgbTo565, Opaque, D565, 1, AlphaK, false)              \
  X(pelRunAlphaKOpaque565To565, Opaque, D565, 4, AlphaK, false)              \
  X(pelRunAlphaKOpaque555To565, Opaque, D565, 5, AlphaK, false)              \
  X(pelRunAlphaKRgbTo565, Translucent, D565, 1, AlphaK, false)               \
  X(pelRunAlphaK565To565, Translucent, D565, 4, AlphaK, false)               \
  X(pelRunAlphaK555To565, Translucent, D565, 5, AlphaK, false)               \
  X(pelRunAlphaKRgbTo565Premul, Translucent, D565, 1, AlphaK, true)          \
  X(pelRunAlphaK565To565Premul, Translucent, D565, 4, AlphaK, true)          \
  X(pelRunAlphaK555To565Premul, Translucent, D565, 5, AlphaK, true)          \
  /* X1R5G5B5 words: bit 15 kept */                                          \
  X(pelRunCopy565To555Premul, Translucent, D555, 4, Copy, true)              \
  X(pelRunCopy555To555Premul, Translucent, D555, 5, Copy, true)              \
  X(pelRunAddOpaque32To555, Opaque, D555, 2, Add, false)                     \
  X(pelRunAdd24To555, Translucent, D555, 1, Add, false)                      \
  X(pelRunAdd32To555, Translucent, D555, 2, Add, false)                      \
  X(pelRunAdd565To555, Translucent, D555, 4, Add, false)                     \
  X(pelRunAdd555To555, Translucent, D555, 5, Add, false)                     \
  X(pelRunAddRgbTo555Premul, Translucent, D555, 1, Add, true)                \
  X(pelRunAdd565To555Premul, Translucent, D555, 4, Add, true)                \
  X(pelRunAdd555To555Premul, Translucent, D555, 5, Add, true)                \
  X(pelRunAlphaRgbTo555, Translucent, D555, 1, Alpha, false)                 \
  X(pelRunAlpha565To555, Translucent, D555, 4, Alpha, false)                 \
  X(pelRunAlpha555To555, Translucent, D555, 5, Alpha, false)                 \
  X(pelRunAlphaRgbTo555Premul, Translucent, D555, 1, Alpha, true)            \
  X(pelRunAlpha565To555Premul, Translucent, D555, 4, Alpha, true)            \
  X(pelRunAlpha555To555Premul, Translucent, D555, 5, Alpha, true)            \
  X(pelRunAlphaKOpaqueRgbTo555, Opaque, D555, 1, AlphaK, false)              \
  X(pelRunAlphaKOpaque565To555, Opaque, D555, 4, AlphaK, false)              \
  X(pelRunAlphaKOpaque555To555, Opaque, D555, 5, AlphaK, false)              \
  X(pelRunAlphaKRgbTo555, Translucent, D555, 1, AlphaK, false)               \
  X(pelRunAlphaK565To555, Translucent, D555, 4, AlphaK, false)               \
  X(pelRunAlphaK555To555, Translucent, D555, 5, AlphaK, false)               \
  X(pelRunAlphaKRgbTo555Premul, Translucent, D555, 1, AlphaK, true)          \
  X(pelRunAlphaK565To555Premul, Translucent, D555, 4, AlphaK, true)          \
  X(pelRunAlphaK555To555Premul, Translucent, D555, 5, AlphaK, true)          \
  /* A1R5G5B5 words: bit 15 is the pel's alpha */                            \
  X(pelRunAlpha24To1555Premul, Translucent, D1555, 1, Alpha, true)           \
  X(pelRunAlpha32To1555Premul, Translucent, D1555, 2, Alpha, true)           \
  X(pelRunAlpha565To1555Premul, Translucent, D1555, 4, Alpha, true)          \
  X(pelRunAlpha555To1555Premul, Translucent, D1555, 5, Alpha, true)          \
  X(pelRunAlpha24To1555, Translucent, D1555, 1, Alpha, false)                \
  X(pelRunAlpha32To1555, Translucent, D1555, 2, Alpha, false)                \
  X(pelRunAlpha565To1555, Translucent, D1555, 4, Alpha, false)               \
  X(pelRunAlpha555To1555, Translucent, D1555, 5, Alpha, false)               \
  X(pelRunAddOpaque32To1555, Opaque, D1555, 2, Add, false)                   \
  X(pelRunAddRgbTo1555Premul, Translucent, D1555, 1, Add, true)              \
  X(pelRunAdd565To1555Premul, Translucent, D1555, 4, Add, true)              \
  X(pelRunAdd555To1555Premul, Translucent, D1555, 5, Add, true)              \
  X(pelRunAdd24To1555, Translucent, D1555, 1, Add, false)                    \
  X(pelRunAdd32To1555, Translucent, D1555, 2, Add, false)                    \
  X(pelRunAdd565To1555, Translucent, D1555, 4, Add, false)                   \
  X(pelRunAdd555To1555, Translucent, D1555, 5, Add, false)                   \
  X(pelRunAlphaKOpaque24To1555, Opaque, D1555, 1, AlphaK, false)             \
  X(pelRunAlphaKOpaque32To1555, Opaque, D1555, 2, AlphaK, false)             \
  X(pelRunAlphaKOpaque565To1555, Opaque, D1555, 4, AlphaK, false)            \
  X(pelRunAlphaKOpaque555To1555, Opaque, D1555, 5, AlphaK, false)            \
  X(pelRunAlphaK24To1555Premul, Translucent, D1555, 1, AlphaK, true)         \
  X(pelRunAlphaK32To1555Premul, Translucent, D1555, 2, AlphaK, true)         \
  X(pelRunAlphaK565To1555Premul, Translucent, D1555, 4, AlphaK, true)        \
  X(pelRunAlphaK555To1555Premul, Translucent, D1555, 5, AlphaK, true)        \
  X(pelRunAlphaK24To1555, Translucent, D1555, 1, AlphaK, false)              \
  X(pelRunAlphaK32To1555, Translucent, D1555, 2, AlphaK, false)              \
  X(pelRunAlphaK565To1555, Translucent, D1555, 4, AlphaK, false)             \
  X(pelRunAlphaK555To1555, Translucent, D1555, 5, AlphaK, false)

namespace blit::alpha {
template <class D>
inline constexpr int kTargetKindOf = 0;
template <>
inline constexpr int kTargetKindOf<D24> = pel_FMT_R8G8B8;
template <>
inline constexpr int kTargetKindOf<D32> = pel_FMT_X8R8G8B8;
template <>
inline constexpr int kTargetKindOf<D32A> = pel_FMT_A8R8G8B8;
template <>
inline constexpr int kTargetKindOf<D565> = pel_FMT_R5G6B5;
template <>
inline constexpr int kTargetKindOf<D555> = pel_FMT_X1R5G5B5;
template <>
inline constexpr int kTargetKindOf<D1555> = pel_FMT_A1R5G5B5;
}  // namespace blit::alpha

// The operations by name.
#define BLIT_PEL_RUN_DEFINE_Opaque(name, D, kind, group, premul)                                           \
  inline void name(uint8_t* d, const uint8_t* s, const blit::alphaRunOp& op) {                             \
    blit::alpha::Step<blit::alpha::D, kind, blit::AlphaGroup::group, premul>::opaque(d, s, op.k);          \
  }
#define BLIT_PEL_RUN_DEFINE_Translucent(name, D, kind, group, premul)                                      \
  inline void name(uint8_t* d, const uint8_t* s, int t, const blit::alphaRunOp& op) {                      \
    blit::alpha::Step<blit::alpha::D, kind, blit::AlphaGroup::group, premul>::translucent(d, s, t, op.k);  \
  }
#define BLIT_PEL_RUN_DEFINE_(name, cls, D, kind, group, premul) BLIT_PEL_RUN_DEFINE_##cls(name, D, kind, group, premul)
BLIT_PEL_RUN_OPS(BLIT_PEL_RUN_DEFINE_)
#undef BLIT_PEL_RUN_DEFINE_
#undef BLIT_PEL_RUN_DEFINE_Translucent
#undef BLIT_PEL_RUN_DEFINE_Opaque

namespace blit {
using PelRunOpaqueFn = void (*)(uint8_t* d, const uint8_t* s, const alphaRunOp& op);
using PelRunTranslucentFn = void (*)(uint8_t* d, const uint8_t* s, int t, const alphaRunOp& op);

// One named operation: its name, the cell of the step it is (target pel
// kind, R8G8B8 for the Rgb targets; colour kind, 1 for the Rgb sources;
// group; premultiplied) and the function, of class 2 (opaque) or class 1
// (translucent); the other pointer is null.
struct PelRunOpEntry {
  const char* name;
  int targetKind;
  int colorKind;
  AlphaGroup group;
  bool premultiplied;
  PelRunOpaqueFn opaque;
  PelRunTranslucentFn translucent;
};
// Every named operation, in list order.
extern const PelRunOpEntry kPelRunOps[];
extern const int kPelRunOpCount;
}  // namespace blit
