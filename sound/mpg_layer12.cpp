// Layer I and II decoding (ISO/IEC 11172-3 clauses 2.4.1.5-6, 2.4.3.2-3;
// ISO/IEC 13818-3 for the lower sampling frequencies): bit allocation with
// the joint-stereo bound, scale factors, samples requantised to the 16-bit
// range, and the frequency limit that skips the bits of the upper subbands.
//
// Entries: with one channel entry e is subband e; with two, entry 2s + c is
// subband s of channel c. Each entry gets a reader code that the sample walk
// follows (see Codes).
#include <cmath>
#include <cstring>

#include "sound/mpg_internal.h"

namespace {

using L12 = mpgDecoder::L12;

// Reader codes per layer: `none` (class 0) and the base classes, then
// both-zero, the joint forms (class + jointBase), end of row, skip to the
// end of row.
struct Codes {
  int bothZero, jointBase, end, skip;
};
constexpr Codes kL1Codes{15, 15, 30, 31};
constexpr Codes kL2Codes{18, 18, 36, 37};

// Layer II quantiser classes 1-17 (Table 3-B.4): steps, bits per code (or
// per grouped codeword) and whether three samples share a codeword.
constexpr int kSteps[18] = {0, 3, 5, 7, 9, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383, 32767, 65535};
constexpr int kBits[18] = {0, 5, 7, 3, 10, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
constexpr bool grouped(int k) { return k == 1 || k == 2 || k == 4; }
// Bits of one granule (three samples) of a class.
constexpr int granuleBits(int k) { return grouped(k) ? kBits[k] : 3 * kBits[k]; }

// The bit reader: unread bits in the low bits of a 32-bit buffer. A refill
// appends the whole bytes that fit (as many as a byte at a time while at
// most 24 bits are held), taken from one 4-byte load.
inline uint32_t mpgGetBits(L12& s, int n) {
  if (s.count < n) {
    uint32_t w;
    std::memcpy(&w, s.ptr, 4);
    w = __builtin_bswap32(w);
    const int k = (32 - s.count) >> 3;  // 2 to 4 bytes (n <= 16, so count <= 15)
    s.buffer = uint32_t(uint64_t(s.buffer) << (8 * k) | w >> (32 - 8 * k));
    s.ptr += k;
    s.count += 8 * k;
  }
  s.count -= n;
  return (s.buffer >> s.count) & ((1u << n) - 1);
}

inline void skipBits(L12& s, int k) {
  if (s.count < k) {
    const int rest = k - s.count;
    s.ptr += rest / 8;
    s.buffer = *s.ptr++;
    s.count = 8 - rest % 8;
  } else {
    s.count -= k;
  }
}

// Header after the sync: padding, the joint-stereo bound, the CRC skipped.
// False for a wrong sync.
bool readHeader(mpgDecoder* d, const uint8_t* frame, int paddingSlot) {
  L12& s = d->l12;
  s.ptr = frame;
  s.buffer = 0;
  s.count = 0;
  if (mpgGetBits(s, 12) != 0xFFF) return false;
  mpgGetBits(s, 3);
  const int protection = int(mpgGetBits(s, 1));
  mpgGetBits(s, 6);
  s.padding = int(mpgGetBits(s, 1)) * paddingSlot;
  mpgGetBits(s, 1);
  const int mode = int(mpgGetBits(s, 2)), ext = int(mpgGetBits(s, 2));
  s.bound = mode == 1 ? 8 * (ext + 1) : mode == 3 ? 32 : 64;
  skipBits(s, protection ? 4 : 20);
  return true;
}

// The allocation walk of both layers. `next(e)` reads the allocation field
// of entry e and gives {allocation, class, factor, skip bits per row or
// granule}; joint pairs above the bound read one field for both entries.
struct Alloc {
  int alloc;
  int cls;
  float factor;
  int bits;
};
template <class Next>
void allocationWalk(L12& s, const Codes& codes, Next next) {
  s.skipBits = 0;
  int counter = s.bound;
  for (int e = 0; e < s.entries;) {
    const Alloc a = next(e);
    if (e >= s.decodeLimit) s.skipBits += a.bits;
    s.alloc[e] = uint8_t(a.alloc);
    s.code[e] = uint8_t(a.cls);
    s.factor[e] = a.factor;
    if (--counter < 0 && e + 1 < s.entries) {
      s.alloc[e + 1] = uint8_t(a.alloc);
      s.factor[e + 1] = a.factor;
      s.code[e] = s.code[e + 1] = uint8_t(a.cls + codes.jointBase);
      e += 2;
    } else {
      e += 1;
    }
  }
  s.code[s.decodeLimit] = uint8_t(codes.skip);
  s.code[s.entries] = uint8_t(codes.end);
}

// One row (Layer I) or one granule of three rows (Layer II) of samples.
// `read(code, e, v)` reads the values of a base code into v[0..n-1].
template <int N, class Read>
void sampleWalk(L12& s, const Codes& codes, const float* factor, float* const* rows, Read read) {
  // A both-zero code on the last entry steps past the end marker: the walk
  // stops there too.
  for (int e = 0; e <= s.entries;) {
    const int code = s.code[e];
    if (code == 0) {
      for (int j = 0; j < N; ++j) rows[j][e] = 0.0f;
      ++e;
    } else if (code < codes.bothZero) {
      int v[3];
      read(code, v);
      for (int j = 0; j < N; ++j) rows[j][e] = float(v[j]) * factor[e];
      ++e;
    } else if (code == codes.bothZero) {
      for (int j = 0; j < N; ++j) rows[j][e] = rows[j][e + 1] = 0.0f;
      e += 2;
    } else if (code < codes.end) {
      int v[3];
      read(code - codes.jointBase, v);
      for (int j = 0; j < N; ++j) {
        rows[j][e] = float(v[j]) * factor[e];
        rows[j][e + 1] = float(v[j]) * factor[e + 1];
      }
      e += 2;
    } else {
      if (code == codes.skip) skipBits(s, s.skipBits);
      return;
    }
  }
}

}  // namespace

void mpgInitTables(mpgDecoder* d) {
  L12& s = d->l12;
  for (int k = 1; k < 18; ++k) s.classFactor[k] = float(2.0 / kSteps[k]);
  for (int i = 0; i < 64; ++i) s.scale[i] = float(std::pow(2.0, -i / 3.0) * 65536.0);
  for (int c = 0; c < 32; ++c)
    for (int j = 0, x = c; j < 3; ++j, x /= 3) s.group3[c][j] = int8_t(x % 3 - 1);
  for (int c = 0; c < 128; ++c)
    for (int j = 0, x = c; j < 3; ++j, x /= 5) s.group5[c][j] = int8_t(x % 5 - 2);
  for (int c = 0; c < 1024; ++c)
    for (int j = 0, x = c; j < 3; ++j, x /= 9) s.group9[c][j] = int16_t(x % 9 - 4);
  s.tablesBuilt = 1;
}

int mpgInitL1(mpgDecoder* d) {
  L12& s = d->l12;
  if (!s.l1TablesBuilt) {
    for (int a = 1; a < 16; ++a) s.l1Step[a] = float(2.0 / ((1 << (a + 1)) - 1));
    s.l1TablesBuilt = 1;
  }
  s.entries = 32 * d->streamChannels;
  s.decodeLimit = d->subbands * d->streamChannels;
  return 1;
}

int mpgInitL2(mpgDecoder* d) {
  L12& s = d->l12;
  const mpgHeader& h = d->setup;
  if (h.samplingIndex == 3 || h.bitrateIndex == 15) return 0;
  int table;
  if (h.id == 0) {
    table = 4;
  } else {
    const int i = h.bitrateIndex;
    if (h.mode == 3 ? (i >= 11) : (i == 1 || i == 2 || i == 3 || i == 5)) return 0;
    const int perChannel = mpgBitrates[0][2][i] / (h.mode == 3 ? 1 : 2);  // kbit/s, 0 for free format
    const int rate = h.samplingIndex;                                   // 0 44.1, 1 48, 2 32 kHz
    if (i == 0)
      table = rate == 1 ? 0 : 1;
    else if (perChannel <= 48)
      table = rate == 2 ? 3 : 2;
    else if (perChannel <= 80)
      table = 0;
    else
      table = rate == 1 ? 0 : 1;
  }
  const mpgL2Table& t = mpgL2Tables[table];
  s.groupCount = t.groupCount;
  for (int g = 0; g < t.groupCount; ++g) {
    s.groups[g] = t.groups[g];
    s.groups[g].count = uint8_t(t.groups[g].count * d->streamChannels);
  }
  const int limit = d->subbands < t.subbands ? d->subbands : t.subbands;
  s.entries = t.subbands * d->streamChannels;
  s.decodeLimit = limit * d->streamChannels;
  return 1;
}

namespace {

// The stages of a frame.
void mpgL1Allocation(L12& s) {
  allocationWalk(s, kL1Codes, [&](int) {
    const int a = int(mpgGetBits(s, 4));
    return Alloc{a, a, s.l1Step[a], a ? a + 1 : 0};
  });
}

void mpgL1ScaleFactors(L12& s) {
  for (int e = 0; e < s.entries; ++e)
    if (s.alloc[e]) s.part[0][e] = s.scale[mpgGetBits(s, 6)] * s.factor[e];
}

void mpgL1Samples(L12& s, float* base) {
  for (int r = 0; r < 12; ++r) {
    float* rows[1] = {base + 64 * r};
    sampleWalk<1>(s, kL1Codes, s.part[0], rows,
                  [&](int a, int* v) { v[0] = int(mpgGetBits(s, a + 1)) - ((1 << a) - 1); });
  }
}

void mpgL2Allocation(L12& s) {
  allocationWalk(s, kL2Codes, [&](int e) {
    int group = 0, end = s.groups[0].count;
    while (e >= end && group + 1 < s.groupCount) end += s.groups[++group].count;
    const mpgL2Group& g = s.groups[group];
    const int k = g.classes[mpgGetBits(s, g.nbal)];
    return Alloc{k, k, s.classFactor[k], k ? granuleBits(k) : 0};
  });
}

void mpgL2ScfSelect(L12& s) {
  for (int e = 0; e < s.entries; ++e) s.scfSelect[e] = s.alloc[e] ? uint8_t(mpgGetBits(s, 2)) : 4;
  s.scfSelect[s.entries] = 5;
}

void mpgL2ScaleFactors(L12& s) {
  for (int e = 0; e < s.entries; ++e) {
    float sf[3];
    switch (s.scfSelect[e]) {
      case 0:
        for (float& x : sf) x = s.scale[mpgGetBits(s, 6)];
        break;
      case 1:
        sf[0] = sf[1] = s.scale[mpgGetBits(s, 6)];
        sf[2] = s.scale[mpgGetBits(s, 6)];
        break;
      case 2:
        sf[0] = sf[1] = sf[2] = s.scale[mpgGetBits(s, 6)];
        break;
      case 3:
        sf[0] = s.scale[mpgGetBits(s, 6)];
        sf[1] = sf[2] = s.scale[mpgGetBits(s, 6)];
        break;
      default:
        continue;
    }
    for (int p = 0; p < 3; ++p) s.part[p][e] = sf[p] * s.factor[e];
  }
}

void mpgL2Samples(L12& s, float* base) {
  for (int p = 0; p < 3; ++p) {
    for (int g = 0; g < 4; ++g) {
      float* rows[3];
      for (int j = 0; j < 3; ++j) rows[j] = base + 64 * (12 * p + 3 * g + j);
      sampleWalk<3>(s, kL2Codes, s.part[p], rows, [&](int k, int* v) {
        if (grouped(k)) {
          const uint32_t c = mpgGetBits(s, kBits[k]);
          for (int j = 0; j < 3; ++j) v[j] = k == 1 ? s.group3[c][j] : k == 2 ? s.group5[c][j] : s.group9[c][j];
        } else {
          const int mid = (kSteps[k] - 1) / 2;
          for (int j = 0; j < 3; ++j) v[j] = int(mpgGetBits(s, kBits[k])) - mid;
        }
      });
    }
  }
}

}  // namespace

namespace {

// A frame: the header, the layer's stages into the sample rows, the output
// routine over `rows` rows. The padding slot is 4 bytes (Layer I) or 1.
mpgFrameResult frameL12(mpgDecoder* d, const uint8_t* frame, size_t available, uint8_t* out, int slot, int rows,
                        void (*stages)(L12& s, float* base)) {
  L12& s = d->l12;
  if (size_t(d->frameBytes) + size_t(slot * (frame[2] >> 1 & 1)) > available) return {0, 0};
  if (!readHeader(d, frame, slot)) return {0, 0};
  float* base = &d->samples[0][0][0];
  stages(s, base);
  d->outL12(d, base, out, rows);
  return {d->frameBytes + s.padding, d->outBytes};
}

void l1Stages(L12& s, float* base) {
  mpgL1Allocation(s);
  mpgL1ScaleFactors(s);
  mpgL1Samples(s, base);
}

void l2Stages(L12& s, float* base) {
  mpgL2Allocation(s);
  mpgL2ScfSelect(s);
  mpgL2ScaleFactors(s);
  mpgL2Samples(s, base);
}

}  // namespace

mpgFrameResult mpgDecodeL1(mpgDecoder* d, const uint8_t* frame, size_t available, uint8_t* out) {
  return frameL12(d, frame, available, out, 4, 12, l1Stages);
}

mpgFrameResult mpgDecodeL2(mpgDecoder* d, const uint8_t* frame, size_t available, uint8_t* out) {
  return frameL12(d, frame, available, out, 1, 36, l2Stages);
}
