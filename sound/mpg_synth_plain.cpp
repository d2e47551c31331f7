// The synthesis routines with the DCT a row at a time in plain floats and
// the windowing in 128-bit vectors: the reference that the vector forms
// are checked against (SIMD level 0).
#define MPG_SYNTH_NS mpgSynthPlain
#define MPG_SYNTH_LANES 4
#define MPG_SYNTH_DCT_LANES 1
#include "sound/mpg_synth.h"
