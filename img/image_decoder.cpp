// ImageDecoderI: the non-virtual open, close, decode and load steps shared
// by every decoder.
#include "img/image_decoder.h"

#include "orvik/exception.h"
#include "orvik/stream.h"

namespace orvik::g {

ImageDecoderI::~ImageDecoderI() = default;

// opened is set only after do_open returns, so a throwing do_open leaves it as it was.
void ImageDecoderI::open(io::IStream& stream) {
  do_open(stream);
  opened = 1;
}

// Likewise, opened is cleared only after do_close returns.
void ImageDecoderI::close() {
  do_close();
  opened = 0;
}

// Null arguments become the whole picture, taken from do_info, and the whole target; nothing is
// checked here, do_decode receives the rectangles as given.
void ImageDecoderI::decode_rect(const Rect* source, Image& target, const Rect* target_rect, ResampleMode mode) {
  Rect whole_source, whole_target;
  if (!source) {
    ImageInfo info;
    do_info(info);
    whole_source = Rect{0, 0, info.width, info.height};
    source = &whole_source;
  }
  if (!target_rect) {
    whole_target = Rect{0, 0, target.width, target.height};
    target_rect = &whole_target;
  }
  do_decode(*source, target, *target_rect, mode);
}

void ImageDecoderI::decode(Image& target, ResampleMode mode) { decode_rect(nullptr, target, nullptr, mode); }

// The guard calls close if anything from do_open to the decode throws. The row is created at the
// picture's own size and format, so the decode with resample_clamp maps pixels one to one.
void ImageDecoderI::load(io::IStream& stream, ImageRow& row) {
  struct CloseOnThrow {
    ImageDecoderI* decoder;
    ~CloseOnThrow() {
      if (decoder) decoder->close();
    }
  } guard{this};
  do_open(stream);
  opened = 1;
  ImageInfo info;
  do_info(info);
  row.create(info.width, info.height, info.format);
  decode_rect(nullptr, row, nullptr, resample_clamp);
  // Disarmed before do_close, so a do_close that throws is not run a second time by the guard.
  guard.decoder = nullptr;
  do_close();
  opened = 0;
}

void ImageDecoderI::load_file(const std::string& path, ImageRow& row) {
  // Bad and fail states throw, so a missing or short file surfaces as an exception rather than a
  // half-filled row.
  io::IArcStream stream(path, io::open_raw, io::Stream::badbit | io::Stream::failbit);
  load(stream, row);
}

// Accepts empty rectangles (left equal to right) and the full picture; in a 10 x 5 picture
// {0,0,10,5} passes while right 11 or left greater than right throws.
void ImageDecoderI::require_inside(const Rect& source, std::int32_t width, std::int32_t height) {
  if (source.left < 0 || source.top < 0 || source.right > width || source.bottom > height ||
      source.left > source.right || source.top > source.bottom)
    ORVIK_THROW(Exception("Source rectangle outside the image"));
}

// The same test as require_inside against the image's size, answering false instead of throwing.
bool ImageDecoderI::inside(const Rect& rect, const Image& image) {
  return rect.left >= 0 && rect.top >= 0 && rect.right <= image.width && rect.bottom <= image.height &&
         rect.left <= rect.right && rect.top <= rect.bottom;
}

}  // namespace orvik::g
