// A program that links the blitter's archive plainly and calls nothing of it
// but blitInstall(): the RLE8 and the alpha-run drawing still come along.
#include <gtest/gtest.h>

#include "blit/backend_images.h"
#include "blit/blit.h"

namespace {

TEST(PlainLink, BlitInstallBringsTheRle8AndAlphaRunDrawing) {
  blitInstall();
  EXPECT_EQ(backend_images::DrawRle8(), backend_images::kRle8Drawn);
  EXPECT_EQ(backend_images::DrawAlphaRuns(), backend_images::kAlphaRunsDrawn);
}

}  // namespace
