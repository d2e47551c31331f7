// Pixel tags and their traits: one marker struct per pixel layout (the eight
// channel formats and the three opaque Pel formats), the per-format traits
// (size, channel fields, spare bits, key bits), the channel conversion every
// converter and copy loop is made of, the per-pixel converters
// Dst::assign_from_Src, the key comparisons and the value converters
// convert_pel_<Src> that turn a pixel into the native value of any format.
//
// A native value is the pixel as an unsigned 32-bit number: 0x00RRGGBB for
// the 3-byte Rgb888 (bytes B, G, R), the word for 4-byte pixels and the
// zero-extended word for 2-byte ones.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "img/pel_fmt_id.h"
#include "img/rescale.h"

namespace orvik::g {

static_assert(std::endian::native == std::endian::little, "pixels are stored little-endian");

// The eight channel formats, the order of the copy matrix's columns.
#define ORVIK_G_CHANNEL_FORMATS(X) \
  X(Rgbx8888) X(Rgba8888) X(Rgb888) X(Rgb565) X(Rgba5551) X(Rgbx5551) X(Rgba4444) X(Rgbx4444)

// The per-pixel converters, one list per destination: X(Dst, Src).
#define ORVIK_G_CONVERTERS_Rgb888(X) X(Rgb888, Rgb565) X(Rgb888, Rgbx5551) X(Rgb888, Rgbx4444)
#define ORVIK_G_CONVERTERS_Rgba8888(X)                                                      \
  X(Rgba8888, Rgb888) X(Rgba8888, Rgb565) X(Rgba8888, Rgba5551) X(Rgba8888, Rgbx5551) \
  X(Rgba8888, Rgba4444) X(Rgba8888, Rgbx4444)
#define ORVIK_G_CONVERTERS_Rgbx8888(X) X(Rgbx8888, Rgb888) X(Rgbx8888, Rgb565) X(Rgbx8888, Rgba5551)
#define ORVIK_G_CONVERTERS_Rgb565(X) X(Rgb565, Rgb888) X(Rgb565, Rgbx8888) X(Rgb565, Rgbx5551) X(Rgb565, Rgbx4444)
#define ORVIK_G_CONVERTERS_Rgba5551(X)                                                       \
  X(Rgba5551, Rgb888) X(Rgba5551, Rgba8888) X(Rgba5551, Rgbx8888) X(Rgba5551, Rgb565) \
  X(Rgba5551, Rgbx5551) X(Rgba5551, Rgba4444) X(Rgba5551, Rgbx4444)
#define ORVIK_G_CONVERTERS_Rgbx5551(X)                                                      \
  X(Rgbx5551, Rgb888) X(Rgbx5551, Rgbx8888) X(Rgbx5551, Rgb565) X(Rgbx5551, Rgba5551) \
  X(Rgbx5551, Rgbx4444)
#define ORVIK_G_CONVERTERS_Rgbx4444(X)                                                      \
  X(Rgbx4444, Rgb888) X(Rgbx4444, Rgbx8888) X(Rgbx4444, Rgb565) X(Rgbx4444, Rgbx5551) \
  X(Rgbx4444, Rgba4444)
#define ORVIK_G_CONVERTERS_Rgba4444(X)                                                       \
  X(Rgba4444, Rgb888) X(Rgba4444, Rgba8888) X(Rgba4444, Rgbx8888) X(Rgba4444, Rgb565) \
  X(Rgba4444, Rgbx5551) X(Rgba4444, Rgba5551) X(Rgba4444, Rgbx4444)
#define ORVIK_G_CONVERTERS(X)                                                                    \
  ORVIK_G_CONVERTERS_Rgb888(X) ORVIK_G_CONVERTERS_Rgba8888(X) ORVIK_G_CONVERTERS_Rgbx8888(X) \
  ORVIK_G_CONVERTERS_Rgb565(X) ORVIK_G_CONVERTERS_Rgba5551(X) ORVIK_G_CONVERTERS_Rgbx5551(X) \
  ORVIK_G_CONVERTERS_Rgbx4444(X) ORVIK_G_CONVERTERS_Rgba4444(X)

#define ORVIK_G_DECLARE_CONVERTER(D, S) D& assign_from_##S(const S& source);
#define ORVIK_G_FORWARD_TAG(F) struct F;
ORVIK_G_CHANNEL_FORMATS(ORVIK_G_FORWARD_TAG)
#undef ORVIK_G_FORWARD_TAG

// Channel tags: an empty marker when passed by value to a visit; a pixel in
// memory when reached through a reference.
struct Rgb888 {
  std::uint8_t b, g, r;
  ORVIK_G_CONVERTERS_Rgb888(ORVIK_G_DECLARE_CONVERTER)
};
struct Rgbx8888 {
  std::uint32_t word;
  ORVIK_G_CONVERTERS_Rgbx8888(ORVIK_G_DECLARE_CONVERTER)
};
struct Rgba8888 {
  std::uint32_t word;
  ORVIK_G_CONVERTERS_Rgba8888(ORVIK_G_DECLARE_CONVERTER)
};
struct Rgb565 {
  std::uint16_t word;
  ORVIK_G_CONVERTERS_Rgb565(ORVIK_G_DECLARE_CONVERTER)
  bool operator==(const Rgb565& other) const { return word == other.word; }
  bool operator!=(const Rgb565& other) const { return !(*this == other); }
};
struct Rgbx5551 {
  std::uint16_t word;
  ORVIK_G_CONVERTERS_Rgbx5551(ORVIK_G_DECLARE_CONVERTER)
};
struct Rgba5551 {
  std::uint16_t word;
  ORVIK_G_CONVERTERS_Rgba5551(ORVIK_G_DECLARE_CONVERTER)
  bool operator==(const Rgba5551& other) const { return word == other.word; }
};
struct Rgbx4444 {
  std::uint16_t word;
  ORVIK_G_CONVERTERS_Rgbx4444(ORVIK_G_DECLARE_CONVERTER)
  bool operator==(const Rgbx4444& other) const { return ((word ^ other.word) & 0x0FFF) == 0; }
  bool operator!=(const Rgbx4444& other) const { return !(*this == other); }
};
struct Rgba4444 {
  std::uint16_t word;
  ORVIK_G_CONVERTERS_Rgba4444(ORVIK_G_DECLARE_CONVERTER)
  bool operator==(const Rgba4444& other) const { return word == other.word; }
};
#undef ORVIK_G_DECLARE_CONVERTER

static_assert(sizeof(Rgb888) == 3 && sizeof(Rgbx8888) == 4 && sizeof(Rgb565) == 2);

// Opaque formats without channels.
struct Pel8 {};
struct Pel16 {};
struct Pel32 {};
// Marker of a palette source in the copy loops.
struct Indexed {};

constexpr std::uint32_t low_bits(int n) { return n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1; }

// Loading and storing the native value of a pixel of Bytes bytes at any
// address (no alignment needed).
template <int Bytes>
struct PelStorage {
  static constexpr int bytes = Bytes;
  static constexpr std::uint32_t pixel_mask = low_bits(8 * Bytes);
  static std::uint32_t load(const void* p) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    if constexpr (Bytes == 1) {
      return *b;
    } else if constexpr (Bytes == 2) {
      std::uint16_t v;
      std::memcpy(&v, b, 2);
      return v;
    } else if constexpr (Bytes == 3) {
      return b[0] | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16;
    } else {
      std::uint32_t v;
      std::memcpy(&v, b, 4);
      return v;
    }
  }
  static void store(void* p, std::uint32_t v) {
    auto* b = static_cast<std::uint8_t*>(p);
    if constexpr (Bytes == 1) {
      *b = static_cast<std::uint8_t>(v);
    } else if constexpr (Bytes == 2) {
      const auto w = static_cast<std::uint16_t>(v);
      std::memcpy(b, &w, 2);
    } else if constexpr (Bytes == 3) {
      b[0] = static_cast<std::uint8_t>(v);
      b[1] = static_cast<std::uint8_t>(v >> 8);
      b[2] = static_cast<std::uint8_t>(v >> 16);
    } else {
      std::memcpy(b, &v, 4);
    }
  }
};

// Traits of a format without channels: KeyMask holds the bits that key
// tests and opaque scans compare.
template <PelFmtId Id, int Bytes, std::uint32_t KeyMask = low_bits(8 * Bytes)>
struct OpaqueLayout : PelStorage<Bytes> {
  static constexpr PelFmtId id = Id;
  static constexpr std::uint32_t key_mask = KeyMask;
};

// Traits of a channel format: (shift, width) of red, green, blue and alpha
// (alpha width 0: none) and the spare bits that converters leave unchanged.
template <PelFmtId Id, int Bytes, int RS, int RB, int GS, int GB, int BS, int BB, int AS, int AB,
          std::uint32_t Spare = 0>
struct ChannelLayout : PelStorage<Bytes> {
  static constexpr PelFmtId id = Id;
  static constexpr int r_shift = RS, r_bits = RB, g_shift = GS, g_bits = GB, b_shift = BS, b_bits = BB;
  static constexpr int a_shift = AS, a_bits = AB;
  static constexpr bool has_alpha = AB > 0;
  static constexpr std::uint32_t spare_mask = Spare;
  static constexpr std::uint32_t key_mask = PelStorage<Bytes>::pixel_mask & ~Spare;
};

template <class Tag>
struct PelTraits;
template <> struct PelTraits<Rgb888> : ChannelLayout<fmt_rgb888, 3, 16, 8, 8, 8, 0, 8, 0, 0> {};
template <> struct PelTraits<Rgbx8888> : ChannelLayout<fmt_rgbx8888, 4, 16, 8, 8, 8, 0, 8, 0, 0, 0xFF000000u> {};
template <> struct PelTraits<Rgba8888> : ChannelLayout<fmt_rgba8888, 4, 16, 8, 8, 8, 0, 8, 24, 8> {};
template <> struct PelTraits<Rgb565> : ChannelLayout<fmt_rgb565, 2, 11, 5, 5, 6, 0, 5, 0, 0> {};
template <> struct PelTraits<Rgbx5551> : ChannelLayout<fmt_rgbx5551, 2, 10, 5, 5, 5, 0, 5, 0, 0, 0x8000u> {};
template <> struct PelTraits<Rgba5551> : ChannelLayout<fmt_rgba5551, 2, 10, 5, 5, 5, 0, 5, 15, 1> {};
template <> struct PelTraits<Rgbx4444> : ChannelLayout<fmt_rgbx4444, 2, 8, 4, 4, 4, 0, 4, 0, 0, 0xF000u> {};
template <> struct PelTraits<Rgba4444> : ChannelLayout<fmt_rgba4444, 2, 8, 4, 4, 4, 0, 4, 12, 4> {};
template <> struct PelTraits<Pel8> : OpaqueLayout<fmt_pel8, 1> {};
template <> struct PelTraits<Pel16> : OpaqueLayout<fmt_pel16, 2> {};
template <> struct PelTraits<Pel32> : OpaqueLayout<fmt_pel32, 4> {};

// One channel of src (Sb bits at Ss) rescaled to Db bits at Ds.
template <int Ss, int Sb, int Ds, int Db>
constexpr std::uint32_t move_channel(std::uint32_t src) {
  return rescale<Sb, Db>((src >> Ss) & low_bits(Sb)) << Ds;
}

// The channel conversion of a pixel: red, green and blue rescaled into the
// destination's fields; the destination's alpha from the source's alpha, or
// opaque when the source has none; the destination's spare bits as they were
// in dst.
template <class D, class S>
constexpr std::uint32_t convert_channels(std::uint32_t dst, std::uint32_t src) {
  using TD = PelTraits<D>;
  using TS = PelTraits<S>;
  std::uint32_t out = dst & TD::spare_mask;
  out |= move_channel<TS::r_shift, TS::r_bits, TD::r_shift, TD::r_bits>(src);
  out |= move_channel<TS::g_shift, TS::g_bits, TD::g_shift, TD::g_bits>(src);
  out |= move_channel<TS::b_shift, TS::b_bits, TD::b_shift, TD::b_bits>(src);
  if constexpr (TD::has_alpha) {
    if constexpr (TS::has_alpha)
      out |= move_channel<TS::a_shift, TS::a_bits, TD::a_shift, TD::a_bits>(src);
    else
      out |= low_bits(TD::a_bits) << TD::a_shift;
  }
  return out;
}

// Cells of the copy matrix that write the whole source pixel: the same
// format, and Rgba8888 into Rgbx8888 (the alpha lands in the spare byte).
template <class D, class S>
inline constexpr bool copies_whole_pixel =
    std::is_same_v<D, S> || (std::is_same_v<D, Rgbx8888> && std::is_same_v<S, Rgba8888>);

// The copy matrix's conversion of one pixel: dst is the destination's old
// value, src the source pixel; returns the new destination value.
template <class D, class S>
constexpr std::uint32_t assign_value(std::uint32_t dst, std::uint32_t src) {
  if constexpr (copies_whole_pixel<D, S>)
    return src;
  else
    return convert_channels<D, S>(dst, src);
}

#define ORVIK_G_DEFINE_CONVERTER(D, S)                                                               \
  inline D& D::assign_from_##S(const S& source) {                                                    \
    PelTraits<D>::store(this, convert_channels<D, S>(PelTraits<D>::load(this), PelTraits<S>::load(&source))); \
    return *this;                                                                                    \
  }
ORVIK_G_CONVERTERS(ORVIK_G_DEFINE_CONVERTER)
#undef ORVIK_G_DEFINE_CONVERTER

// Value converters: the native value, in the target format, of the pixel
// stored at pixel in format Src. Targets 0, 9, 10, 11 (and unknown ids)
// give 0; spare bits of the target come out 0.
#define ORVIK_G_DECLARE_CONVERT_PEL(S) std::uint32_t convert_pel_##S(const void* pixel, PelFmtId target);
ORVIK_G_CHANNEL_FORMATS(ORVIK_G_DECLARE_CONVERT_PEL)
#undef ORVIK_G_DECLARE_CONVERT_PEL

// The value converter of a source format id (1 to 8) applied to the low
// bytes of value; other ids give 0.
std::uint32_t convert_value(PelFmtId source, std::uint32_t value, PelFmtId target);

}  // namespace orvik::g
