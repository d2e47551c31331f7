// The grid of the alpha-run kernels: the one list of their keys from which
// both their names and their instantiations are made, and the tables of
// kernels and piece functions per target kind and level (one translation
// unit each).
//
// Grid index = (((target * 4 + source) * 4 + group) * 2 + premul) * 2 + scaled
#pragma once
#include <array>
#include <cstddef>
#include <utility>

#include "blit/alpha_draw.h"
#include "blit/alpha_levels.h"

namespace blit::alpha {

// Target kinds in grid order, with their name parts.
struct TargetKey {
  int kind;
  const char* name;
};
inline constexpr TargetKey kTargets[] = {
    {pel_FMT_R8G8B8, "24"},   {pel_FMT_X8R8G8B8, "32"}, {pel_FMT_A8R8G8B8, "32A"},
    {pel_FMT_R5G6B5, "565"},  {pel_FMT_X1R5G5B5, "555"}, {pel_FMT_A1R5G5B5, "1555"},
};
// Colour kinds in grid order.
struct SourceKey {
  int kind;
  const char* name;
};
inline constexpr SourceKey kSources[] = {{1, "24"}, {2, "32"}, {4, "565"}, {5, "555"}};
inline constexpr const char* kGroupNames[] = {"Copy", "Add", "Alpha", "AlphaK"};

inline constexpr int kTargetCount = 6, kSourceCount = 4, kGroupCount = 4;
inline constexpr int kPerTarget = kSourceCount * kGroupCount * 2 * 2;
inline constexpr int kKernelCount = kTargetCount * kPerTarget;

constexpr int gridIndex(int target, int source, int group, bool premul, bool scaled) {
  return (((target * kSourceCount + source) * kGroupCount + group) * 2 + int(premul)) * 2 + int(scaled);
}

// A target kind's kernels in grid order, and its piece functions per cell
// (grid order without the walk); null where a level has none of its own.
using TargetTable = std::array<AlphaKernelFn, kPerTarget>;
using PieceTable = std::array<AlphaPieces, kPerTarget / 2>;
struct TargetLevel {
  const TargetTable* kernels;
  const PieceTable* pieces;
};
extern const TargetTable kKernels24, kKernels32, kKernels32A, kKernels565, kKernels555, kKernels1555;
extern const PieceTable kPieces24, kPieces32, kPieces32A, kPieces565, kPieces555, kPieces1555;
extern const TargetTable kKernels32Avx2, kKernels565Avx2, kKernels555Avx2;
extern const PieceTable kPieces32Avx2, kPieces565Avx2, kPieces555Avx2;

// The tables of a level per target kind in grid order: level 1 serves
// every target kind, level 2 the X8R8G8B8, R5G6B5 and X1R5G5B5 targets
// (null for the others); null for other levels.
const TargetLevel* levelTables(int level);

// Makes the kernels of a level the ones the draws select (alpha_draw.cpp).
void useLevel(int level);

}  // namespace blit::alpha

// Instantiates the kernels and piece functions of a target kind at the
// level of the translation unit (in that target's file), as the tables
// `kKernels<name>` and `kPieces<name>`. With `wideOnly` set, only the
// cells with wide steps get entries.
#define BLIT_ALPHA_TARGET_TABLE(name, D, wideOnly)                                                      \
  namespace blit::alpha {                                                                               \
  namespace {                                                                                           \
  namespace cells##name {                                                                               \
  template <std::size_t I>                                                                              \
  constexpr bool wideCell() {                                                                           \
    using H = wide::Has<D, kSources[I / 8].kind, AlphaGroup((I / 2) % 4), bool(I % 2)>;                 \
    return H::opaque || H::translucent;                                                                 \
  }                                                                                                     \
  template <std::size_t I>                                                                              \
  constexpr AlphaKernelFn kernelOf() {                                                                  \
    if constexpr (wideOnly && !wideCell<I / 2>()) return nullptr;                                       \
    else return &kernel<D, kSources[I / 16].kind, AlphaGroup((I / 4) % 4), bool((I / 2) % 2), bool(I % 2)>; \
  }                                                                                                     \
  template <std::size_t I>                                                                              \
  constexpr AlphaPieces piecesOf() {                                                                    \
    if constexpr (wideOnly && !wideCell<I>()) return AlphaPieces{};                                     \
    else return cellPieces<D, kSources[I / 8].kind, AlphaGroup((I / 2) % 4), bool(I % 2)>();             \
  }                                                                                                     \
  template <std::size_t... I>                                                                           \
  constexpr TargetTable kernelsOf(std::index_sequence<I...>) {                                          \
    return {kernelOf<I>()...};                                                                          \
  }                                                                                                     \
  template <std::size_t... I>                                                                           \
  constexpr PieceTable piecesOf(std::index_sequence<I...>) {                                            \
    return {piecesOf<I>()...};                                                                          \
  }                                                                                                     \
  }                                                                                                     \
  }                                                                                                     \
  const TargetTable kKernels##name = cells##name::kernelsOf(std::make_index_sequence<kPerTarget>());    \
  const PieceTable kPieces##name = cells##name::piecesOf(std::make_index_sequence<kPerTarget / 2>());   \
  }
