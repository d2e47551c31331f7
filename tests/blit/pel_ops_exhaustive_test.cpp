// Every named per-pixel operator against the channel formulas, written here
// on their own: onto 24- and 32-bit pels over every pair of source channel
// and target channel (each of B, G, R sees all 65,536 pairs) at the factors
// 0, 1, 127, 128, 255 and 256; onto the 16-bit forms over every target word
// with a set of source pels that holds the edges of each field. Besides the
// colour, an operator must keep byte 3 (32-bit) or bit 15 (5-5-5 forms) of
// the target, write nothing after the pel and never read the source's
// bit 15 or fourth byte. Under a sanitizer the pairs and words are sampled.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "blit/pel_ops.h"

#if defined(__SANITIZE_ADDRESS__)
#define BLIT_TEST_SAMPLED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BLIT_TEST_SAMPLED 1
#endif
#endif
#ifndef BLIT_TEST_SAMPLED
#define BLIT_TEST_SAMPLED 0
#endif

namespace {

// Stride through the exhaustive ranges: 1 (all) in plain builds.
constexpr int kPairStride = BLIT_TEST_SAMPLED ? 13 : 1;
constexpr int kWordStride = BLIT_TEST_SAMPLED ? 59 : 1;

const int kFactors[] = {0, 1, 127, 128, 255, 256};

enum Form { fRgb, fRgba, f565, f555, f1555 };

struct Op {
  std::string name;
  blit::PelOpFn fn;
  int mode;  // 1 Blend, 4..11, 12 BlendPremul
  Form src, dst;
};

Form formOf(const std::string& f) {
  if (f == "Rgb") return fRgb;
  if (f == "Rgba") return fRgba;
  if (f == "565") return f565;
  if (f == "555") return f555;
  if (f == "1555") return f1555;
  ADD_FAILURE() << "unknown form " << f;
  return fRgb;
}

// pel + mode word + source form + To + target form.
Op parse(const char* full, blit::PelOpFn fn) {
  static const std::pair<const char*, int> words[] = {
      {"BlendPremul", 12}, {"Blend", 1},      {"Modulate4x", 6}, {"Modulate2x", 5}, {"Modulate", 4},
      {"AddSigned2x", 9},  {"AddSigned", 8}, {"AddSmooth", 11}, {"Add", 7},        {"Subtract", 10}};
  Op op{full, fn, 0, fRgb, fRgb};
  std::string n = std::string(full).substr(3);
  for (const auto& [w, m] : words) {
    if (n.rfind(w, 0) == 0) {
      op.mode = m;
      n = n.substr(std::strlen(w));
      break;
    }
  }
  EXPECT_NE(op.mode, 0) << full;
  const size_t to = n.find("To");
  op.src = formOf(n.substr(0, to));
  op.dst = formOf(n.substr(to + 2));
  return op;
}

std::vector<Op> opsOnto(bool rgbTarget) {
  std::vector<Op> out;
  for (int i = 0; i < blit::kPelOpCount; ++i) {
    const Op op = parse(blit::kPelOps[i].name, blit::kPelOps[i].fn);
    if ((op.dst == fRgb) == rgbTarget) out.push_back(op);
  }
  return out;
}

int lo(int v) { return v < 0 ? 0 : v; }
int hi(int v) { return v > 255 ? 255 : v; }

// The new channel from target channel d and source channel s (0..255).
int channel(int mode, int d, int s, int k) {
  switch (mode) {
    case 4: return (d * s) >> 8;
    case 5: return hi((d * s) >> 7);
    case 6: return hi((d * s) >> 6);
    case 7: return hi(d + s);
    case 8: return hi(lo(d + s - 128));
    case 9: return hi(lo(2 * (d + s) - 256));
    case 10: return lo(d - s);
    case 11: return hi(d + (((256 - d) * s) >> 8));
    case 12: return hi(((d * (256 - k)) >> 8) + s);
    case 1: return ((d * (256 - k)) >> 8) + ((s * k) >> 8);
  }
  return -1;
}

// A 16-bit word's fields: blue, green, red and the green width.
struct Fields {
  int b, g, r, gBits;
};
Fields fieldsOf(unsigned w, Form f) {
  if (f == f565) return {int(w & 31), int((w >> 5) & 63), int((w >> 11) & 31), 6};
  return {int(w & 31), int((w >> 5) & 31), int((w >> 10) & 31), 5};
}

// The source colour widened into channels B, G, R.
void sourceChannels(const uint8_t* s, Form f, int out[3]) {
  if (f == fRgb || f == fRgba) {
    out[0] = s[0], out[1] = s[1], out[2] = s[2];
    return;
  }
  const Fields x = fieldsOf(unsigned(s[0] | s[1] << 8), f);
  out[0] = x.b << 3;
  out[1] = x.g << (8 - x.gBits);
  out[2] = x.r << 3;
}

// The expected target word of a 16-bit operator.
uint16_t expected16(const Op& op, unsigned old, const uint8_t* s, int k) {
  const Fields d = fieldsOf(old, op.dst);
  const unsigned keep = op.dst == f565 ? 0u : (old & 0x8000u);
  int b, g, r;
  if (op.mode == 1) {
    // On the fields, the source brought to the target's widths.
    int sb, sg, sr;
    if (op.src == fRgb || op.src == fRgba) {
      sb = s[0] >> 3, sg = s[1] >> (8 - d.gBits), sr = s[2] >> 3;
    } else {
      const Fields x = fieldsOf(unsigned(s[0] | s[1] << 8), op.src);
      sb = x.b, sr = x.r;
      sg = x.gBits == d.gBits ? x.g : x.gBits > d.gBits ? x.g >> 1 : x.g << 1;
    }
    b = channel(1, d.b, sb, k), g = channel(1, d.g, sg, k), r = channel(1, d.r, sr, k);
  } else {
    int sc[3];
    sourceChannels(s, op.src, sc);
    const int gs = 8 - d.gBits;
    b = channel(op.mode, d.b << 3, sc[0], k) >> 3;
    g = channel(op.mode, d.g << gs, sc[1], k) >> gs;
    r = channel(op.mode, d.r << 3, sc[2], k) >> 3;
  }
  if (op.dst == f565) return uint16_t(r << 11 | g << 5 | b);
  return uint16_t(keep | unsigned(r << 10 | g << 5 | b));
}

// Source pels onto the 16-bit forms: the edges of every field, with and
// without bit 15 (or the fourth byte), and a few mixed ones.
std::vector<std::vector<uint8_t>> sourceSet(Form f) {
  std::vector<std::vector<uint8_t>> out;
  if (f == fRgb || f == fRgba) {
    const uint8_t cols[][3] = {{0, 0, 0},       {255, 255, 255}, {7, 3, 7},     {8, 4, 8},
                               {248, 252, 248}, {128, 127, 1},   {1, 128, 254}, {200, 100, 20},
                               {31, 63, 127},   {64, 192, 32},   {3, 250, 129}, {255, 0, 255}};
    int i = 0;
    for (const auto& c : cols) out.push_back({c[0], c[1], c[2], uint8_t(i++ * 37)});
  } else {
    const uint16_t words[] = {0x0000, 0xFFFF, 0x7FFF, 0x8000, 0x001F, 0x03E0,
                              0x07E0, 0x7C00, 0xF800, 0x8421, 0x5AA5, 0xC631};
    for (uint16_t w : words) out.push_back({uint8_t(w), uint8_t(w >> 8), 0xC3, 0x3C});
  }
  return out;
}

const char* const kGuard = "\x5A\xC3\x96\x69";

}  // namespace

// Onto 24- and 32-bit pels: B sees (d, s), G (s, d) and R (255 - d, s ^ 0x5A)
// for every pair, so each channel runs through every pair. A 16-bit source
// has fewer channel values: each channel sees every target value under
// every field value, with bit 15 set and clear.
TEST(PelOpsExhaustive, OntoRgbEveryChannelPair) {
  const std::vector<Op> ops = opsOnto(true);
  ASSERT_EQ(ops.size(), 34u);
  for (const Op& op : ops) {
    SCOPED_TRACE(op.name);
    const bool wide = op.src == fRgb || op.src == fRgba;
    bool failed = false;
    for (int k : kFactors) {
      for (int pair = 0; pair < 65536 && !failed; pair += kPairStride) {
        const int d = pair & 255, s = pair >> 8;
        const int g = wide ? s : d ^ 0x33;  // target G
        uint8_t t[8] = {uint8_t(d), uint8_t(g), uint8_t(255 - d), uint8_t(pair * 7), 0, 0, 0, 0};
        std::memcpy(t + 4, kGuard, 4);
        uint8_t src[4];
        int want[3];
        if (wide) {
          src[0] = uint8_t(s), src[1] = uint8_t(d), src[2] = uint8_t(s ^ 0x5A), src[3] = uint8_t(pair * 13);
          want[0] = channel(op.mode, d, s, k);
          want[1] = channel(op.mode, s, d, k);
          want[2] = channel(op.mode, 255 - d, s ^ 0x5A, k);
        } else {
          const int f = s & 63, top = (s >> 6) & 1;
          const unsigned w = op.src == f565
                                 ? unsigned((f & 31) << 11 | f << 5 | ((f * 7) & 31))
                                 : unsigned(top << 15 | (f & 31) << 10 | (f & 31) << 5 | ((f * 7) & 31));
          src[0] = uint8_t(w), src[1] = uint8_t(w >> 8), src[2] = 0xE7, src[3] = 0x7E;
          int sc[3];
          sourceChannels(src, op.src, sc);
          want[0] = channel(op.mode, d, sc[0], k);
          want[1] = channel(op.mode, g, sc[1], k);
          want[2] = channel(op.mode, 255 - d, sc[2], k);
        }
        const uint8_t before3 = t[3];
        uint8_t srcCopy[4];
        std::memcpy(srcCopy, src, 4);
        op.fn(t, src, k);
        if (t[0] != want[0] || t[1] != want[1] || t[2] != want[2] || t[3] != before3 ||
            std::memcmp(t + 4, kGuard, 4) != 0 || std::memcmp(src, srcCopy, 4) != 0) {
          ADD_FAILURE() << "d " << d << " s " << s << " k " << k << ": got " << int(t[0]) << "," << int(t[1]) << ","
                        << int(t[2]) << "," << int(t[3]) << " want " << want[0] << "," << want[1] << "," << want[2]
                        << "," << int(before3);
          failed = true;
        }
      }
    }
  }
}

// Onto 16-bit words: every target word under each source of the set; the
// factor operators at every factor of the list, the others with the factor
// going round the list (it must not matter).
TEST(PelOpsExhaustive, OntoSixteenBitEveryTargetWord) {
  const std::vector<Op> ops = opsOnto(false);
  ASSERT_EQ(ops.size(), 118u);
  for (const Op& op : ops) {
    SCOPED_TRACE(op.name);
    const bool factor = op.mode == 1 || op.mode == 12;
    const auto sources = sourceSet(op.src);
    bool failed = false;
    for (const auto& s : sources) {
      for (int ki = 0; ki < (factor ? 6 : 1) && !failed; ++ki) {
        for (int word = 0; word < 65536 && !failed; word += kWordStride) {
          const int k = factor ? kFactors[ki] : kFactors[word % 6];
          uint8_t t[6] = {uint8_t(word), uint8_t(word >> 8), 0, 0, 0, 0};
          std::memcpy(t + 2, kGuard, 4);
          uint8_t src[4];
          std::memcpy(src, s.data(), 4);
          const uint16_t want = expected16(op, unsigned(word), src, k);
          op.fn(t, src, k);
          const unsigned got = unsigned(t[0] | t[1] << 8);
          if (got != want || std::memcmp(t + 2, kGuard, 4) != 0 || std::memcmp(src, s.data(), 4) != 0) {
            ADD_FAILURE() << std::hex << "target 0x" << word << " source 0x" << int(s[0] | s[1] << 8) << " / "
                          << int(s[0]) << "," << int(s[1]) << "," << int(s[2]) << std::dec << " k " << k
                          << ": got 0x" << std::hex << got << " want 0x" << want;
            failed = true;
          }
        }
      }
    }
  }
}
