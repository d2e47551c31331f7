// Per-pixel rules of the two blends, on native values over the pixel
// traits:
//   draw_value   - a source pixel laid over a destination pixel by its own
//                  alpha (OpDrawStd);
//   alphak_value - a source pixel blended into a destination pixel with a
//                  constant weight k out of 256 (BOpAlphaK).
// Colour fields are blended in the destination's own widths as
//   ((t * w) >> 8) + ((d * (256 - w)) >> 8),
// t being the source converted to the destination format by the library's
// converters; the destination's other bits (alpha, spare) are kept.
#pragma once
#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "img/pixel_format.h"

namespace orvik::g::blend {

template <int Shift, int Bits>
inline constexpr std::uint32_t field_bits = low_bits(Bits) << Shift;

// The bits of D's red, green and blue fields.
template <class D>
inline constexpr std::uint32_t colour_mask =
    field_bits<PelTraits<D>::r_shift, PelTraits<D>::r_bits> | field_bits<PelTraits<D>::g_shift, PelTraits<D>::g_bits> |
    field_bits<PelTraits<D>::b_shift, PelTraits<D>::b_bits>;

template <int Shift, int Bits>
constexpr std::uint32_t mix_field(std::uint32_t d, std::uint32_t t, std::uint32_t w) {
  const std::uint32_t dv = (d >> Shift) & low_bits(Bits), tv = (t >> Shift) & low_bits(Bits);
  return (((tv * w) >> 8) + ((dv * (256 - w)) >> 8)) << Shift;
}

// d's colour fields mixed with t's at weight w (0 to 256) of t; d's other
// bits kept.
template <class D>
constexpr std::uint32_t mix(std::uint32_t d, std::uint32_t t, std::uint32_t w) {
  using T = PelTraits<D>;
  return (d & ~colour_mask<D>) | mix_field<T::r_shift, T::r_bits>(d, t, w) |
         mix_field<T::g_shift, T::g_bits>(d, t, w) | mix_field<T::b_shift, T::b_bits>(d, t, w);
}

template <int Shift, int Bits>
constexpr std::uint32_t approach_field(std::uint32_t d, std::uint32_t s, std::int32_t k) {
  const std::int32_t dv = std::int32_t((d >> Shift) & low_bits(Bits));
  const std::int32_t sv = std::int32_t((s >> Shift) & low_bits(Bits));
  return std::uint32_t(dv + (((sv - dv) * k) >> 8)) << Shift;  // arithmetic shift: rounds toward -infinity
}

// Each field of d moved toward s by k/256 of their difference; the result
// lies between the two, so an equal pixel stays unchanged.
template <class D>
constexpr std::uint32_t approach(std::uint32_t d, std::uint32_t s, std::int32_t k) {
  using T = PelTraits<D>;
  return (d & ~colour_mask<D>) | approach_field<T::r_shift, T::r_bits>(d, s, k) |
         approach_field<T::g_shift, T::g_bits>(d, s, k) | approach_field<T::b_shift, T::b_bits>(d, s, k);
}

// The weight of a source pixel: its alpha widened to 8 bits (a one-bit
// alpha gives 0 or 255, a nibble v gives 17 v).
template <class S>
constexpr std::uint32_t weight(std::uint32_t s) {
  using T = PelTraits<S>;
  static_assert(T::has_alpha);
  return rescale<T::a_bits, 8>((s >> T::a_shift) & low_bits(T::a_bits));
}

// The alpha draw of source pixel s onto destination pixel d: weight 0
// keeps d, 255 writes the converted copy, others blend.
template <class D, class S>
constexpr std::uint32_t draw_value(std::uint32_t d, std::uint32_t s) {
  const std::uint32_t a = weight<S>(s);
  if (a == 0) return d;
  if (a == 255) return assign_value<D, S>(d, s);
  return mix<D>(d, convert_channels<D, S>(0, s), a);
}

// Rules of the constant-weight blend by (destination, source):
//   converted  - k 0 keeps d, k 255 writes the converted copy, others blend
//                the converted source (every pair not named below);
//   plain      - the blend at every k, with no shortcut: Rgbx8888 from
//                Rgbx8888;
//   difference - d + ((s - d) * k >> 8) per field: Rgb565 from Rgb565.
// An indexed source follows the rule of (D, D) with its palette entry.
enum class Rule { converted, plain, difference };

template <class D, class S>
inline constexpr Rule alphak_rule = !std::is_same_v<D, S>            ? Rule::converted
                                    : std::is_same_v<D, Rgbx8888> ? Rule::plain
                                    : std::is_same_v<D, Rgb565>   ? Rule::difference
                                                                  : Rule::converted;

// The weight as the blend uses it: held to 0 to 256.
constexpr std::uint32_t clamp_weight(std::int32_t k) { return std::uint32_t(std::clamp(k, 0, 256)); }

// The constant-weight blend of source pixel s into destination pixel d;
// k is 0 to 256.
template <class D, class S>
constexpr std::uint32_t alphak_value(std::uint32_t d, std::uint32_t s, std::uint32_t k) {
  constexpr Rule rule = alphak_rule<D, S>;
  if constexpr (rule == Rule::plain) {
    return mix<D>(d, s, k);
  } else if constexpr (rule == Rule::difference) {
    return approach<D>(d, s, std::int32_t(k));
  } else {
    if (k == 0) return d;
    if (k == 255) return assign_value<D, S>(d, s);
    return mix<D>(d, convert_channels<D, S>(0, s), k);
  }
}

}  // namespace orvik::g::blend
