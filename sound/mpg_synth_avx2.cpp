// The synthesis routines in 256-bit vectors (this file is built with -mavx2
// and only run where the processor reports AVX2): the windowing eight
// samples and the DCT eight rows at a time.
#define MPG_SYNTH_NS mpgSynthAvx2
#define MPG_SYNTH_LANES 8
#define MPG_SYNTH_DCT_LANES 8
#include "sound/mpg_synth.h"
