// One small image for each back end that draws straight from its own form:
// an RLE8 image and an alpha-run image, each drawn onto a cleared R8G8B8
// target of its size, with the pels a working draw leaves there.
#pragma once
#include <cstdint>
#include <vector>

#include "gfx/image_fixtures.h"
#include "gfx/img_alpha.h"
#include "gfx/img_rle8.h"

namespace backend_images {

// Indices 1 2 / 0 1 with index 0 keyed out, drawn in dm_COPY.
inline std::vector<uint8_t> DrawRle8() {
  palCTy pal;
  const uint8_t recs[] = {0, 0, 0, 0, 10, 20, 30, 0, 40, 50, 60, 0};
  pal.SetEntries(recs, 3);
  imgPelFmt p8(pel_FMT_P8, &pal);
  imgRle8CTy img;
  img.SetSize(2, 2, &p8);
  img.SetColorKey(0);
  img.Lock(nullptr, img_LOCK_RW);
  if (!img.data) return {};
  const uint8_t indices[] = {1, 2, 0, 1};
  for (int i = 0; i < 4; ++i) img.data[i] = indices[i];
  img.Unlock();
  MemImage target(2, 2, pel_FMT_R8G8B8);
  imgDrawPrm prm;
  prm.mode = dm_COPY;
  img.DrawEx(&target, 0, 0, nullptr, &prm);
  return target.pels;
}
inline const std::vector<uint8_t> kRle8Drawn = {10, 20, 30, 40, 50, 60, 0, 0, 0, 10, 20, 30};

// One opaque pel and one transparent pel, drawn in dm_ALPHA.
inline std::vector<uint8_t> DrawAlphaRuns() {
  imgAlpha img;
  img.SetSize(2, 1, nullptr);
  const uint8_t bgra[] = {7, 8, 9, 255, 1, 2, 3, 0};
  if (img.Encode(bgra) != 0) return {};
  MemImage target(2, 1, pel_FMT_R8G8B8);
  img.Draw(&target, 0, 0, nullptr);
  return target.pels;
}
inline const std::vector<uint8_t> kAlphaRunsDrawn = {7, 8, 9, 0, 0, 0};

}  // namespace backend_images
