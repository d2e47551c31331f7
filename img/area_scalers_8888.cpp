// The named area-average scalers of Rgbx8888 and Rgba8888: instances of the one
// algorithm per edge mode and key kind.
#include "img/area_scale.h"

namespace orvik::g {

ORVIK_G_DEFINE_AREA_SCALERS_OF(Rgbx8888)
ORVIK_G_DEFINE_AREA_SCALERS_OF(Rgba8888)

}  // namespace orvik::g
