// The six point-sampling RLE8 drivers of dm_STRETCH: 24-bit, 32-bit and
// 16-bit targets, straight and mirrored.
#include "blit/rle8_rows.h"

namespace blit::rle8 {
const Rle8RowsScaledFn kScaled[3][2] = {
    {&scaled<g24, false>, &scaled<g24, true>},
    {&scaled<g32, false>, &scaled<g32, true>},
    {&scaled<g16, false>, &scaled<g16, true>},
};
}  // namespace blit::rle8
