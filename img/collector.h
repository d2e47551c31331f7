// Pixel collectors of the averaging scalers: a collector sums the samples of
// one target pixel channel by channel, in 16.16 fixed point and in the
// channels' own widths, and hands back their mean as a pixel of the format.
//
// One class template serves all sixteen collectors; the four names select
// it by alpha (three or four channels) and key kind:
//   RGBCollector<F>, RGBACollector<F>          every pixel counts;
//   RGBCollectorVoid<F>, RGBACollectorVoid<F>  pixels equal to the key (on
//     the bits the format compares) add nothing, and in an interpolation a
//     key pixel gives its weight to its partner, so the key never bleeds.
#pragma once
#include <bit>
#include <cstdint>

#include "img/pixel_format.h"

namespace orvik::g {

// Written out in full: the loops over a pixel's channels.
#define ORVIK_G_UNROLL _Pragma("GCC unroll 4")

// The channels of format F: red, green, blue and, with alpha, alpha.
template <class F>
struct Channels {
  using T = PelTraits<F>;
  static constexpr int count = T::has_alpha ? 4 : 3;
  static constexpr int shift(int c) { return c == 0 ? T::r_shift : c == 1 ? T::g_shift : c == 2 ? T::b_shift : T::a_shift; }
  static constexpr int bits(int c) { return c == 0 ? T::r_bits : c == 1 ? T::g_bits : c == 2 ? T::b_bits : T::a_bits; }
  // Channel c of the native pixel p.
  static constexpr std::uint32_t get(std::uint32_t p, int c) { return (p >> shift(c)) & low_bits(bits(c)); }
};

// The mean of samples whose sum is held in Bits-bit fixed point,
// floor(sum / (samples * 2^Bits)): a shift when samples is a power of two,
// else a product with the reciprocal corrected to the exact quotient.
template <int Bits>
class FixedMean {
 public:
  [[gnu::always_inline]] explicit FixedMean(std::uint32_t samples) : divisor_(std::uint64_t(samples) << Bits) {
    if ((samples & (samples - 1)) == 0) shift_ = Bits + std::countr_zero(samples);
    else inverse_ = 1.0 / double(divisor_);
  }
  [[gnu::always_inline]] std::uint32_t operator()(std::uint64_t sum) const {
    if (shift_) return std::uint32_t(sum >> shift_);
    std::uint64_t q = std::uint64_t(double(sum) * inverse_);
    if (q * divisor_ > sum) --q;
    else if (sum - q * divisor_ >= divisor_) ++q;
    return std::uint32_t(q);
  }

 private:
  std::uint64_t divisor_;
  int shift_ = 0;
  double inverse_ = 0;
};

template <class F, bool Keyed>
class PelCollector final {
  using T = PelTraits<F>;

 public:
  static constexpr int channels = Channels<F>::count;
  static constexpr std::uint32_t one = 65536;           // the weight of a whole sample

  PelCollector() requires(!Keyed) = default;
  // key: a native pixel of F.
  explicit PelCollector(std::uint32_t key) requires Keyed : key(key & T::pixel_mask) {}
  explicit PelCollector(const F& key) requires Keyed : key(T::load(&key)) {}
  PelCollector(const PelCollector&) = default;
  PelCollector& operator=(const PelCollector&) = default;
  virtual ~PelCollector() = default;

  // One whole pixel.
  void add(const F& p) { add_value(T::load(&p)); }
  // One sample between p0 and its partner p1 (same row or column); f is the
  // partner's weight, 0 to 65535.
  void add_lerp(const F& p0, const F& p1, std::uint32_t f) { add_lerp_values(T::load(&p0), T::load(&p1), f); }
  // One sample between p00, p01 (the pixel to its right) and the pixels
  // below them, p10 and p11; fx weighs the right pair, fy the lower one.
  void add_bilinear(const F& p00, const F& p01, const F& p10, const F& p11, std::uint32_t fx, std::uint32_t fy) {
    add_bilinear_values(T::load(&p00), T::load(&p01), T::load(&p10), T::load(&p11), fx, fy);
  }
  // The mean of the samples since the last result, truncated, and empties
  // the collector. A keyed collector without samples gives its key.
  F result() {
    F out;
    T::store(&out, result_value());
    return out;
  }

  // The same on native values (the low bytes of a pixel of F).
  [[gnu::always_inline]] void add_value(std::uint32_t p) {
    if (is_key(p)) return;
    ORVIK_G_UNROLL
    for (int c = 0; c < channels; ++c) sum[c] += std::int64_t(channel(p, c)) << 16;
    ++count;
  }
  [[gnu::always_inline]] void add_lerp_values(std::uint32_t p0, std::uint32_t p1, std::uint32_t f) {
    if constexpr (Keyed) {
      const bool k0 = is_key(p0), k1 = is_key(p1);
      if (k0 && k1) return;
      if (k0) f = one;
      else if (k1) f = 0;
    }
    ORVIK_G_UNROLL
    for (int c = 0; c < channels; ++c) sum[c] += mix(channel(p0, c), channel(p1, c), f);
    ++count;
  }
  [[gnu::always_inline]] void add_bilinear_values(std::uint32_t p00, std::uint32_t p01, std::uint32_t p10, std::uint32_t p11,
                           std::uint32_t fx, std::uint32_t fy) {
    std::uint32_t fxt = fx, fxb = fx;
    if constexpr (Keyed) {
      const bool upper_void = is_key(p00) && is_key(p01);
      if (upper_void) fy = one;
      else if (is_key(p00)) fxt = one;
      else if (is_key(p01)) fxt = 0;
      if (is_key(p10) && is_key(p11)) {
        if (upper_void) return;
        fy = 0;
      } else if (is_key(p10)) {
        fxb = one;
      } else if (is_key(p11)) {
        fxb = 0;
      }
    }
    ORVIK_G_UNROLL
    for (int c = 0; c < channels; ++c) {
      const std::uint32_t upper = mix(channel(p00, c), channel(p01, c), fxt);
      const std::uint32_t lower = mix(channel(p10, c), channel(p11, c), fxb);
      sum[c] += (std::int64_t(upper) * (one - fy) + std::int64_t(lower) * fy) >> 16;
    }
    ++count;
  }
  [[gnu::always_inline]] std::uint32_t result_value() {
    if (count == 0) return Keyed ? key : 0;
    const FixedMean<16> mean{std::uint32_t(count)};
    std::uint32_t out = 0;
    ORVIK_G_UNROLL
    for (int c = 0; c < channels; ++c) {
      out |= mean(std::uint64_t(sum[c])) << shift(c);
      sum[c] = 0;
    }
    count = 0;
    return out;
  }

  // Whether p is the key on the bits F compares; never for an unkeyed
  // collector.
  bool is_key(std::uint32_t p) const {
    if constexpr (Keyed)
      return ((p ^ key) & T::key_mask) == 0;
    else
      return false;
  }

  static constexpr int shift(int c) { return Channels<F>::shift(c); }
  static constexpr std::uint32_t channel(std::uint32_t p, int c) { return Channels<F>::get(p, c); }
  // v0 and v1 weighed 65536 - f and f: at most 255 * 65536, 32 bits.
  static constexpr std::uint32_t mix(std::uint32_t v0, std::uint32_t v1, std::uint32_t f) {
    return v1 * f + v0 * (one - f);
  }

  std::int64_t sum[channels] = {};  // red, green, blue (, alpha) in 16.16
  std::int32_t count = 0;           // samples since the last result
  std::uint32_t key = 0;            // keyed collectors: the key, a pixel of F
};

// The sixteen collectors by name: X(name, has alpha, keyed).
#define ORVIK_G_COLLECTORS(X) \
  X(RGBCollector, false, false) X(RGBACollector, true, false) X(RGBCollectorVoid, false, true) X(RGBACollectorVoid, true, true)
#define ORVIK_G_COLLECTOR_NAME(name, alpha, keyed) \
  template <class F>                             \
    requires(PelTraits<F>::has_alpha == alpha)   \
  using name = PelCollector<F, keyed>;
ORVIK_G_COLLECTORS(ORVIK_G_COLLECTOR_NAME)
#undef ORVIK_G_COLLECTOR_NAME

}  // namespace orvik::g
