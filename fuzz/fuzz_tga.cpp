// Fuzz target: the TGA decoder over arbitrary bytes from a memory stream,
// decoding each picture it accepts into its own format, 32-bit and 16-bit
// targets of the same size and a rectangle of it. The size is also read
// from the header before the decoder reads the pixels.
#include "fuzz/decode_harness.h"
#include "img/tga_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size >= 16) {
    const std::uint64_t w = data[12] | (data[13] << 8), h = data[14] | (data[15] << 8);
    if (w * h > fuzzharness::max_pixels) return 0;
  }
  return fuzzharness::decode_image<orvik::g::TgaDecoder>(
      data, size, [](orvik::g::TgaDecoder& decoder, const orvik::g::ImageInfo& info) {
        if (info.width <= 2 || info.height <= 2) return;
        orvik::g::ImageRow target;
        target.create(info.width, info.height, orvik::g::PelFmt(orvik::g::fmt_rgb888));
        const orvik::g::Rect source{1, 1, info.width - 1, info.height - 1};
        const orvik::g::Rect dest{0, 1, info.width - 2, info.height - 1};
        decoder.decode_rect(&source, target, &dest, orvik::g::resample_clamp);
      });
}
