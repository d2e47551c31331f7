// A slow model of image resampling, written from the documented rules and
// apart from the library's templates: channel values in double precision,
// the footprint of each target pixel laid over the source, the list of its
// sample positions, each sample interpolated with the key rules, and the
// mean truncated to the channel's width at the end. Bilinear samples are
// held to 1/65536 of a channel step, as documented; every other value is
// exact (all of them are dyadic fractions that a double holds exactly).
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "format_model.h"

namespace resample_model {

using img_test::FormatModel;

// A block of pixels: first pixel, pitch in bytes, size, format.
struct Block {
  const std::uint8_t* first;
  long pitch;
  int width, height;
  const FormatModel* f;

  std::uint32_t at(int column, int row) const {
    return img_test::load(first + row * pitch + long(column) * f->bytes, f->bytes);
  }
};

inline double channel(const FormatModel& f, std::uint32_t v, int c) {
  const int shift[4] = {f.rs, f.gs, f.bs, f.as};
  const int bits[4] = {f.rb, f.gb, f.bb, f.ab};
  return double(img_test::field(v, shift[c], bits[c]));
}
inline int channel_count(const FormatModel& f) { return f.ab ? 4 : 3; }

// A sample: its channel values, or none (a keyed sample of key pixels only).
struct Sample {
  bool present = false;
  double v[4] = {};
};

struct Sampler {
  const Block& src;
  bool keyed;
  std::uint32_t key;

  bool is_key(std::uint32_t p) const { return keyed && ((p ^ key) & src.f->key_mask) == 0; }

  Sample pixel(std::uint32_t p) const {
    Sample s;
    if (is_key(p)) return s;
    s.present = true;
    for (int c = 0; c < channel_count(*src.f); ++c) s.v[c] = channel(*src.f, p, c);
    return s;
  }
  // Between p0 and p1, f the weight of p1: a key pixel gives its weight to
  // its partner, two key pixels give no sample.
  Sample lerp(std::uint32_t p0, std::uint32_t p1, double f) const {
    if (is_key(p0) && is_key(p1)) return Sample{};
    if (is_key(p0)) f = 1;
    else if (is_key(p1)) f = 0;
    Sample s;
    s.present = true;
    for (int c = 0; c < channel_count(*src.f); ++c)
      s.v[c] = channel(*src.f, p0, c) * (1 - f) + channel(*src.f, p1, c) * f;
    return s;
  }
  // p00, p01 above p10, p11: a key pair hands the sample to the other pair,
  // a key pixel within a pair hands its weight to its neighbour.
  Sample bilinear(std::uint32_t p00, std::uint32_t p01, std::uint32_t p10, std::uint32_t p11, double fx,
                  double fy) const {
    const bool top_void = is_key(p00) && is_key(p01), bottom_void = is_key(p10) && is_key(p11);
    if (top_void && bottom_void) return Sample{};
    if (top_void) fy = 1;
    if (bottom_void) fy = 0;
    double fxt = fx, fxb = fx;
    if (!top_void) fxt = is_key(p00) ? 1 : is_key(p01) ? 0 : fx;
    if (!bottom_void) fxb = is_key(p10) ? 1 : is_key(p11) ? 0 : fx;
    Sample s;
    s.present = true;
    for (int c = 0; c < channel_count(*src.f); ++c) {
      const double upper = channel(*src.f, p00, c) * (1 - fxt) + channel(*src.f, p01, c) * fxt;
      const double lower = channel(*src.f, p10, c) * (1 - fxb) + channel(*src.f, p11, c) * fxb;
      s.v[c] = std::floor((upper * (1 - fy) + lower * fy) * 65536) / 65536;
    }
    return s;
  }
};

// One axis: S source pixels, D target pixels, wrapped or clamped.
struct Axis {
  int S, D;
  bool wrap;

  std::int64_t step() const { return (std::int64_t(S) * 65536) / D; }
  bool whole_step() const { return step() % 65536 == 0; }
  int next(int i) const { return wrap ? (i + 1) % S : std::min(i + 1, S - 1); }

  // The footprint of target index i, in 16.16 source units, laid over the
  // given number of source pixels.
  void footprint(int i, int over, std::int64_t& start, std::int64_t& end) const {
    start = i == 0 ? 0 : (std::uint64_t(i) * std::uint64_t(over) * 65536) / std::uint64_t(D);
    end = (std::uint64_t(i + 1) * std::uint64_t(over) * 65536) / std::uint64_t(D);
  }
};

// The sample positions along an axis for a footprint: the start (an
// interpolated position, fraction and all), then every whole coordinate
// strictly inside.
struct Position {
  bool start;    // the footprint's start: interpolated towards the partner
  int index;     // the pixel
  double frac;   // start only: the partner's weight
};
inline std::vector<Position> positions(const Axis& a, std::int64_t start, std::int64_t end) {
  std::vector<Position> out{{true, int(start / 65536), double(start % 65536) / 65536}};
  for (std::int64_t c = start / 65536 + 1; c * 65536 < end; ++c) out.push_back({false, int(c), 0});
  return out;
}

// The pixel of format f holding the means of samples (truncated), spare
// bits 0; the key when there is no sample.
inline std::uint32_t mean_pixel(const FormatModel& f, const std::vector<Sample>& samples, std::uint32_t key) {
  int n = 0;
  double sum[4] = {};
  for (const Sample& s : samples) {
    if (!s.present) continue;
    ++n;
    for (int c = 0; c < 4; ++c) sum[c] += s.v[c];
  }
  if (n == 0) return key;
  const int shift[4] = {f.rs, f.gs, f.bs, f.as};
  std::uint32_t out = 0;
  for (int c = 0; c < channel_count(f); ++c) out |= std::uint32_t(std::floor(sum[c] / n)) << shift[c];
  return out;
}

// The averaging scaler of an edge mode (wrap_x, wrap_y) on src into a
// tw x th block; keyed with key (as handed to the scaler) or not.
inline std::vector<std::uint32_t> area_scale(const Block& src, int tw, int th, bool wrap_x, bool wrap_y, bool keyed,
                                             std::uint32_t key) {
  const Axis ax{src.width, tw, wrap_x}, ay{src.height, th, wrap_y};
  const bool box = ax.whole_step() && ay.whole_step() && src.width > 1 && src.height > 1;
  const int over_x = !box && !wrap_x && ax.step() <= 65536 ? src.width - 1 : src.width;
  const int over_y = !box && !wrap_y && ay.step() <= 65536 ? src.height - 1 : src.height;
  const Sampler sampler{src, keyed, key};
  std::vector<std::uint32_t> out;
  for (int j = 0; j < th; ++j) {
    std::int64_t y0, y1;
    ay.footprint(j, over_y, y0, y1);
    for (int i = 0; i < tw; ++i) {
      std::int64_t x0, x1;
      ax.footprint(i, over_x, x0, x1);
      std::vector<Sample> samples;
      if (box) {
        for (int r = int(y0 / 65536); r < int(y1 / 65536); ++r)
          for (int c = int(x0 / 65536); c < int(x1 / 65536); ++c) samples.push_back(sampler.pixel(src.at(c, r)));
      } else {
        for (const Position& py : positions(ay, y0, y1))
          for (const Position& px : positions(ax, x0, x1)) {
            const int X = px.index, Y = py.index, Xp = ax.next(X), Yp = ay.next(Y);
            if (px.start && py.start)
              samples.push_back(
                  sampler.bilinear(src.at(X, Y), src.at(Xp, Y), src.at(X, Yp), src.at(Xp, Yp), px.frac, py.frac));
            else if (py.start)
              samples.push_back(sampler.lerp(src.at(X, Y), src.at(X, Yp), py.frac));
            else if (px.start)
              samples.push_back(sampler.lerp(src.at(X, Y), src.at(Xp, Y), px.frac));
            else
              samples.push_back(sampler.pixel(src.at(X, Y)));
          }
      }
      out.push_back(mean_pixel(*src.f, samples, key));
    }
  }
  return out;
}

// Nearest pixel: the source pixel under the centre of each target pixel,
// (i + 0.5) * step truncated.
inline std::vector<std::uint32_t> nearest_scale(const Block& src, int tw, int th) {
  const double step_x = double((std::int64_t(src.width) * 65536) / tw);
  const double step_y = double((std::int64_t(src.height) * 65536) / th);
  std::vector<std::uint32_t> out;
  for (int j = 0; j < th; ++j)
    for (int i = 0; i < tw; ++i)
      out.push_back(src.at(int(std::floor((i + 0.5) * step_x / 65536)), int(std::floor((j + 0.5) * step_y / 65536))));
  return out;
}

}  // namespace resample_model
