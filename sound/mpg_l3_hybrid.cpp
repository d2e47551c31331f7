// Layer III hybrid synthesis: the 36-point IMDCT of long blocks and three
// 12-point ones of short blocks (ISO/IEC 11172-3 clause 2.4.3.4.10), the
// block-type windows, overlap-add with the previous granule's slot, and
// the frequency inversion. Only subbands that carry data or a previous
// overlap are transformed; the rest of the subband matrix is cleared. The
// transforms are in mpg_l3_transform.h; this file runs them a subband at a
// time (SIMD level 0) or four at a time, and hands eight at a time to
// mpg_l3_hybrid_avx2.cpp.
#include <cmath>

#include "sound/mpg_l3_transform.h"

const mpgImdctTables& mpgL3InitImdct() {
  static const mpgImdctTables tables = [] {
    mpgImdctTables t{};
    const double pi = 4 * std::atan(1.0);
    auto splat = [](float* c, double v) {
      for (int l = 0; l < 8; ++l) c[l] = float(v);
    };
    for (int k = 0; k < 18; ++k) splat(t.pre[k], 2 * std::cos(pi * (2 * k + 1) / 72));
    for (int k = 0; k < 9; ++k) splat(t.odd[k], 0.5 / std::cos(pi * (2 * k + 1) / 36));
    for (int k = 0; k < 18; ++k) splat(t.mid[k], std::cos(pi * 17 * (2 * k + 1) / 72));
    for (int k = 0; k < 8; ++k) splat(t.c9[k], std::cos(pi * (k + 1) / 18));
    for (int k = 0; k < 6; ++k) splat(t.pre6[k], 2 * std::cos(pi * (2 * k + 1) / 24));
    for (int k = 0; k < 3; ++k) splat(t.odd6[k], 0.5 / std::cos(pi * (2 * k + 1) / 12));
    return t;
  }();
  return tables;
}


void mpgL3LongBlock(const float* in, const float (*window)[8], float* out) {
  float Y[18];
  mpgImdct18(in, Y);
  longOutputs(Y, window, out);
}

void mpgL3ShortBlock(const float* in, const float (*shortWindow)[8], float* out) {
  shortOutputs(in, shortWindow, out);
}

void mpgL3Blocks4(const float* in, int longLanes, const float (*window)[8], const float (*shortWindow)[8],
                  float* out) {
  blocksTo<4>(in, longLanes, window, shortWindow, out);
}

int mpgL3Hybrid(mpgDecoder* d, const mpgL3GranuleInfo& g, int ch, int slot, bool add) {
  const int lanes = d->l3.hybridLanes;
  if (lanes == 8) return mpgL3HybridAvx2(d, g, ch, slot, add);
  return hybridGroups<4>(d, g, ch, slot, add, lanes == 4);
}

void mpgL3FreqInvert(mpgDecoder* d, int subbands) {
  // The sign bits of the odd subbands, four subbands at a time (those at
  // or above `subbands` hold zeros).
  using U4 = uint32_t __attribute__((vector_size(16)));
  const U4 odd = {0, 0x80000000u, 0, 0x80000000u};
  for (int t = 1; t < 18; t += 2)
    for (int sb = 0; sb < subbands; sb += 4) {
      U4 v;
      std::memcpy(&v, &d->matrix[t][sb], sizeof v);
      v ^= odd;
      std::memcpy(&d->matrix[t][sb], &v, sizeof v);
    }
}
