// ImageRow: owned or wrapped pixel rows, size checks, locking and cloning.
#include "img/image_row.h"

#include <cstddef>
#include <limits>
#include <string>

#include "orvik/exception.h"

namespace orvik::g {

// Builds the message from the place and the rejected size: "ImageRow::create", -1 and 5 give
// "ImageRow::create: bad image size -1x5".
[[noreturn]] void throw_bad_size(const char* where, std::int32_t width, std::int32_t height) {
  const std::string text = std::string(where) + ": bad image size " + std::to_string(width) + "x" +
                           std::to_string(height);
  ORVIK_THROW(Exception(text));
}

// Wraps caller memory: owns stays 0, so neither the destructor nor free_bits deletes it, and pitch
// is kept exactly as given.
ImageRow::ImageRow(std::int32_t w, std::int32_t h, const PelFmt& f, void* b, std::int32_t p)
    : bits(static_cast<std::uint8_t*>(b)), pitch(p), owns(0) {
  if (w < 0 || h < 0) throw_bad_size("ImageRow::ImageRow", w, h);
  width = w;
  height = h;
  format = f;
}

ImageRow::~ImageRow() {
  if (owns) delete[] bits;
}

void ImageRow::create(std::int32_t w, std::int32_t h, const PelFmt& f) {
  free_bits();
  // free_bits has already run, so the old pixels and key are gone even when the size is refused;
  // the image is left 0x0 with no bits.
  if (w < 0 || h < 0) {
    width = height = 0;
    throw_bad_size("ImageRow::create", w, h);
  }
  width = w;
  height = h;
  format = f;
  alloc_bits();
  if (clip_flag) clip_rect = Rect{0, 0, width, height};
}

std::unique_ptr<Image> ImageRow::clone() {
  auto copy = std::make_unique<ImageRow>();
  copy->create(width, height, format);
  // Every pixel is copied, the key-coloured ones too (the copy would skip
  // them and leave them unset), and the clone carries the key.
  const std::int32_t keyed = key_flag;
  key_flag = 0;
  // Puts key_flag back when the scope ends, whether blit returns or throws.
  struct RestoreKey {
    ImageRow& row;
    std::int32_t flag;
    ~RestoreKey() { row.key_flag = flag; }
  } restore{*this, keyed};
  copy->blit(0, 0, *this, nullptr);
  if (keyed) copy->set_colour_key(key_value);
  return copy;
}

void ImageRow::alloc_bits() {
  // Pitch is an int32, so one row must fit in it: 3-byte pixels at width 1000 give row 3000 and,
  // at height 500, total 1,500,000 bytes.
  const std::int64_t row = std::int64_t(pel_bytes(format.id)) * width;
  const std::int64_t total = row * height;  // both below 2^33: no overflow
  if (width < 0 || height < 0 || row > std::numeric_limits<std::int32_t>::max() ||
      total > std::int64_t(std::numeric_limits<std::ptrdiff_t>::max() / 2)) {
    // The size is zeroed before throwing, so the image does not report pixels it has no memory
    // for.
    const std::int32_t w = width, h = height;
    width = height = 0;
    throw_bad_size("ImageRow::alloc_bits", w, h);
  }
  pitch = static_cast<std::int32_t>(row);
  bits = new std::uint8_t[static_cast<std::size_t>(total)];
  owns = 1;
}

void ImageRow::free_bits() {
  if (owns) delete[] bits;
  bits = nullptr;
  key_flag = 0;
}

void ImageRow::lock(Lock& lock, const Rect* rect, LockMode) {
  lock.rect = rect ? *rect : Rect{0, 0, width, height};
  lock.pitch = pitch;
  // Points at the rect's first pixel: 3-byte pixels, pitch 3000, left 10 and top 2 give bits + 30
  // + 6000; an image without bits gives null.
  lock.bits = bits ? bits + std::ptrdiff_t(pel_bytes(format.id)) * lock.rect.left +
                         std::ptrdiff_t(pitch) * lock.rect.top
                   : nullptr;
}

void ImageRow::unlock(Lock&) {}

}  // namespace orvik::g
