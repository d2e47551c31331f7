// Fuzz target: the WAVE parser over arbitrary bytes. An accepted image must
// describe a playable format whose data, in whole frames, lies wholly
// inside the image, and the channel fill must copy it without reading past
// it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "sound/ds.h"
#include "sound/wave.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly the input's size, so a read past it is caught.
  std::unique_ptr<uint8_t[]> image(new uint8_t[size ? size : 1]);
  if (size) std::memcpy(image.get(), data, size);
  WaveInfo info;
  if (wavParseImage(&info, image.get(), size) != 0) return 0;
  if (info.data < image.get() || info.data + info.dataBytes > image.get() + size) std::abort();
  if (info.channels < 1 || info.channels > 2 || (info.bits != 8 && info.bits != 16)) std::abort();
  if (info.dataBytes % (info.channels * info.bits / 8) != 0) std::abort();
  uint8_t out[4096];
  for (uint64_t pos = 0; pos < info.dataBytes + sizeof out; pos += sizeof out) dsStaticFill(&info, out, pos, sizeof out, 0);
  return 0;
}
