// LZ compressor: round trips through a reference decoder written from the stream
// format, exact streams for small cases, chunked input and output, overflow.
#include "base/lz.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/lz_reference.h"
#include "base/lz_slow_packer.h"
#include "reports_ignored.h"

namespace {

using lzref::Bytes;
using lzref::Item;
using lzref::decode;

Bytes pack(const Bytes& in) {
  Bytes out(in.size() + in.size() / 8 + 64);
  const int64_t n = LzPack(nullptr, in.data(), in.size(), nullptr, out.data(), out.size());
  EXPECT_GE(n, 0);
  out.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return out;
}

// Packs with the input fed in chunks and the output taken in chunks.
Bytes packChunked(const Bytes& in, size_t inChunk, size_t outChunk, std::vector<size_t>* flushes = nullptr) {
  Bytes inBuf(inChunk), outBuf(outChunk), result;
  size_t fed = 0;
  auto refill = [&]() -> size_t {
    const size_t n = std::min(inChunk, in.size() - fed);
    std::copy_n(in.begin() + static_cast<ptrdiff_t>(fed), n, inBuf.begin());
    fed += n;
    return n;
  };
  auto flush = [&](size_t n) {
    if (flushes) flushes->push_back(n);
    result.insert(result.end(), outBuf.begin(), outBuf.begin() + static_cast<ptrdiff_t>(n));
  };
  const int64_t n = LzPack(refill, inBuf.data(), 0, flush, outBuf.data(), outBuf.size());
  EXPECT_EQ(n, static_cast<int64_t>(result.size()));
  return result;
}

Bytes randomBytes(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<uint8_t>(gen());
  return b;
}

Bytes text(size_t n, uint32_t seed) {
  static const char* words[] = {"the ", "colour ", "board ", "cell ", "flood ", "fill ", "moves ",
                                "left ", "button ", "start ", "and ", "of ", "a ", "game, ", "wins. "};
  std::mt19937 gen(seed);
  std::string s;
  while (s.size() < n) s += words[gen() % std::size(words)];
  s.resize(n);
  return Bytes(s.begin(), s.end());
}

struct Case {
  const char* name;
  Bytes input;
};

std::vector<Case> cases() {
  std::vector<Case> c;
  c.push_back({"empty", {}});
  c.push_back({"one byte", {0x5A}});
  c.push_back({"two equal", {7, 7}});
  c.push_back({"three equal", {7, 7, 7}});
  c.push_back({"run 300", Bytes(300, 'x')});
  c.push_back({"zeros 100k", Bytes(100000, 0)});
  c.push_back({"text 200k", text(200000, 1)});
  c.push_back({"random 64k", randomBytes(65536, 2)});
  // A random block repeated at distances near the window's reach.
  for (size_t period : {255u, 256u, 7938u, 7939u, 7940u, 8191u, 8192u, 9000u}) {
    Bytes block = randomBytes(period, static_cast<uint32_t>(period));
    Bytes in;
    for (int i = 0; i < 3; ++i) in.insert(in.end(), block.begin(), block.end());
    c.push_back({"period", in});
  }
  // Short repeats of every length 2 to 12 at small and large distances.
  Bytes mixed;
  for (int len = 2; len <= 12; ++len)
    for (int dist : {1, 3, 200, 255, 256, 1000, 5000}) {
      Bytes r = randomBytes(static_cast<size_t>(dist), static_cast<uint32_t>(len * 7919 + dist));
      mixed.insert(mixed.end(), r.begin(), r.end());
      Bytes tail(mixed.end() - dist, mixed.end() - dist + std::min(len, dist));
      mixed.insert(mixed.end(), tail.begin(), tail.end());
    }
  c.push_back({"mixed repeats", mixed});
  Bytes big = text(1 << 20, 3);
  Bytes noise = randomBytes(300000, 4);
  big.insert(big.begin() + 500000, noise.begin(), noise.end());
  c.push_back({"text with noise 1.3M", big});
  return c;
}

TEST(LzPack, RoundTripsThroughTheFormat) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const Bytes packed = pack(c.input);
    const auto unpacked = decode(packed);
    ASSERT_TRUE(unpacked.has_value());
    EXPECT_TRUE(*unpacked == c.input) << "size " << c.input.size();
  }
}

TEST(LzPack, ChunkedInputAndOutputGiveTheSameStream) {
  for (const Case& c : cases()) {
    if (c.input.size() > 300000) continue;
    SCOPED_TRACE(c.name);
    const Bytes whole = pack(c.input);
    EXPECT_EQ(packChunked(c.input, 1, 1), whole);
    EXPECT_EQ(packChunked(c.input, 7, 3), whole);
    std::vector<size_t> flushes;
    EXPECT_EQ(packChunked(c.input, 4096, 64, &flushes), whole);
    ASSERT_FALSE(flushes.empty());
    // Every full buffer, then the last partial one.
    for (size_t i = 0; i + 1 < flushes.size(); ++i) EXPECT_EQ(flushes[i], 64u);
    EXPECT_GT(flushes.back(), 0u);
    EXPECT_LE(flushes.back(), 64u);
  }
}

// Bytes from a small alphabet: long chains, many ties between equally long
// matches, matches that run into the bytes left behind at the input's end.
Bytes smallAlphabet(size_t n, int symbols, uint32_t seed) {
  Bytes b = randomBytes(n, seed);
  for (auto& x : b) x = static_cast<uint8_t>('a' + x % symbols);
  return b;
}

// Picture-like rows: gradients, flat boxes, a little noise.
Bytes pictureRows(int w, int h, uint32_t seed) {
  std::mt19937 gen(seed);
  Bytes b;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool box = (x / 40 + y / 30) % 3 == 0;
      b.push_back(box ? 40 : static_cast<uint8_t>(x * 255 / w));
      b.push_back(box ? 200 : static_cast<uint8_t>(y * 255 / h));
      b.push_back(box ? 90 : static_cast<uint8_t>((gen() & 3) + 120));
    }
  return b;
}

TEST(LzPack, SameBytesAsThePlainCompressor) {
  std::vector<Case> all = cases();
  for (size_t n : {2u, 5u, 252u, 253u, 254u, 8191u, 8192u, 8193u, 8445u, 20000u, 24831u})
    for (int symbols : {1, 2, 3, 16}) all.push_back({"small alphabet", smallAlphabet(n, symbols, uint32_t(n + symbols))});
  all.push_back({"picture rows", pictureRows(320, 120, 6)});
  // Long runs broken by single bytes, then repeated with one change.
  Bytes runs;
  for (int i = 0; i < 60; ++i) runs.insert(runs.end(), static_cast<size_t>(100 + i * 37 % 300), static_cast<uint8_t>(i % 5));
  Bytes again = runs;
  again[again.size() / 2] ^= 1;
  runs.insert(runs.end(), again.begin(), again.end());
  all.push_back({"runs", runs});
  // A block repeated so that the input ends inside a long match.
  Bytes tail = smallAlphabet(9000, 4, 12);
  for (size_t cut : {7000u, 8100u, 8190u}) {
    Bytes t = tail;
    t.insert(t.end(), tail.begin(), tail.begin() + static_cast<ptrdiff_t>(cut));
    all.push_back({"ends in a match", t});
  }
  for (const Case& c : all) {
    SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(c.input.size()));
    EXPECT_TRUE(pack(c.input) == lzslow::pack(c.input));
  }
}

TEST(LzPack, EmptyInputIsTheEndItemAlone) {
  EXPECT_EQ(pack({}), (Bytes{0x02, 0x00, 0x00, 0xF0, 0x00}));
}

TEST(LzPack, ItemChoice) {
  // A run: one literal, 253 bytes at distance 1, the rest at distance 1.
  std::vector<Item> items;
  ASSERT_TRUE(decode(pack(Bytes(300, 'x')), &items));
  EXPECT_EQ(items, (std::vector<Item>{{0, 0}, {253, 1}, {46, 1}, {-1, 0}}));

  // A pair repeating more than 255 bytes back: two literals.
  Bytes in{'X', 'Y'};
  Bytes filler = randomBytes(400, 9);
  for (auto& b : filler) b = static_cast<uint8_t>('a' + b % 20);
  in.insert(in.end(), filler.begin(), filler.end());
  in.push_back('X');
  in.push_back('Y');
  items.clear();
  ASSERT_TRUE(decode(pack(in), &items));
  ASSERT_GE(items.size(), 3u);
  EXPECT_EQ(items[items.size() - 3], (Item{0, 0}));
  EXPECT_EQ(items[items.size() - 2], (Item{0, 0}));

  // The same pair 200 bytes back: a short match of 2.
  in.assign({'X', 'Y'});
  in.insert(in.end(), filler.begin(), filler.begin() + 198);
  in.push_back('X');
  in.push_back('Y');
  items.clear();
  ASSERT_TRUE(decode(pack(in), &items));
  EXPECT_EQ(items[items.size() - 2], (Item{2, 200}));

  // Nine bytes fit the two-byte long form, ten need the length byte.
  for (int len : {5, 6, 9, 10}) {
    Bytes block = randomBytes(20, 11);
    for (auto& b : block) b = static_cast<uint8_t>('a' + b % 20);
    Bytes rep(block.begin(), block.begin() + len);
    Bytes input = block;
    input.insert(input.end(), rep.begin(), rep.end());
    items.clear();
    const Bytes packed = pack(input);
    ASSERT_TRUE(decode(packed, &items));
    EXPECT_EQ(items[items.size() - 2], (Item{len, 20})) << len;
  }
}

TEST(LzPack, FullOutputWithoutFlush) {
  ReportsIgnored ignored;
  const Bytes in = randomBytes(1000, 5);
  const Bytes whole = pack(in);
  // A buffer that fits exactly is enough.
  Bytes out(whole.size());
  EXPECT_EQ(LzPack(nullptr, in.data(), in.size(), nullptr, out.data(), out.size()),
            static_cast<int64_t>(whole.size()));
  EXPECT_EQ(out, whole);
  // One byte less overflows.
  out.assign(whole.size() - 1, 0);
  EXPECT_EQ(LzPack(nullptr, in.data(), in.size(), nullptr, out.data(), out.size()), -9);
  Bytes tiny(4);
  EXPECT_EQ(LzPack(nullptr, nullptr, 0, nullptr, tiny.data(), tiny.size()), -9);
  // No output buffer at all.
  EXPECT_EQ(LzPack(nullptr, in.data(), in.size(), nullptr, out.data(), 0), -63);
  EXPECT_EQ(LzPack(nullptr, nullptr, 5, nullptr, out.data(), out.size()), -63);
}

TEST(LzPack, RefillEndsAtZeroAndIsNotAskedAgain) {
  int calls = 0;
  Bytes buf(16, 'q');
  auto refill = [&]() -> size_t { return ++calls == 1 ? 16 : 0; };
  Bytes out(64);
  const int64_t n = LzPack(refill, buf.data(), 16, nullptr, out.data(), out.size());
  ASSERT_GT(n, 0);
  EXPECT_EQ(calls, 2);
  out.resize(static_cast<size_t>(n));
  EXPECT_EQ(decode(out), Bytes(32, 'q'));
}

}  // namespace
