// Layer III main data of one granule and channel: scale factors (MPEG-1,
// and MPEG-2 with the intensity-stereo scale factors of the right channel),
// the big-values regions through the Huffman tables, and the count1 region.
#include <algorithm>
#include <cstring>

#include "sound/mpg_l3.h"

namespace {

const uint8_t kSlen[2][16] = {{0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4},
                              {0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3}};

// ISO/IEC 13818-3: scale factors per slen group by case and block kind
// (long, short, mixed).
const uint8_t kSfbCounts[6][3][4] = {
    {{6, 5, 5, 5}, {9, 9, 9, 9}, {6, 9, 9, 9}},     {{6, 5, 7, 3}, {9, 9, 12, 6}, {6, 9, 12, 6}},
    {{11, 10, 0, 0}, {18, 18, 0, 0}, {15, 18, 0, 0}}, {{7, 7, 7, 0}, {12, 12, 12, 0}, {6, 15, 12, 0}},
    {{6, 6, 6, 3}, {12, 9, 9, 6}, {6, 12, 9, 6}},   {{8, 8, 5, 0}, {15, 12, 9, 0}, {6, 18, 9, 0}}};

inline int shortSlot(int band, int window) { return 23 + 13 * window + band; }

}  // namespace

int mpgL3ScaleFactors1(mpgDecoder* d, mpgL3Reader& r, int gr, int ch) {
  mpgL3& s = d->l3;
  const mpgL3GranuleInfo& g = s.gr[gr][ch];
  uint8_t* sf = s.scalefac[gr][ch];
  const int slen1 = kSlen[0][g.scalefacCompress], slen2 = kSlen[1][g.scalefacCompress];
  if (g.blockType == 2) {
    int band = 0;
    if (g.mixedBlock) {
      for (int b = 0; b < 8; ++b) sf[b] = uint8_t(r.get(slen1));
      band = 3;
    }
    for (; band < 12; ++band)
      for (int w = 0; w < 3; ++w) sf[shortSlot(band, w)] = uint8_t(r.get(band < 6 ? slen1 : slen2));
    for (int w = 0; w < 3; ++w) sf[shortSlot(12, w)] = 0;
  } else {
    static const int kGroups[5] = {0, 6, 11, 16, 21};
    for (int k = 0; k < 4; ++k) {
      const bool copy = gr == 1 && (s.scfsi[ch] & (8 >> k));
      for (int b = kGroups[k]; b < kGroups[k + 1]; ++b)
        sf[b] = copy ? s.scalefac[0][ch][b] : uint8_t(r.get(b < 11 ? slen1 : slen2));
    }
    sf[21] = sf[22] = 0;
  }
  return 0;
}

int mpgL3ScaleFactors2(mpgDecoder* d, mpgL3Reader& r, int gr, int ch) {
  mpgL3& s = d->l3;
  mpgL3GranuleInfo& g = s.gr[gr][ch];
  uint8_t* sf = s.scalefac[gr][ch];
  int slen[4] = {0, 0, 0, 0}, table;
  const bool intensityRight = s.intensity && ch == 1;
  int sfc = g.scalefacCompress;
  g.preflag = 0;
  if (!intensityRight) {
    if (sfc < 400) {
      slen[0] = (sfc >> 4) / 5, slen[1] = (sfc >> 4) % 5, slen[2] = (sfc & 15) >> 2, slen[3] = sfc & 3;
      table = 0;
    } else if (sfc < 500) {
      sfc -= 400;
      slen[0] = (sfc >> 2) / 5, slen[1] = (sfc >> 2) % 5, slen[2] = sfc & 3;
      table = 1;
    } else {
      sfc -= 500;
      slen[0] = sfc / 3, slen[1] = sfc % 3;
      g.preflag = 1;
      table = 2;
    }
  } else {
    s.isScale = sfc & 1;
    const int isc = sfc >> 1;
    if (isc < 180) {
      slen[0] = isc / 36, slen[1] = (isc % 36) / 6, slen[2] = (isc % 36) % 6;
      table = 3;
    } else if (isc < 244) {
      const int x = isc - 180;
      slen[0] = (x % 64) >> 4, slen[1] = (x % 16) >> 2, slen[2] = x % 4;
      table = 4;
    } else {
      const int x = isc - 244;
      slen[0] = x / 3, slen[1] = x % 3;
      table = 5;
    }
  }
  const int kind = g.blockType == 2 ? (g.mixedBlock ? 2 : 1) : 0;
  // The scale-factor slots in the order of the bitstream.
  int order[39], n = 0;
  if (kind == 0) {
    for (int b = 0; b < 21; ++b) order[n++] = b;
  } else {
    int band = 0;
    if (kind == 2) {
      for (int b = 0; b < 6; ++b) order[n++] = b;
      band = 3;
    }
    for (; band < 12; ++band)
      for (int w = 0; w < 3; ++w) order[n++] = shortSlot(band, w);
  }
  std::memset(sf, 0, 62);
  int at = 0;
  for (int i = 0; i < 4; ++i) {
    const int count = kSfbCounts[table][kind][i];
    for (int j = 0; j < count && at < n; ++j, ++at) {
      sf[order[at]] = uint8_t(r.get(slen[i]));
      if (intensityRight) s.isIllegal[order[at]] = uint8_t((1 << slen[i]) - 1);
    }
  }
  return 0;
}

namespace {

// |v|^(4/3) with the sign of v (the decoder's power rule).
inline float powered(int v, uint64_t negative) {
  uint32_t bits;
  std::memcpy(&bits, &mpgPow43[v], 4);
  bits |= uint32_t(negative) << 31;
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// The four values of a count1 entry's value field (2 bits per value:
// nonzero | negative << 1), each 0 or +-1 (|1|^(4/3) = 1).
struct QuadValues {
  alignas(16) float v[256][4];
  QuadValues() {
    for (int f = 0; f < 256; ++f)
      for (int k = 0; k < 4; ++k) {
        const int bits = f >> (2 * k) & 3;
        v[f][k] = bits & 1 ? (bits & 2 ? -1.0f : 1.0f) : 0.0f;
      }
  }
  const float* operator[](uint32_t f) const { return v[f]; }
};
const QuadValues kQuadValues;

// The count1 region from line `from`: quadruples with table A or B while
// bits of part2_3_length remain, up to the line limit. Returns the nonzero
// bound: `from` plus the lines up to the last quadruple with a value.
int mpgL3Count1(mpgL3Reader& r, const mpgL3GranuleInfo& g, float* q, int from, int limit, int64_t part3End) {
  const mpgQuadTable& t = mpgHuffQuads[g.count1Table];
  const int64_t need = g.count1Table ? 4 : 1;
  int nonzero = from;
  for (int i = from; i < limit; i += 4) {
    if (part3End - r.position() < need) break;
    // One refill covers the code (at most 6 bits) and the four signs, one
    // lookup decodes them all.
    r.refill();
    const uint32_t e = t.lut[r.buffer >> (64 - t.bits)];
    const int used = int(e & 15);
    r.buffer <<= used;
    r.count -= used;
    const float* v = kQuadValues[e >> 4 & 0xFF];
    // A quadruple that ran past part2_3_length counts as zeros.
    if (part3End - r.position() < 0) {
      q[i] = q[i + 1] = q[i + 2] = q[i + 3] = 0.0f;
      break;
    }
    std::memcpy(q + i, v, 4 * sizeof(float));
    if (e & 0x500)
      nonzero = i + 4;
    else if (e & 0x50)
      nonzero = i + 2;
  }
  return nonzero;
}

// The pairs of one region with table `t` (linbits when the table has
// them), lines i to end; returns the line reached. Every pair takes one
// refill: its code (at most 19 bits), linbits (2 x 13) and signs fit the
// 56 bits that a refill guarantees.
template <bool Linbits>
int pairs(mpgL3Reader& r, const mpgHuffTable& t, float* q, int i, int end, int64_t hardEnd) {
  const int linbits = t.linbits;
  for (; i < end; i += 2) {
    if (r.position() > hardEnd) break;
    r.refill();
    uint64_t buf = r.buffer;
    int used = 0;
    int width = t.firstBits;
    uint32_t e = t.tree[buf >> (64 - width)];
    while (e & 0x8000) {
      buf <<= width;
      used += width;
      width = int(e >> 12 & 7) + 1;
      e = t.tree[(e & 0xFFF) + (buf >> (64 - width))];
    }
    const int len = int(e & 15);
    buf <<= len;
    used += len;
    // A value: its linbits when it is 15 (tables with linbits), then its
    // sign bit when it is not 0.
    auto value = [&](int v) {
      if constexpr (Linbits) {
        if (v == 15) {
          v += int(buf >> (64 - linbits));
          buf <<= linbits;
          used += linbits;
        }
      }
      const uint64_t nonzero = v != 0, negative = buf >> 63 & nonzero;
      buf <<= nonzero;
      used += int(nonzero);
      return powered(v, negative);
    };
    q[i] = value(int(e >> 8 & 15));
    q[i + 1] = value(int(e >> 4 & 15));
    r.buffer = buf;
    r.count -= used;
  }
  return i;
}

}  // namespace

void mpgL3Huffman(mpgDecoder* d, mpgL3Reader& reader, const mpgL3GranuleInfo& g, int64_t part3End, int ch) {
  mpgL3& s = d->l3;
  mpgL3Reader r = reader;  // a local copy stays in registers
  float* q = s.huff;
  const int L = s.lineLimit;
  // The end limit is the byte that holds bit part3End + 39: the data has
  // overrun once the next bit to read lies past that byte.
  const int64_t hardEnd = ((part3End + 39) >> 3 << 3) + 7;
  // Region ends, capped at the line limit and the big-values end.
  const int bigEnd = std::min(2 * g.bigValues, L);
  const int b1 = std::min(g.region0Count + 1, 22), b2 = std::min(g.region0Count + g.region1Count + 2, 22);
  int ends[3] = {std::min<int>(s.bandLong[b1], bigEnd), std::min<int>(s.bandLong[b2], bigEnd), bigEnd};
  if (ends[1] < ends[0]) ends[1] = ends[0];
  int i = 0;
  for (int region = 0; region < 3; ++region) {
    const mpgHuffTable& t = mpgHuffPairs[g.tableSelect[region]];
    if (!t.tree) {
      for (; i < ends[region]; ++i) q[i] = 0.0f;
      continue;
    }
    i = t.linbits ? pairs<true>(r, t, q, i, ends[region], hardEnd) : pairs<false>(r, t, q, i, ends[region], hardEnd);
    if (i < ends[region]) break;
  }
  int nonzero = i >= bigEnd ? mpgL3Count1(r, g, q, bigEnd, L, part3End) : i;
  const int cap = g.blockType == 2 ? s.shortLimit : s.longLimit;
  if (nonzero > cap) nonzero = cap;
  if (r.position() > hardEnd) nonzero = 0;
  std::memset(q + nonzero, 0, sizeof(float) * size_t(576 - nonzero));
  s.nonzero[ch] = nonzero;
  reader = r;
}
