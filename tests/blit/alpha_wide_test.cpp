// The piece functions the alpha-run walks are made of (wide steps of
// blit/alpha_wide.h and alpha_wide_avx2.h, scaled segments of
// blit/alpha_scaled.h) against the scalar steps they stand in for, at every
// instruction-set level the processor runs: every alpha with every pair of
// source channel and target channel (8-bit channels and 5- and 6-bit
// fields), every 16-bit colour word, random pieces of every length from 1
// to 70 (below, at and around each block size) at unaligned addresses with
// guard pels on both sides, and scaled segments at several steps.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "blit/alpha_levels.h"
#include "blit/alpha_steps.h"

namespace {

using blit::AlphaGroup;
using blit::AlphaPieces;
using namespace blit::alpha;

constexpr AlphaGroup kGroups[] = {AlphaGroup::Copy, AlphaGroup::Add, AlphaGroup::Alpha, AlphaGroup::AlphaK};
constexpr int kColorKinds[] = {1, 2, 4, 5};

// The scalar steps of one cell over n pels, unscaled and scaled: the
// reference.
struct Reference {
  void (*opaque)(uint8_t* d, const uint8_t* s, int64_t n, int k);
  void (*translucent)(uint8_t* d, const uint8_t* s, const uint8_t* a, int64_t n, int k);
  void (*opaqueScaled)(uint8_t* d, const uint8_t* s, int64_t m, uint64_t f, uint64_t step, int k);
  void (*translucentScaled)(uint8_t* d, const uint8_t* s, const uint8_t* a, int64_t m, uint64_t f, uint64_t step,
                            int k);
};

template <class D, int Kind, AlphaGroup G, bool Premul>
Reference MakeReference() {
  using St = Step<D, Kind, G, Premul>;
  constexpr int DB = D::bytes, SB = Src<Kind>::bytes;
  return {[](uint8_t* d, const uint8_t* s, int64_t n, int k) {
            for (int64_t i = 0; i < n; ++i) St::opaque(d + i * DB, s + i * SB, k);
          },
          [](uint8_t* d, const uint8_t* s, const uint8_t* a, int64_t n, int k) {
            for (int64_t i = 0; i < n; ++i) St::translucent(d + i * DB, s + i * SB, a[i], k);
          },
          [](uint8_t* d, const uint8_t* s, int64_t m, uint64_t f, uint64_t step, int k) {
            for (int64_t j = 0; j < m; ++j) St::opaque(d + j * DB, s + ((f + j * step) >> 16) * SB, k);
          },
          [](uint8_t* d, const uint8_t* s, const uint8_t* a, int64_t m, uint64_t f, uint64_t step, int k) {
            for (int64_t j = 0; j < m; ++j) {
              const uint64_t u = (f + j * step) >> 16;
              St::translucent(d + j * DB, s + u * SB, a[u], k);
            }
          }};
}

struct Cell {
  std::string name;
  int targetKind, colorKind;
  AlphaGroup group;
  bool premul;
  int targetBytes, colorBytes;
  Reference ref;
};

template <class D, int Kind, AlphaGroup G, bool Premul>
void AddCell(std::vector<Cell>& cells, int targetKind, const char* target) {
  static const char* const groupNames[] = {"Copy", "Add", "Alpha", "AlphaK"};
  cells.push_back({std::string(target) + " kind " + std::to_string(Kind) + " " + groupNames[int(G)] +
                       (Premul ? " premultiplied" : ""),
                   targetKind, Kind, G, Premul, D::bytes, Src<Kind>::bytes, MakeReference<D, Kind, G, Premul>()});
}
template <class D, int Kind, AlphaGroup G>
void AddForms(std::vector<Cell>& cells, int targetKind, const char* target) {
  AddCell<D, Kind, G, false>(cells, targetKind, target);
  AddCell<D, Kind, G, true>(cells, targetKind, target);
}
template <class D, int Kind>
void AddGroups(std::vector<Cell>& cells, int targetKind, const char* target) {
  AddForms<D, Kind, AlphaGroup::Copy>(cells, targetKind, target);
  AddForms<D, Kind, AlphaGroup::Add>(cells, targetKind, target);
  AddForms<D, Kind, AlphaGroup::Alpha>(cells, targetKind, target);
  AddForms<D, Kind, AlphaGroup::AlphaK>(cells, targetKind, target);
}
template <class D>
void AddTarget(std::vector<Cell>& cells, int targetKind, const char* target) {
  AddGroups<D, 1>(cells, targetKind, target);
  AddGroups<D, 2>(cells, targetKind, target);
  AddGroups<D, 4>(cells, targetKind, target);
  AddGroups<D, 5>(cells, targetKind, target);
}

// Every cell of the grid.
const std::vector<Cell>& Cells() {
  static const std::vector<Cell> cells = [] {
    std::vector<Cell> out;
    AddTarget<D24>(out, pel_FMT_R8G8B8, "R8G8B8");
    AddTarget<D32>(out, pel_FMT_X8R8G8B8, "X8R8G8B8");
    AddTarget<D32A>(out, pel_FMT_A8R8G8B8, "A8R8G8B8");
    AddTarget<D565>(out, pel_FMT_R5G6B5, "R5G6B5");
    AddTarget<D555>(out, pel_FMT_X1R5G5B5, "X1R5G5B5");
    AddTarget<D1555>(out, pel_FMT_A1R5G5B5, "A1R5G5B5");
    return out;
  }();
  return cells;
}

const Cell& FindCell(int targetKind, int colorKind, AlphaGroup group, bool premul) {
  for (const Cell& c : Cells())
    if (c.targetKind == targetKind && c.colorKind == colorKind && c.group == group && c.premul == premul) return c;
  throw std::logic_error("no such cell");
}

std::vector<int> Levels() {
  std::vector<int> levels;
  for (int level = 1; level <= blit::alphaSimdLevelMax(); ++level) levels.push_back(level);
  return levels;
}

// First pel where two target buffers differ, or -1.
int64_t FirstDiff(const std::vector<uint8_t>& x, const std::vector<uint8_t>& y, int bytes) {
  for (size_t i = 0; i < x.size(); ++i)
    if (x[i] != y[i]) return int64_t(i) / bytes;
  return -1;
}

TEST(AlphaWide, EveryLevelHasItsPieces) {
  EXPECT_GE(blit::alphaSimdLevelMax(), 1);
  for (int level : Levels()) {
    int wide = 0;
    for (const Cell& c : Cells()) {
      const AlphaPieces* p = blit::alphaPieces(level, c.targetKind, c.colorKind, c.group, c.premul);
      if (level == 1) ASSERT_NE(p, nullptr) << c.name;
      if (p) wide += p->wideOpaque + p->wideTranslucent;
    }
#if defined(__SSE2__)
    EXPECT_GT(wide, 0) << "level " << level;
#endif
  }
  EXPECT_EQ(blit::alphaPieces(0, pel_FMT_X8R8G8B8, 1, AlphaGroup::Alpha, false), nullptr);
  EXPECT_EQ(blit::alphaPieces(1, pel_FMT_X8R8G8B8, 3, AlphaGroup::Alpha, false), nullptr);
}

// One long translucent piece through every level's piece function beside
// the scalar steps, for each alpha 0..255.
void EveryAlpha(const Cell& cell, const std::vector<uint8_t>& src, const std::vector<uint8_t>& init, int64_t n) {
  std::vector<uint8_t> alpha(static_cast<size_t>(n));
  for (int a = 0; a < 256; ++a) {
    std::fill(alpha.begin(), alpha.end(), uint8_t(a));
    std::vector<uint8_t> slow = init;
    cell.ref.translucent(slow.data(), src.data(), alpha.data(), n, 0);
    for (int level : Levels()) {
      const AlphaPieces* p = blit::alphaPieces(level, cell.targetKind, cell.colorKind, cell.group, cell.premul);
      ASSERT_NE(p, nullptr);
      std::vector<uint8_t> fast = init;
      p->translucent(fast.data(), src.data(), alpha.data(), n, 0);
      ASSERT_EQ(FirstDiff(fast, slow, cell.targetBytes), -1) << cell.name << ", level " << level << ", alpha " << a;
    }
  }
}

constexpr int kPairs = 65536;

// Straight Alpha onto X8R8G8B8 from 3- and 4-byte colours: for each alpha,
// pel i pairs source and target channels so that every (s, d) of 0..255
// occurs in each of B, G and R (the channels differ within a pel, so a
// mix-up of channels or pels shows); byte 3 of the target and of a 4-byte
// colour varies, and the target's must stay.
TEST(AlphaWide, TranslucentOnto32EveryAlphaAndChannelPair) {
  for (int kind : {1, 2}) {
    const int sb = kind == 1 ? 3 : 4;
    std::vector<uint8_t> src(size_t(kPairs) * sb), init(size_t(kPairs) * 4);
    for (int i = 0; i < kPairs; ++i) {
      const int lo = i & 255, hi = i >> 8;
      src[i * sb + 0] = uint8_t(lo), src[i * sb + 1] = uint8_t(hi), src[i * sb + 2] = uint8_t(lo ^ 0x5A);
      if (sb == 4) src[i * sb + 3] = uint8_t(i * 13);
      init[i * 4 + 0] = uint8_t(hi), init[i * 4 + 1] = uint8_t(lo), init[i * 4 + 2] = uint8_t(hi ^ 0xA5);
      init[i * 4 + 3] = uint8_t(i * 7);
    }
    EveryAlpha(FindCell(pel_FMT_X8R8G8B8, kind, AlphaGroup::Alpha, false), src, init, kPairs);
  }
}

// Straight Alpha onto 16-bit words from 3- and 4-byte colours: for each
// alpha, pel i pairs a source byte (i & 255, recoded per channel) with a
// target field (i >> 8, 0..63, cut to the field), so every (source byte,
// target field) pair occurs in each of blue, green and red; bit 15 varies.
template <class D>
void TranslucentOntoWordsEveryPair(int targetKind) {
  constexpr int kCount = 256 * 64;
  for (int kind : {1, 2}) {
    const int sb = kind == 1 ? 3 : 4;
    std::vector<uint8_t> src(size_t(kCount) * sb), init(size_t(kCount) * 2);
    for (int i = 0; i < kCount; ++i) {
      const int lo = i & 255, hi = i >> 8;
      src[i * sb + 0] = uint8_t(lo), src[i * sb + 1] = uint8_t(lo ^ 0x3C), src[i * sb + 2] = uint8_t(lo ^ 0x5A);
      if (sb == 4) src[i * sb + 3] = uint8_t(i * 13);
      const unsigned w = unsigned(hi & 31) | unsigned((hi ^ 0x2A) & D::gMask) << 5 |
                         unsigned((hi & 31) ^ 0x15) << D::rShift | unsigned(lo & 1) << 15;
      blit::st16(&init[size_t(i) * 2], uint16_t(w));
    }
    EveryAlpha(FindCell(targetKind, kind, AlphaGroup::Alpha, false), src, init, kCount);
  }
}
TEST(AlphaWide, TranslucentOnto565EveryAlphaAndFieldPair) { TranslucentOntoWordsEveryPair<D565>(pel_FMT_R5G6B5); }
TEST(AlphaWide, TranslucentOnto555EveryAlphaAndFieldPair) { TranslucentOntoWordsEveryPair<D555>(pel_FMT_X1R5G5B5); }

// Every colour pel of a 16-bit kind (all 65536 words, bit 15 included) and
// random 3- and 4-byte colours (byte 3 included), with the alphas cycling
// through 0..255 over random targets, opaque and translucent, straight
// and premultiplied, Copy and Alpha.
void EveryColour(int targetKind, int kind, uint32_t seed) {
  const Cell& probe = FindCell(targetKind, kind, AlphaGroup::Alpha, false);
  SCOPED_TRACE(probe.name);
  std::mt19937 rng(seed);
  const int sb = probe.colorBytes;
  std::vector<uint8_t> src(size_t(kPairs) * sb), alpha(kPairs), init(size_t(kPairs) * probe.targetBytes);
  for (int i = 0; i < kPairs; ++i) {
    if (sb == 2) blit::st16(&src[size_t(i) * 2], uint16_t(i));
    else
      for (int c = 0; c < sb; ++c) src[size_t(i) * sb + c] = uint8_t(rng());
    alpha[i] = uint8_t(i * 37 + (i >> 8));
  }
  for (auto& b : init) b = uint8_t(rng());
  for (int level : Levels())
    for (AlphaGroup g : {AlphaGroup::Alpha, AlphaGroup::Copy})
      for (bool premul : {false, true}) {
        const Cell& cell = FindCell(targetKind, kind, g, premul);
        const AlphaPieces* p = blit::alphaPieces(level, targetKind, kind, g, premul);
        ASSERT_NE(p, nullptr);
        std::vector<uint8_t> fast = init, slow = init;
        if (!premul) {  // premultiplied colours above their alpha are not the encoder's
          p->translucent(fast.data(), src.data(), alpha.data(), kPairs, 0);
          cell.ref.translucent(slow.data(), src.data(), alpha.data(), kPairs, 0);
          EXPECT_EQ(FirstDiff(fast, slow, cell.targetBytes), -1) << cell.name << ", level " << level << ", translucent";
        }
        fast = init, slow = init;
        p->opaque(fast.data(), src.data(), kPairs, 0);
        cell.ref.opaque(slow.data(), src.data(), kPairs, 0);
        EXPECT_EQ(FirstDiff(fast, slow, cell.targetBytes), -1) << cell.name << ", level " << level << ", opaque";
      }
}
void EveryColourOnto(int targetKind, uint32_t seed) {
  for (int s = 0; s < 4; ++s) EveryColour(targetKind, kColorKinds[s], seed + s);
}
TEST(AlphaWide, EveryColourKindOnto32) { EveryColourOnto(pel_FMT_X8R8G8B8, 11); }
TEST(AlphaWide, EveryColourKindOnto565) { EveryColourOnto(pel_FMT_R5G6B5, 12); }
TEST(AlphaWide, EveryColourKindOnto555) { EveryColourOnto(pel_FMT_X1R5G5B5, 13); }

// Random colours of an encoded image of a cell: premultiplied translucent
// colours no larger than their alpha allows (q = s * a >> 8), as the
// encoder makes them.
void RandomColours(std::mt19937& rng, const Cell& cell, std::vector<uint8_t>& src, const std::vector<uint8_t>& alpha,
                   bool translucent) {
  for (auto& b : src) b = uint8_t(rng());
  if (!cell.premul || !translucent) return;
  const size_t n = src.size() / cell.colorBytes;
  for (size_t i = 0; i < n; ++i) {
    const int a = 255 - alpha[i % alpha.size()];
    uint8_t* c = &src[i * cell.colorBytes];
    if (cell.colorBytes >= 3) {
      for (int ch = 0; ch < 3; ++ch) c[ch] = uint8_t((c[ch] * a) >> 8);
    } else {
      const unsigned w = blit::ld16(c);
      const bool g6 = cell.colorKind == 4;
      const unsigned b = ((((w & 31) << 3) * a) >> 8) >> 3;
      const unsigned g = g6 ? (((((w >> 5) & 63) << 2) * a) >> 8) >> 2 : (((((w >> 5) & 31) << 3) * a) >> 8) >> 3;
      const unsigned r = g6 ? (((((w >> 11) & 31) << 3) * a) >> 8) >> 3 : (((((w >> 10) & 31) << 3) * a) >> 8) >> 3;
      blit::st16(c, uint16_t(b | g << 5 | r << (g6 ? 11 : 10)));
    }
  }
}

// Runs body(cell, pieces, k) for every cell at every level that has
// pieces of its own, k a random factor for the AlphaK cells; stops at the
// first fatal failure.
template <class Body>
void EveryCellAtEveryLevel(std::mt19937& rng, Body body) {
  for (int level : Levels())
    for (const Cell& cell : Cells()) {
      const AlphaPieces* p = blit::alphaPieces(level, cell.targetKind, cell.colorKind, cell.group, cell.premul);
      if (!p) continue;
      SCOPED_TRACE(cell.name + ", level " + std::to_string(level));
      body(cell, p, cell.group == AlphaGroup::AlphaK ? int(rng() % 257) : 0);
      if (::testing::Test::HasFatalFailure()) return;
    }
}

// Random pieces of every length 1..70 (the walk never hands on an empty
// one), at every level and for every cell: the piece functions equal the
// scalar steps, read only the piece's colours and alphas (exact-size
// buffers, so the sanitizer build sees any read past them), and leave the
// guard pels before and after the piece alone (the comparison spans them;
// the scalar steps never touch them). Target and colours start at
// addresses of every remainder modulo 4.
TEST(AlphaWide, RandomPiecesEqualTheScalarSteps) {
  constexpr int kGuardPels = 9, kMaxLength = 70;
  std::mt19937 rng(2024);
  EveryCellAtEveryLevel(rng, [&](const Cell& cell, const AlphaPieces* p, int k) {
    for (int n = 1; n <= kMaxLength; ++n)
      for (int rep = 0; rep < 3; ++rep) {
        const int shift = (n + rep) % 4;
        std::vector<uint8_t> alpha(static_cast<size_t>(n));
        for (auto& b : alpha) b = uint8_t(1 + rng() % 254);  // as the encoder writes them
        if (rep == 2) alpha[rng() % n] = uint8_t(rng() % 2 ? 1 : 254);
        std::vector<uint8_t> srcT(size_t(n) * cell.colorBytes), srcO(size_t(n) * cell.colorBytes);
        RandomColours(rng, cell, srcT, alpha, true);
        RandomColours(rng, cell, srcO, alpha, false);
        // Colours at an offset `shift` into an exact-size block.
        std::vector<uint8_t> colorT(srcT.size() + shift), colorO(srcO.size() + shift);
        std::copy(srcT.begin(), srcT.end(), colorT.begin() + shift);
        std::copy(srcO.begin(), srcO.end(), colorO.begin() + shift);
        std::vector<uint8_t> init(size_t(n + 2 * kGuardPels) * cell.targetBytes + shift);
        for (auto& b : init) b = uint8_t(rng());
        const size_t at = size_t(kGuardPels) * cell.targetBytes + shift;
        std::vector<uint8_t> fast = init, slow = init;
        p->translucent(fast.data() + at, colorT.data() + shift, alpha.data(), n, k);
        cell.ref.translucent(slow.data() + at, colorT.data() + shift, alpha.data(), n, k);
        ASSERT_EQ(FirstDiff(fast, slow, 1), -1) << "translucent, " << n << " pels at +" << shift;
        fast = init, slow = init;
        p->opaque(fast.data() + at, colorO.data() + shift, n, k);
        cell.ref.opaque(slow.data() + at, colorO.data() + shift, n, k);
        ASSERT_EQ(FirstDiff(fast, slow, 1), -1) << "opaque, " << n << " pels at +" << shift;
      }
  });
}

// Scaled segments at every level and for every cell: steps of scales 1, 2
// (the duplicating step), 1.5, 3, 0.5, 0.7 and just beside 1, from
// several first positions (also past the first source pel), over lengths
// below, at and past the vector sizes and the gather block; guard pels
// around the target. The colour and alpha arrays end with the segment's
// last source pel (exact-size buffers, so the sanitizer build sees any
// read past them), or go on for more pels that a gather may read but must
// not use. Cells without wide steps, whose segments are the per-pel loop,
// get a shorter table.
TEST(AlphaWide, ScaledSegmentsEqualTheScalarSteps) {
  constexpr int kGuardPels = 5;
  const std::vector<uint64_t> steps = {65536, 32768, 43690, 21845, 131072, 93622, 65535, 65537};
  const std::vector<uint64_t> firsts = {0, 1, 32767, 32768, 65535, 3 * 65536 + 5};
  const std::vector<int> lengths = {1, 2, 3, 5, 7, 8, 9, 15, 16, 17, 31, 33, 63, 64, 65, 100, 129, 200};
  const std::vector<uint64_t> fewSteps = {65536, 32768, 93622};
  const std::vector<uint64_t> fewFirsts = {0, 32768};
  const std::vector<int> fewLengths = {1, 17, 65};
  std::mt19937 rng(77);
  EveryCellAtEveryLevel(rng, [&](const Cell& cell, const AlphaPieces* p, int k) {
    const bool wide = p->wideOpaque || p->wideTranslucent;
    for (uint64_t step : wide ? steps : fewSteps)
      for (uint64_t f : wide ? firsts : fewFirsts)
        for (int m : wide ? lengths : fewLengths)
          for (int more : {0, 40}) {
            const size_t count = size_t((f + uint64_t(m - 1) * step) >> 16) + 1 + more;
            std::vector<uint8_t> alpha(count);
            for (auto& b : alpha) b = uint8_t(1 + rng() % 254);
            std::vector<uint8_t> srcT(count * cell.colorBytes), srcO(count * cell.colorBytes);
            RandomColours(rng, cell, srcT, alpha, true);
            RandomColours(rng, cell, srcO, alpha, false);
            std::vector<uint8_t> init(size_t(m + 2 * kGuardPels) * cell.targetBytes);
            for (auto& b : init) b = uint8_t(rng());
            const size_t at = size_t(kGuardPels) * cell.targetBytes;
            std::vector<uint8_t> fast = init, slow = init;
            p->translucentScaled(fast.data() + at, srcT.data(), srcT.data() + srcT.size(), alpha.data(),
                                 alpha.data() + alpha.size(), m, f, step, k);
            cell.ref.translucentScaled(slow.data() + at, srcT.data(), alpha.data(), m, f, step, k);
            ASSERT_EQ(FirstDiff(fast, slow, cell.targetBytes), -1)
                << "translucent, step " << step << " from " << f << ", " << m << " pels, " << more << " more";
            fast = init, slow = init;
            p->opaqueScaled(fast.data() + at, srcO.data(), srcO.data() + srcO.size(), m, f, step, k);
            cell.ref.opaqueScaled(slow.data() + at, srcO.data(), m, f, step, k);
            ASSERT_EQ(FirstDiff(fast, slow, cell.targetBytes), -1)
                << "opaque, step " << step << " from " << f << ", " << m << " pels, " << more << " more";
          }
  });
}

}  // namespace
