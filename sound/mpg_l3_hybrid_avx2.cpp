// The Layer III hybrid synthesis eight subbands at a time in 256-bit
// vectors (this file is built with -mavx2 and only run where the processor
// reports AVX2).
#include "sound/mpg_l3_transform.h"

void mpgL3Blocks8(const float* in, int longLanes, const float (*window)[8], const float (*shortWindow)[8],
                  float* out) {
  blocksTo<8>(in, longLanes, window, shortWindow, out);
}

int mpgL3HybridAvx2(mpgDecoder* d, const mpgL3GranuleInfo& g, int ch, int slot, bool add) {
  return hybridGroups<8>(d, g, ch, slot, add, true);
}
