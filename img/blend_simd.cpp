// Choice of the blend rows: the widest instruction set the processor has,
// or a lower level asked for (tests compare the levels).
#include "img/blend_simd.h"

namespace orvik::g::blend::simd {
namespace {

bool has_avx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

struct Choice {
  int level = 0;
  const Kernels* kernels = nullptr;
};

Choice choose(int level) {
  if (level >= 2 && !has_avx2()) level = 1;
  if (level >= 2) return {2, &kernels_avx2};
  if (level == 1) return {1, &kernels_sse2};
  return {0, nullptr};
}

Choice& choice() {
  static Choice current = choose(2);
  return current;
}

}  // namespace

const Kernels* kernels() { return choice().kernels; }

int set_level(int level) {
  choice() = choose(level);
  return choice().level;
}

int level() { return choice().level; }

}  // namespace orvik::g::blend::simd
