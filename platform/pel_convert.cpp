// Conversion of pel rows into the window's format (see pel_convert.h).
#include "platform/pel_convert.h"

#include <cstring>

namespace plat::detail {

// Learns the tables of a 2-byte to 4-byte pair: SDL converts every 16-bit
// value once; when each result is the OR of the results of its two bytes
// alone, two tables of 256 entries do, else one of 65536.
bool PelConverter::learn(Uint32 src_format, Uint32 dst_format) {
  src_ = src_format;
  dst_ = dst_format;
  tables_ = split_ = false;
  all_.clear();
  if (SDL_BYTESPERPIXEL(src_format) != 2 || SDL_BYTESPERPIXEL(dst_format) != 4 || SDL_ISPIXELFORMAT_FOURCC(src_format) ||
      SDL_ISPIXELFORMAT_FOURCC(dst_format))
    return false;
  std::vector<uint16_t> values(65536);
  for (uint32_t v = 0; v < 65536; ++v) values[v] = static_cast<uint16_t>(v);
  std::vector<uint32_t> out(65536);
  if (SDL_ConvertPixels(256, 256, src_format, values.data(), 512, dst_format, out.data(), 1024) != 0) return false;
  for (int b = 0; b < 256; ++b) {
    low_[b] = out[b];
    high_[b] = out[size_t(b) << 8];
  }
  split_ = true;
  for (uint32_t v = 0; v < 65536 && split_; ++v) split_ = out[v] == (low_[v & 0xFF] | high_[v >> 8]);
  learn_expansion(out);
  if (!split_) all_ = std::move(out);
  tables_ = true;
  return true;
}

// The closed form from the masks, fitted to SDL's pels and checked on
// every value (pel_expand_learn).
void PelConverter::learn_expansion(const std::vector<uint32_t>& sdl) {
  rows_ = narrow_rows_ = nullptr;
  level_ = 0;
  uint32_t src_masks[4], dst_masks[4];
  int bpp;
  if (max_level_ < 1 ||
      !SDL_PixelFormatEnumToMasks(src_, &bpp, &src_masks[0], &src_masks[1], &src_masks[2], &src_masks[3]) ||
      !SDL_PixelFormatEnumToMasks(dst_, &bpp, &dst_masks[0], &dst_masks[1], &dst_masks[2], &dst_masks[3]))
    return;
  rows_ = pel_expand_learn(max_level_, src_masks, dst_masks, sdl.data(), &expansion_);
  level_ = max_level_;
  if (rows_ && level_ > 1) narrow_rows_ = pel_expand_rows(1, expansion_);  // checked by the learning too
}

void PelConverter::set_max_level(int level) {
  max_level_ = level < 0 ? 0 : level > pel_vector_widest() ? pel_vector_widest() : level;
  src_ = dst_ = SDL_PIXELFORMAT_UNKNOWN;  // learn again at the next conversion
}

void PelConverter::convert(int width, int height, Uint32 src_format, const uint8_t* src, int src_pitch,
                           Uint32 dst_format, uint8_t* dst, int dst_pitch) {
  if (width <= 0 || height <= 0) return;
  if (src_format != src_ || dst_format != dst_) learn(src_format, dst_format);
  if (!tables_) {
    SDL_ConvertPixels(width, height, src_format, src, src_pitch, dst_format, dst, dst_pitch);
    return;
  }
  if (rows_ && width >= pel_expand_block(level_)) {
    rows_(expansion_, width, height, src, src_pitch, dst, dst_pitch);
    return;
  }
  if (narrow_rows_ && width >= pel_expand_block(1)) {
    narrow_rows_(expansion_, width, height, src, src_pitch, dst, dst_pitch);
    return;
  }
  for (int y = 0; y < height; ++y, src += src_pitch, dst += dst_pitch) {
    const uint8_t* s = src;
    uint8_t* d = dst;
    if (split_) {
      // Four pels a step: one 8-byte read, two 8-byte writes.
      const uint32_t* low = low_;
      const uint32_t* high = high_;
      int x = 0;
      for (; x + 4 <= width; x += 4, s += 8, d += 16) {
        uint64_t in;
        std::memcpy(&in, s, 8);
        const uint64_t a = low[in & 0xFF] | high[(in >> 8) & 0xFF] | uint64_t(low[(in >> 16) & 0xFF] | high[(in >> 24) & 0xFF]) << 32;
        const uint64_t b = low[(in >> 32) & 0xFF] | high[(in >> 40) & 0xFF] | uint64_t(low[(in >> 48) & 0xFF] | high[in >> 56]) << 32;
        std::memcpy(d, &a, 8);
        std::memcpy(d + 8, &b, 8);
      }
      for (; x < width; ++x, s += 2, d += 4) {
        const uint32_t v = low[s[0]] | high[s[1]];
        std::memcpy(d, &v, 4);
      }
    } else {
      for (int x = 0; x < width; ++x, s += 2, d += 4) {
        const uint32_t v = all_[size_t(s[0]) | size_t(s[1]) << 8];
        std::memcpy(d, &v, 4);
      }
    }
  }
}

}  // namespace plat::detail
