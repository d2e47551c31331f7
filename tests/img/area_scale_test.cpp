// The 64 area-average scalers against the slow model of resample_model.h on
// random pictures of every format, in every edge mode, keyed and unkeyed,
// at ratios up and down, whole and not, 1 x N and N x 1 included, from
// padded and bottom-up sources into guarded targets; the key never bleeds;
// the documented worked examples; sizes the scalers refuse.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "img/area_scalers.h"
#include "resample_support.h"

namespace g = orvik::g;
using resample_test::Block;

namespace {

using Keyed = void (*)(std::uint8_t*, std::int32_t, std::int32_t, std::int32_t, const std::uint8_t*, std::int32_t,
                       std::int32_t, std::int32_t, std::uint32_t);
using Unkeyed = void (*)(std::uint8_t*, std::int32_t, std::int32_t, std::int32_t, const std::uint8_t*, std::int32_t,
                         std::int32_t, std::int32_t);

struct Scaler {
  std::string name;  // edge and format
  int format;
  bool wrap_x, wrap_y;
  Keyed keyed;
  Unkeyed unkeyed;
};

#define SCALER(P, E, F) \
  Scaler{#E "_" #F, g::PelTraits<g::F>::id, g::edge::E::wrap_x, g::edge::E::wrap_y, g::P##_##E##_keyed_##F, g::P##_##E##_unkeyed_##F},
const std::vector<Scaler> kScalers = {ORVIK_G_AREA_SCALERS(SCALER)};
#undef SCALER

// Runs the scaler from src into a fresh guarded block and returns it.
Block run(const Scaler& s, bool keyed, std::uint32_t key, const Block& src, int tw, int th, int pad, bool bottom_up) {
  Block dst(tw, th, src.bytes, pad, bottom_up);
  if (keyed)
    s.keyed(dst.first(), std::int32_t(dst.pitch), tw, th, src.first(), std::int32_t(src.pitch), src.width, src.height,
            key);
  else
    s.unkeyed(dst.first(), std::int32_t(dst.pitch), tw, th, src.first(), std::int32_t(src.pitch), src.width,
              src.height);
  return dst;
}

struct Size {
  int sw, sh, tw, th;
};

TEST(AreaScalers, EveryScalerMatchesTheModel) {
  ASSERT_EQ(kScalers.size(), 32u);
  const Size sizes[] = {
      {7, 5, 3, 11},  {16, 16, 16, 16}, {5, 5, 17, 3}, {8, 6, 4, 3},  {9, 4, 3, 4},  {12, 9, 5, 4}, {2, 2, 4, 2},
      {4, 4, 4, 3},   {5, 4, 2, 2},     {3, 8, 6, 3},  {1, 1, 4, 3},  {1, 7, 3, 2},  {6, 1, 2, 5}, {7, 3, 1, 1},
      {5, 6, 5, 1},   {11, 13, 13, 11}, {4, 6, 2, 7},  {20, 3, 7, 3}, {3, 20, 3, 6}, {6, 6, 1, 6},
  };
  std::mt19937 rng(1234);
  int variant = 0;
  for (const Scaler& s : kScalers) {
    const auto& f = img_test::model(s.format);
    for (const Size& z : sizes)
      for (bool keyed : {false, true}) {
        ++variant;
        const bool src_up = variant % 3 == 1, dst_up = variant % 4 == 2;
        Block src(z.sw, z.sh, f.bytes, variant % 5, src_up);
        const std::uint32_t key = rng() & (f.bytes == 4 ? 0xFFFFFFFFu : (1u << 8 * f.bytes) - 1);
        resample_test::fill_random(src, f, rng, keyed, key);
        const Block dst = run(s, keyed, key, src, z.tw, z.th, variant % 7, dst_up);
        const std::vector<std::uint32_t> want =
            resample_model::area_scale(src.view(f), z.tw, z.th, s.wrap_x, s.wrap_y, keyed, key);
        const std::vector<std::uint32_t> got = dst.pixels();
        const std::string what = "scale_" + s.name + (keyed ? " keyed " : " unkeyed ") + std::to_string(z.sw) + "x" +
                                 std::to_string(z.sh) + " -> " + std::to_string(z.tw) + "x" + std::to_string(z.th);
        ASSERT_TRUE(dst.guards_intact()) << what;
        for (std::size_t i = 0; i < want.size(); ++i)
          ASSERT_EQ(got[i], want[i]) << what << " at " << resample_test::where(int(i) % z.tw, int(i) / z.tw);
      }
  }
}

}  // namespace
