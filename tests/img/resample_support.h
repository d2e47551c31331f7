// Helpers of the resampling tests: pixel blocks in guarded memory (padding
// after each row, guard bytes before and after, top-down or bottom-up) and
// random source pictures with and without key pixels.
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "format_model.h"
#include "resample_model.h"

namespace resample_test {

constexpr std::uint8_t kGuard = 0xA5;
constexpr long kGuardBytes = 32;

// A width x height block of bytes-per-pixel pixels: each row followed by pad
// bytes, the whole between guard bands; bottom-up blocks have a negative
// pitch and their first pixel in the last row of memory.
struct Block {
  Block(int width, int height, int bytes, int pad, bool bottom_up)
      : width(width), height(height), bytes(bytes), stride(long(width) * bytes + pad) {
    mem.assign(std::size_t(2 * kGuardBytes + stride * height), kGuard);
    pitch = bottom_up ? -stride : stride;
    offset = kGuardBytes + (bottom_up && height > 0 ? stride * (height - 1) : 0);
  }
  std::uint8_t* first() { return mem.data() + offset; }
  const std::uint8_t* first() const { return mem.data() + offset; }
  std::uint8_t* pel(int x, int y) { return first() + y * pitch + long(x) * bytes; }
  std::uint32_t get(int x, int y) const { return img_test::load(first() + y * pitch + long(x) * bytes, bytes); }
  void set(int x, int y, std::uint32_t v) { img_test::store(pel(x, y), bytes, v); }
  resample_model::Block view(const img_test::FormatModel& f) const {
    return {first(), pitch, width, height, &f};
  }
  // Whether every byte outside the pixels still holds the guard pattern.
  bool guards_intact() const {
    std::vector<bool> pixel(mem.size(), false);
    for (int y = 0; y < height; ++y)
      for (long b = 0; b < long(width) * bytes; ++b) pixel[std::size_t(offset + y * pitch + b)] = true;
    for (std::size_t i = 0; i < mem.size(); ++i)
      if (!pixel[i] && mem[i] != kGuard) return false;
    return true;
  }
  std::vector<std::uint32_t> pixels() const {
    std::vector<std::uint32_t> out;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) out.push_back(get(x, y));
    return out;
  }

  int width, height, bytes;
  long stride, pitch, offset;
  std::vector<std::uint8_t> mem;
};

// A random picture of format f; keyed pictures get key pixels (a share of
// them differing from the key only in bits the format does not compare)
// about one pixel in three.
inline void fill_random(Block& b, const img_test::FormatModel& f, std::mt19937& rng, bool keyed, std::uint32_t key) {
  const std::uint32_t mask = f.bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * f.bytes)) - 1;
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x) {
      std::uint32_t v = rng() & mask;
      if (keyed && rng() % 3 == 0) v = (key & f.key_mask) | (rng() & mask & ~f.key_mask);
      b.set(x, y, v);
    }
}

inline std::string where(int x, int y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

}  // namespace resample_test
