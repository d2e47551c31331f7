// The vector kernels against the scalar loops, bit for bit, at every vector
// level: every pair and plain mode that has kernels, on many row widths
// (below, around and above every block size), unaligned starts in the
// source and the target, keyed rows, guard bands around the target and
// sources that end at their last drawn pel; and every channel pair with
// every factor for the per-channel arithmetic.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>

#include "blit/blit.h"
#include "blit/simd_rows.h"
#include "blit/span.h"
#include "blit_reference.h"
#include "simd_level.h"
#include "gfx/image_fixtures.h"

namespace {

constexpr int kLevels = 4;

// Source kinds (kP8: a palettised P8 image) and target kinds with kernels.
constexpr int kP8 = 100;
const int kSources[] = {pel_FMT_R8G8B8, pel_FMT_X8R8G8B8, pel_FMT_A8R8G8B8, pel_FMT_R5G6B5, kP8};
const int kTargets[] = {pel_FMT_R8G8B8,   pel_FMT_X8R8G8B8, pel_FMT_A8R8G8B8,
                        pel_FMT_R5G6B5,   pel_FMT_X1R5G5B5, pel_FMT_A1R5G5B5};
// Plain modes the kernels serve.
const int kModes[] = {dm_COPY, dm_BLEND, dm_MODULATE, dm_MODULATE2X, dm_MODULATE4X, dm_ADD, dm_ADDSIGNED,
                      dm_ADDSIGNED2X, dm_SUBTRACT, dm_ADDSMOOTH, dm_BLEND_PREMUL, dm_ALPHA, dm_ALPHA_K};

// Whether the draw runs a vector kernel at the widest level.
bool hasKernel(int src, int dst, int mode, bool key) {
  const bool pal = src == kP8;
  const blit::SpanEntry* e =
      blit::drawSpanSelect(pal ? pel_FMT_P8 : src, pal, dst, false, 0, mode, key, false);
  if (!e) return false;
  blit::Md op{};
  bool k = false;
  return blit::plainCellOp(e->src, e->dst, e->cell, op, k) && blit::rowSlot(e->src, e->dst, op, k) >= 0;
}

std::string describe(int src, int dst, int mode) {
  return "src " + std::to_string(src) + " dst " + std::to_string(dst) + " mode " + std::to_string(mode);
}

// Draws src onto a copy of dst at every level; the pels of every level.
void drawAtEveryLevel(MemImage& src, const MemImage& dst, int x, int y, const imgRect& rect, const imgDrawPrm& prm,
                      std::vector<uint8_t> (&out)[kLevels]) {
  for (int lv = 0; lv < kLevels; ++lv) {
    MemImage d(dst);
    blit::simdSetLevel(lv);
    src.DrawEx(&d, x, y, &rect, &prm);
    out[lv] = d.pels;
  }
}

// Empty when every level drew the scalar level's bytes, else where the
// first difference is.
std::string firstDifference(const std::vector<uint8_t> (&out)[kLevels]) {
  for (int lv = 1; lv < kLevels; ++lv) {
    if (out[lv] == out[0]) continue;
    size_t i = 0;
    while (i < out[0].size() && out[lv][i] == out[0][i]) ++i;
    return "level " + std::to_string(lv) + " byte " + std::to_string(i) + ": " + std::to_string(out[lv][i]) +
           " instead of " + std::to_string(out[0][i]);
  }
  return "";
}

class SimdRows : public ::testing::Test {
  SimdLevelKept level_;
};

TEST_F(SimdRows, EqualTheScalarLoops) {
  std::mt19937 rng(99);
  palCTy palette;
  {
    std::vector<uint8_t> recs(256 * 4);
    for (auto& b : recs) b = uint8_t(rng());
    palette.SetEntries(recs.data(), 256);
  }
  std::vector<int> widths;
  for (int w = 1; w <= 40; ++w) widths.push_back(w);
  for (int w : {47, 48, 49, 55, 56, 57, 63, 64, 65, 70}) widths.push_back(w);
  int kernels = 0;
  for (int srcKind : kSources) {
    const bool pal = srcKind == kP8;
    const int kind = pal ? pel_FMT_P8 : srcKind;
    const int sb = ref::bytesOf(kind);
    for (int dstKind : kTargets) {
      for (int mode : kModes) {
        if (!hasKernel(srcKind, dstKind, mode, false) && !hasKernel(srcKind, dstKind, mode, true)) continue;
        ++kernels;
        for (int w : widths) {
          for (int keyed = 0; keyed < 2; ++keyed) {
            // The source ends at the rectangle's last pel; rows start at
            // several offsets.
            const int sx = int(rng() % 4), tx = 1 + int(rng() % 3), h = 3;
            MemImage src(sx + w, h, kind, pal ? &palette : nullptr);
            // Few distinct pels, so that keys match, in runs and alone.
            uint32_t pool[3];
            for (auto& p : pool) p = uint32_t(rng());
            for (int i = 0; i < (sx + w) * h; ++i) {
              const uint32_t v = (i / 5) % 2 ? pool[0] : pool[rng() % 3];
              ref::put(src.pels.data() + i * sb, sb, v);
            }
            MemImage dst(tx + w + 2, h + 2, dstKind);
            for (auto& b : dst.pels) b = uint8_t(rng());
            if (keyed) {
              uint8_t key[4];
              if (pal) std::memcpy(key, palette.Entry(pool[0] & 0xFF), 4);
              else if (sb == 2) {
                const ref::Bgr c = ref::widen(pool[0] & 0xFFFF, 0);
                key[0] = uint8_t(c.b), key[1] = uint8_t(c.g), key[2] = uint8_t(c.r), key[3] = 0;
              } else ref::put(key, 4, pool[0]);
              src.SetColorKeyRGB(key);
            }
            imgDrawPrm prm;
            prm.mode = mode;
            prm.k = int(rng() % 3 == 0 ? (rng() % 2) * 256 : rng() % 257);
            std::vector<uint8_t> out[kLevels];
            drawAtEveryLevel(src, dst, tx - sx, 1, imgRect{sx, 0, w, h}, prm, out);
            ASSERT_EQ(firstDifference(out), "") << describe(srcKind, dstKind, mode) << " w " << w << " key "
                                                << keyed << " k " << prm.k;
          }
        }
      }
    }
  }
  EXPECT_GE(kernels, 390);
}

// A pel of the given channel values, each in the kind's own field width
// (8 bits for 24- and 32-bit pels, 5 and 6 bits for 16-bit words).
void putChannels(uint8_t* p, int kind, int b, int g, int r, int a) {
  switch (kind) {
    case pel_FMT_R8G8B8: ref::put(p, 3, uint32_t(b | g << 8 | r << 16)); break;
    case pel_FMT_X8R8G8B8:
    case pel_FMT_A8R8G8B8: ref::put(p, 4, uint32_t(b | g << 8 | r << 16) | uint32_t(a & 255) << 24); break;
    case pel_FMT_R5G6B5: ref::put(p, 2, uint32_t(b | g << 5 | r << 11)); break;
    default: ref::put(p, 2, uint32_t(b | g << 5 | r << 10 | (a & 1) << 15)); break;
  }
}
int fieldBits(int kind, int channel) {
  if (kind == pel_FMT_R5G6B5) return channel == 1 ? 6 : 5;
  return ref::is16(kind) ? 5 : 8;
}
// Values of channel c at index i: over 2^bits indices every value appears.
int channelAt(int i, int c, int bits) {
  const int v = c == 0 ? i : c == 1 ? i ^ 0x5A : 255 - i;
  return v & ((1 << bits) - 1);
}

// The target's channels depend on the column only and the source's on the
// row only, so every pair of channel values meets on each channel; every
// factor 0..256 for the blends.
// Kinds that share their loops (X8R8G8B8 and A8R8G8B8; palettised
// sources onto X1R5G5B5 and A1R5G5B5) are done once. One test per source.
class SimdChannels : public SimdRows, public ::testing::WithParamInterface<int> {};

TEST_P(SimdChannels, EveryChannelPairAndFactor) {
  int checked = 0;
  std::set<std::pair<int, int>> pairsDone;
  {
    const int srcKind = GetParam();
    const bool pal = srcKind == kP8;
    const int kind = pal ? pel_FMT_P8 : srcKind;
    for (int dstKind : kTargets) {
      const blit::SrcWord sw = blit::srcWordOf(kind, pal, false);
      if (!pairsDone.insert({sw, blit::dstWordOf(sw, dstKind, false)}).second) continue;
      // The palette's table entries cover every value of each of the
      // target's fields (for a 16-bit target as a 16-bit source would).
      const int form = pal ? dstKind : srcKind;
      const int rows = ref::is16(form) ? 64 : 256;
      const int cols = ref::is16(dstKind) ? 64 : 256;
      palCTy palette;
      if (pal) {
        std::vector<uint8_t> recs(256 * 4);
        for (int i = 0; i < 256; ++i) {
          for (int ch = 0; ch < 3; ++ch) {
            const int bits = fieldBits(dstKind, ch);
            recs[i * 4 + ch] = uint8_t(channelAt(i, ch, bits) << (8 - bits));
          }
          recs[i * 4 + 3] = 255;
        }
        palette.SetEntries(recs.data(), 256);
      }
      MemImage src(1, rows, kind, pal ? &palette : nullptr);
      for (int y = 0; y < rows; ++y) {
        if (pal) src.At(0, y)[0] = uint8_t(y);
        else
          putChannels(src.At(0, y), kind, channelAt(y, 0, fieldBits(kind, 0)), channelAt(y, 1, fieldBits(kind, 1)),
                      channelAt(y, 2, fieldBits(kind, 2)), y * 13);
      }
      // Each source pel drawn across a whole row of target columns.
      MemImage wide(cols, rows, kind, pal ? &palette : nullptr);
      for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) std::memcpy(wide.At(x, y), src.At(0, y), size_t(wide.BytesPerPel()));
      MemImage dst(cols, rows, dstKind);
      for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
          putChannels(dst.At(x, y), dstKind, channelAt(x, 0, fieldBits(dstKind, 0)),
                      channelAt(x, 1, fieldBits(dstKind, 1)), channelAt(x, 2, fieldBits(dstKind, 2)), x * 37 + y);
      for (int mode : kModes) {
        if (!hasKernel(srcKind, dstKind, mode, false)) continue;
        const bool usesK = mode == dm_BLEND || mode == dm_BLEND_PREMUL || mode == dm_ALPHA_K;
        if (mode == dm_ALPHA || mode == dm_ALPHA_K) continue;  // the copy and blend cells again
        for (int k = 0; k <= (usesK ? 256 : 0); ++k) {
          imgDrawPrm prm;
          prm.mode = mode;
          prm.k = k;
          std::vector<uint8_t> out[kLevels];
          drawAtEveryLevel(wide, dst, 0, 0, imgRect{0, 0, cols, rows}, prm, out);
          ASSERT_EQ(firstDifference(out), "") << describe(srcKind, dstKind, mode) << " k " << k;
        }
        ++checked;
      }
    }
  }
  EXPECT_GE(checked, GetParam() == kP8 ? 44 : 40);
}

INSTANTIATE_TEST_SUITE_P(Sources, SimdChannels,
                         ::testing::Values(pel_FMT_R8G8B8, pel_FMT_X8R8G8B8, pel_FMT_R5G6B5, kP8),
                         [](const ::testing::TestParamInfo<int>& info) {
                           switch (info.param) {
                             case pel_FMT_R8G8B8: return std::string("R8G8B8");
                             case pel_FMT_X8R8G8B8: return std::string("X8R8G8B8");
                             case pel_FMT_R5G6B5: return std::string("R5G6B5");
                             default: return std::string("P8");
                           }
                         });

}  // namespace
