// The synthesis routines in 128-bit vectors (the x86-64 baseline).
#define MPG_SYNTH_NS mpgSynthSse2
#define MPG_SYNTH_LANES 4
#include "sound/mpg_synth.h"
