// Fuzz target: the LZ compressor must give a stream that a decoder written
// from the stream format turns back into the input, whole and in chunks.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/lz.h"

namespace {

using Bytes = std::vector<uint8_t>;

bool decode(const Bytes& s, Bytes& out) {
  size_t at = 0;
  bool bad = false;
  auto byte = [&]() -> unsigned {
    if (at >= s.size()) {
      bad = true;
      return 0;
    }
    return s[at++];
  };
  unsigned flags = byte() | byte() << 8;
  int used = 0;
  auto bit = [&]() -> unsigned {
    const unsigned b = (flags >> used) & 1;
    if (++used == 16) {
      flags = byte() | byte() << 8;
      used = 0;
    }
    return b;
  };
  while (!bad) {
    if (bit()) {
      out.push_back(static_cast<uint8_t>(byte()));
      continue;
    }
    int length, distance;
    if (!bit()) {
      const unsigned h = bit(), l = bit();
      length = 2 + 2 * h + l;
      distance = 8192 - (byte() | 0x1F00);
    } else {
      const unsigned a = byte(), b = byte();
      distance = 8192 - (a | (b >> 3) << 8);
      if (b & 7) {
        length = (b & 7) + 2;
      } else {
        const unsigned c = byte();
        if (c == 0) return !bad && at == s.size();
        length = c + 1;
      }
    }
    if (bad || distance <= 0 || static_cast<size_t>(distance) > out.size()) return false;
    for (int i = 0; i < length; ++i) out.push_back(out[out.size() - distance]);
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Bytes in(data, data + size);
  Bytes whole(size + size / 8 + 16);
  const int64_t n = LzPack(nullptr, in.data(), in.size(), nullptr, whole.data(), whole.size());
  if (n < 0) std::abort();
  whole.resize(static_cast<size_t>(n));
  Bytes back;
  if (!decode(whole, back) || back != in) std::abort();

  // The same stream with small input and output chunks.
  const size_t inChunk = size ? size_t{data[0]} % 17 + 1 : 1, outChunk = size > 1 ? size_t{data[1]} % 23 + 1 : 1;
  Bytes inBuf(inChunk), outBuf(outChunk), chunked;
  size_t fed = 0;
  auto refill = [&]() -> size_t {
    const size_t k = std::min(inChunk, size - fed);
    std::copy_n(data + fed, k, inBuf.begin());
    fed += k;
    return k;
  };
  auto flush = [&](size_t k) { chunked.insert(chunked.end(), outBuf.begin(), outBuf.begin() + static_cast<ptrdiff_t>(k)); };
  if (LzPack(refill, inBuf.data(), 0, flush, outBuf.data(), outBuf.size()) != n || chunked != whole) std::abort();
  return 0;
}
