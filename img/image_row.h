// The in-memory image: rows at bits + y * pitch, either allocated and owned
// (create) or wrapped caller memory (any pitch, negative for rows stored
// bottom-up).
#pragma once
#include <cstdint>

#include "img/image.h"
#include "img/resample_mode.h"

namespace orvik::g {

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
  // Resizing needs the resampler, which this library does not have yet:
  // throws orvik::Exception "NOT IMPLEMENTED".
  void resize(std::int32_t width, std::int32_t height, ResampleMode mode);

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
