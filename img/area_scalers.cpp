// The named area-average scalers, each the instance of the one algorithm for
// its format, edge mode and key kind.
#include "img/area_scalers.h"

#include "img/area_scale.h"

namespace orvik::g {

// Each entry defines a keyed and an unkeyed scaler. The unkeyed one passes key 0, which its
// collector never reads.
#define ORVIK_G_DEFINE_AREA_SCALER(P, E, F)                                                                   \
  void P##_##E##_keyed_##F(ORVIK_G_SCALER_ARGS, std::uint32_t key) {                                          \
    area::scale_average<F, edge::E, true>(target, target_pitch, target_width, target_height, source,          \
                                          source_pitch, source_width, source_height, key);                    \
  }                                                                                                           \
  void P##_##E##_unkeyed_##F(ORVIK_G_SCALER_ARGS) {                                                           \
    area::scale_average<F, edge::E, false>(target, target_pitch, target_width, target_height, source,         \
                                           source_pitch, source_width, source_height, 0);                     \
  }
// One pair of scalers is defined for each entry of the list, and the declarations in
// area_scalers.h are expanded from the same list.
ORVIK_G_AREA_SCALERS(ORVIK_G_DEFINE_AREA_SCALER)
#undef ORVIK_G_DEFINE_AREA_SCALER

}  // namespace orvik::g
