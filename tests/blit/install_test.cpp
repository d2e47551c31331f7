// blitInstall: every back end of the blitter put in its slot, put back when
// one was taken out since, and installed from several threads at once.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "blit/alpha_draw.h"
#include "blit/backend_images.h"
#include "blit/blit.h"
#include "blit/rle8_draw.h"
#include "gfx/img_alpha_draw.h"
#include "gfx/img_drawex.h"

namespace {

// Empties all three slots so each test starts with nothing installed; without it the first test's
// empty-slot drawings would depend on which test ran before.
void EmptySlots() {
  imgSetDrawExHook(nullptr);
  imgSetAlphaRunsHook(nullptr);
  imgSetRle8RowsHook(nullptr);
}

// Compares each slot with the blitter's own function by address, so a foreign function of the same
// type in a slot fails.
void ExpectEveryBackEnd() {
  EXPECT_EQ(imgGetDrawExHook(), &blitDrawEx);
  EXPECT_EQ(imgGetAlphaRunsHook(), &blit::blitAlphaRunsDraw);
  EXPECT_EQ(imgGetRle8RowsHook(), &blit::blitRle8Rows);
}

void DrawNothing(imgCTy*, imgCTy*, int, int, const imgRect*, const imgDrawPrm*) {}

TEST(BlitInstall, PutsEveryBackEndInItsSlotAndBackAgain) {
  EmptySlots();
  // With no back end installed both drawings stay all zero, 12 and 6 bytes long.
  EXPECT_EQ(backend_images::DrawRle8(), std::vector<uint8_t>(12, 0));
  EXPECT_EQ(backend_images::DrawAlphaRuns(), std::vector<uint8_t>(6, 0));
  blitInstall();
  ExpectEveryBackEnd();
  // A second install onto full slots must leave every slot as it was.
  blitInstall();
  ExpectEveryBackEnd();
  // One slot holds a foreign function and another is emptied; the next install must put the
  // blitter's functions back in both.
  imgSetDrawExHook(&DrawNothing);
  imgSetAlphaRunsHook(nullptr);
  blitInstall();
  ExpectEveryBackEnd();
  EXPECT_EQ(backend_images::DrawRle8(), backend_images::kRle8Drawn);
  EXPECT_EQ(backend_images::DrawAlphaRuns(), backend_images::kAlphaRunsDrawn);
}

TEST(BlitInstall, ThreadsThatInstallAtOnceEachDraw) {
  EmptySlots();
  constexpr int kThreads = 8;
  std::vector<std::vector<uint8_t>> rle8(kThreads), alpha(kThreads);
  std::vector<std::thread> threads;
  // Each thread writes only its own index of rle8 and alpha, so the vectors need no lock, and
  // joining every thread before the checks orders those writes before the reads.
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&rle8, &alpha, i] {
      blitInstall();
      rle8[i] = backend_images::DrawRle8();
      alpha[i] = backend_images::DrawAlphaRuns();
    });
  for (auto& t : threads) t.join();
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_EQ(rle8[i], backend_images::kRle8Drawn) << "thread " << i;
    EXPECT_EQ(alpha[i], backend_images::kAlphaRunsDrawn) << "thread " << i;
  }
  ExpectEveryBackEnd();
}

}  // namespace
