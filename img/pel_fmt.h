// The pixel format descriptor: a format id and, for indexed formats, a
// palette that the descriptor either borrows or owns.
#pragma once
#include <cstdint>

#include "img/palette.h"
#include "img/pel_fmt_id.h"

namespace orvik::g {

class PelFmt {
 public:
  PelFmt() = default;
  explicit PelFmt(PelFmtId id) : id(id) {}
  // Borrows the palette (owns stays 0).
  PelFmt(PelFmtId id, Palette* palette) : id(id), palette(palette) {}
  // Copies deep-copy the palette, and the copy owns it.
  PelFmt(const PelFmt& other);
  PelFmt& operator=(const PelFmt& other);
  virtual ~PelFmt();

  bool indexed() const { return palette != nullptr; }

  // Native value in target of the pixel whose native value (or palette
  // index) is value; formats without channels give 0.
  std::uint32_t convert_to(std::uint32_t value, PelFmtId target) const;
  // Native value in this format of the colour 0xAARRGGBB (the nearest entry
  // for an indexed format).
  std::uint32_t from_rgba(const std::uint32_t* colour) const;

  PelFmtId id = fmt_none;
  Palette* palette = nullptr;
  std::int32_t owns = 0;
};

}  // namespace orvik::g
