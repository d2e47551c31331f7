// The named area-average scalers of Rgb565, Rgbx5551 and Rgba5551: instances of the one
// algorithm per edge mode and key kind.
#include "img/area_scale.h"

namespace orvik::g {

ORVIK_G_DEFINE_AREA_SCALERS_OF(Rgb565)
ORVIK_G_DEFINE_AREA_SCALERS_OF(Rgbx5551)
ORVIK_G_DEFINE_AREA_SCALERS_OF(Rgba5551)

}  // namespace orvik::g
