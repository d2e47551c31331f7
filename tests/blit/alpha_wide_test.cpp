// The wide forms of the alpha-run pixel steps (blit/alpha_wide.h) against
// the scalar steps they stand in for: every alpha with every pair of source
// channel and target channel (8-bit channels and 5- and 6-bit fields), every
// 16-bit colour word, and random pieces of every length from 1 to 40
// through the piece functions the kernels run, with guard pels after each
// piece.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "blit/alpha_walk.h"

namespace {

using blit::AlphaGroup;
using namespace blit::alpha;

// Scalar steps over n pels, the reference.
template <class D, int Kind, AlphaGroup G, bool Premul>
void ScalarTranslucent(uint8_t* d, const uint8_t* s, const uint8_t* a, int64_t n) {
  using St = Step<D, Kind, G, Premul>;
  for (int64_t i = 0; i < n; ++i) St::translucent(d + i * D::bytes, s + i * Src<Kind>::bytes, a[i], 0);
}
template <class D, int Kind, AlphaGroup G, bool Premul>
void ScalarOpaque(uint8_t* d, const uint8_t* s, int64_t n) {
  using St = Step<D, Kind, G, Premul>;
  for (int64_t i = 0; i < n; ++i) St::opaque(d + i * D::bytes, s + i * Src<Kind>::bytes, 0);
}

// First pel where two target buffers differ, or -1.
int64_t FirstDiff(const std::vector<uint8_t>& x, const std::vector<uint8_t>& y, int bytes) {
  for (size_t i = 0; i < x.size(); ++i)
    if (x[i] != y[i]) return int64_t(i) / bytes;
  return -1;
}

#if BLIT_ALPHA_WIDE

constexpr int kPairs = 65536;

// Straight Alpha onto X8R8G8B8 from 3-byte colours: for each alpha, pel i
// pairs source and target channels so that every (s, d) of 0..255 occurs
// in each of B, G and R (the channels differ within a pel, so a mix-up of
// channels or pels shows); byte 3 of the target varies and must stay.
TEST(AlphaWide, TranslucentOnto32EveryAlphaAndChannelPair) {
  std::vector<uint8_t> src(size_t(kPairs) * 3), alpha(kPairs), init(size_t(kPairs) * 4);
  for (int i = 0; i < kPairs; ++i) {
    const int lo = i & 255, hi = i >> 8;
    src[i * 3 + 0] = uint8_t(lo), src[i * 3 + 1] = uint8_t(hi), src[i * 3 + 2] = uint8_t(lo ^ 0x5A);
    init[i * 4 + 0] = uint8_t(hi), init[i * 4 + 1] = uint8_t(lo), init[i * 4 + 2] = uint8_t(hi ^ 0xA5);
    init[i * 4 + 3] = uint8_t(i * 7);
  }
  for (int a = 0; a < 256; ++a) {
    std::fill(alpha.begin(), alpha.end(), uint8_t(a));
    std::vector<uint8_t> fast = init, slow = init;
    EXPECT_EQ((wide::translucent<D32, 1>(fast.data(), src.data(), alpha.data(), kPairs)), kPairs);
    ScalarTranslucent<D32, 1, AlphaGroup::Alpha, false>(slow.data(), src.data(), alpha.data(), kPairs);
    ASSERT_EQ(FirstDiff(fast, slow, 4), -1) << "alpha " << a;
  }
}

// Straight Alpha onto 16-bit words from 3-byte colours: for each alpha, pel
// i pairs a source byte (i & 255, recoded per channel) with a target field
// (i >> 8, 0..63, cut to the field), so every (source byte, target field)
// pair occurs in each of blue, green and red; bit 15 varies.
template <class D>
void TranslucentOntoWordsEveryPair() {
  constexpr int kCount = 256 * 64;
  std::vector<uint8_t> src(size_t(kCount) * 3), alpha(kCount), init(size_t(kCount) * 2);
  for (int i = 0; i < kCount; ++i) {
    const int lo = i & 255, hi = i >> 8;
    src[i * 3 + 0] = uint8_t(lo), src[i * 3 + 1] = uint8_t(lo ^ 0x3C), src[i * 3 + 2] = uint8_t(lo ^ 0x5A);
    const unsigned w = unsigned(hi & 31) | unsigned((hi ^ 0x2A) & D::gMask) << 5 |
                       unsigned((hi & 31) ^ 0x15) << D::rShift | unsigned(lo & 1) << 15;
    blit::st16(&init[size_t(i) * 2], uint16_t(w));
  }
  for (int a = 0; a < 256; ++a) {
    std::fill(alpha.begin(), alpha.end(), uint8_t(a));
    std::vector<uint8_t> fast = init, slow = init;
    EXPECT_EQ((wide::translucent<D, 1>(fast.data(), src.data(), alpha.data(), kCount)), kCount);
    ScalarTranslucent<D, 1, AlphaGroup::Alpha, false>(slow.data(), src.data(), alpha.data(), kCount);
    ASSERT_EQ(FirstDiff(fast, slow, 2), -1) << "alpha " << a;
  }
}
TEST(AlphaWide, TranslucentOnto565EveryAlphaAndFieldPair) { TranslucentOntoWordsEveryPair<D565>(); }
TEST(AlphaWide, TranslucentOnto555EveryAlphaAndFieldPair) { TranslucentOntoWordsEveryPair<D555>(); }

// Every colour pel of a 16-bit kind (all 65536 words, bit 15 included) and
// random 4-byte colours (byte 3 included), with the alphas cycling through
// 0..255 over random targets, opaque and translucent.
template <class D, int Kind>
void EveryColour(uint32_t seed) {
  SCOPED_TRACE(std::string("colour kind ") + std::to_string(Kind) + ", target bytes " + std::to_string(D::bytes));
  constexpr int SB = Src<Kind>::bytes;
  std::mt19937 rng(seed);
  std::vector<uint8_t> src(size_t(kPairs) * SB), alpha(kPairs), init(size_t(kPairs) * D::bytes);
  for (int i = 0; i < kPairs; ++i) {
    if constexpr (SB == 2) blit::st16(&src[size_t(i) * 2], uint16_t(i));
    else
      for (int c = 0; c < SB; ++c) src[size_t(i) * SB + c] = uint8_t(rng());
    alpha[i] = uint8_t(i * 37 + (i >> 8));
  }
  for (auto& b : init) b = uint8_t(rng());
  std::vector<uint8_t> fast = init, slow = init;
  EXPECT_EQ((wide::translucent<D, Kind>(fast.data(), src.data(), alpha.data(), kPairs)), kPairs);
  ScalarTranslucent<D, Kind, AlphaGroup::Alpha, false>(slow.data(), src.data(), alpha.data(), kPairs);
  EXPECT_EQ(FirstDiff(fast, slow, D::bytes), -1) << "translucent";
  fast = init, slow = init;
  EXPECT_EQ((wide::opaque<D, Kind>(fast.data(), src.data(), kPairs)), kPairs);
  ScalarOpaque<D, Kind, AlphaGroup::Alpha, false>(slow.data(), src.data(), kPairs);
  EXPECT_EQ(FirstDiff(fast, slow, D::bytes), -1) << "opaque";
}
template <class D>
void EveryColourOnto(uint32_t seed) {
  EveryColour<D, 1>(seed);
  EveryColour<D, 2>(seed + 1);
  EveryColour<D, 4>(seed + 2);
  EveryColour<D, 5>(seed + 3);
}
TEST(AlphaWide, EveryColourKindOnto32) { EveryColourOnto<D32>(11); }
TEST(AlphaWide, EveryColourKindOnto565) { EveryColourOnto<D565>(12); }
TEST(AlphaWide, EveryColourKindOnto555) { EveryColourOnto<D555>(13); }

#endif  // BLIT_ALPHA_WIDE

// One cell's piece functions (wide part and scalar rest, as the kernels run
// them) beside the scalar steps alone.
struct Cell {
  std::string name;
  int targetBytes, colorBytes;
  bool hasWideOpaque, hasWideTranslucent;
  void (*opaquePiece)(uint8_t*, const uint8_t*, int64_t);
  void (*translucentPiece)(uint8_t*, const uint8_t*, const uint8_t*, int64_t);
  void (*opaqueScalar)(uint8_t*, const uint8_t*, int64_t);
  void (*translucentScalar)(uint8_t*, const uint8_t*, const uint8_t*, int64_t);
};

template <class D, int Kind, AlphaGroup G, bool Premul>
Cell MakeCell(const char* target) {
  using St = Step<D, Kind, G, Premul>;
  constexpr int DB = D::bytes, SB = Src<Kind>::bytes;
  using H = wide::Has<D, Kind, G, Premul>;
  return Cell{std::string(target) + " kind " + std::to_string(Kind) + (G == AlphaGroup::Copy ? " Copy" : " Alpha") +
                  (Premul ? " premultiplied" : ""),
              DB,
              SB,
              H::opaque && !St::opaqueIsWordCopy,
              H::translucent,
              [](uint8_t* d, const uint8_t* s, int64_t n) { opaquePiece<St, DB, SB>(d, s, n, 0); },
              [](uint8_t* d, const uint8_t* s, const uint8_t* a, int64_t n) {
                translucentPiece<St, DB, SB>(d, s, a, n, 0);
              },
              &ScalarOpaque<D, Kind, G, Premul>,
              &ScalarTranslucent<D, Kind, G, Premul>};
}

template <class D, int Kind>
void AddCells(std::vector<Cell>& cells, const char* target) {
  cells.push_back(MakeCell<D, Kind, AlphaGroup::Alpha, false>(target));
  cells.push_back(MakeCell<D, Kind, AlphaGroup::Alpha, true>(target));
  cells.push_back(MakeCell<D, Kind, AlphaGroup::Copy, false>(target));
  cells.push_back(MakeCell<D, Kind, AlphaGroup::Copy, true>(target));
}
template <class D>
void AddTarget(std::vector<Cell>& cells, const char* target) {
  AddCells<D, 1>(cells, target);
  AddCells<D, 2>(cells, target);
  AddCells<D, 4>(cells, target);
  AddCells<D, 5>(cells, target);
}

std::vector<Cell> Cells() {
  std::vector<Cell> cells;
  AddTarget<D32>(cells, "X8R8G8B8");
  AddTarget<D565>(cells, "R5G6B5");
  AddTarget<D555>(cells, "X1R5G5B5");
  return cells;
}

// Random pieces of every length 1..40 (the walk never hands on an empty
// one): the piece functions equal the scalar steps, read only the piece's colours and alphas (exact-size buffers, so
// the sanitizer build sees any read past them) and leave the guard pels
// after the piece alone (the comparison spans them; the scalar steps never
// touch them).
TEST(AlphaWide, RandomPiecesEqualTheScalarSteps) {
  constexpr int kGuardPels = 9;
  std::mt19937 rng(2024);
  int wideCells = 0;
  for (const Cell& cell : Cells()) {
    SCOPED_TRACE(cell.name);
    wideCells += cell.hasWideOpaque || cell.hasWideTranslucent;
    for (int n = 1; n <= 40; ++n)
      for (int rep = 0; rep < 3; ++rep) {
        std::vector<uint8_t> src(size_t(n) * cell.colorBytes), alpha(static_cast<size_t>(n));
        std::vector<uint8_t> init(size_t(n + kGuardPels) * cell.targetBytes);
        for (auto& b : src) b = uint8_t(rng());
        for (auto& b : alpha) b = uint8_t(1 + rng() % 254);  // as the encoder writes them
        if (rep == 2 && n > 0) alpha[rng() % n] = uint8_t(rng() % 2 ? 1 : 254);
        for (auto& b : init) b = uint8_t(rng());
        std::vector<uint8_t> fast = init, slow = init;
        cell.translucentPiece(fast.data(), src.data(), alpha.data(), n);
        cell.translucentScalar(slow.data(), src.data(), alpha.data(), n);
        ASSERT_EQ(FirstDiff(fast, slow, cell.targetBytes), -1) << "translucent, " << n << " pels";
        fast = init, slow = init;
        cell.opaquePiece(fast.data(), src.data(), n);
        cell.opaqueScalar(slow.data(), src.data(), n);
        ASSERT_EQ(FirstDiff(fast, slow, cell.targetBytes), -1) << "opaque, " << n << " pels";
      }
  }
  if (BLIT_ALPHA_WIDE) EXPECT_GT(wideCells, 0);
}

}  // namespace
