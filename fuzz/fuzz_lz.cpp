// Fuzz target: the LZ compressor must give a stream that a decoder written
// from the stream format turns back into the input, whole and in chunks.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/lz.h"
#include "base/lz_reference.h"

using lzref::Bytes;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Bytes in(data, data + size);
  Bytes whole(size + size / 8 + 16);
  const int64_t n = LzPack(nullptr, in.data(), in.size(), nullptr, whole.data(), whole.size());
  if (n < 0) std::abort();
  whole.resize(static_cast<size_t>(n));
  const auto back = lzref::decode(whole);
  if (!back || *back != in) std::abort();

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
