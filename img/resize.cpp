// ImageRow::resize and resize_from: the same-size copy, the working copy of
// an image resized in place, and the scaler run over the two locked images.
#include "img/image_row.h"

#include <memory>

#include "img/area_geometry.h"
#include "img/resample.h"
#include "orvik/exception.h"

namespace orvik::g {
namespace {

// A copy of row to read from while row itself is re-created. A keyed row is
// filled with its key and blitted over, so that its key pixels hold the key
// value (the fill refuses 8-bit and Pel formats); an unkeyed row hands its
// pixels over instead of copying them.
std::unique_ptr<ImageRow> working_copy(ImageRow& row) {
  if (!row.key_flag) {
    auto copy = std::make_unique<ImageRow>(row.width, row.height, row.format, row.bits, row.pitch);
    copy->owns = row.owns;
    row.owns = 0;
    return copy;
  }
  auto copy = std::make_unique<ImageRow>();
  copy->create(row.width, row.height, row.format);
  copy->fill(row.key_value, nullptr);
  copy->set_colour_key(row.key_value);
  copy->blit(0, 0, row, nullptr);
  return copy;
}

void release(Image::Lock& lock) {
  if (lock.bits) lock.image->unlock(lock);
  lock.bits = nullptr;
}

}  // namespace

void ImageRow::resize(std::int32_t w, std::int32_t h, ResampleMode mode) {
  if (w != width || h != height) resize_from(*this, w, h, mode);
}

void ImageRow::resize_from(Image& source, std::int32_t w, std::int32_t h, ResampleMode mode) {
  if (w < 0 || h < 0) throw_bad_size("ImageRow::resize", w, h);
  if (w == source.width && h == source.height) {
    if (&source == this) return;
    create(w, h, source.format);
    if (source.key_flag) {
      fill(source.key_value, nullptr);
      set_colour_key(source.key_value);
    }
    blit(0, 0, source, nullptr);
    return;
  }
  // The area averages address target pixels by 16-bit indices; the nearest
  // scalers take targets of any size.
  if (runs_area_average(mode, source.format.id) && (w > area::max_side || h > area::max_side))
    throw_bad_size("ImageRow::resize", w, h);
  if (source.width > area::max_side || source.height > area::max_side)
    throw_bad_size("ImageRow::resize: source", source.width, source.height);
  if (w > 0 && h > 0 && (source.width <= 0 || source.height <= 0))
    ORVIK_THROW(Exception("ImageRow::resize: the source has no pixels"));

  std::unique_ptr<ImageRow> copy;
  Image* read = &source;
  if (&source == this) {
    copy = working_copy(*this);
    read = copy.get();
  }
  create(w, h, read->format);

  Image::Lock target_lock(*this, nullptr, lock_write);
  Image::Lock source_lock(*read, nullptr, lock_read);
  if (read->key_flag)
    resample_keyed(target_lock, source_lock, w, h, read->width, read->height, mode, format.id, read->key_value);
  else
    resample_unkeyed(target_lock, source_lock, w, h, read->width, read->height, mode, format.id, read->key_value);
  release(target_lock);
  release(source_lock);
}

}  // namespace orvik::g
