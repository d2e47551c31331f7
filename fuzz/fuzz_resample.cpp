// Fuzz target: image resampling with random formats (palettes and formats
// without channels included), sizes (0, 1 x N, N x 1, reductions and
// enlargements), modes in and out of range, keys, padded and bottom-up
// sources, in place and from another image, all in exactly sized memory;
// the averaging scalers' fast paths must equal the sample-by-sample scaler,
// and small cases the slow model of the tests.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "img/area_scale.h"
#include "img/image_row.h"
#include "orvik/exception.h"
#include "img/resample_model.h"  // tests/img: the model of the tests

namespace g = orvik::g;

namespace {

struct Reader {
  const std::uint8_t* data;
  std::size_t size, at = 0;
  std::uint32_t byte() { return at < size ? data[at++] : 0; }
  std::uint32_t word() { return byte() | byte() << 8 | byte() << 16 | byte() << 24; }
};

// A side from 0 to 80, now and then up to 600.
int side(Reader& in) {
  const std::uint32_t b = in.byte();
  return b < 240 ? int(b % 81) : int(in.byte() + 256 * (b & 1) + 88);
}

using Scale = void (*)(std::uint8_t*, std::int32_t, std::int32_t, std::int32_t, const std::uint8_t*, std::int32_t,
                       std::int32_t, std::int32_t, std::uint32_t);
struct Pair {
  Scale fast, generic;
};

template <class F>
Pair pair_of(int mode, bool keyed) {
  auto pick = [&]<class E>() {
    return keyed ? Pair{g::area::scale_average<F, E, true>, g::area::scale_generic<F, E, true>}
                 : Pair{g::area::scale_average<F, E, false>, g::area::scale_generic<F, E, false>};
  };
  switch (mode) {
    case 1: return pick.template operator()<g::edge::clamp>();
    case 2: return pick.template operator()<g::edge::wrap_x>();
    case 3: return pick.template operator()<g::edge::wrap_y>();
    default: return pick.template operator()<g::edge::wrap_xy>();
  }
}

Pair scalers(int id, int mode, bool keyed) {
  switch (id) {
#define CASE(unused, F) \
  case g::PelTraits<g::F>::id: return pair_of<g::F>(mode, keyed);
    ORVIK_G_RESAMPLE_FORMATS(CASE, )
#undef CASE
    default: return {};
  }
}

// Both scalers of an averaging mode into exactly sized targets; equal, and
// equal to the model when small.
void compare(int id, int mode, bool keyed, std::uint32_t key, const std::uint8_t* first, std::int32_t pitch, int sw,
             int sh, int tw, int th) {
  const int bytes = g::pel_bytes(id);
  const Pair p = scalers(id, mode, keyed);
  std::vector<std::uint8_t> a(std::size_t(tw) * th * bytes), b(a.size());
  p.fast(a.data(), tw * bytes, tw, th, first, pitch, sw, sh, key);
  p.generic(b.data(), tw * bytes, tw, th, first, pitch, sw, sh, key);
  if (a != b) __builtin_trap();
  if (sw * sh > 256 || tw * th > 256) return;
  const resample_model::Block view{first, pitch, sw, sh, &img_test::model(id)};
  const std::vector<std::uint32_t> want =
      resample_model::area_scale(view, tw, th, mode == 2 || mode == 4, mode == 3 || mode == 4, keyed, key);
  for (std::size_t i = 0; i < want.size(); ++i)
    if (img_test::load(&a[i * bytes], bytes) != want[i]) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in{data, size};
  const int id = int(in.byte() % 12);
  const bool with_palette = id == g::fmt_pel8 && (in.byte() & 1);
  const int sw = side(in), sh = side(in), tw = side(in), th = side(in);
  const int mode = int(in.byte() % 8) - 1;
  const std::uint32_t flags = in.byte();
  const bool keyed = flags & 1, in_place = flags & 2, bottom_up = flags & 4;
  const int pad = int(flags >> 3 & 7);
  const std::uint32_t key = in.word();

  const int bytes = g::pel_bytes(id);
  const std::int32_t stride = sw * bytes + pad;
  std::vector<std::uint8_t> pixels(std::size_t(stride) * sh);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = in.at < size ? std::uint8_t(in.byte()) : std::uint8_t(data[i % (size ? size : 1)] ^ i);
  if (keyed && sw > 0 && sh > 0)  // key pixels: copies of the first pixel
    for (std::size_t i = 0; i + bytes <= pixels.size(); i += std::size_t(3 * bytes + 1)) std::memcpy(&pixels[i], pixels.data(), bytes);
  std::uint8_t* first = pixels.empty() ? nullptr : pixels.data() + (bottom_up ? std::size_t(stride) * (sh - 1) : 0);
  const std::int32_t pitch = bottom_up ? -stride : stride;

  g::Palette palette;
  std::uint8_t records[16 * 4];
  for (int i = 0; i < 64; ++i) records[i] = std::uint8_t(key >> (i % 4 * 8));
  palette.set_entries(records, 16);
  const g::PelFmt format = with_palette ? g::PelFmt(g::fmt_pel8, &palette) : g::PelFmt(g::PelFmtId(id));

  if (g::is_channel_format(id) && mode >= 1 && mode <= 4 && first && sw > 0 && sh > 0 && tw > 0 && th > 0)
    compare(id, mode, keyed, keyed ? img_test::load(first, bytes) : key, first, pitch, sw, sh, tw, th);

  try {
    g::ImageRow source(sw, sh, format, first, pitch);
    if (keyed) source.set_colour_key(key);
    if (in_place) {
      source.resize(tw, th, g::ResampleMode(mode));
    } else {
      g::ImageRow target;
      target.resize_from(source, tw, th, g::ResampleMode(mode));
      if (target.width != tw || target.height != th) __builtin_trap();
    }
  } catch (const orvik::Exception&) {
  }
  return 0;
}
