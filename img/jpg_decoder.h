// JPEG files through libjpeg (decompression only), fed from an orvik input
// stream by a source manager of the decoder's own. Pictures are delivered
// as fmt_rgb888, three bytes B, G, R per pixel (grey pictures with three
// equal bytes), decompressed with the fast integer DCT and no dithering.
//
// Every libjpeg error and every libjpeg warning (corrupt entropy data, a
// file that ends early: "Premature end of JPEG file", an empty stream:
// "Empty input file") ends the call with orvik::Exception carrying
// libjpeg's message, after the decompressor has been destroyed; a failure
// of the stream itself passes on as the stream's io::Failure. Pictures past
// the decode limits of image_decoder.h are refused at open ("JPEG Image Too
// Large").
#pragma once
#include <cstdint>
#include <exception>
#include <vector>

#include "img/image_decoder.h"
#include "img/jpg_calls.h"

namespace orvik::io {
class IStream;
}

namespace orvik::g {

class JpgDecoder : public ImageDecoderI {
 public:
  JpgDecoder();
  ~JpgDecoder() override;

  // Creates the decompressor, reads the header and the output size.
  void do_open(io::IStream& stream) override;
  // Destroys the decompressor.
  void do_close() override;
  void do_info(ImageInfo& info) override;
  // One full decompression pass; a later decode reads the stream again
  // from position 0.
  void do_decode(const Rect& source, Image& target, const Rect& target_rect, ResampleMode mode) override;

  io::IStream* stream = nullptr;  // not owned
  std::int32_t width = 0;
  std::int32_t height = 0;
  PelFmt format;
  std::int32_t row_bytes = 0;
  std::int32_t components = 0;
  std::uint8_t header_fresh = 0;  // the header was just read; the next decode needs no rewind
  JpgCore core;                   // decompressor, error manager and the output settings

 private:
  static int read_input(void* self, unsigned char* buffer, int n) noexcept;
  // Passes when rc is 0; otherwise destroys the decompressor and throws the
  // stream's exception or libjpeg's message.
  void check(int rc);
  // Decompresses every scanline, copying those of source to bits + n * pitch.
  void read_rows(const Rect& source, std::uint8_t* bits, std::ptrdiff_t pitch);

  std::exception_ptr pending_;      // what the stream threw inside libjpeg
  std::vector<std::uint8_t> line_;  // one scanline
};

}  // namespace orvik::g
