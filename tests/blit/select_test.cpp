// Selection of the loops: names of every cell, shared loops, cells that
// draw nothing.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "blit/span.h"

using namespace blit;

TEST(SpanSelect, LoopCount) { EXPECT_EQ(drawSpanLoopCount(), 1376); }
