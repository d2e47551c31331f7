// Fuzz target: the JPEG decoder over arbitrary bytes from a memory stream,
// decoding each picture it accepts into its own format, then (each a new
// pass over the stream) into 32-bit and 16-bit targets of the same size.
//
// Pictures of more than 2^20 pixels are skipped after the header has been
// read, so that an input cannot ask for gigabytes; odd input lengths read
// with the stream's exception mask on, even ones with it off.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "img/image_row.h"
#include "img/jpg_decoder.h"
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

void decode_into(orvik::g::JpgDecoder& decoder, const orvik::g::ImageInfo& info, const orvik::g::PelFmt& format) {
  orvik::g::ImageRow target;
  target.create(info.width, info.height, format);
  decoder.decode(target, orvik::g::resample_clamp);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)quiet;
  orvik::io::MemBuf buf;
  char* block = static_cast<char*>(std::malloc(size ? size : 1));
  if (!block) return 0;
  if (size) std::memcpy(block, data, size);
  buf.attach(block, size, size);
  orvik::io::IStream in;
  in.init(&buf);
  in.exceptions((size & 1) ? orvik::io::Stream::default_mask : 0);

  orvik::g::JpgDecoder decoder;
  try {
    decoder.open(in);
    orvik::g::ImageInfo info;
    decoder.do_info(info);
    if (std::uint64_t(info.width) * std::uint64_t(info.height) > max_pixels) return 0;
    decode_into(decoder, info, info.format);
    decode_into(decoder, info, orvik::g::PelFmt(orvik::g::fmt_rgba8888));
    decode_into(decoder, info, orvik::g::PelFmt(orvik::g::fmt_rgb565));
    decoder.close();
  } catch (const orvik::Exception&) {
  }
  return 0;
}
