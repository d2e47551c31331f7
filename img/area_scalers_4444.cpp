// The named area-average scalers of Rgbx4444 and Rgba4444: instances of the one
// algorithm per edge mode and key kind.
#include "img/area_scale.h"

namespace orvik::g {

ORVIK_G_DEFINE_AREA_SCALERS_OF(Rgbx4444)
ORVIK_G_DEFINE_AREA_SCALERS_OF(Rgba4444)

}  // namespace orvik::g
