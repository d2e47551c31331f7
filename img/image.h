// The abstract image: size, pixel format, colour key and clip rectangle;
// pixel memory is reached only through an Image::Lock. apply() runs an
// operation on the image by dispatching on its pixel format; blits and
// fills are operations made by the image's context.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "img/pel_fmt.h"
#include "img/rect.h"

namespace orvik::g {

class Op;
class BOp;
class ImageContext;

enum LockMode : std::int32_t {
  lock_read_write = 0,  // the destination of an operation
  lock_read = 1,        // a source, read only
  lock_write = 3,       // the target is rewritten whole
};

class Image {
 public:
  // Scope lock of a rectangle of an image: built on the stack with image
  // and mode, filled by the image's lock (first pixel and pitch), released
  // by the destructor when something is locked.
  class Lock {
   public:
    Lock(Image& image, LockMode mode) : image(&image), mode(mode) {}
    // Builds the lock and locks rect (null: the whole image) at once.
    Lock(Image& image, const Rect* rect, LockMode mode) : image(&image), mode(mode) {
      image.lock(*this, rect, mode);
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    virtual ~Lock() {
      if (bits) image->unlock(*this);
      bits = nullptr;
    }

    // Start of row y of the locked rectangle.
    std::uint8_t* row(std::int32_t y) const { return bits + std::ptrdiff_t(y) * pitch; }

    Image* image;
    Rect rect{};
    LockMode mode;
    std::uint8_t* bits = nullptr;  // first pixel of rect; null while unlocked
    std::int32_t pitch = 0;        // bytes from one row to the next (negative bottom-up)
  };

  Image() = default;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  virtual ~Image();

  // A new image of this size and format holding a copy of the pixels.
  virtual std::unique_ptr<Image> clone() = 0;
  virtual void alloc_bits() = 0;
  virtual void free_bits() = 0;
  // Fills the lock for rect (null: the whole image).
  virtual void lock(Lock& lock, const Rect* rect, LockMode mode) = 0;
  virtual void unlock(Lock& lock) = 0;

  // The key as a native value of this format (an index when indexed).
  virtual void set_colour_key(std::uint32_t value);
  // Clears the flag; the key values stay.
  virtual void clear_colour_key();
  // Sets the key from a colour 0xAARRGGBB: the index of the nearest palette
  // entry of an indexed image, else the colour in this format; key_rgb then
  // holds the colour itself, all 32 bits.
  void set_colour_key_rgb(std::uint32_t colour);
  // Native value of the pixel at (x, y); 0 outside the image and for
  // formats without channels other than fmt_pel8.
  virtual std::uint32_t pel_at(std::int32_t x, std::int32_t y);
  // {0, 0, width, height}.
  virtual Rect& get_rect(Rect& out) const;
  // Bounding box of the pixels that differ from the key value.
  virtual Rect& opaque_bounds(Rect& out);
  // The factory of the operations on this image.
  virtual ImageContext& context();

  // Runs op on this image: settles its rectangle and calls the visit of
  // this image's format.
  void apply(Op& op);
  // Copies source (source_rect or all of it) to (x, y), converting formats
  // and skipping key pixels of a keyed source.
  void blit(std::int32_t x, std::int32_t y, Image& source, const Rect* source_rect);
  void blit_at(std::int32_t x, std::int32_t y, Image& source, const Rect* source_rect, BOp& bop);
  void blit_rect(const Rect& destination, Image& source, const Rect* source_rect, BOp& bop);
  // Fills rect (null: the whole image) with a native value of this format.
  void fill(std::uint32_t colour, const Rect* rect);

  std::int32_t width = 0;
  std::int32_t height = 0;
  PelFmt format;
  std::int32_t key_flag = 0;
  std::uint32_t key_rgb = 0;    // the key as 0x00RRGGBB
  std::uint32_t key_value = 0;  // the key in this image's format
  std::int32_t clip_flag = 0;
  Rect clip_rect{};
};

}  // namespace orvik::g
