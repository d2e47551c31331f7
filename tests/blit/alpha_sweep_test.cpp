// Every alpha-run kernel, drawn through imgAlpha::DrawEx, against the plain
// model at every instruction-set level: full rectangles, rectangles
// starting inside a run, single pels and empty ones, unscaled and at scales
// 1.0, 2.0, 0.5, 3.0, 0.7 and 1.5, with guard bands around the drawn area;
// images made by the encoder, with runs that cross row ends and a stretch
// longer than one run can hold.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "alpha_reference.h"
#include "blit/alpha_draw.h"
#include "blit/alpha_levels.h"
#include "blit/blit.h"
#include "gfx/img_alpha_draw.h"
#include "gfx/image_fixtures.h"

namespace {

constexpr int kGuard = 3;
const int kTargetKinds[] = {pel_FMT_R8G8B8,  pel_FMT_X8R8G8B8, pel_FMT_A8R8G8B8,
                            pel_FMT_R5G6B5,  pel_FMT_X1R5G5B5, pel_FMT_A1R5G5B5};
const int kColorKinds[] = {1, 2, 4, 5};

// B, G, R, A pels in stretches of one class (lengths 1..12, so runs cross
// row ends); translucent alphas include 1, 127, 128 and 254.
std::vector<uint8_t> MixedPels(int w, int h, uint32_t seed, int opaqueHead = 0) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> pels(size_t(w) * h * 4);
  const int edgeAlphas[] = {1, 127, 128, 254};
  size_t i = 0;
  const size_t count = size_t(w) * h;
  for (; i < count && i < size_t(opaqueHead); ++i) {
    for (int c = 0; c < 3; ++c) pels[i * 4 + c] = uint8_t(rng());
    pels[i * 4 + 3] = 255;
  }
  while (i < count) {
    const int cls = int(rng() % 3);
    const size_t len = 1 + rng() % 12;
    for (size_t j = 0; j < len && i < count; ++j, ++i) {
      for (int c = 0; c < 3; ++c) pels[i * 4 + c] = uint8_t(rng());
      int a = cls == 0 ? 0 : cls == 2 ? 255 : int(1 + rng() % 254);
      if (cls == 1 && rng() % 4 == 0) a = edgeAlphas[rng() % 4];
      pels[i * 4 + 3] = uint8_t(a);
    }
  }
  return pels;
}

// One picture in the four colour kinds, straight and premultiplied.
struct Variants {
  std::unique_ptr<imgAlpha> img[4][2];
  std::vector<alpharef::DecodedPel> decoded[4][2];

  Variants(int w, int h, const std::vector<uint8_t>& pels) {
    for (int s = 0; s < 4; ++s)
      for (int p = 0; p < 2; ++p) {
        auto a = std::make_unique<imgAlpha>();
        a->SetSize(w, h, nullptr);
        a->premultiplied = p;
        EXPECT_EQ(a->Encode(pels.data()), 0);
        int kind = kColorKinds[s];
        EXPECT_EQ(a->SetColorKind(&kind), 0);
        decoded[s][p] = alpharef::Decode(*a);
        img[s][p] = std::move(a);
      }
  }
};

// End (exclusive) of the scaled positions that map into `size` pels.
int ScaledEnd(int size, float scale) {
  const uint32_t step = alpharef::Step(scale);
  int i = 0;
  while ((uint64_t(i) * step >> 16) < uint64_t(size)) ++i;
  return i;
}

int ModeOf(int group, bool scaled, int variant) {
  switch (group) {
    case 0: return dm_COPY;
    case 1: return dm_ADD;
    case 2: return scaled && variant % 2 ? dm_STRETCH : dm_ALPHA;
    default: return dm_ALPHA_K;
  }
}

// Draws every kernel over the rectangles and scales and compares the whole
// target with the model.
void Sweep(Variants& v, const std::vector<float>& scales, bool smallRects, uint32_t seed) {
  std::mt19937 rng(seed);
  int draws = 0;
  for (int index = 0; index < blit::alphaKernelCount(); ++index) {
    const int t = index / 64, s = (index / 16) % 4, group = (index / 4) % 4, premul = (index / 2) % 2;
    const bool scaled = index % 2;
    const imgAlpha& img = *v.img[s][premul];
    const auto& decoded = v.decoded[s][premul];
    const std::string name = blit::alphaKernelAt(index)->name;
    const std::vector<float> scaleList = scaled ? scales : std::vector<float>{1.0f};
    const std::vector<int> ks = group == 3 ? std::vector<int>{0, 77, 256} : std::vector<int>{200};
    for (float scale : scaleList) {
      const float sx = scale, sy = scale == 0.7f ? 2.0f : scale;  // one case with unequal factors
      const int wMax = scaled ? ScaledEnd(img.width, sx) : img.width;
      const int hMax = scaled ? ScaledEnd(img.height, sy) : img.height;
      std::vector<imgRect> rects = {{3, 2, wMax - 5, hMax - 3}};
      if (smallRects) rects.push_back({0, 0, wMax, hMax}), rects.push_back({1, 1, 1, 1}), rects.push_back({2, 2, 0, 3});
      for (const imgRect& rect : rects)
        for (int k : ks) {
          imgDrawPrm prm;
          prm.mode = ModeOf(group, scaled, draws);
          prm.stretch = scaled && prm.mode != dm_STRETCH;
          prm.k = k;
          prm.sx = sx;
          prm.sy = sy;
          const blit::AlphaKernel* chosen =
              blit::alphaKernelSelect(kTargetKinds[t], premul, prm.stretch, prm.mode, kColorKinds[s]);
          ASSERT_NE(chosen, nullptr);
          ASSERT_EQ(std::string(chosen->name), name);

          MemImage target(std::max(rect.w, 0) + 2 * kGuard, std::max(rect.h, 0) + 2 * kGuard, kTargetKinds[t]);
          for (auto& b : target.pels) b = uint8_t(rng());
          std::vector<uint8_t> expected = target.pels;
          const int x = kGuard - rect.x, y = kGuard - rect.y;
          alpharef::Draw(img, decoded, expected, target.width, kTargetKinds[t], alpharef::Group(group), scaled, sx, sy,
                         k, x, y, rect);
          const_cast<imgAlpha&>(img).DrawEx(&target, x, y, &rect, &prm);
          ++draws;
          EXPECT_EQ(target.data, nullptr);
          if (target.pels != expected) {
            size_t at = 0;
            while (target.pels[at] == expected[at]) ++at;
            ADD_FAILURE() << name << " k " << k << " scale " << sx << "x" << sy << " rect " << rect.x << "," << rect.y
                          << " " << rect.w << "x" << rect.h << ": first difference at byte " << at << " (got "
                          << int(target.pels[at]) << ", want " << int(expected[at]) << ")";
            return;
          }
        }
    }
  }
}

// A sweep at every instruction-set level the processor runs, the highest
// one left in effect.
void SweepEveryLevel(Variants& v, const std::vector<float>& scales, bool smallRects, uint32_t seed) {
  blitInstall();
  for (int level = 1; level <= blit::alphaSimdLevelMax(); ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    ASSERT_EQ(blit::alphaSetSimdLevel(level), level);
    Sweep(v, scales, smallRects, seed);
  }
  blit::alphaSetSimdLevel(blit::alphaSimdLevelMax());
}

TEST(AlphaSweep, EveryKernelMatchesTheModel) {
  Variants v(23, 9, MixedPels(23, 9, 7));
  SweepEveryLevel(v, {1.0f, 2.0f, 0.5f, 3.0f, 0.7f, 1.5f}, true, 11);
}

TEST(AlphaSweep, LongRunsSplitByTheEncoderDrawAcrossTheirEnds) {
  const int w = 130, h = 128;
  Variants v(w, h, MixedPels(w, h, 3, 16500));
  const imgAlpha& img = *v.img[0][0];
  ASSERT_EQ(img.runs[0], (alphaRUN_MAX_LENGTH << alphaRUN_SHIFT) | alphaRUN_OPAQUE);
  SweepEveryLevel(v, {1.0f, 0.7f}, false, 5);
}

}  // namespace
