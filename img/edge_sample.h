// Edge samples: one interpolated sample at a 16.16 source position (x, y),
// read around it by the edge rule of an averaging mode and handed to a
// collector. bilinear takes the pixel, its right and lower partners and the
// one diagonal to it; lerp_x the pixel and its right partner (x's fraction);
// lerp_y the pixel and its lower partner (y's fraction). On a wrapped axis
// the partner of the last column or row is the first.
//
// The named members sample_<kind>_<edge>_<keyed|unkeyed>_<F> are generated
// from the lists of resample_names.h; the scalers take the same samples
// through the collector directly.
#pragma once
#include <cstddef>
#include <cstdint>

#include "img/collector.h"
#include "img/resample_names.h"

namespace orvik::g {

enum class SampleKind { bilinear, lerp_x, lerp_y };

// Pixel (column, row) of a block at first with the given pitch, as a native
// value.
template <class F>
inline std::uint32_t pel_of(const std::uint8_t* first, std::int32_t pitch, std::int32_t column, std::int32_t row) {
  return PelTraits<F>::load(first + std::ptrdiff_t(row) * pitch + std::ptrdiff_t(column) * PelTraits<F>::bytes);
}

// A position outside the width x height source adds nothing.
template <SampleKind Kind, class Edge, class F, bool Keyed>
void edge_sample(const std::uint8_t* source, std::int32_t pitch, std::int32_t width, std::int32_t height,
                 std::int32_t x, std::int32_t y, PelCollector<F, Keyed>& collector) {
  const std::int32_t X = x >> 16, Y = y >> 16;
  if (x < 0 || y < 0 || X >= width || Y >= height) return;
  const std::uint32_t fx = std::uint32_t(x) & 0xFFFF, fy = std::uint32_t(y) & 0xFFFF;
  const std::int32_t Xp = partner<Edge::wrap_x>(X, width), Yp = partner<Edge::wrap_y>(Y, height);
  auto at = [&](std::int32_t c, std::int32_t r) { return pel_of<F>(source, pitch, c, r); };
  if constexpr (Kind == SampleKind::bilinear)
    collector.add_bilinear_values(at(X, Y), at(Xp, Y), at(X, Yp), at(Xp, Yp), fx, fy);
  else if constexpr (Kind == SampleKind::lerp_x)
    collector.add_lerp_values(at(X, Y), at(Xp, Y), fx);
  else
    collector.add_lerp_values(at(X, Y), at(X, Yp), fy);
}

// The signature of a named edge sample.
#define ORVIK_G_EDGE_SAMPLE_FN(name, F, keyed)                                                                  \
  void name(const std::uint8_t* source, std::int32_t pitch, std::int32_t width, std::int32_t height,            \
            std::int32_t x, std::int32_t y, PelCollector<F, keyed>& collector)

#define ORVIK_G_DECLARE_EDGE_SAMPLE(P, K, E, F)            \
  ORVIK_G_EDGE_SAMPLE_FN(P##_##K##_##E##_keyed_##F, F, true); \
  ORVIK_G_EDGE_SAMPLE_FN(P##_##K##_##E##_unkeyed_##F, F, false);
ORVIK_G_EDGE_SAMPLES(ORVIK_G_DECLARE_EDGE_SAMPLE)
#undef ORVIK_G_DECLARE_EDGE_SAMPLE

}  // namespace orvik::g
