// Fuzz target: the MPEG audio decoder over arbitrary bytes. Two option
// bytes pick the output (reduction, including an out-of-range one, channel
// selection, 8 or 16 bits, frequency limit, equaliser); the rest is decoded
// as the MP3 source walks a file, either whole or from exact-size copies of
// small pieces, so any read past the bytes given is caught. Outputs are
// checked against the size the decoder announced.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sound/mpg.h"

namespace {

void decode(mpgDecoder* d, const uint8_t* data, size_t size, size_t piece) {
  mpgInfo info;
  mpgGetInfo(d, &info);
  const int32_t frameOut = info.samples * info.bits / 8;
  uint8_t out[mpgMAX_FRAME_OUTPUT + 1];
  size_t pos = 0;
  while (pos < size) {
    const size_t n = piece ? std::min(piece, size - pos) : size - pos;
    std::vector<uint8_t> copy(data + pos, data + pos + n);
    mpgHeader h;
    int32_t bitrate = 0, offset = 0;
    if (!mpgFindHeader(copy.data(), int32_t(n), &h, &bitrate, &offset)) {
      if (!piece) return;
      pos += n;
      continue;
    }
    out[mpgMAX_FRAME_OUTPUT] = 0x5A;
    const mpgFrameResult r = mpgDecodeFrame(d, copy.data() + offset, n - size_t(offset), out);
    if (out[mpgMAX_FRAME_OUTPUT] != 0x5A) std::abort();
    if (r.consumed == 0) {
      if (r.produced != 0) std::abort();
      if (!piece) return;
      pos += size_t(offset) + 1;
      continue;
    }
    if (r.produced != frameOut || r.consumed < 0 || size_t(r.consumed) > n - size_t(offset)) std::abort();
    pos += size_t(offset) + size_t(r.consumed);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  const uint8_t a = data[0], b = data[1];
  data += 2;
  size -= 2;
  const int reduction = (a & 3) == 3 ? 7 : a & 3;
  const unsigned convert = (a >> 2 & 3) | (a & 0x10 ? mpgOUTPUT_8BIT : 0);
  const int32_t limit = (b & 0x0F) * 2000;
  const size_t piece = b & 0x20 ? size_t(32 + (b >> 6) * 300) : 0;
  static mpgDecoder decoder;  // large: kept out of the stack
  mpgDecoder* d = &decoder;
  mpgHeader h;
  int32_t bitrate = 0, offset = 0;
  const int32_t first = mpgFindHeader(data, int32_t(std::min<size_t>(size, 4096)), &h, &bitrate, &offset);
  if (!first) return 0;
  mpgCreate(d, 1);
  if (mpgEqualizer* eq = mpgGetEqualizer(d); eq && (b & 0x10)) {
    eq->enable = 1;
    for (int i = 0; i < 32; ++i) eq->gain[i] = float(data[i % size]) / 128.0f;
    eq->l3Offset = float(int(a >> 5) - 4) * 2.0f;
  }
  if (mpgDecodeInit(d, &h, first, reduction, 0, convert, limit)) decode(d, data, size, piece);
  mpgFree(d);
  return 0;
}
