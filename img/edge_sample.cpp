// The named edge samples, one per kind, edge mode, key kind and format.
#include "img/edge_sample.h"

namespace orvik::g {

#define ORVIK_G_DEFINE_EDGE_SAMPLE(P, K, E, F)                                                    \
  ORVIK_G_EDGE_SAMPLE_FN(P##_##K##_##E##_keyed_##F, F, true) {                                    \
    edge_sample<SampleKind::K, edge::E>(source, pitch, width, height, x, y, collector);           \
  }                                                                                               \
  ORVIK_G_EDGE_SAMPLE_FN(P##_##K##_##E##_unkeyed_##F, F, false) {                                 \
    edge_sample<SampleKind::K, edge::E>(source, pitch, width, height, x, y, collector);           \
  }
ORVIK_G_EDGE_SAMPLES(ORVIK_G_DEFINE_EDGE_SAMPLE)
#undef ORVIK_G_DEFINE_EDGE_SAMPLE

}  // namespace orvik::g
