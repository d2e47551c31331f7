// Palette entries, their conversion cache and the nearest-colour search.
#include "img/palette.h"

#include <algorithm>
#include <cstring>

#include "img/pixel_format.h"

namespace orvik::g {

// The cache is invalidated by resetting cache_format, so the next entries_as rebuilds the table
// from the new records.
void Palette::set_entries(const void* records, std::uint32_t n) {
  entries.assign(static_cast<const std::uint8_t*>(records),
                 static_cast<const std::uint8_t*>(records) + std::size_t(n) * 4);
  count = n;
  entry_format = fmt_rgba8888;
  cache_format = fmt_none;
}

void Palette::assign(const Palette& other) {
  if (this == &other) return;
  count = other.count;
  entry_format = other.entry_format;
  cache_format = fmt_none;
  // The byte size follows count and entry_format, not the size of other's vector.
  const std::size_t size = std::size_t(count) * pel_bytes(entry_format);
  // At most the bytes other actually holds are copied; the resize then zero-pads a short vector to
  // the full size.
  entries.assign(other.entries.begin(), other.entries.begin() + std::min(size, other.entries.size()));
  entries.resize(size);
}

std::uint32_t Palette::convert_entry(std::uint32_t index, PelFmtId target) const {
  const std::size_t size = pel_bytes(entry_format);
  // Both the count and the stored bytes are checked, so an entries vector shorter than count ×
  // size gives 0 for the missing entries.
  if (index >= count || (std::size_t(index) + 1) * size > entries.size()) return 0;
  std::uint32_t value = 0;
  // Up to 4 bytes land in the low bytes of value on this little-endian layout. For example, 3-byte
  // Rgb888 entries read as 0x00RRGGBB.
  std::memcpy(&value, entries.data() + std::size_t(index) * size, std::min<std::size_t>(size, 4));
  return convert_value(entry_format, value, target);
}

const std::uint8_t* Palette::entries_as(PelFmtId target) {
  // A fmt_none target never hits the cache, because fmt_none also marks the cache as invalid.
  if (cache_format == target && target != fmt_none) return cache.data();
  cache_format = target;
  const std::size_t size = pel_bytes(target);
  // Slots from count up to 256 stay zero from the assign.
  const std::uint32_t n = std::max(count, lookup_entries);
  cache.assign(std::size_t(n) * size, 0);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t value = convert_entry(i, target);
    std::memcpy(cache.data() + std::size_t(i) * size, &value, size);
  }
  return cache.data();
}

std::uint32_t Palette::nearest_index(const std::uint32_t* colour) const {
  std::uint8_t c[4];
  std::memcpy(c, colour, 4);
  std::uint32_t best = 0;
  // Only a distance below this start value can replace the default index 0.
  std::int64_t best_distance = 10000;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t e = convert_entry(i, fmt_rgbx8888);
    const std::int64_t db = std::int64_t(e & 0xFF) - c[0];
    const std::int64_t dg = std::int64_t((e >> 8) & 0xFF) - c[1];
    const std::int64_t dr = std::int64_t((e >> 16) & 0xFF) - c[2];
    const std::int64_t distance = db * db + dg * dg + dr * dr;
    // An exact match returns at once. Because the comparison below is strict, ties keep the lower
    // index.
    if (distance == 0) return i;
    if (distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

}  // namespace orvik::g
