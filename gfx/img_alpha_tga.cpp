// TGA pictures into alpha-run images, through the imaging library's TGA
// decoder: the picture is decoded into 32-bit B, G, R, A pels and encoded.
#include <cstdlib>
#include <memory>

#include "base/err.h"
#include "gfx/img_alpha.h"
#include "img/image_row.h"
#include "img/tga_decoder.h"
#include "orvik/stream.h"

int imgAlpha::LoadTGA(const char* fileName) {
  // A plain file (no archive members), read raw: a TGA file has no stream
  // header. A missing or short file throws orvik::io::Failure.
  orvik::io::IFStream stream(fileName ? fileName : "", orvik::io::open_raw,
                             orvik::io::Stream::badbit | orvik::io::Stream::failbit);
  return ReadTGA(stream);
}

int imgAlpha::ReadTGA(orvik::io::IStream& stream) {
  orvik::g::TgaDecoder decoder;
  decoder.open(stream);
  orvik::g::ImageInfo info;
  decoder.do_info(info);
  const int64_t bytes = imgBufferBytes(info.width, info.height, pel_FMT_A8R8G8B8);
  if (bytes < 0) {
    decoder.close();
    return errCODE_BAD_ARGUMENT;  // reported by imgBufferBytes
  }

  std::unique_ptr<uint8_t, void (*)(void*)> block(static_cast<uint8_t*>(std::malloc(size_t(bytes ? bytes : 1))),
                                                  std::free);
  if (!block) {
    decoder.close();
    errDebugOnRetry(errReportCode(errCODE_NO_MEMORY));
    return errCODE_NO_MEMORY;
  }
  orvik::g::ImageRow row(info.width, info.height, orvik::g::PelFmt(orvik::g::fmt_rgba8888), block.get(),
                         info.width * 4);
  decoder.decode(row, orvik::g::resample_clamp);
  decoder.close();

  // Only a picture that decoded whole replaces the image.
  orvik::g::Image::Lock lock(row, nullptr, orvik::g::lock_read);
  const int oldWidth = width, oldHeight = height;
  SetSize(info.width, info.height, nullptr);
  if (int rc = Encode(lock.bits)) {
    width = oldWidth;
    height = oldHeight;
    return rc;
  }
  return 0;
}
