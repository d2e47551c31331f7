// TGA files: colour-mapped (types 1, 9), true-colour (2, 10) and grey (3)
// pictures, types 9 and 10 run-length coded, at 8, 16, 24 or 32 bits per
// pixel. open reads the header and every pixel into memory, bottom row first
// as stored; decoding then copies or converts rows from there.
//
// Delivered formats: 8-bit pictures as fmt_pel8 with a palette of 256
// opaque entries (the file's colour map, any fourth byte of its entries
// ignored, entries past it black; no map: the grey ramp), 16- and 24-bit
// as fmt_rgb888 (16-bit 5-5-5 values expanded by << 3, bit 15 ignored),
// 32-bit as fmt_rgba8888. Rows are always read bottom row first, whatever
// the image descriptor says. The pixels of a last run-length packet that
// reach past the picture are read and dropped.
//
// Refused with orvik::Exception: other image types ("Unknown TGA Image
// Type"), other pixel depths ("Unsupported TGA Pixel Depth"), pictures past
// the decode limits of image_decoder.h ("TGA Image Too Large") and files
// that end early ("Truncated TGA File", or the stream's io::Failure when
// its exception mask covers the short read).
#pragma once
#include <cstdint>
#include <memory>

#include "img/image_decoder.h"

namespace orvik::io {
class IStream;
}

namespace orvik::g {

class TgaDecoder : public ImageDecoderI {
 public:
  TgaDecoder() = default;
  ~TgaDecoder() override;

  void do_open(io::IStream& stream) override;
  void do_close() override;
  void do_info(ImageInfo& info) override;
  void do_decode(const Rect& source, Image& target, const Rect& target_rect, ResampleMode mode) override;

  std::int32_t width = 0;
  std::int32_t height = 0;
  PelFmt format;
  std::int32_t stride = 0;           // bytes per stored row
  std::int32_t bytes_per_pixel = 0;
  std::unique_ptr<std::uint8_t[]> pixels;  // height rows of stride bytes, bottom row first

 private:
  void read_colour_map(io::IStream& stream, std::uint32_t length, std::uint32_t entry_bits);
  void read_rle(io::IStream& stream, std::size_t total);
  void expand_16_to_24();
};

}  // namespace orvik::g
