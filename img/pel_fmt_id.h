// Pixel format ids of the imaging library and the bytes-per-pixel table that
// every pitch, allocation and pointer step takes its pixel size from.
#pragma once
#include <cstdint>

namespace orvik::g {

enum PelFmtId : std::int32_t {
  fmt_none = 0,
  fmt_rgb888 = 1,    // bytes B, G, R
  fmt_rgbx8888 = 2,  // word: R 23-16, G 15-8, B 7-0, bits 31-24 unused
  fmt_rgba8888 = 3,  // as fmt_rgbx8888 with alpha in bits 31-24
  fmt_rgb565 = 4,
  fmt_rgbx5551 = 5,  // bit 15 unused
  fmt_rgba5551 = 6,  // alpha bit 15
  fmt_rgbx4444 = 7,  // bits 15-12 unused
  fmt_rgba4444 = 8,  // alpha bits 15-12
  fmt_pel8 = 9,      // one byte; a palette index when the format has a palette
  fmt_pel16 = 10,    // opaque 16-bit value
  fmt_pel32 = 11,    // opaque 32-bit value
};

inline constexpr int pel_fmt_count = 12;

// Bytes per pixel by id; fmt_none counts as 4.
inline constexpr int pel_bytes_table[pel_fmt_count] = {4, 3, 4, 4, 2, 2, 2, 2, 2, 1, 2, 4};

// The table's entry; ids outside the table count as fmt_none.
constexpr int pel_bytes(std::int32_t id) {
  return id >= 0 && id < pel_fmt_count ? pel_bytes_table[id] : pel_bytes_table[fmt_none];
}

// Whether the id names one of the eight formats with colour channels.
constexpr bool is_channel_format(std::int32_t id) { return id >= fmt_rgb888 && id <= fmt_rgba4444; }

}  // namespace orvik::g
