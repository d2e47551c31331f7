// Float RGBA layers, signed-distance shapes and flattening to B,G,R pels.
#include "tools/datagen/raster.h"

#include <algorithm>
#include <cmath>

namespace datagen {

Rgb mix(Rgb a, Rgb b, float t) {
  // t is not clamped, so values outside 0..1 extrapolate past the two colours.
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb scale(Rgb a, float f) { return {a.r * f, a.g * f, a.b * f}; }
Rgb rgb(int r, int g, int b) { return {float(r), float(g), float(b)}; }
Rgb lighten(Rgb a, float t) { return mix(a, {255, 255, 255}, t); }
Rgb darken(Rgb a, float t) { return mix(a, {0, 0, 0}, t); }

float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
float smoothstep(float e0, float e1, float x) {
  float t = clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

static uint8_t toByte(float v) {
  // Rounds first, then clamps: 255.6 becomes 255 and -0.4 becomes 0.
  v = std::round(v);
  return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

Rgb Picture24::at(int x, int y) const {
  // Rows are stored one after another, 3 bytes per pel, blue first.
  size_t i = (static_cast<size_t>(y) * w + x) * 3;
  return {float(bgr[i + 2]), float(bgr[i + 1]), float(bgr[i])};
}

void Picture24::set(int x, int y, Rgb c) {
  size_t i = (static_cast<size_t>(y) * w + x) * 3;
  bgr[i] = toByte(c.b);
  bgr[i + 1] = toByte(c.g);
  bgr[i + 2] = toByte(c.r);
}

Layer::Layer(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w) * h) {}

void Layer::blend(int x, int y, Rgb c, float a) {
  // Pels off the layer and alpha of zero or less are ignored.
  if (x < 0 || y < 0 || x >= w_ || y >= h_ || a <= 0) return;
  a = std::min(a, 1.f);
  Rgba& d = at(x, y);
  // Straight-alpha "over": an empty pel (alpha 0) gives k = 1 and takes the new colour whole; an
  // opaque pel gives outA = 1 and k = a.
  float outA = a + d.a * (1 - a);
  if (outA <= 0) return;
  float k = a / outA;
  d.c = mix(d.c, c, k);
  d.a = outA;
}

void Layer::shape(const Sdf& sdf, const Paint& paint, float opacity, float soft, int x0, int y0, int x1,
                  int y1) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, w_);
  y1 = std::min(y1, h_);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      // Each pel is sampled at its centre.
      float px = x + 0.5f, py = y + 0.5f;
      float d = sdf(px, py);
      // Cover ramps from 1 at d = -soft/2 to 0 at d = +soft/2. A pel centre exactly on the edge (d
      // = 0) gets half cover.
      float cover = clamp01(0.5f - d / soft);
      if (cover <= 0) continue;
      blend(x, y, paint(px, py), cover * opacity);
    }
  }
}

void Layer::fill(const Paint& paint) {
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) at(x, y) = {paint(x + 0.5f, y + 0.5f), 1.f};
}

void Layer::draw(const Layer& src, int dx, int dy) {
  for (int y = 0; y < src.h(); ++y)
    for (int x = 0; x < src.w(); ++x) {
      const Rgba& s = src.at(x, y);
      // blend drops source pels that fall outside this layer.
      blend(x + dx, y + dy, s.c, s.a);
    }
}

Picture24 Layer::flatten(const std::function<Rgb(int, int)>& bg) const {
  Picture24 p{w_, h_, std::vector<uint8_t>(static_cast<size_t>(w_) * h_ * 3)};
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      const Rgba& s = at(x, y);
      // The background shows through in proportion to the pel's missing alpha.
      p.set(x, y, mix(bg(x, y), s.c, clamp01(s.a)));
    }
  return p;
}

Picture24 Layer::flattenKeyed(const std::function<Rgb(int, int)>& bg, float threshold) const {
  // Flattens first, then replaces the faint pels with the key colour.
  Picture24 p = flatten(bg);
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      size_t i = (static_cast<size_t>(y) * w_ + x) * 3;
      if (at(x, y).a < threshold) {
        p.bgr[i] = kKeyB;
        p.bgr[i + 1] = kKeyG;
        p.bgr[i + 2] = kKeyR;
      } else if (p.bgr[i] == kKeyB && p.bgr[i + 1] == kKeyG && p.bgr[i + 2] == kKeyR) {
        p.bgr[i + 1] = 1;  // a drawn pel must never read as transparent
      }
    }
  // Pel (0, 0) names the key colour, whatever the layer holds there.
  if (w_ > 0 && h_ > 0) {
    p.bgr[0] = kKeyB;
    p.bgr[1] = kKeyG;
    p.bgr[2] = kKeyR;
  }
  return p;
}

float sdRoundRect(float x, float y, float rx, float ry, float rw, float rh, float radius) {
  float cx = rx + rw * 0.5f, cy = ry + rh * 0.5f;
  // q is how far the point lies beyond an inner rectangle shrunk by the radius. Outside its
  // corners the distance is Euclidean; inside, it is the nearest side's negative distance. For a
  // 10 x 10 rectangle at 0,0 with radius 2, the centre gives q = (-3, -3) and a result of -3 - 2 =
  // -5.
  float qx = std::fabs(x - cx) - (rw * 0.5f - radius);
  float qy = std::fabs(y - cy) - (rh * 0.5f - radius);
  float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.f) - radius;
}

float sdCircle(float x, float y, float cx, float cy, float radius) {
  return std::hypot(x - cx, y - cy) - radius;
}

float sdSegment(float x, float y, float ax, float ay, float bx, float by) {
  float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
  float len2 = dx * dx + dy * dy;
  // A zero-length segment measures from its start point.
  float t = len2 > 0 ? clamp01((px * dx + py * dy) / len2) : 0.f;
  return std::hypot(px - dx * t, py - dy * t);
}

}  // namespace datagen
