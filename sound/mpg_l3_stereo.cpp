// Layer III spectra: requantisation band by band (short bands written in
// the reordered layout, line k of window w at 3k + w from the band's
// start), M/S and intensity stereo (MPEG-1 and MPEG-2 rules) and the alias
// reduction butterflies.
#include <algorithm>
#include <cstring>

#include "sound/mpg_l3.h"

namespace {

// ISO/IEC 11172-3 Table 3-B.6.
const uint8_t kPretab[22] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 3, 2, 0};
constexpr float kSqrt2 = 1.41421356237309504880f;

inline int shortSlot(int band, int window) { return 23 + 13 * window + band; }

struct Ratio {
  float l, r;
};

// The intensity ratio pair of a band: MPEG-1 by is_pos (7 and above keep
// the left channel), MPEG-2 by is_pos and the slot's illegal position.
Ratio ratioOf(const mpgL3& s, bool mpeg1, int pos, int slot) {
  const bool ms = s.msStereo != 0;
  if (mpeg1) {
    if (pos >= 7) return {1.0f, ms ? 1.0f : 0.0f};
    const float* k = ms ? s.is1ms[pos] : s.is1[pos];
    return {k[0], k[1]};
  }
  if (pos == s.isIllegal[slot]) return {1.0f, ms ? 1.0f : 0.0f};
  const float* k = s.is2[s.isScale][pos & 63];
  const float m = ms ? kSqrt2 : 1.0f;
  return {k[0] * m, k[1] * m};
}

void applyRatio(float* left, float* right, int line, Ratio k) {
  const float x = left[line];
  left[line] = x * k.l;
  right[line] = x * k.r;
}

// Intensity over long bands from..last, stopping at the left channel's
// nonzero bound.
void intensityLong(mpgDecoder* d, bool mpeg1, int gr, int slot, int from, int last) {
  mpgL3& s = d->l3;
  float* left = d->samples[0][slot];
  float* right = d->samples[1][slot];
  const uint8_t* sf = s.scalefac[gr][1];
  for (int band = from; band <= last; ++band) {
    const int end = std::min<int>(s.bandLong[band + 1], s.nonzero[0]);
    if (s.bandLong[band] >= end) break;
    const Ratio k = ratioOf(s, mpeg1, sf[band], band);
    for (int i = s.bandLong[band]; i < end; ++i) applyRatio(left, right, i, k);
  }
}

// Intensity over short bands from..last of one window.
void intensityShort(mpgDecoder* d, bool mpeg1, int gr, int slot, int w, int from, int last) {
  mpgL3& s = d->l3;
  float* left = d->samples[0][slot];
  float* right = d->samples[1][slot];
  const uint8_t* sf = s.scalefac[gr][1];
  for (int band = from; band <= last; ++band) {
    const int base = 3 * s.bandShort[band], width = s.bandShort[band + 1] - s.bandShort[band];
    if (base >= s.nonzero[0]) break;
    const Ratio k = ratioOf(s, mpeg1, sf[shortSlot(band, w)], shortSlot(band, w));
    for (int i = 0; i < width; ++i) applyRatio(left, right, base + 3 * i + w, k);
  }
}

}  // namespace

void mpgL3Dequantize(mpgDecoder* d, int gr, int ch, int slot) {
  mpgL3& s = d->l3;
  const mpgL3GranuleInfo& g = s.gr[gr][ch];
  const uint8_t* sf = s.scalefac[gr][ch];
  const float* q = s.huff;  // sign(x) |x|^(4/3)
  float* xr = d->samples[ch][slot];
  const int nz = s.nonzero[ch];
  int gainIndex = g.globalGain + 6;
  if (d->equalizer && d->equalizer->enable) gainIndex += int(d->equalizer->l3Offset);
  const float gain = s.gain[std::clamp(gainIndex, 0, 261)];
  const int k = g.scalefacScale;
  mpgL3Bands& b = s.bands[ch];
  // A channel without any nonzero band notes -1, not 0: intensity stereo
  // starts right above the right channel's last nonzero band, so an empty
  // right channel has its intensity region from band 0 on, band 0 of both
  // channels taken from the left one like every other band of the region.
  b = mpgL3Bands{};
  b.lastBand = -1;
  b.firstShort = 12;
  int end = 0;
  if (g.blockType != 2 || g.mixedBlock) {
    b.longBands = g.blockType == 2 ? s.mixedLongBands : 22;
    for (int band = 0; band < b.longBands && s.bandLong[band] < nz; ++band) {
      const float f = gain * s.scaleTab[k][g.preflag ? kPretab[band] : 0][sf[band] & 31];
      int any = 0;
      for (int i = s.bandLong[band]; i < s.bandLong[band + 1]; ++i) {
        xr[i] = q[i] * f;
        any |= q[i] != 0.0f;
      }
      if (any) b.lastBand = band;
      end = s.bandLong[band + 1];
    }
  }
  if (g.blockType == 2) {
    b.hasShort = 1;
    b.firstShort = g.mixedBlock ? 3 : 0;
    // A mixed block with no short data counts as ending before its first
    // short band; a window of a granule of short blocks alone, as -1.
    for (int& last : b.lastShort) last = g.mixedBlock ? 2 : -1;
    for (int band = b.firstShort; band < 13 && 3 * s.bandShort[band] < nz; ++band) {
      const int base = 3 * s.bandShort[band], width = s.bandShort[band + 1] - s.bandShort[band];
      for (int w = 0; w < 3; ++w) {
        const float f = gain * s.subblock[g.subblockGain[w] & 7] * s.scaleTab[k][0][sf[shortSlot(band, w)] & 31];
        int any = 0;
        for (int i = 0; i < width; ++i) {
          const float v = q[base + w * width + i];
          xr[base + 3 * i + w] = v * f;
          any |= v != 0.0f;
        }
        if (any) b.lastShort[w] = band;
      }
      end = 3 * s.bandShort[band + 1];
    }
    if (!g.mixedBlock) b.lastBand = std::max({b.lastShort[0], b.lastShort[1], b.lastShort[2]});
  }
  for (int i = end; i < 576; ++i) xr[i] = 0.0f;
  s.nonzero[ch] = end;
}

namespace {

// left = M + S, right = M - S over the first `limit` lines.
void mpgL3MsStereo(float* left, float* right, int limit) {
  for (int i = 0; i < limit; ++i) {
    const float m = left[i], x = right[i];
    left[i] = m + x;
    right[i] = m - x;
  }
}

// From the band after the right channel's last nonzero band: long bands
// through band 20; short blocks, MPEG-1 from the largest last band over the
// windows for all windows alike, MPEG-2 window by window through the left
// channel's last nonzero band of that window.
void intensityStereo(mpgDecoder* d, bool mpeg1, int gr, int slot) {
  mpgL3& s = d->l3;
  const mpgL3GranuleInfo& g1 = s.gr[gr][1];
  const mpgL3Bands& b0 = s.bands[0];
  const mpgL3Bands& b1 = s.bands[1];
  if (g1.blockType != 2) {
    intensityLong(d, mpeg1, gr, slot, b1.lastBand + 1, 20);
    return;
  }
  const int most = std::max({b1.lastShort[0], b1.lastShort[1], b1.lastShort[2]});
  if (g1.mixedBlock && most < 3) intensityLong(d, mpeg1, gr, slot, b1.lastBand + 1, s.mixedLongBands - 1);
  for (int w = 0; w < 3; ++w) {
    if (mpeg1)
      intensityShort(d, true, gr, slot, w, most + 1, 11);
    else
      intensityShort(d, false, gr, slot, w, b1.lastShort[w] + 1, std::min(b0.lastShort[w], 11));
  }
}

void mpgL3IntensityStereo1(mpgDecoder* d, int gr, int slot) { intensityStereo(d, true, gr, slot); }
void mpgL3IntensityStereo2(mpgDecoder* d, int gr, int slot) { intensityStereo(d, false, gr, slot); }

}  // namespace

void mpgL3Stereo(mpgDecoder* d, int gr, int slot) {
  mpgL3& s = d->l3;
  const bool mpeg1 = d->setup.id == 1;
  const mpgL3GranuleInfo& g1 = s.gr[gr][1];
  const mpgL3Bands& b1 = s.bands[1];
  float* left = d->samples[0][slot];
  float* right = d->samples[1][slot];
  if (s.msStereo) {
    int limit = std::max(s.nonzero[0], s.nonzero[1]);
    if (s.intensity) {
      const int most = std::max({b1.lastShort[0], b1.lastShort[1], b1.lastShort[2]});
      if (g1.blockType == 2 && (!g1.mixedBlock || most >= 3))
        limit = 3 * s.bandShort[most + 1];
      else
        limit = s.bandLong[b1.lastBand + 1];
    }
    mpgL3MsStereo(left, right, limit);
  }
  if (s.intensity) {
    if (mpeg1)
      mpgL3IntensityStereo1(d, gr, slot);
    else
      mpgL3IntensityStereo2(d, gr, slot);
  }
  if (s.msStereo || s.intensity) s.nonzero[0] = s.nonzero[1] = std::max(s.nonzero[0], s.nonzero[1]);
}

void mpgL3Antialias(mpgDecoder* d, const mpgL3GranuleInfo& g, int ch, int slot) {
  mpgL3& s = d->l3;
  if (g.blockType == 2 && !g.mixedBlock) return;
  // A mixed granule of short blocks is reduced across boundary 1 only. A
  // granule of block type 1 or 3 holds long blocks alone, its mixed flag
  // set or not, and is reduced across every boundary (ISO/IEC 11172-3
  // clause 2.4.3.4.10.1).
  const int boundaries = g.blockType == 2 ? 1 : std::min((s.nonzero[ch] + 7) / 18, 31);
  float* xr = d->samples[ch][slot];
  if (s.hybridLanes > 1) {
    // Four butterflies at a time: the lines below the boundary reversed.
    using V4 = float __attribute__((vector_size(16)));
    auto load = [](const float* p) {
      V4 v;
      std::memcpy(&v, p, sizeof v);
      return v;
    };
    auto reverse = [](V4 v) { return __builtin_shufflevector(v, v, 3, 2, 1, 0); };
    const V4 cs[2] = {load(s.cs), load(s.cs + 4)}, ca[2] = {load(s.ca), load(s.ca + 4)};
    for (int b = 1; b <= boundaries; ++b) {
      for (int h = 0; h < 2; ++h) {
        float* lo = xr + 18 * b - 4 - 4 * h;  // lines i = 4h + 3 .. 4h below the boundary
        float* hi = xr + 18 * b + 4 * h;
        const V4 u = reverse(load(lo)), v = load(hi);
        const V4 nu = u * cs[h] - v * ca[h], nv = v * cs[h] + u * ca[h];
        const V4 r = reverse(nu);
        std::memcpy(lo, &r, sizeof r);
        std::memcpy(hi, &nv, sizeof nv);
      }
    }
  } else {
    for (int b = 1; b <= boundaries; ++b) {
      float* lo = xr + 18 * b - 1;
      float* hi = xr + 18 * b;
      for (int i = 0; i < 8; ++i) {
        const float u = lo[-i], v = hi[i];
        lo[-i] = u * s.cs[i] - v * s.ca[i];
        hi[i] = v * s.cs[i] + u * s.ca[i];
      }
    }
  }
  s.nonzero[ch] = std::max(s.nonzero[ch], 18 * boundaries + 8);
}
