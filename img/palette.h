// Palettes of indexed images: the entries in one format and a cache of the
// entries converted to one other format, used as a lookup table from an
// index to a destination pixel.
#pragma once
#include <cstdint>
#include <vector>

#include "img/pel_fmt_id.h"

namespace orvik::g {

class Palette {
 public:
  // Entries converted by entries_as cover every 8-bit index: a palette with
  // fewer entries is padded with zero pixels, so a lookup by any byte stays
  // inside the table.
  static constexpr std::uint32_t lookup_entries = 256;

  Palette() = default;
  Palette(const Palette& other) { assign(other); }
  Palette& operator=(const Palette& other) {
    if (this != &other) assign(other);
    return *this;
  }

  // count 4-byte records B, G, R, A (any alignment); the entry format
  // becomes fmt_rgba8888 and the cache is invalidated.
  void set_entries(const void* records, std::uint32_t count);
  // A copy of other's entries, count and entry format; the cache is
  // invalidated.
  void assign(const Palette& other);
  // Native value of entry index in the target format; 0 for an index not
  // below the count or an entry format without channels.
  std::uint32_t convert_entry(std::uint32_t index, PelFmtId target) const;
  // Every entry converted to target, pel_bytes(target) bytes each, at least
  // lookup_entries entries (zero beyond the count). Valid until the palette
  // changes or another format is asked for.
  const std::uint8_t* entries_as(PelFmtId target);
  // Index of the entry closest to the colour (bytes B, G, R; alpha ignored)
  // by squared distance; entries at 10000 or more are never chosen and an
  // empty palette gives 0.
  std::uint32_t nearest_index(const std::uint32_t* colour) const;

  PelFmtId entry_format = fmt_none;
  std::uint32_t count = 0;
  std::vector<std::uint8_t> entries;  // count entries in entry_format's layout
  std::vector<std::uint8_t> cache;    // the entries converted to cache_format
  PelFmtId cache_format = fmt_none;   // fmt_none: the cache is not valid
};

}  // namespace orvik::g
