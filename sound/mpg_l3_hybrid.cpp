// Layer III hybrid synthesis: the 36-point IMDCT of long blocks and three
// 12-point ones of short blocks (ISO/IEC 11172-3 clause 2.4.3.4.10), the
// block-type windows, overlap-add with the previous granule's slot, and
// the frequency inversion. Only subbands that carry data or a previous
// overlap are transformed; the rest of the subband matrix is cleared.
//
// The transforms compute the independent half of each IMDCT output
// (x[9..26] of 36, x[3..8] of 12) as a product with a cosine table; the
// other outputs follow by symmetry: x[i] = -x[17 - i] (i < 9),
// x[i] = x[53 - i] (i > 26); for 12 points x[i] = -x[5 - i] (i < 3),
// x[i] = x[17 - i] (i > 8).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "sound/mpg_l3.h"

const mpgImdctTables& mpgL3InitImdct() {
  static const mpgImdctTables tables = [] {
    mpgImdctTables t{};
    const double pi = 4 * std::atan(1.0);
    for (int k = 0; k < 18; ++k)
      for (int j = 0; j < 18; ++j) t.longCos[k][j] = float(std::cos(pi / 72 * (2 * j + 37) * (2 * k + 1)));
    for (int k = 0; k < 6; ++k)
      for (int j = 0; j < 6; ++j) t.shortCos[k][j] = float(std::cos(pi / 24 * (2 * j + 13) * (2 * k + 1)));
    return t;
  }();
  return tables;
}

namespace {

using V4 = float __attribute__((vector_size(16)));

// The 36 windowed outputs of one long block. The product runs in 4-float
// vectors over the padded cosine rows; every lane sums in the same order
// as a plain loop would.
inline void mpgImdct18(const float* in, const float* window, float* out) {
  const mpgImdctTables& t = mpgL3InitImdct();
  V4 acc[5] = {};
  for (int k = 0; k < 18; ++k) {
    const float x = in[k];
    const V4 xv = {x, x, x, x};
    const float* row = t.longCos[k];
    for (int v = 0; v < 5; ++v) {
      V4 c;
      std::memcpy(&c, row + 4 * v, sizeof c);
      acc[v] += xv * c;
    }
  }
  float y[20];
  std::memcpy(y, acc, sizeof y);
  for (int i = 0; i < 9; ++i) out[i] = -y[8 - i] * window[i];
  for (int i = 9; i < 27; ++i) out[i] = y[i - 9] * window[i];
  for (int i = 27; i < 36; ++i) out[i] = y[44 - i] * window[i];
}

// The 12 windowed outputs of one short window (inputs at stride 3).
inline void mpgImdct6(const float* in, const float* window, float* out) {
  const mpgImdctTables& t = mpgL3InitImdct();
  float z[6] = {};
  for (int k = 0; k < 6; ++k) {
    const float x = in[3 * k];
    for (int j = 0; j < 6; ++j) z[j] += x * t.shortCos[k][j];
  }
  for (int i = 0; i < 3; ++i) out[i] = -z[2 - i] * window[i];
  for (int i = 3; i < 9; ++i) out[i] = z[i - 3] * window[i];
  for (int i = 9; i < 12; ++i) out[i] = z[14 - i] * window[i];
}

}  // namespace

int mpgL3Hybrid(mpgDecoder* d, const mpgL3GranuleInfo& g, int ch, int slot, bool add) {
  mpgL3& s = d->l3;
  float* xr = d->samples[ch][slot];
  // The overlap of a mix lives in channel 0's slots.
  float* next = add ? d->samples[0][slot] : xr;
  const float* prev = d->samples[add ? 0 : ch][slot ^ 1];
  const int limit = s.limitSubbands;
  const int data = std::min((s.nonzero[ch] + 17) / 18, limit);
  const int prevExtent = add ? 0 : std::min(s.extent[ch][slot ^ 1], limit);
  int longSubbands = data;
  if (g.blockType == 2) longSubbands = g.mixedBlock ? std::min(data, s.bandLong[s.mixedLongBands] / 18) : 0;
  const float* window = s.window[g.blockType == 2 ? 0 : g.blockType];
  float (*m)[32] = d->matrix;

  for (int sb = 0; sb < data; ++sb) {
    float out[36];
    float* line = xr + 18 * sb;
    if (sb < longSubbands) {
      mpgImdct18(line, window, out);
    } else {
      float w12[12];
      std::fill(out, out + 36, 0.0f);
      for (int w = 0; w < 3; ++w) {
        mpgImdct6(line + w, s.window[4], w12);
        for (int i = 0; i < 12; ++i) out[6 + 6 * w + i] += w12[i];
      }
    }
    float* nextLine = next + 18 * sb;
    if (add) {
      for (int t = 0; t < 18; ++t) m[t][sb] += out[t];
      for (int t = 0; t < 18; ++t) nextLine[t] += out[18 + t];
    } else {
      const float* p = prev + 18 * sb;
      for (int t = 0; t < 18; ++t) m[t][sb] = out[t] + p[t];
      for (int t = 0; t < 18; ++t) nextLine[t] = out[18 + t];
    }
  }
  if (add) return data;
  for (int sb = data; sb < prevExtent; ++sb) {
    const float* p = prev + 18 * sb;
    for (int t = 0; t < 18; ++t) m[t][sb] = p[t];
  }
  const int written = std::max(data, prevExtent);
  for (int t = 0; t < 18; ++t)
    for (int sb = written; sb < limit; ++sb) m[t][sb] = 0.0f;
  s.extent[ch][slot] = written;
  return written;
}

void mpgL3FreqInvert(mpgDecoder* d, int subbands) {
  for (int t = 1; t < 18; t += 2)
    for (int sb = 1; sb < subbands; sb += 2) d->matrix[t][sb] = -d->matrix[t][sb];
}
