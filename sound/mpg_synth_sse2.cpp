// The synthesis routines in 128-bit vectors (the x86-64 baseline): the
// windowing four samples and the DCT four rows at a time.
#define MPG_SYNTH_NS mpgSynthSse2
#define MPG_SYNTH_LANES 4
#define MPG_SYNTH_DCT_LANES 4
#include "sound/mpg_synth.h"
