// Value converters between the channel formats, made from the channel
// conversion of each (source, target) pair.
#include "img/pixel_format.h"

namespace orvik::g {
namespace {

// Every non-identity conversion passes dst 0 to convert_channels, so the target's spare bits come
// out 0.
template <class S>
std::uint32_t convert_pel(const void* pixel, PelFmtId target) {
  const std::uint32_t v = PelTraits<S>::load(pixel);
  // Rgbx8888 to itself still clears the spare byte. For example, 0xFF123456 gives 0x00123456.
  if (target == PelTraits<S>::id) return std::is_same_v<S, Rgbx8888> ? v & 0x00FFFFFFu : v;
  switch (target) {
#define ORVIK_G_TARGET_CASE(D) \
  case PelTraits<D>::id:       \
    return convert_channels<D, S>(0, v);
    ORVIK_G_CHANNEL_FORMATS(ORVIK_G_TARGET_CASE)
#undef ORVIK_G_TARGET_CASE
    default:
      // Pel, none and unknown targets have no channels to fill.
      return 0;
  }
}

}  // namespace

#define ORVIK_G_DEFINE_CONVERT_PEL(S) \
  std::uint32_t convert_pel_##S(const void* pixel, PelFmtId target) { return convert_pel<S>(pixel, target); }
ORVIK_G_CHANNEL_FORMATS(ORVIK_G_DEFINE_CONVERT_PEL)
#undef ORVIK_G_DEFINE_CONVERT_PEL

std::uint32_t convert_value(PelFmtId source, std::uint32_t value, PelFmtId target) {
  switch (source) {
#define ORVIK_G_SOURCE_CASE(S) \
  case PelTraits<S>::id:       \
    return convert_pel<S>(&value, target);
    ORVIK_G_CHANNEL_FORMATS(ORVIK_G_SOURCE_CASE)
#undef ORVIK_G_SOURCE_CASE
    default:
      // Source ids outside the eight channel formats give 0.
      return 0;
  }
}

}  // namespace orvik::g
