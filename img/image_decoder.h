// The decoder interface of the image file formats: open a stream, ask for
// size and format, decode a rectangle of the file into a rectangle of any
// image (converting the pixel format, resampling when the sizes differ),
// close. load and load_file decode a whole file into an ImageRow at its own
// size and format, rows top-down and contiguous.
#pragma once
#include <cstdint>
#include <string>

#include "img/image_row.h"
#include "img/pel_fmt.h"
#include "img/rect.h"
#include "img/resample_mode.h"

namespace orvik::io {
class IStream;
}

namespace orvik::g {

// Size and format of an opened picture; the format is a deep copy.
struct ImageInfo {
  std::int32_t width = 0;
  std::int32_t height = 0;
  PelFmt format;
};

// Limits on the pictures a decoder accepts, checked on the header before
// any pixel memory is allocated: at most max_side pixels across and down
// and at most max_bytes bytes of decoded pixels.
inline constexpr std::int32_t max_decode_side = 32768;
inline constexpr std::uint64_t max_decode_bytes = std::uint64_t(256) << 20;  // 256 MiB

// Whether a width x height picture of bytes_per_pixel bytes per pixel is
// within the limits above.
constexpr bool decode_size_ok(std::int64_t width, std::int64_t height, std::int64_t bytes_per_pixel) {
  return width >= 0 && height >= 0 && width <= max_decode_side && height <= max_decode_side &&
         std::uint64_t(width) * std::uint64_t(height) * std::uint64_t(bytes_per_pixel) <= max_decode_bytes;
}

class ImageDecoderI {
 public:
  ImageDecoderI() = default;
  ImageDecoderI(const ImageDecoderI&) = delete;
  ImageDecoderI& operator=(const ImageDecoderI&) = delete;
  virtual ~ImageDecoderI();

  // Reads the file's header and whatever do_info needs.
  virtual void do_open(io::IStream& stream) = 0;
  // Releases what do_open and decoding acquired; harmless when closed.
  virtual void do_close() = 0;
  // Width, height and pixel format of the opened picture.
  virtual void do_info(ImageInfo& info) = 0;
  // Decodes source (inside the picture) into target_rect of target.
  virtual void do_decode(const Rect& source, Image& target, const Rect& target_rect, ResampleMode mode) = 0;

  // do_open, then opened := 1.
  void open(io::IStream& stream);
  // do_close, then opened := 0.
  void close();
  // A null source is the whole picture, a null target_rect the whole
  // target; then do_decode.
  void decode_rect(const Rect* source, Image& target, const Rect* target_rect, ResampleMode mode);
  // The whole picture into the whole target.
  void decode(Image& target, ResampleMode mode);
  // Opens the stream, creates row at the picture's size and format, decodes
  // the picture into it and closes (also when decoding throws).
  void load(io::IStream& stream, ImageRow& row);
  // load from the file or archive member at path, opened raw with bad and
  // fail throwing io::Failure (a missing or short file).
  void load_file(const std::string& path, ImageRow& row);

  std::uint8_t opened = 0;

 protected:
  // Throws orvik::Exception when source is not inside a width x height
  // picture.
  static void require_inside(const Rect& source, std::int32_t width, std::int32_t height);
  // Whether rect lies inside image (a lock of it stays in the pixels).
  static bool inside(const Rect& rect, const Image& image);
};

}  // namespace orvik::g
