// Layer III stages on granule records made here, against double-precision
// models of ISO/IEC 11172-3 and 13818-3: the alias reduction and hybrid
// filter bank of granules of block type 1 or 3 with the mixed flag set, at
// every SIMD level, and intensity stereo of a granule whose right channel
// has no nonzero band.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "sound/mpg_l3.h"

namespace {

const double kPi = 4 * std::atan(1.0);

// A decoder set up, at the current SIMD level, for a Layer III stream of
// one or two channels at 44.1 kHz (MPEG-1) or 22.05 kHz (MPEG-2), full
// rate.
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

// ---------------------------------------------------------------------------
// Intensity stereo.

struct IntensityCase {
  const char* name;
  bool mpeg1;
  int blockType;  // 0 long blocks, 2 short
  bool mixed;
  bool ms;
  int isScale;  // MPEG-2 intensity_scale
};

// The standard's ratio pair (kl, kr) of a legal intensity position.
std::array<double, 2> standardRatio(bool mpeg1, int pos, int isScale) {
  if (mpeg1) {
    const double r = std::tan(pos * kPi / 12);
    return std::isinf(r) || r > 1e15 ? std::array<double, 2>{1, 0} : std::array<double, 2>{r / (1 + r), 1 / (1 + r)};
  }
  const double io = std::pow(2.0, -(isScale + 1) / 4.0);
  if (pos == 0) return {1, 1};
  if (pos & 1) return {std::pow(io, (pos + 1) / 2), 1};
  return {1, std::pow(io, pos / 2)};
}

// A stereo granule whose right channel is all zero: the intensity region
// starts right above the right channel's last nonzero band, so at band 0
// (for short blocks in every window; a mixed granule's long bands from
// band 0 and its short bands from band 3, the first short one). In the
// region each band's lines become the left value times kl and kr of the
// right channel's intensity position there; an illegal position (7 in
// MPEG-1, the largest value of the scale factor's length in MPEG-2)
// leaves the band as the stereo mode has it. With M/S on, the dequantised
// values are the mid channel times 1/sqrt(2) (the side information lowers
// the global gain by 2); an illegal position then gives both channels the
// mid channel over sqrt(2), the side channel being 0. The left channel
// carries data below long band 21 and short band 12, which have no
// intensity position of their own.
TEST(MpgLayer3Stages, IntensityOfAnEmptyRightChannelStartsAtBandZero) {
  const IntensityCase cases[] = {
      {"MPEG-1 long", true, 0, false, false, 0},       {"MPEG-1 long M/S", true, 0, false, true, 0},
      {"MPEG-1 short", true, 2, false, false, 0},      {"MPEG-1 short M/S", true, 2, false, true, 0},
      {"MPEG-1 mixed", true, 2, true, false, 0},       {"MPEG-2 long", false, 0, false, false, 0},
      {"MPEG-2 long M/S", false, 0, false, true, 1},   {"MPEG-2 short", false, 2, false, false, 1},
      {"MPEG-2 short M/S", false, 2, false, true, 0},  {"MPEG-2 mixed", false, 2, true, false, 1},
  };
  std::mt19937 rng(23);
  std::uniform_real_distribution<float> uniform(-1000.0f, 1000.0f);
  for (const auto& c : cases) {
    Stage st(c.mpeg1, 2);
    mpgL3& s = st.s;
    const bool shortBlocks = c.blockType == 2;
    const int illegal = 7;  // scale factors of 3 bits
    s.msStereo = c.ms;
    s.intensity = 1;
    s.isScale = c.isScale;
    for (uint8_t& v : s.isIllegal) v = uint8_t(illegal);
    for (int ch = 0; ch < 2; ++ch) {
      mpgL3GranuleInfo& g = s.gr[0][ch];
      g = mpgL3GranuleInfo{};
      g.globalGain = 170;
      g.windowSwitching = shortBlocks;
      g.blockType = c.blockType;
      g.mixedBlock = c.mixed;
    }
    // Intensity positions of the right channel; in long band 0 and in
    // short band 0 of each window legal ones other than 0 and 6 (whose
    // MPEG-1 pairs hold a 0 and a 1).
    uint8_t* pos = s.scalefac[0][1];
    for (int i = 0; i < 62; ++i) pos[i] = uint8_t(rng() % 8);
    for (int band : {0, 23, 36, 49}) pos[band] = uint8_t(1 + rng() % 5);
    for (int i = 0; i < 62; ++i) s.scalefac[0][0][i] = 0;
    // Left channel: every line below the top nonzero.
    const int top = shortBlocks ? 3 * s.bandShort[12] : s.bandLong[21];
    for (int i = 0; i < 576; ++i) s.huff[i] = i < top ? uniform(rng) : 0.0f;
    s.nonzero[0] = top;
    mpgL3Dequantize(st.d, 0, 0, 0);
    for (float& v : s.huff) v = 0.0f;
    s.nonzero[1] = 0;
    mpgL3Dequantize(st.d, 0, 1, 0);
    const std::vector<float> x(st.d->samples[0][0], st.d->samples[0][0] + 576);

    // The model: lines of the intensity region with their positions.
    std::vector<double> left(x.begin(), x.end()), right(576, 0.0);
    const double mid = c.ms ? std::sqrt(2.0) : 1.0;
    auto apply = [&](int line, int p) {
      if (p == illegal) {
        if (c.ms) left[line] = right[line] = x[line];
        return;
      }
      const auto k = standardRatio(c.mpeg1, p, c.isScale);
      left[line] = x[line] * mid * k[0];
      right[line] = x[line] * mid * k[1];
    };
    const int longBands = !shortBlocks ? 21 : c.mixed ? s.mixedLongBands : 0;
    for (int band = 0; band < longBands; ++band)
      for (int i = s.bandLong[band]; i < s.bandLong[band + 1]; ++i) apply(i, pos[band]);
    if (shortBlocks)
      for (int band = c.mixed ? 3 : 0; band < 12; ++band)
        for (int w = 0; w < 3; ++w)
          for (int i = 0; i < s.bandShort[band + 1] - s.bandShort[band]; ++i)
            apply(3 * s.bandShort[band] + 3 * i + w, pos[23 + 13 * w + band]);

    mpgL3Stereo(st.d, 0, 0);
    for (int i = 0; i < 576; ++i) {
      ASSERT_NEAR(st.d->samples[0][0][i], left[i], 1e-5 * std::fabs(x[i]) + 1e-6) << c.name << " left line " << i;
      ASSERT_NEAR(st.d->samples[1][0][i], right[i], 1e-5 * std::fabs(x[i]) + 1e-6) << c.name << " right line " << i;
    }
  }
}

}  // namespace
