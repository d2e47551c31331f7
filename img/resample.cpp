// The dispatch table of the resampler: per key kind, mode and format id the
// scaler to run, generated from the lists of the scalers' names.
#include "img/resample.h"

#include "img/area_scalers.h"
#include "img/pixel_format.h"
#include "img/scale_nearest.h"

namespace orvik::g {
namespace {

using ScaleFn = void (*)(std::uint8_t* target, std::int32_t target_pitch, std::int32_t target_width,
                         std::int32_t target_height, const std::uint8_t* source, std::int32_t source_pitch,
                         std::int32_t source_width, std::int32_t source_height, std::uint32_t key);

// Modes 0 to 4 of ResampleMode; run refuses any mode at or past this count before indexing the
// table.
constexpr int mode_count = 5;
// The table has a slot for every id up to fmt_pel8; an id the build never sets stays null, and run
// skips it.
constexpr int format_count = fmt_pel8 + 1;

struct ScalerTable {
  // Zero-initialised, so every slot not set by build_table is null; the bool keyed indexes the
  // first dimension as 0 or 1.
  ScaleFn fn[2][mode_count][format_count] = {};  // [keyed][mode][format id]
};

// The nearest scalers in the table's form (they take no key).
template <void (*Nearest)(std::uint8_t*, std::int32_t, std::int32_t, std::int32_t, const std::uint8_t*,
                          std::int32_t, std::int32_t, std::int32_t)>
void nearest_entry(std::uint8_t* t, std::int32_t tp, std::int32_t tw, std::int32_t th, const std::uint8_t* s,
                   std::int32_t sp, std::int32_t sw, std::int32_t sh, std::uint32_t) {
  // The key is dropped here, so keyed and unkeyed slots of the nearest scalers behave alike.
  Nearest(t, tp, tw, th, s, sp, sw, sh);
}

// Runs at compile time; the nearest entries go into both keyed halves, and 8-bit pixels get the
// nearest scaler in every mode, as no averaging scaler exists for them.
constexpr ScalerTable build_table() {
  ScalerTable t;
  for (int keyed = 0; keyed < 2; ++keyed) {
    auto& modes = t.fn[keyed];
    modes[resample_nearest][fmt_rgb888] = nearest_entry<scale_nearest_24>;
    modes[resample_nearest][fmt_rgbx8888] = modes[resample_nearest][fmt_rgba8888] = nearest_entry<scale_nearest_32>;
    // Assumes the ids from Rgb565 to Rgba4444 are contiguous.
    for (int id = fmt_rgb565; id <= fmt_rgba4444; ++id) modes[resample_nearest][id] = nearest_entry<scale_nearest_16>;
    for (int mode = 0; mode < mode_count; ++mode) modes[mode][fmt_pel8] = nearest_entry<scale_nearest_8>;
  }
// A keyed slot takes the keyed scaler itself; an unkeyed slot takes a captureless lambda, which
// converts to a ScaleFn and discards the key.
#define ORVIK_G_TABLE_ENTRY(P, E, F)                                                                              \
  t.fn[1][resample_##E][PelTraits<F>::id] = P##_##E##_keyed_##F;                                                 \
  t.fn[0][resample_##E][PelTraits<F>::id] = [](std::uint8_t* target, std::int32_t tp, std::int32_t tw,           \
                                               std::int32_t th, const std::uint8_t* source, std::int32_t sp,     \
                                               std::int32_t sw, std::int32_t sh, std::uint32_t) {                \
    P##_##E##_unkeyed_##F(target, tp, tw, th, source, sp, sw, sh);                                               \
  };
  // One entry pair for each of the 4 edge modes times 8 formats, filling modes 1 to 4; it never
  // touches mode 0 or the 8-bit slots set above.
  ORVIK_G_AREA_SCALERS(ORVIK_G_TABLE_ENTRY)
#undef ORVIK_G_TABLE_ENTRY
  return t;
}

constexpr ScalerTable table = build_table();

void run(bool keyed, const Image::Lock& target, const Image::Lock& source, std::int32_t tw, std::int32_t th,
         std::int32_t sw, std::int32_t sh, ResampleMode mode, PelFmtId format, std::uint32_t key) {
  // Checked first, since a negative or large enum value would index outside the table.
  if (mode < 0 || mode >= mode_count || format < 0 || format >= format_count) return;
  const ScaleFn fn = table.fn[keyed][mode][format];
  if (!fn || !target.bits || !source.bits) return;
  fn(target.bits, target.pitch, tw, th, source.bits, source.pitch, sw, sh, scaler_key(mode, format, key));
}

}  // namespace

std::uint32_t scaler_key(ResampleMode mode, PelFmtId format, std::uint32_t key) {
  // Keeps only the bits of one pixel of the format: for a 2-byte format, 0x12345678 becomes
  // 0x5678.
  const std::uint32_t pixel = key & low_bits(8 * pel_bytes(format));
  // For example, a key of 0x0000FF00 in this case becomes 0xFF00FF00.
  return mode == resample_wrap_xy && format == fmt_rgba8888 ? pixel | 0xFF000000u : pixel;
}

void resample_keyed(const Image::Lock& target, const Image::Lock& source, std::int32_t target_width,
                    std::int32_t target_height, std::int32_t source_width, std::int32_t source_height,
                    ResampleMode mode, PelFmtId format, std::uint32_t key) {
  run(true, target, source, target_width, target_height, source_width, source_height, mode, format, key);
}

void resample_unkeyed(const Image::Lock& target, const Image::Lock& source, std::int32_t target_width,
                      std::int32_t target_height, std::int32_t source_width, std::int32_t source_height,
                      ResampleMode mode, PelFmtId format, std::uint32_t key) {
  run(false, target, source, target_width, target_height, source_width, source_height, mode, format, key);
}

}  // namespace orvik::g
