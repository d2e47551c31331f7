// The blends' per-pixel rules written from their documented tables on the
// format model (format_model.h), as the independent expectation of
// OpDrawStd and BOpAlphaK; and a test surface: an image over memory with
// padded rows and guard bands, top-down or bottom-up, whose untouched
// bytes a test can check.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "format_model.h"
#include "img/image_row.h"
#include "orvik/exception.h"

namespace img_test {

constexpr int kIndexedId = 100;  // the source kind "indexed" in tables

inline std::uint32_t colour_bits(int id) {
  const FormatModel& m = model(id);
  return (((1u << m.rb) - 1) << m.rs) | (((1u << m.gb) - 1) << m.gs) | (((1u << m.bb) - 1) << m.bs);
}

// ((t * w) >> 8) + ((d * (256 - w)) >> 8) in each colour field of format
// id; the other bits of d kept.
inline std::uint32_t model_mix(int id, std::uint32_t d, std::uint32_t t, int w) {
  const FormatModel& m = model(id);
  std::uint32_t out = d & ~colour_bits(id);
  for (auto [shift, bits] : {std::pair{m.rs, m.rb}, std::pair{m.gs, m.gb}, std::pair{m.bs, m.bb}}) {
    const std::uint32_t dv = field(d, shift, bits), tv = field(t, shift, bits);
    out |= (((tv * w) >> 8) + ((dv * std::uint32_t(256 - w)) >> 8)) << shift;
  }
  return out;
}

// d + floor((s - d) * k / 256) in each colour field.
inline std::uint32_t model_difference(int id, std::uint32_t d, std::uint32_t s, int k) {
  const FormatModel& m = model(id);
  std::uint32_t out = d & ~colour_bits(id);
  for (auto [shift, bits] : {std::pair{m.rs, m.rb}, std::pair{m.gs, m.gb}, std::pair{m.bs, m.bb}}) {
    const int dv = int(field(d, shift, bits)), sv = int(field(s, shift, bits));
    out |= std::uint32_t(dv + int(std::floor((sv - dv) * k / 256.0))) << shift;
  }
  return out;
}

// The weight of a source with alpha: the byte; bit 15 as 0 or 255; 17 v.
inline int model_weight(int s, std::uint32_t src) {
  if (s == 3) return int(src >> 24);
  if (s == 6) return (src & 0x8000) ? 255 : 0;
  return 17 * int(src >> 12);
}

// The alpha draw of a source with alpha (ids 3, 6, 8) onto id d.
inline std::uint32_t model_draw(int d, int s, std::uint32_t dst, std::uint32_t src) {
  const int a = model_weight(s, src);
  if (a == 0) return dst;
  const bool whole = d == s || (d == 2 && s == 3);
  if (a == 255) return whole ? src : model_convert(d, s, dst, src);
  return model_mix(d, dst, whole ? src : model_convert(d, s, 0, src), a);
}

// The rules of the constant weight onto the 16-bit formats, by source (rows:
// Rgbx8888, Rgba8888, Rgb888, Rgb565, Rgbx5551, Rgba5551, Rgbx4444,
// Rgba4444, indexed) and destination (columns: Rgb565, Rgba5551, Rgbx5551,
// Rgba4444, Rgbx4444): the converter's source, "difference" or "word".
inline const char* sixteen_bit_rule(int d, int s) {
  static const char* const table[9][5] = {
      {"Rgbx8888", "Rgbx8888", "Rgbx8888", "Rgbx8888", "Rgbx8888"},
      {"Rgbx8888", "Rgba8888", "Rgbx8888", "Rgba8888", "Rgbx8888"},
      {"Rgb888", "Rgb888", "Rgb888", "Rgb888", "Rgb888"},
      {"difference", "Rgb565", "Rgb565", "Rgb565", "Rgb565"},
      {"Rgbx5551", "Rgbx5551", "word", "Rgbx5551", "Rgbx5551"},
      {"Rgbx5551", "word", "Rgba5551", "Rgba5551", "Rgbx5551"},
      {"Rgbx4444", "Rgbx4444", "Rgbx4444", "Rgbx4444", "word"},
      {"Rgbx4444", "Rgba4444", "Rgbx4444", "word", "Rgba4444"},
      {"difference", "word", "word", "word", "word"},
  };
  const int rows[] = {2, 3, 1, 4, 5, 6, 7, 8, kIndexedId};
  const int cols[] = {4, 6, 5, 8, 7};
  int r = 0, c = 0;
  while (rows[r] != s) ++r;
  while (cols[c] != d) ++c;
  return table[r][c];
}

inline int id_named(const std::string& name) {
  for (int id = 1; id <= 8; ++id)
    if (name == model(id).name) return id;
  return -1;
}

// The constant-weight blend of one source pixel (an indexed source's pixel
// is its palette entry, already in d's format) onto id d, k 0 to 256.
inline std::uint32_t model_alphak(int d, int s, std::uint32_t dst, std::uint32_t src, int k) {
  if (model(d).bytes == 2) {
    const std::string rule = sixteen_bit_rule(d, s);
    if (rule == "difference") return model_difference(d, dst, src, k);
    if (k == 0) return dst;
    if (rule == "word") return k == 255 ? src : model_mix(d, dst, src, k);
    const int conv = id_named(rule);
    return k == 255 ? model_convert(d, conv, dst, src) : model_mix(d, dst, model_convert(d, conv, 0, src), k);
  }
  const bool indexed = s == kIndexedId;
  if (d == 2 && (s == 2 || indexed)) return model_mix(d, dst, src, k);  // no shortcuts
  if (k == 0) return dst;
  const bool whole = indexed || d == s || (d == 2 && s == 3);
  if (k == 255) return whole ? src : model_convert(d, s, dst, src);
  return model_mix(d, dst, whole ? src : model_convert(d, s, 0, src), k);
}

// An image over memory: rows of w pixels with pad bytes after each row,
// guard bytes before and after, top-down or bottom-up (negative pitch).
// Every byte starts random.
struct Surface {
  Surface(int w, int h, const orvik::g::PelFmt& format, bool bottom_up, std::mt19937& rng)
      : w(w), h(h), bpp(orvik::g::pel_bytes(format.id)), stride(w * bpp + 5), bottom_up(bottom_up) {
    mem = random_bytes(rng, std::size_t(kGuard) * 2 + std::size_t(stride) * h);
    row = std::make_unique<orvik::g::ImageRow>(w, h, format, row_start(bottom_up ? h - 1 : 0),
                                               bottom_up ? -stride : stride);
  }
  std::uint8_t* row_start(int y) { return mem.data() + kGuard + std::ptrdiff_t(y) * stride; }
  std::uint8_t* at(int x, int y) { return row_start(bottom_up ? h - 1 - y : y) + x * bpp; }
  std::uint32_t get(int x, int y) { return load(at(x, y), bpp); }
  void set(int x, int y, std::uint32_t v) { store(at(x, y), bpp, v); }
  // Byte offsets of the pixels, in mem.
  std::size_t offset(int x, int y) { return std::size_t(at(x, y) - mem.data()); }

  static constexpr int kGuard = 32;
  int w, h, bpp, stride;
  bool bottom_up;
  std::vector<std::uint8_t> mem;
  std::unique_ptr<orvik::g::ImageRow> row;
};

inline std::string hex(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", v);
  return text;
}

// Compares every byte of the surface after an operation with before: each
// pixel with want(x, y, old value) and every other byte unchanged.
inline ::testing::AssertionResult same_bytes(Surface& s, const std::vector<std::uint8_t>& before,
                                             const std::function<std::uint32_t(int, int, std::uint32_t)>& want) {
  std::vector<bool> pixel(s.mem.size(), false);
  for (int y = 0; y < s.h; ++y)
    for (int x = 0; x < s.w; ++x) {
      const std::size_t o = s.offset(x, y);
      for (int b = 0; b < s.bpp; ++b) pixel[o + b] = true;
      const std::uint32_t old = load(before.data() + o, s.bpp), got = s.get(x, y), expect = want(x, y, old);
      if (got != expect)
        return ::testing::AssertionFailure() << "pixel " << x << "," << y << ": got " << hex(got) << " want "
                                             << hex(expect) << " (was " << hex(old) << ")";
    }
  for (std::size_t i = 0; i < s.mem.size(); ++i)
    if (!pixel[i] && s.mem[i] != before[i]) return ::testing::AssertionFailure() << "byte " << i << " outside the pixels changed";
  return ::testing::AssertionSuccess();
}

inline std::string message_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const orvik::Exception& e) {
    return e.what();
  }
  return "(no exception)";
}

}  // namespace img_test
