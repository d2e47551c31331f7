// The grid of the alpha-run kernels: the one list of their keys from which
// both their names and their instantiations are made, and the tables of
// kernels per target kind (one translation unit each).
//
// Grid index = (((target * 4 + source) * 4 + group) * 2 + premul) * 2 + scaled
#pragma once
#include <array>
#include <cstddef>
#include <utility>

#include "blit/alpha_draw.h"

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


using TargetTable = std::array<AlphaKernelFn, kPerTarget>;
extern const TargetTable kKernels24, kKernels32, kKernels32A, kKernels565, kKernels555, kKernels1555;

}  // namespace blit::alpha

// Instantiates the 64 kernels of a target kind (in that target's file).
#define BLIT_ALPHA_TARGET_TABLE(table, D)                                                               \
  namespace blit::alpha {                                                                               \
  template <std::size_t... I>                                                                           \
  constexpr TargetTable table##Of(std::index_sequence<I...>) {                                          \
    return {&kernel<D, kSources[I / 16].kind, AlphaGroup((I / 4) % 4), bool((I / 2) % 2), bool(I % 2)>...}; \
  }                                                                                                     \
  const TargetTable table = table##Of(std::make_index_sequence<kPerTarget>());                          \
  }
