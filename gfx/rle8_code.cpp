// The RLE8 row code: the encoder, the decoders (trusted codes of an image
// and possibly cut codes of a resource pack) and the length check that
// stream readers run before they take a code.
#include "gfx/rle8_code.h"

#include <cstring>
#include <vector>

#include "base/mem.h"

namespace {

// Packets of one kind for a stretch of `pels` pels: full packets of `max`
// first, then the rest.
template <class Emit>
void split(int pels, int max, Emit emit) {
  while (pels > max) {
    emit(max);
    pels -= max;
  }
  if (pels > 0) emit(pels);
}

// The non-key stretch p[0..n-1]: repeats where three or more equal pels
// stand together, literals for everything else.
void codeStretch(const uint8_t* p, int n, std::vector<uint8_t>& out) {
  auto literal = [&](const uint8_t* from, int count) {
    split(count, rle8MAX_RUN, [&](int c) {
      out.push_back(uint8_t(rle8LITERAL | c));
      out.insert(out.end(), from, from + c);
      from += c;
    });
  };
  int start = 0;  // first pel of the pending literal
  int i = 0;
  while (i < n) {
    if (i + 2 < n && p[i] == p[i + 1] && p[i] == p[i + 2]) {
      literal(p + start, i - start);
      int end = i + 3;
      while (end < n && p[end] == p[i]) ++end;
      split(end - i, rle8MAX_RUN, [&](int c) {
        out.push_back(uint8_t(rle8REPEAT | c));
        out.push_back(p[i]);
      });
      i = start = end;
    } else {
      ++i;
    }
  }
  literal(p + start, n - start);
}

// Walks the packets of a code over pels [skip, skip + count) and writes
// them into row; Bounded stops before anything that does not lie wholly
// before `end`. Returns the pels covered from `skip`.
template <bool Bounded>
int decode(const uint8_t* p, const uint8_t* end, int skip, int count, uint8_t* row) {
  if (count <= 0) return 0;
  if (skip < 0) skip = 0;
  const int stop = skip + count;
  int pos = 0;
  while (pos < stop) {
    if (Bounded && p >= end) break;
    const int cb = *p++;
    const int n = rle8PacketPels(cb), data = rle8PacketData(cb);
    if (Bounded && end - p < data) break;
    const int from = pos > skip ? pos : skip;
    const int to = pos + n < stop ? pos + n : stop;
    if (to > from) {
      if (cb >= rle8REPEAT) std::memset(row + from, *p, size_t(to - from));
      else if (cb >= rle8LITERAL) std::memcpy(row + from, p + (from - pos), size_t(to - from));
    }
    pos += n;
    p += data;
  }
  const int covered = (pos < stop ? pos : stop) - skip;
  return covered > 0 ? covered : 0;
}

}  // namespace

uint8_t* imgRle8EncodeRow(const uint8_t* p, int n, int key, int* length) {
  *length = 0;
  std::vector<uint8_t> out;
  bool drawn = false;
  int i = 0;
  while (i < n) {
    int j = i;
    if (p[i] == key) {
      while (j < n && p[j] == key) ++j;
      split(j - i, rle8MAX_SKIP, [&](int c) { out.push_back(uint8_t(c)); });
    } else {
      while (j < n && p[j] != key) ++j;
      codeStretch(p + i, j - i, out);
      drawn = true;
    }
    i = j;
  }
  if (!drawn) return nullptr;
  auto* code = static_cast<uint8_t*>(memAlloc(out.size()));
  if (!code) {  // reported by the allocator
    *length = -1;
    return nullptr;
  }
  std::memcpy(code, out.data(), out.size());
  *length = int(out.size());
  return code;
}

void imgRle8DecodeRow(const uint8_t* code, int skip, int count, uint8_t* row) {
  decode<false>(code, nullptr, skip, count, row);
}

int imgRle8DecodeRowBounded(const uint8_t* code, const uint8_t* end, int count, uint8_t* row) {
  return decode<true>(code, end, 0, count, row);
}

int64_t imgRle8CodeLength(const uint8_t* code, int64_t avail, int width) {
  int64_t used = 0;
  int pels = 0;
  while (pels < width) {
    if (used >= avail) return -1;
    const int cb = code[used++];
    const int n = rle8PacketPels(cb), data = rle8PacketData(cb);
    if (n > width - pels || avail - used < data) return -1;
    pels += n;
    used += data;
  }
  return used;
}
