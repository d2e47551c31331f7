// PelFmt: palette ownership on copy and the conversions of native values.
#include "img/pel_fmt.h"

#include "img/pixel_format.h"

namespace orvik::g {

// This routes through operator=, where the default initialisers (null palette, owns 0) mean
// nothing is freed.
PelFmt::PelFmt(const PelFmt& other) { *this = other; }

PelFmt& PelFmt::operator=(const PelFmt& other) {
  if (this == &other) return *this;
  id = other.id;
  // other's palette may be the one this descriptor borrows, so it is copied before ours can be
  // deleted.
  Palette* copy = other.palette ? new Palette(*other.palette) : nullptr;  // before releasing ours
  if (owns && palette) delete palette;
  palette = copy;
  // Without a copy, owns keeps its old value, but the null palette means the destructor deletes
  // nothing.
  if (copy) owns = 1;
  return *this;
}

PelFmt::~PelFmt() {
  if (owns && palette) delete palette;
}

std::uint32_t PelFmt::convert_to(std::uint32_t value, PelFmtId target) const {
  // With a palette, value is read as an index.
  if (palette) return palette->convert_entry(value, target);
  return convert_value(id, value, target);
}

std::uint32_t PelFmt::from_rgba(const std::uint32_t* colour) const {
  if (palette) return palette->nearest_index(colour);
  return convert_pel_Rgba8888(colour, id);
}

}  // namespace orvik::g
