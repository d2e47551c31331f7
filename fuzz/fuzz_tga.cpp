// Fuzz target: the TGA decoder over arbitrary bytes from a memory stream,
// decoding each picture it accepts into its own format, 32-bit and 16-bit
// targets of the same size and a rectangle of it.
//
// Pictures of more than 2^20 pixels are skipped (read from the header)
// so that an input cannot ask for gigabytes; odd input lengths read with
// the stream's exception mask on, even ones with it off.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "img/image_row.h"
#include "img/tga_decoder.h"
#include "orvik/exception.h"
#include "orvik/log.h"
#include "orvik/stream.h"
#include "orvik/stream_buf.h"

namespace {

const bool quiet = [] {
  ++orvik::log_limits().global.counter;
  return true;
}();

constexpr std::uint64_t max_pixels = std::uint64_t(1) << 20;

void decode_into(orvik::g::TgaDecoder& decoder, const orvik::g::ImageInfo& info, const orvik::g::PelFmt& format) {
  orvik::g::ImageRow target;
  target.create(info.width, info.height, format);
  decoder.decode(target, orvik::g::resample_clamp);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)quiet;
  if (size >= 16) {
    const std::uint64_t w = data[12] | (data[13] << 8), h = data[14] | (data[15] << 8);
    if (w * h > max_pixels) return 0;
  }
  orvik::io::MemBuf buf;
  char* block = static_cast<char*>(std::malloc(size ? size : 1));
  if (!block) return 0;
  if (size) std::memcpy(block, data, size);
  buf.attach(block, size, size);
  orvik::io::IStream in;
  in.init(&buf);
  in.exceptions((size & 1) ? orvik::io::Stream::default_mask : 0);

  orvik::g::TgaDecoder decoder;
  try {
    decoder.open(in);
    orvik::g::ImageInfo info;
    decoder.do_info(info);
    decode_into(decoder, info, info.format);
    decode_into(decoder, info, orvik::g::PelFmt(orvik::g::fmt_rgba8888));
    decode_into(decoder, info, orvik::g::PelFmt(orvik::g::fmt_rgb565));
    if (info.width > 2 && info.height > 2) {
      orvik::g::ImageRow target;
      target.create(info.width, info.height, orvik::g::PelFmt(orvik::g::fmt_rgb888));
      const orvik::g::Rect source{1, 1, info.width - 1, info.height - 1};
      const orvik::g::Rect dest{0, 1, info.width - 2, info.height - 1};
      decoder.decode_rect(&source, target, &dest, orvik::g::resample_clamp);
    }
    decoder.close();
  } catch (const orvik::Exception&) {
  }
  return 0;
}
