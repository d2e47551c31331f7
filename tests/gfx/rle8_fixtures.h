// Test helpers for RLE8 images: an image coded from indices through Lock and
// Unlock, its indices read back, random pictures with trimmed margins, and
// a palettised plain image over the same indices for the span blitter.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "gfx/image_fixtures.h"
#include "gfx/img_rle8.h"

using Indices = std::vector<uint8_t>;

// The image coded from w x h indices (row 0 first), with a copy of the
// palette and, for key >= 0, the colour key at that index.
inline void CodeRle8(imgRle8CTy& img, int w, int h, const Indices& pels, const palCTy& palette, int key) {
  imgPelFmt fmt(pel_FMT_P8, const_cast<palCTy*>(&palette));
  img.SetSize(w, h, &fmt);
  if (key >= 0) img.SetColorKey(uint32_t(key));
  img.Lock(nullptr, img_LOCK_RW);
  ASSERT_NE(img.data, nullptr);
  if (!pels.empty()) std::memcpy(img.data, pels.data(), pels.size());
  img.Unlock();
}

// The indices of the whole image, decoded by a read lock.
inline Indices DecodedRle8(imgRle8CTy& img) {
  img.Lock(nullptr, img_LOCK_READ);
  Indices out(size_t(img.width) * img.height);
  if (img.data && !out.empty()) std::memcpy(out.data(), img.data, out.size());
  img.Unlock();
  return out;
}

// A random palette of 256 entries.
inline palCTy RandomPalette(std::mt19937& rng) {
  std::vector<uint8_t> recs(256 * 4);
  for (auto& b : recs) b = uint8_t(rng());
  palCTy pal;
  pal.SetEntries(recs.data(), 256);
  return pal;
}

// Random indices from a small pool (so that runs and repeats occur), with
// margins of the key index (up to a third of each side) around them when
// key >= 0, so that the trimmed box does not start at the origin.
inline Indices RandomIndices(std::mt19937& rng, int w, int h, int key) {
  uint8_t pool[6];
  for (auto& p : pool) p = uint8_t(rng());
  auto margin = [&](int size) { return key >= 0 ? int(rng() % uint32_t(size / 3 + 1)) : 0; };
  const int left = margin(w), top = margin(h), right = margin(w), bottom = margin(h);
  Indices out(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t v = pool[rng() % 6];
      if (rng() % 3 == 0 && x > 0) v = out[size_t(y) * w + x - 1];  // runs
      if (key >= 0 && (rng() % 4 == 0 || x < left || y < top || x >= w - right || y >= h - bottom)) v = uint8_t(key);
      out[size_t(y) * w + x] = v;
    }
  return out;
}

// A plain palettised image over indices, for the span blitter.
inline void FillPlain(MemImage& img, const Indices& pels, int key) {
  std::memcpy(img.pels.data(), pels.data(), pels.size());
  if (key >= 0) img.SetColorKey(uint32_t(key));
}
