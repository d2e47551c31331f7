// Layer III decoding (ISO/IEC 11172-3 clause 2.4.3.4; ISO/IEC 13818-3 for
// the lower sampling frequencies and MPEG-2.5): set-up and tables, side
// information, the main-data reservoir with its failure rules, and the
// granule loop ending in the output step of the channel selection.
//
// Frames of MPEG-1 carry two granules, those of MPEG-2 and MPEG-2.5 one;
// the latter alternate between the two granule slots (a per-instance
// parity), whose second halves carry the transform overlap.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "sound/mpg_l3.h"

namespace {

// The standard's alias-reduction coefficients (Table 3-B.9).
const double kAliasC[8] = {-0.6, -0.535, -0.33, -0.185, -0.095, -0.041, -0.0142, -0.0037};

const float* buildPow43() {
  static float table[8207];
  const double e = double(float(1.0 / 3.0));
  for (int x = 0; x < 8207; ++x)
    table[x] = x < 32 ? float(x * std::cbrt(double(x))) : float(std::pow(double(x), e) * x);
  return table;
}

void mpgL3InitTables(mpgL3& s) {
  for (int i = 0; i < 262; ++i) s.gain[i] = float(std::pow(2.0, (i - 156) / 4.0));
  for (int k = 0; k < 2; ++k)
    for (int p = 0; p < 4; ++p)
      for (int f = 0; f < 32; ++f) s.scaleTab[k][p][f] = float(std::pow(2.0, -(k + 1) / 2.0 * (f + p)));
  for (int g = 0; g < 8; ++g) s.subblock[g] = float(std::pow(2.0, -2.0 * g));
  for (int i = 0; i < 8; ++i) {
    const double sq = std::sqrt(1.0 + kAliasC[i] * kAliasC[i]);
    s.cs[i] = float(1.0 / sq);
    s.ca[i] = float(kAliasC[i] / sq);
  }
}

const double kPi = 4 * std::atan(1.0);

// MPEG-1 intensity ratios: sin / (sin + cos) and cos / (sin + cos) of
// is_pos x pi / 12, and the same times the square root of 2.
void mpgL3InitIntensity1(mpgL3& s) {
  for (int p = 0; p < 7; ++p) {
    const double sn = std::sin(p * kPi / 12), cn = std::cos(p * kPi / 12);
    s.is1[p][0] = float(sn / (sn + cn));
    s.is1[p][1] = float(cn / (sn + cn));
    s.is1ms[p][0] = float(std::sqrt(2.0) * sn / (sn + cn));
    s.is1ms[p][1] = float(std::sqrt(2.0) * cn / (sn + cn));
  }
}

// MPEG-2 intensity ratios by intensity_scale and is_pos.
void mpgL3InitIntensity2(mpgL3& s) {
  for (int scale = 0; scale < 2; ++scale) {
    const double io = std::pow(2.0, -(scale + 1) / 4.0);
    for (int p = 0; p < 64; ++p) {
      double kl = 1, kr = 1;
      if (p & 1)
        kl = std::pow(io, (p + 1) / 2);
      else if (p)
        kr = std::pow(io, p / 2);
      s.is2[scale][p][0] = float(kl);
      s.is2[scale][p][1] = float(kr);
    }
  }
}

// The windows of block types 0, 1 and 3, with values 9-35 negated as the
// long transform delivers those outputs, and the short window with values
// 3-11 negated.
void mpgL3InitWindows(mpgL3& s) {
  for (int i = 0; i < 36; ++i) {
    const double longSine = std::sin(kPi / 36 * (i + 0.5));
    const double sign = i < 9 ? 1.0 : -1.0;
    const double values[5] = {
        sign * longSine,
        sign * (i < 18 ? longSine : i < 24 ? 1.0 : i < 30 ? std::sin(kPi / 12 * (i - 18 + 0.5)) : 0.0),
        0.0,
        sign * (i < 6 ? 0.0 : i < 12 ? std::sin(kPi / 12 * (i - 6 + 0.5)) : i < 18 ? 1.0 : longSine),
        i < 3 ? std::sin(kPi / 12 * (i + 0.5)) : i < 12 ? -std::sin(kPi / 12 * (i + 0.5)) : 0.0};
    for (int w = 0; w < 5; ++w)
      for (float& lane : s.window[w][i]) lane = float(values[w]);
  }
}

// Side information after the sync; the bytes of header and side
// information, or -1 for a refused frame.
template <bool Mpeg1>
int sideInfo(mpgDecoder* d, mpgL3Reader& r, int slot) {
  mpgL3& s = d->l3;
  r.get(1);  // id
  r.get(2);  // layer
  const int protection = int(r.get(1));
  const int bitrateIndex = int(r.get(4));
  r.get(2);
  const int padding = int(r.get(1));
  r.get(1);
  const int mode = int(r.get(2));
  int ext = int(r.get(2));
  if (mode != 1) ext = 0;
  r.skip(protection ? 4 : 20);
  s.crcBytes = protection ? 0 : 2;
  s.msStereo = ext >> 1 & 1;
  s.intensity = ext & 1;
  const int channels = d->streamChannels;
  s.mainDataBegin = int(r.get(Mpeg1 ? 9 : 8));
  if (Mpeg1) {
    r.get(channels == 1 ? 5 : 3);
    for (int ch = 0; ch < channels; ++ch) s.scfsi[ch] = int(r.get(4));
  } else {
    r.get(channels == 1 ? 1 : 2);
  }
  for (int gr = 0; gr < (Mpeg1 ? 2 : 1); ++gr) {
    for (int ch = 0; ch < channels; ++ch) {
      mpgL3GranuleInfo& g = s.gr[Mpeg1 ? gr : slot][ch];
      g.part23Length = int(r.get(12));
      g.bigValues = int(r.get(9));
      if (g.bigValues > 288) return -1;
      g.globalGain = int(r.get(8)) + s.gainOffset - (s.msStereo ? 2 : 0);
      g.scalefacCompress = int(r.get(Mpeg1 ? 4 : 9));
      g.windowSwitching = int(r.get(1));
      if (g.windowSwitching) {
        g.blockType = int(r.get(2));
        g.mixedBlock = int(r.get(1));
        for (int i = 0; i < 2; ++i) g.tableSelect[i] = int(r.get(5));
        g.tableSelect[2] = 0;
        for (int i = 0; i < 3; ++i) g.subblockGain[i] = int(r.get(3));
        const bool shortLsf = !Mpeg1 && g.blockType == 2;
        g.region0Count = shortLsf ? 5 : 7;
        g.region1Count = shortLsf ? 15 : 13;
      } else {
        g.blockType = g.mixedBlock = 0;
        for (int i = 0; i < 3; ++i) g.tableSelect[i] = int(r.get(5));
        for (int& sg : g.subblockGain) sg = 0;
        g.region0Count = int(r.get(4));
        g.region1Count = int(r.get(3));
      }
      g.preflag = Mpeg1 ? int(r.get(1)) : 0;
      g.scalefacScale = int(r.get(1));
      g.count1Table = int(r.get(1));
    }
  }
  // The frame length from this frame's own bit rate (free format keeps the
  // set-up's).
  mpgHeader h = d->setup;
  h.bitrateIndex = bitrateIndex;
  if (bitrateIndex != 0) s.frameBytes = mpgFrameLength(h);
  s.padding = padding;
  return Mpeg1 ? (channels == 1 ? 21 : 36) : (channels == 1 ? 13 : 21);
}

int mpgL3SideInfo1(mpgDecoder* d, mpgL3Reader& r) { return sideInfo<true>(d, r, 0); }
int mpgL3SideInfo2(mpgDecoder* d, mpgL3Reader& r, int slot) { return sideInfo<false>(d, r, slot); }

// The output steps of the channel selections.
void transformAndOutput(mpgDecoder* d, int gr, int ch, int slot, uint8_t* out, int outChannel) {
  const int written = mpgL3Hybrid(d, d->l3.gr[gr][ch], ch, slot, false);
  mpgL3FreqInvert(d, written);
  d->outL3(d, &d->matrix[0][0], out, outChannel);
}

void mpgL3OutputFirst(mpgDecoder* d, uint8_t* out, int gr) {
  transformAndOutput(d, gr, 0, d->setup.id ? gr : d->l3.parity, out, 0);
}
void mpgL3OutputSecond(mpgDecoder* d, uint8_t* out, int gr) {
  transformAndOutput(d, gr, 1, d->setup.id ? gr : d->l3.parity, out, 0);
}
void mpgL3OutputBoth(mpgDecoder* d, uint8_t* out, int gr) {
  const int slot = d->setup.id ? gr : d->l3.parity;
  for (int ch = 0; ch < d->streamChannels; ++ch) transformAndOutput(d, gr, ch, slot, out, ch);
}
// The second channel's spectrum added to the first's over the larger
// nonzero bound (capped at the long limit).
void mpgL3AddSpectra(mpgDecoder* d, int slot) {
  mpgL3& s = d->l3;
  const int n = std::min(std::max(s.nonzero[0], s.nonzero[1]), s.longLimit);
  float* a = d->samples[0][slot];
  const float* b = d->samples[1][slot];
  for (int i = 0; i < n; ++i) a[i] += b[i];
  s.nonzero[0] = std::max(s.nonzero[0], n);
}

// The second channel's transform added into the subband matrix and into
// the first channel's overlap slot.
int mpgL3HybridAdd(mpgDecoder* d, const mpgL3GranuleInfo& g, int slot) { return mpgL3Hybrid(d, g, 1, slot, true); }

void mpgL3OutputMix(mpgDecoder* d, uint8_t* out, int gr) {
  mpgL3& s = d->l3;
  const int slot = d->setup.id ? gr : s.parity;
  const mpgL3GranuleInfo& g0 = s.gr[gr][0];
  const mpgL3GranuleInfo& g1 = s.gr[gr][1];
  int written;
  if (g0.blockType == g1.blockType && !g0.mixedBlock && !g1.mixedBlock) {
    mpgL3AddSpectra(d, slot);
    written = mpgL3Hybrid(d, g0, 0, slot, false);
  } else {
    written = mpgL3Hybrid(d, g0, 0, slot, false);
    const int more = mpgL3HybridAdd(d, g1, slot);
    written = std::max(written, more);
    s.extent[0][slot] = written;
  }
  mpgL3FreqInvert(d, written);
  d->outL3(d, &d->matrix[0][0], out, 0);
}

// One granule: main data of every channel, stereo, alias reduction, output.
void mpgL3Granule(mpgDecoder* d, uint8_t* out, int gr) {
  mpgL3& s = d->l3;
  const bool mpeg1 = d->setup.id == 1;
  const int slot = mpeg1 ? gr : s.parity;
  for (int ch = 0; ch < d->streamChannels; ++ch) {
    const mpgL3GranuleInfo& g = s.gr[gr][ch];
    const int64_t begin = s.bitPos;
    s.bitPos += g.part23Length;
    // Data that would lie past the main data held is not read: the channel
    // of this granule is silent.
    if (begin + g.part23Length > int64_t(s.fill) * 8) {
      std::memset(s.huff, 0, sizeof s.huff);
      s.nonzero[ch] = 0;
    } else {
      mpgL3Reader r;
      r.start(s.reservoir + begin / 8);
      r.skip(int(begin % 8));
      if (mpeg1)
        mpgL3ScaleFactors1(d, r, gr, ch);
      else
        mpgL3ScaleFactors2(d, r, gr, ch);
      mpgL3Huffman(d, r, g, int(begin % 8) + g.part23Length, ch);
    }
    mpgL3Dequantize(d, gr, ch, slot);
  }
  if (d->streamChannels == 2) mpgL3Stereo(d, gr, slot);
  for (int ch = 0; ch < d->streamChannels; ++ch) mpgL3Antialias(d, s.gr[gr][ch], ch, slot);
  s.output(d, out, gr);
}

template <bool Mpeg1>
mpgFrameResult frameL3(mpgDecoder* d, const uint8_t* frame, size_t available, uint8_t* out) {
  mpgL3& s = d->l3;
  mpgL3Reader r;
  r.start(frame);
  const uint32_t sync = r.get(12);
  if (sync != 0xFFF && (Mpeg1 || sync != 0xFFE)) return {0, 0};
  const int slot = Mpeg1 ? 0 : s.parity;
  const int header = Mpeg1 ? mpgL3SideInfo1(d, r) : mpgL3SideInfo2(d, r, slot);
  if (header < 0) return {0, 0};
  const int frameLength = s.frameBytes + s.padding;
  if (size_t(frameLength) > available) return {0, 0};
  int start = s.fill - s.mainDataBegin;
  if (s.fill > 6692) {
    std::memmove(s.reservoir, s.reservoir + s.fill - s.mainDataBegin, size_t(s.mainDataBegin));
    start = 0;
    s.fill = s.mainDataBegin;
  }
  const int n = frameLength - s.crcBytes - header;
  if (n < 0 || n > mpgRESERVOIR_BYTES || n > mpgRESERVOIR_BYTES - s.fill) return {0, 0};
  std::memcpy(s.reservoir + s.fill, frame + header + s.crcBytes, size_t(n));
  s.fill += n;
  if (start < 0) {
    std::memset(out, s.silence, size_t(d->outBytes));
  } else {
    s.bitPos = 8 * start;
    if (Mpeg1) {
      mpgL3Granule(d, out, 0);
      mpgL3Granule(d, out + s.halfOutBytes, 1);
    } else {
      mpgL3Granule(d, out, slot);
    }
  }
  if (!Mpeg1) s.parity ^= 1;
  return {frameLength, d->outBytes};
}

mpgFrameResult mpgL3Frame1(mpgDecoder* d, const uint8_t* frame, size_t available, uint8_t* out) {
  return frameL3<true>(d, frame, available, out);
}
mpgFrameResult mpgL3Frame2(mpgDecoder* d, const uint8_t* frame, size_t available, uint8_t* out) {
  return frameL3<false>(d, frame, available, out);
}

}  // namespace

const float* const mpgPow43 = buildPow43();

mpgFrameResult mpgDecodeL3(mpgDecoder* d, const uint8_t* frame, size_t available, uint8_t* out) {
  return d->setup.id == 1 ? mpgL3Frame1(d, frame, available, out) : mpgL3Frame2(d, frame, available, out);
}

int mpgInitL3(mpgDecoder* d) {
  mpgL3& s = d->l3;
  const mpgHeader& h = d->setup;
  if (h.layer != 1) return 0;
  const bool mpeg1 = h.id == 1;
  s.start = s.fill = 0;
  s.bitPos = 0;
  s.parity = 0;
  s.frameBytes = d->frameBytes;
  s.mixedLongBands = mpeg1 ? 8 : 6;
  s.granules = mpeg1 ? 2 : 1;
  // Band tables: MPEG-1, MPEG-2, MPEG-2.5 (11.025 and 12 kHz use the
  // 16 kHz bands).
  const bool mpeg25 = h.syncKind == 2 && !mpeg1;
  s.rateIndex = mpeg1 ? h.samplingIndex : mpeg25 ? (h.samplingIndex == 2 ? 6 : 5) : 3 + h.samplingIndex;
  std::memcpy(s.bandLong, mpgBandLong[s.rateIndex], sizeof s.bandLong);
  std::memcpy(s.bandShort, mpgBandShort[s.rateIndex], sizeof s.bandShort);
  const int b = mpeg1 ? 576 : s.bandLong[21];
  const int bShort = mpeg1 ? 192 : s.bandShort[12];
  s.lineLimit = std::min(b + 8, 18 * d->subbands);
  s.longLimit = std::min(b, s.lineLimit);
  s.shortLimit = std::min(3 * bShort, s.lineLimit);
  s.limitSubbands = (s.lineLimit + 17) / 18;
  s.gainOffset = d->streamChannels == 2 && d->selection == 1 ? -4 : 0;
  // MPEG-1 frames hold two granules of output.
  s.halfOutBytes = d->outBytes / 2;
  s.silence = d->eightBit ? 0x80 : 0;
  switch (d->streamChannels == 1 ? 2 : d->selection) {
    case 0: s.output = mpgL3OutputBoth; break;
    case 1: s.output = mpgL3OutputMix; break;
    case 2: s.output = mpgL3OutputFirst; break;
    default: s.output = mpgL3OutputSecond; break;
  }
  mpgL3InitTables(s);
  mpgL3InitIntensity1(s);
  mpgL3InitIntensity2(s);
  mpgL3InitWindows(s);
  mpgL3InitImdct();
  const int level = mpgSimdLevel();
  s.hybridLanes = level >= 2 ? 8 : level == 1 ? 4 : 1;
  std::memset(d->matrix, 0, sizeof d->matrix);
  std::memset(s.extent, 0, sizeof s.extent);
  std::memset(s.scalefac, 0, sizeof s.scalefac);
  std::memset(s.reservoir, 0, sizeof s.reservoir);
  return 1;
}
