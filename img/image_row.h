// The in-memory image: rows at bits + y * pitch, either allocated and owned
// (create) or wrapped caller memory (any pitch, negative for rows stored
// bottom-up).
#pragma once
#include <cstdint>

#include "img/image.h"
#include "img/resample_mode.h"

namespace orvik::g {

// Throws orvik::Exception "<where>: bad image size <width>x<height>".
[[noreturn]] void throw_bad_size(const char* where, std::int32_t width, std::int32_t height);

class ImageRow : public Image {
 public:
  // No pixels; create before use.
  ImageRow() = default;
  // Wraps memory that the caller owns; the format is copied.
  ImageRow(std::int32_t width, std::int32_t height, const PelFmt& format, void* bits, std::int32_t pitch);
  ~ImageRow() override;

  // Releases the pixels, takes the size and a copy of the format and
  // allocates owned, top-down, contiguous rows (pitch = bytes of a row).
  // Throws orvik::Exception for a negative or too large size.
  void create(std::int32_t width, std::int32_t height, const PelFmt& format);
  // Gives this image the new size, its pixels resampled from the old ones
  // (resize_from this image); nothing happens when the size is the same.
  void resize(std::int32_t width, std::int32_t height, ResampleMode mode);
  // Makes this image width x height in the source's format, its pixels the
  // source resampled by mode (the source may be this image). The result has
  // no colour key; a keyed source's key pixels are left out of the averages,
  // and a pixel whose samples were all key pixels holds the key value. A
  // source of the same size is copied exactly and its key carried over.
  // Throws orvik::Exception, changing nothing, for a negative size, a
  // source side above 32767, a target side above 32767 in an averaging mode
  // (1 to 4) of a format with channels, or an empty source for a target
  // with pixels; "NOT IMPLEMENTED" for a keyed source whose format cannot be
  // filled (8-bit, Pel16, Pel32).
  void resize_from(Image& source, std::int32_t width, std::int32_t height, ResampleMode mode);

  // A new owned row with every pixel and the colour key of this one.
  std::unique_ptr<Image> clone() override;
  void alloc_bits() override;
  void free_bits() override;
  void lock(Lock& lock, const Rect* rect, LockMode mode) override;
  void unlock(Lock& lock) override;

  std::uint8_t* bits = nullptr;  // first byte of row 0
  std::int32_t pitch = 0;
  std::uint8_t owns = 0;
};

}  // namespace orvik::g
