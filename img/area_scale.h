// The area-average scaler, one algorithm for every format, edge mode and key
// kind. Each target pixel covers a footprint of the source and is the mean
// of the samples taken in it:
//   box path (whole reduction factors on both axes, both source sizes above
//     1): every source pixel of its block, once;
//   sample path: the corner of the footprint (bilinear), the whole columns
//     along its top edge (lerp in y), the whole rows down its left column
//     (lerp in x) and every whole position inside it (the pixel itself).
// scale_average runs the first fast path of its table that serves the sizes
// and falls back to scale_generic, which follows the definition sample by
// sample.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "img/area_geometry.h"
#include "img/area_scalers.h"
#include "img/area_separable.h"
#include "img/collector.h"
#include "img/edge_sample.h"

namespace orvik::g::area {

template <class F, bool Keyed>
PelCollector<F, Keyed> make_collector(std::uint32_t key) {
  if constexpr (Keyed)
    return PelCollector<F, true>(key);
  else
    return PelCollector<F, false>();
}

// Writes the target block rows first, each row left to right, reading only
// the source; sizes outside 1 to max_side write nothing.
template <class F, class Edge, bool Keyed>
void scale_generic(std::uint8_t* target, std::int32_t target_pitch, std::int32_t tw, std::int32_t th,
                   const std::uint8_t* source, std::int32_t source_pitch, std::int32_t sw, std::int32_t sh,
                   std::uint32_t key) {
  using T = PelTraits<F>;
  if (!sizes_ok(tw, th, sw, sh)) return;
  const Geometry g = geometry_of<Edge>(tw, th, sw, sh);
  PelCollector<F, Keyed> c = make_collector<F, Keyed>(key);
  auto row_at = [&](std::int32_t r) { return source + std::ptrdiff_t(r) * source_pitch; };
  auto at = [](const std::uint8_t* row, std::int32_t column) { return T::load(row + std::ptrdiff_t(column) * T::bytes); };

  Footprints rows(g.extent_y, th);
  for (std::int32_t j = 0; j < th; ++j) {
    rows.next();
    std::uint8_t* out = target + std::ptrdiff_t(j) * target_pitch;
    Footprints columns(g.extent_x, tw);
    if (g.box) {
      const std::int32_t r0 = std::int32_t(rows.start >> 16), r1 = std::int32_t(rows.end >> 16);
      for (std::int32_t i = 0; i < tw; ++i, out += T::bytes) {
        columns.next();
        const std::int32_t c0 = std::int32_t(columns.start >> 16), c1 = std::int32_t(columns.end >> 16);
        for (std::int32_t r = r0; r < r1; ++r) {
          const std::uint8_t* row = row_at(r);
          for (std::int32_t x = c0; x < c1; ++x) c.add_value(at(row, x));
        }
        T::store(out, c.result_value());
      }
      continue;
    }
    const Span y = span_of<Edge::wrap_y>(rows.start, rows.end, sh);
    const std::uint8_t* top = row_at(y.index);
    const std::uint8_t* below = row_at(y.partner);
    for (std::int32_t i = 0; i < tw; ++i, out += T::bytes) {
      columns.next();
      const Span x = span_of<Edge::wrap_x>(columns.start, columns.end, sw);
      c.add_bilinear_values(at(top, x.index), at(top, x.partner), at(below, x.index), at(below, x.partner), x.frac,
                            y.frac);
      for (std::int32_t cx = x.first; cx <= x.last; ++cx) c.add_lerp_values(at(top, cx), at(below, cx), y.frac);
      for (std::int32_t ry = y.first; ry <= y.last; ++ry) {
        const std::uint8_t* row = row_at(ry);
        c.add_lerp_values(at(row, x.index), at(row, x.partner), x.frac);
        for (std::int32_t cx = x.first; cx <= x.last; ++cx) c.add_value(at(row, cx));
      }
      T::store(out, c.result_value());
    }
  }
}

// A fast path: whether it serves a geometry, and its run (sizes checked).
struct FastPath {
  bool (*serves)(const Geometry& g);
  void (*run)(std::uint8_t* target, std::int32_t target_pitch, std::int32_t tw, std::int32_t th,
              const std::uint8_t* source, std::int32_t source_pitch, std::int32_t sw, std::int32_t sh,
              std::uint32_t key, const Geometry& g);
};

template <class F, class Edge>
void run_separable(std::uint8_t* target, std::int32_t target_pitch, std::int32_t tw, std::int32_t th,
                   const std::uint8_t* source, std::int32_t source_pitch, std::int32_t sw, std::int32_t sh,
                   std::uint32_t, const Geometry& g) {
  SeparableScaler<F, Edge>(target, target_pitch, tw, th, source, source_pitch, sw, sh, g).run();
}

// The fast paths by key kind, tried in order.
template <class F, class Edge, bool Keyed>
inline constexpr std::array<FastPath, 0> fast_paths{};
template <class F, class Edge>
inline constexpr std::array fast_paths<F, Edge, false> = {
    FastPath{SeparableScaler<F, Edge>::fits, run_separable<F, Edge>},
};

template <class F, class Edge, bool Keyed>
void scale_average(std::uint8_t* target, std::int32_t target_pitch, std::int32_t tw, std::int32_t th,
                   const std::uint8_t* source, std::int32_t source_pitch, std::int32_t sw, std::int32_t sh,
                   std::uint32_t key) {
  if (!sizes_ok(tw, th, sw, sh)) return;
  const Geometry g = geometry_of<Edge>(tw, th, sw, sh);
  for (const FastPath& path : fast_paths<F, Edge, Keyed>)
    if (path.serves(g)) return path.run(target, target_pitch, tw, th, source, source_pitch, sw, sh, key, g);
  scale_generic<F, Edge, Keyed>(target, target_pitch, tw, th, source, source_pitch, sw, sh, key);
}

}  // namespace orvik::g::area

// Defines the eight named scalers of format F (edge modes x key kinds) as
// instances of scale_average; one file a group of formats.
#define ORVIK_G_DEFINE_AREA_SCALER(F, E)                                                                      \
  void scale_##E##_keyed_##F(ORVIK_G_SCALER_ARGS, std::uint32_t key) {                                        \
    area::scale_average<F, edge::E, true>(target, target_pitch, target_width, target_height, source,          \
                                          source_pitch, source_width, source_height, key);                    \
  }                                                                                                           \
  void scale_##E##_unkeyed_##F(ORVIK_G_SCALER_ARGS) {                                                         \
    area::scale_average<F, edge::E, false>(target, target_pitch, target_width, target_height, source,         \
                                           source_pitch, source_width, source_height, 0);                     \
  }
#define ORVIK_G_DEFINE_AREA_SCALERS_OF(F) ORVIK_G_EDGE_MODES(ORVIK_G_DEFINE_AREA_SCALER, F)
