// The separable form of the unkeyed area average. Without a key every
// sample is linear in its pixels but the bilinear corner, which is cut to
// whole 16.16 units; and since every other sample carries a whole weight of
// 65536 on one axis, cutting the whole sum once gives the same total. So a
// target pixel's 16.16 sum is
//   floor(sum over the column taps a and row taps b of wa * wb * v(a, b) / 65536)
// with, per axis, the taps (X, 65536 - f), (X+, f) at the footprint's start
// and (c, 65536) at each whole coordinate inside it; a box footprint is its
// first pixel with f = 0 followed by the rest of its block. The mean is that
// sum over samples x 2^32, samples = taps per column x taps per row (the
// start pair counting once).
//
// The scaler works through the target in chunks of 256 columns, each chunk
// top to bottom (so a target wider than a chunk is written chunk after
// chunk, every pixel once): per chunk the columns' taps are laid out once,
// each source row it needs is reduced across the chunk's columns once (h,
// kept for the next target row), and each target row sums the rows of its
// footprint. Everything lives on the
// stack; a footprint wider than 256 source pixels leaves the work to the
// sample-by-sample scaler. Footprints of at most one whole pixel per axis
// (enlargements, halvings) take their whole tap without a loop.
#pragma once
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "img/area_geometry.h"
#include "img/collector.h"
#include "img/pixel_format.h"

namespace orvik::g::area {

// The taps of one target index along an axis.
struct Taps {
  std::int32_t index, partner;  // the start pair
  std::uint32_t frac;           // the partner's weight
  std::int32_t first, last;     // whole taps first..last
  std::uint32_t samples;        // 1 + whole taps
};

[[gnu::always_inline]] inline Taps taps_of(const Footprints& fp, bool box, std::int32_t size, bool wrap) {
  Taps t{};
  if (box) {
    t.index = t.partner = std::int32_t(fp.start >> 16);
    t.first = t.index + 1;
    t.last = std::int32_t(fp.end >> 16) - 1;
  } else {
    const Span s = wrap ? span_of<true>(fp.start, fp.end, size) : span_of<false>(fp.start, fp.end, size);
    t.index = s.index;
    t.partner = s.partner;
    t.frac = s.frac;
    t.first = s.first;
    t.last = s.last;
  }
  t.samples = std::uint32_t(1 + std::max(0, t.last - t.first + 1));
  return t;
}

template <class F, class Edge>
class SeparableScaler {
  using T = PelTraits<F>;
  static constexpr int channels = Channels<F>::count;
  static constexpr int chunk = 256;
  // A row's taps of one column sum to at most (1 + wholes) * 65536 times the
  // channel's largest value; below 2^32 for up to 256 taps of 8 bits.
  static constexpr std::uint32_t max_column_samples = 256;

  static constexpr int shift(int c) { return Channels<F>::shift(c); }
  static constexpr std::uint32_t channel(std::uint32_t p, int c) { return Channels<F>::get(p, c); }

 public:
  // Whether the footprints are narrow enough.
  static bool fits(const Geometry& g) { return std::uint32_t(g.step_x >> 16) + 2 <= max_column_samples; }

  SeparableScaler(std::uint8_t* target, std::int32_t target_pitch, std::int32_t tw, std::int32_t th,
                  const std::uint8_t* source, std::int32_t source_pitch, std::int32_t sw, std::int32_t sh,
                  const Geometry& g)
      : target_(target), target_pitch_(target_pitch), tw_(tw), th_(th), source_(source),
        source_pitch_(source_pitch), sw_(sw), sh_(sh), g_(g) {}

  void run() {
    Footprints columns(g_.extent_x, tw_);
    for (std::int32_t i0 = 0; i0 < tw_; i0 += chunk) {
      count_ = std::min(chunk, tw_ - i0);
      narrow_ = true;
      for (int i = 0; i < count_; ++i) {
        columns.next();
        cols_[i] = taps_of(columns, g_.box, sw_, Edge::wrap_x);
        narrow_ = narrow_ && cols_[i].samples <= 2;
      }
      for (Slot& slot : slots_) slot = Slot{};
      Footprints rows(g_.extent_y, th_);
      for (std::int32_t j = 0; j < th_; ++j) {
        rows.next();
        target_row(taps_of(rows, g_.box, sh_, Edge::wrap_y),
                   target_ + std::ptrdiff_t(j) * target_pitch_ + std::ptrdiff_t(i0) * T::bytes);
      }
    }
  }

 private:
  using Sums = std::uint32_t[chunk][channels];
  struct Slot {
    std::int32_t row = -1;
    std::uint32_t used = 0;
  };

  // Source row r reduced across the chunk's columns. The last three rows
  // asked for stay computed, so the rows of one target row (its two start
  // rows and one whole row) never push each other out.
  const Sums& h(std::int32_t r) {
    int slot = 0;
    for (int k = 0; k < 3; ++k) {
      if (slots_[k].row == r) {
        slots_[k].used = ++clock_;
        return h_[k];
      }
      if (slots_[k].used < slots_[slot].used) slot = k;
    }
    slots_[slot] = Slot{r, ++clock_};
    const std::uint8_t* row = source_ + std::ptrdiff_t(r) * source_pitch_;
    if (narrow_)
      reduce_row<true>(row, h_[slot]);
    else
      reduce_row<false>(row, h_[slot]);
    return h_[slot];
  }

  // Narrow: no column has more than one whole tap, which is then read
  // without a branch (weight 0 on the start pixel when there is none).
  template <bool Narrow>
  void reduce_row(const std::uint8_t* row, Sums& out) const {
    auto at = [row](std::int32_t x) { return T::load(row + std::ptrdiff_t(x) * T::bytes); };
    for (int i = 0; i < count_; ++i) {
      const Taps& t = cols_[i];
      const std::uint32_t p0 = at(t.index), p1 = at(t.partner);
      std::uint32_t s[channels];
      ORVIK_G_UNROLL
      for (int c = 0; c < channels; ++c) s[c] = channel(p0, c) * (area::one - t.frac) + channel(p1, c) * t.frac;
      if constexpr (Narrow) {
        const bool whole = t.samples == 2;
        const std::uint32_t pw = at(whole ? t.first : t.index), weight_shift = whole ? 16 : 0, keep = whole ? ~0u : 0;
        ORVIK_G_UNROLL
        for (int c = 0; c < channels; ++c) s[c] += (channel(pw, c) << weight_shift) & keep;
      } else {
        for (std::int32_t x = t.first; x <= t.last; ++x) {
          const std::uint32_t p = at(x);
          ORVIK_G_UNROLL
          for (int c = 0; c < channels; ++c) s[c] += channel(p, c) << 16;
        }
      }
      ORVIK_G_UNROLL
      for (int c = 0; c < channels; ++c) out[i][c] = s[c];
    }
  }

  void target_row(const Taps& y, std::uint8_t* out) {
    const Sums& top = h(y.index);
    const Sums& below = h(y.partner);
    const std::uint64_t w0 = area::one - y.frac, w1 = y.frac;
    if (y.samples <= 2) {  // at most one whole row: summed on the way
      const Sums& whole = h(y.samples == 2 ? y.first : y.index);
      const std::uint32_t keep = y.samples == 2 ? ~0u : 0;
      for (int i = 0; i < count_; ++i, out += T::bytes) {
        const FixedMean<32> mean(cols_[i].samples * y.samples);
        std::uint32_t p = 0;
        ORVIK_G_UNROLL
        for (int c = 0; c < channels; ++c)
          p |= mean(top[i][c] * w0 + below[i][c] * w1 + (std::uint64_t(whole[i][c] & keep) << 16)) << shift(c);
        T::store(out, p);
      }
      return;
    }
    for (int i = 0; i < count_; ++i)
      ORVIK_G_UNROLL
      for (int c = 0; c < channels; ++c) acc_[i][c] = top[i][c] * w0 + below[i][c] * w1;
    for (std::int32_t r = y.first; r <= y.last; ++r) {
      const Sums& row = h(r);
      for (int i = 0; i < count_; ++i)
        ORVIK_G_UNROLL
        for (int c = 0; c < channels; ++c) acc_[i][c] += std::uint64_t(row[i][c]) << 16;
    }
    for (int i = 0; i < count_; ++i, out += T::bytes) {
      const FixedMean<32> mean(cols_[i].samples * y.samples);
      std::uint32_t p = 0;
      ORVIK_G_UNROLL
      for (int c = 0; c < channels; ++c) p |= mean(acc_[i][c]) << shift(c);
      T::store(out, p);
    }
  }

  std::uint8_t* target_;
  std::int32_t target_pitch_, tw_, th_;
  const std::uint8_t* source_;
  std::int32_t source_pitch_, sw_, sh_;
  Geometry g_;
  int count_ = 0;
  bool narrow_ = true;  // no column of the chunk has more than one whole tap
  Taps cols_[chunk];
  Sums h_[3];
  Slot slots_[3];
  std::uint32_t clock_ = 0;
  std::uint64_t acc_[chunk][channels];
};

}  // namespace orvik::g::area
