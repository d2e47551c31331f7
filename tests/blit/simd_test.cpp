// The vector row paths against the scalar loops, bit for bit, on many row
// widths (around every vector width), factors 0..256 and keyed rows.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "blit/blit.h"
#include "blit/span.h"
#include "gfx/image_fixtures.h"

TEST(SimdRows, EqualTheScalarLoops) {
  blitInstall();
  const int level = blit::simdLevel();
  std::mt19937 rng(99);
  const int pairs[][2] = {{pel_FMT_X8R8G8B8, pel_FMT_A8R8G8B8}, {pel_FMT_R5G6B5, pel_FMT_R5G6B5},
                          {pel_FMT_A8R8G8B8, pel_FMT_R5G6B5}};
  for (auto& p : pairs) {
    for (int mode : {dm_COPY, dm_BLEND, dm_ADD}) {
      for (int w = 1; w <= 70; w += 3) {
        for (int keyed = 0; keyed < 2; ++keyed) {
          MemImage src(w, 3, p[0]), dst(w + 2, 3, p[1]);
          // Few distinct pels, so that keys match.
          for (int i = 0; i < w * 3; ++i) {
            const uint32_t v = rng() % 3 == 0 ? 0x12345678u : uint32_t(rng());
            std::memcpy(src.pels.data() + i * src.BytesPerPel(), &v, src.BytesPerPel());
          }
          for (auto& b : dst.pels) b = uint8_t(rng());
          if (keyed) {
            const uint8_t key[4] = {0x78, 0x56, 0x34, 0x12};
            src.SetColorKeyRGB(key);
          }
          imgDrawPrm prm;
          prm.mode = mode;
          prm.k = int(rng() % 3 == 0 ? (rng() % 2) * 256 : rng() % 257);
          std::vector<uint8_t> out[3];
          for (int lv = 0; lv <= 2; ++lv) {
            MemImage d(dst);
            blit::simdSetLevel(lv);
            src.DrawEx(&d, 1, 0, nullptr, &prm);
            out[lv] = d.pels;
          }
          SCOPED_TRACE(::testing::Message() << p[0] << "->" << p[1] << " mode " << mode << " w " << w << " key "
                                            << keyed << " k " << prm.k);
          EXPECT_EQ(out[1], out[0]);
          EXPECT_EQ(out[2], out[0]);
        }
      }
    }
  }
  blit::simdSetLevel(level);
}
