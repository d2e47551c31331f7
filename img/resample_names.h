// The lists the resampler's named routines are generated from: the formats
// that can be averaged, the four edge modes of the averaging scalers and the
// three kinds of edge sample, and the edge rule each edge mode names.
#pragma once
#include "img/pixel_format.h"
#include "img/resample_mode.h"

namespace orvik::g {

// X(prefix..., F) for each format the averaging scalers serve.
#define ORVIK_G_RESAMPLE_FORMATS(X, ...)                                                                   \
  X(__VA_ARGS__, Rgb888) X(__VA_ARGS__, Rgbx8888) X(__VA_ARGS__, Rgba8888) X(__VA_ARGS__, Rgb565)          \
  X(__VA_ARGS__, Rgbx5551) X(__VA_ARGS__, Rgba5551) X(__VA_ARGS__, Rgbx4444) X(__VA_ARGS__, Rgba4444)

// X(prefix..., edge) for each edge mode of the averaging scalers.
#define ORVIK_G_EDGE_MODES(X, ...) X(__VA_ARGS__, clamp) X(__VA_ARGS__, wrap_x) X(__VA_ARGS__, wrap_y) X(__VA_ARGS__, wrap_xy)

// X(prefix..., edge, F) for each edge mode and format.
#define ORVIK_G_FORMATS_AFTER(X, ...) ORVIK_G_RESAMPLE_FORMATS(X, __VA_ARGS__)
#define ORVIK_G_RESAMPLE_EDGES(X, ...) ORVIK_G_EDGE_MODES(ORVIK_G_FORMATS_AFTER, X, __VA_ARGS__)

// The averaging scalers scale_<edge>_<keyed|unkeyed>_<F>: X(scale, edge, F).
#define ORVIK_G_AREA_SCALERS(X) ORVIK_G_RESAMPLE_EDGES(X, scale)

// The edge samples sample_<kind>_<edge>_<keyed|unkeyed>_<F>:
// X(sample, kind, edge, F).
#define ORVIK_G_EDGE_SAMPLES(X)                                                                 \
  ORVIK_G_RESAMPLE_EDGES(X, sample, bilinear) ORVIK_G_RESAMPLE_EDGES(X, sample, lerp_x) \
  ORVIK_G_RESAMPLE_EDGES(X, sample, lerp_y)

// Edge rule of an averaging mode: which axes wrap (the column after the last
// is column 0, the row after the last is row 0); the others are clamped.
template <ResampleMode Mode, bool WrapX, bool WrapY>
struct EdgeRule {
  static constexpr ResampleMode mode = Mode;
  static constexpr bool wrap_x = WrapX, wrap_y = WrapY;
};

namespace edge {
using clamp = EdgeRule<resample_clamp, false, false>;
using wrap_x = EdgeRule<resample_wrap_x, true, false>;
using wrap_y = EdgeRule<resample_wrap_y, false, true>;
using wrap_xy = EdgeRule<resample_wrap_xy, true, true>;
}  // namespace edge

// The partner of index i (the next column or row) on an axis of size n:
// i + 1, or 0 after the last on a wrapped axis. On a clamped axis the
// scalers keep i + 1 inside; only a one-pixel axis, whose samples all lie at
// 0 with weight 0 on the partner, takes the pixel itself.
template <bool Wrap>
constexpr std::int32_t partner(std::int32_t i, std::int32_t n) {
  if constexpr (Wrap)
    return i + 1 >= n ? 0 : i + 1;
  else
    return i + 1 >= n ? n - 1 : i + 1;
}

}  // namespace orvik::g
