// Shared body of the image-decoder fuzz targets. The input becomes an
// in-memory stream (odd input lengths read with the stream's exception mask
// on, even ones with it off); a picture the decoder accepts is decoded into
// its own format, then into 32-bit and 16-bit targets of the same size, and
// `more` may decode it once again in a way of its own. Pictures of more than
// 2^20 pixels are skipped once the header is read, so that an input cannot
// ask for gigabytes; decoder failures are orvik exceptions and end the run.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "img/image_decoder.h"
#include "img/image_row.h"
#include "orvik/exception.h"
#include "orvik/log.h"
#include "orvik/stream.h"
#include "orvik/stream_buf.h"

namespace fuzzharness {

constexpr std::uint64_t max_pixels = std::uint64_t(1) << 20;

inline void silence_log() {
  static const bool once = [] {
    ++orvik::log_limits().global.counter;
    return true;
  }();
  (void)once;
}

template <class Decoder>
void decode_into(Decoder& decoder, const orvik::g::ImageInfo& info, const orvik::g::PelFmt& format) {
  orvik::g::ImageRow target;
  target.create(info.width, info.height, format);
  decoder.decode(target, orvik::g::resample_clamp);
}

template <class Decoder, class More>
int decode_image(const std::uint8_t* data, std::size_t size, More more) {
  silence_log();
  orvik::io::MemBuf buf;
  char* block = static_cast<char*>(std::malloc(size ? size : 1));
  if (!block) return 0;
  if (size) std::memcpy(block, data, size);
  buf.attach(block, size, size);
  orvik::io::IStream in;
  in.init(&buf);
  in.exceptions((size & 1) ? orvik::io::Stream::default_mask : 0);

  Decoder decoder;
  try {
    decoder.open(in);
    orvik::g::ImageInfo info;
    decoder.do_info(info);
    if (std::uint64_t(info.width) * std::uint64_t(info.height) > max_pixels) return 0;
    decode_into(decoder, info, info.format);
    decode_into(decoder, info, orvik::g::PelFmt(orvik::g::fmt_rgba8888));
    decode_into(decoder, info, orvik::g::PelFmt(orvik::g::fmt_rgb565));
    more(decoder, info);
    decoder.close();
  } catch (const orvik::Exception&) {
  }
  return 0;
}

}  // namespace fuzzharness
