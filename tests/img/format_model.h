// A model of the pixel formats written from their documented layouts, used
// as the independent expectation of the converters and copy loops.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace img_test {

struct FormatModel {
  const char* name;
  int id;
  int bytes;
  int rs, rb, gs, gb, bs, bb, as, ab;  // shift and width of each channel; ab 0: no alpha
  std::uint32_t spare;                  // bits a channel conversion leaves unchanged
  std::uint32_t key_mask;               // bits compared with the colour key
};

// Indexed by format id 1 to 8.
inline const FormatModel& model(int id) {
  static const FormatModel models[9] = {
      {"none", 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"Rgb888", 1, 3, 16, 8, 8, 8, 0, 8, 0, 0, 0, 0xFFFFFF},
      {"Rgbx8888", 2, 4, 16, 8, 8, 8, 0, 8, 0, 0, 0xFF000000u, 0xFFFFFF},
      {"Rgba8888", 3, 4, 16, 8, 8, 8, 0, 8, 24, 8, 0, 0xFFFFFFFFu},
      {"Rgb565", 4, 2, 11, 5, 5, 6, 0, 5, 0, 0, 0, 0xFFFF},
      {"Rgbx5551", 5, 2, 10, 5, 5, 5, 0, 5, 0, 0, 0x8000, 0x7FFF},
      {"Rgba5551", 6, 2, 10, 5, 5, 5, 0, 5, 15, 1, 0, 0xFFFF},
      {"Rgbx4444", 7, 2, 8, 4, 4, 4, 0, 4, 0, 0, 0xF000, 0x0FFF},
      {"Rgba4444", 8, 2, 8, 4, 4, 4, 0, 4, 12, 4, 0, 0xFFFF},
  };
  return models[id];
}

// round(v * (2^b - 1) / (2^a - 1)) in floating point.
inline std::uint32_t model_rescale(std::uint32_t v, int a, int b) {
  if (a == b) return v;
  return static_cast<std::uint32_t>(std::floor(double(v) * ((1 << b) - 1) / ((1 << a) - 1) + 0.5));
}

inline std::uint32_t field(std::uint32_t v, int shift, int bits) { return (v >> shift) & ((1u << bits) - 1); }

// The channel conversion: R, G, B rescaled; alpha from the source's alpha or
// opaque; the destination's spare bits kept from dst.
inline std::uint32_t model_convert(int d_id, int s_id, std::uint32_t dst, std::uint32_t src) {
  const FormatModel& d = model(d_id);
  const FormatModel& s = model(s_id);
  std::uint32_t out = dst & d.spare;
  out |= model_rescale(field(src, s.rs, s.rb), s.rb, d.rb) << d.rs;
  out |= model_rescale(field(src, s.gs, s.gb), s.gb, d.gb) << d.gs;
  out |= model_rescale(field(src, s.bs, s.bb), s.bb, d.bb) << d.bs;
  if (d.ab) out |= (s.ab ? model_rescale(field(src, s.as, s.ab), s.ab, d.ab) : (1u << d.ab) - 1) << d.as;
  return out;
}

inline std::uint32_t load(const std::uint8_t* p, int bytes) {
  std::uint32_t v = 0;
  std::memcpy(&v, p, bytes);
  return v;
}
inline void store(std::uint8_t* p, int bytes, std::uint32_t v) { std::memcpy(p, &v, bytes); }

inline std::vector<std::uint8_t> random_bytes(std::mt19937& rng, std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (auto& b : v) b = static_cast<std::uint8_t>(rng());
  return v;
}

}  // namespace img_test
