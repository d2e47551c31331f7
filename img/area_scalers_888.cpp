// The named area-average scalers of Rgb888: instances of the one
// algorithm per edge mode and key kind.
#include "img/area_scale.h"

namespace orvik::g {

ORVIK_G_DEFINE_AREA_SCALERS_OF(Rgb888)

}  // namespace orvik::g
