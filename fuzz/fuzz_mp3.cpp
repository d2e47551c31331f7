// Fuzz target: MP3 sounds over arbitrary file contents. The bytes become a
// file that mp3Open maps (inside a TRY frame: refusals are reports), then
// mp3Read serves requests of varied sizes, looping or not, to the end of
// the data; the positions must stay consistent and nothing may read past
// the mapping.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/err.h"
#include "sound/mp3.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t opt = data[0];
  static const std::string path = "/tmp/fuzz_mp3_" + std::to_string(getpid()) + ".mp3";
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
  } else {
    return 0;
  }
  Mp3Sound* s = nullptr;
  errTRY {
    s = mp3Open(path.c_str());
  }
  errCATCH(e) {
    errRESET();
    s = nullptr;
  }
  if (!s) return 0;
  const bool loop = opt & 1;
  const uint32_t sizes[] = {16384, 4608, 1, 999, 8192, 7};
  std::vector<uint8_t> buf(16384);
  uint64_t pos = 0;
  // Enough requests to pass the end of a seed's data, and to wrap when
  // looping.
  for (int i = 0; i < 48; ++i) {
    const uint32_t n = sizes[((opt >> 1) + i % 2) % 6];
    const uint64_t before = pos;
    const uint32_t left = mp3Read(s, buf.data(), &pos, n, loop);
    if (left > n) std::abort();
    if (!loop && left == 0 && pos != before + n) std::abort();
    if (pos == s->format.totalBytes) break;
  }
  mp3Free(s);
  return 0;
}
