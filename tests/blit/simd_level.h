// Test helper: installs the blitter and puts its vector level back when the
// holder goes, so that a test may set any level.
#pragma once
#include "blit/blit.h"
#include "blit/span.h"

class SimdLevelKept {
 public:
  SimdLevelKept() : level_((blitInstall(), blit::simdLevel())) {}
  ~SimdLevelKept() { blit::simdSetLevel(level_); }
  SimdLevelKept(const SimdLevelKept&) = delete;
  SimdLevelKept& operator=(const SimdLevelKept&) = delete;

 private:
  int level_;
};
