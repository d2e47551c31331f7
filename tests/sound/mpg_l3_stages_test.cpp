// Layer III stages on granule records made here, against double-precision
// models of ISO/IEC 11172-3: the alias reduction and hybrid filter bank of
// granules of block type 1 or 3 with the mixed flag set, at every SIMD
// level.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "sound/mpg_l3.h"

namespace {

const double kPi = 4 * std::atan(1.0);

// A decoder set up, at the current SIMD level, for a Layer III stream at
// 44.1 kHz (MPEG-1) or 22.05 kHz (MPEG-2), full rate, both channels.
struct Stage {
  mpgDecoder* d = new mpgDecoder{};
  mpgL3& s = d->l3;
  Stage(bool mpeg1, int channels) {
    const uint8_t bytes[4] = {0xFF, uint8_t(mpeg1 ? 0xFB : 0xF3), 0x90, uint8_t(channels == 2 ? 0x40 : 0xC0)};
    mpgHeader h;
    const int32_t length = mpgParseHeader(bytes, 4, &h);
    mpgCreate(d, 0);
    EXPECT_EQ(mpgDecodeInit(d, &h, length, 0, 0, 0, 24000), 1);
  }
  ~Stage() {
    mpgFree(d);
    delete d;
  }
};

// ---------------------------------------------------------------------------
// Alias reduction and hybrid filter bank.

// The window of a long block of type `type` at output i (clause 2.4.3.4.10.2).
double longWindow(int type, int i) {
  const double sine = std::sin(kPi / 36 * (i + 0.5));
  if (type == 1) return i < 18 ? sine : i < 24 ? 1.0 : i < 30 ? std::sin(kPi / 12 * (i - 18 + 0.5)) : 0.0;
  if (type == 3) return i < 6 ? 0.0 : i < 12 ? std::sin(kPi / 12 * (i - 6 + 0.5)) : i < 18 ? 1.0 : sine;
  return sine;
}

// The 36 windowed IMDCT outputs of each subband of a granule of long
// blocks of block type `type` with the mixed flag set: the butterflies
// across all 31 subband boundaries (Table 3-B.9), then per subband
// x[i] = sum X[k] cos(pi / 72 (2i + 19)(2k + 1)), subbands 0 and 1 under
// the normal window, the others under the block type's.
std::vector<std::array<double, 36>> mixedLongModel(const float* lines, int type) {
  const double c[8] = {-0.6, -0.535, -0.33, -0.185, -0.095, -0.041, -0.0142, -0.0037};
  double x[576];
  for (int i = 0; i < 576; ++i) x[i] = lines[i];
  for (int b = 1; b < 32; ++b)
    for (int i = 0; i < 8; ++i) {
      const double cs = 1 / std::sqrt(1 + c[i] * c[i]), ca = c[i] * cs;
      const double u = x[18 * b - 1 - i], v = x[18 * b + i];
      x[18 * b - 1 - i] = u * cs - v * ca;
      x[18 * b + i] = v * cs + u * ca;
    }
  std::vector<std::array<double, 36>> out(32);
  for (int sb = 0; sb < 32; ++sb)
    for (int i = 0; i < 36; ++i) {
      double sum = 0;
      for (int k = 0; k < 18; ++k) sum += x[18 * sb + k] * std::cos(kPi / 72 * (2 * i + 19) * (2 * k + 1));
      out[sb][i] = sum * longWindow(sb < 2 ? 0 : type, i);
    }
  return out;
}

// A granule of block type 1 or 3 with the mixed flag holds long blocks
// only: its first half of the transform output (this granule's subband
// matrix) and its second half (the overlap, which the next granule without
// data outputs alone) against the model, for spectra of every extent.
TEST(MpgLayer3Stages, MixedGranulesOfTypes1And3AgainstTheStandardFilterBank) {
  const int widest = mpgSimdLevel();
  std::mt19937 rng(11);
  constexpr float kAmplitude = 1000.0f;
  std::uniform_real_distribution<float> uniform(-kAmplitude, kAmplitude);
  for (int level : {0, 1, 2}) {
    if (mpgSetSimdLevel(level) != level) continue;
    for (int type : {1, 3})
      for (int extent : {576, 300, 100, 20}) {
        Stage st(true, 1);
        mpgL3& s = st.s;
        const int n = std::min(extent, int(s.longLimit));
        float* xr = st.d->samples[0][0];
        for (int i = 0; i < 576; ++i) xr[i] = i < n ? uniform(rng) : 0.0f;
        const auto want = mixedLongModel(xr, type);
        mpgL3GranuleInfo g{};
        g.windowSwitching = 1;
        g.blockType = type;
        g.mixedBlock = 1;
        s.nonzero[0] = n;
        mpgL3Antialias(st.d, g, 0, 0);
        mpgL3Hybrid(st.d, g, 0, 0, false);
        const auto where = [&](int sb, int t) {
          return testing::Message() << "level " << level << " type " << type << " lines " << n << " subband "
                                    << sb << " slot " << t;
        };
        for (int sb = 0; sb < s.limitSubbands; ++sb)
          for (int t = 0; t < 18; ++t)
            ASSERT_NEAR(st.d->matrix[t][sb], want[sb][t], 5e-5 * kAmplitude) << where(sb, t);
        const mpgL3GranuleInfo next{};
        s.nonzero[0] = 0;
        mpgL3Hybrid(st.d, next, 0, 1, false);
        for (int sb = 0; sb < s.limitSubbands; ++sb)
          for (int t = 0; t < 18; ++t)
            ASSERT_NEAR(st.d->matrix[t][sb], want[sb][18 + t], 5e-5 * kAmplitude) << where(sb, 18 + t);
      }
  }
  mpgSetSimdLevel(widest);
}

}  // namespace
