// Float RGBA layers for procedural pictures: shapes given by signed distance
// functions are drawn with analytic anti-aliasing, then a layer is flattened
// onto a background into 8-bit B,G,R pels (opaque, or keyed: pels the layer
// leaves empty take the key colour).
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace datagen {

struct Rgb {
  float r = 0, g = 0, b = 0;
};

Rgb mix(Rgb a, Rgb b, float t);
Rgb scale(Rgb a, float f);
Rgb rgb(int r, int g, int b);
Rgb lighten(Rgb a, float t);  // towards white
Rgb darken(Rgb a, float t);   // towards black

struct Rgba {
  Rgb c;
  float a = 0;  // 0 empty .. 1 opaque
};

// 8-bit B,G,R picture, top row first.
struct Picture24 {
  int w = 0, h = 0;
  std::vector<uint8_t> bgr;
  Rgb at(int x, int y) const;
  void set(int x, int y, Rgb c);
};

// The key colour of every keyed picture (pel (0, 0) carries it).
constexpr uint8_t kKeyR = 255, kKeyG = 0, kKeyB = 255;

using Sdf = std::function<float(float x, float y)>;       // < 0 inside
using Paint = std::function<Rgb(float x, float y)>;        // colour at a point

class Layer {
 public:
  Layer(int w, int h);
  int w() const { return w_; }
  int h() const { return h_; }
  Rgba& at(int x, int y) { return px_[static_cast<size_t>(y) * w_ + x]; }
  const Rgba& at(int x, int y) const { return px_[static_cast<size_t>(y) * w_ + x]; }

  // Composites colour c with opacity a over pel (x, y).
  void blend(int x, int y, Rgb c, float a);
  // Draws the inside of `sdf` (anti-aliased over `soft` pels) with `paint`
  // at opacity `opacity`, within the box x0..x1, y0..y1 (clipped).
  void shape(const Sdf& sdf, const Paint& paint, float opacity = 1.f, float soft = 1.f,
             int x0 = 0, int y0 = 0, int x1 = 1 << 20, int y1 = 1 << 20);
  void fill(const Paint& paint);
  // Draws another layer at (dx, dy).
  void draw(const Layer& src, int dx, int dy);

  // Flattens onto a background: every pel becomes the layer over bg.
  Picture24 flatten(const std::function<Rgb(int x, int y)>& bg) const;
  // Flattens with a key: pels with opacity below `threshold` take the key
  // colour, the others the layer over bg. No drawn pel equals the key, and
  // pel (0, 0) always holds it.
  Picture24 flattenKeyed(const std::function<Rgb(int x, int y)>& bg, float threshold = 0.04f) const;

 private:
  int w_, h_;
  std::vector<Rgba> px_;
};

// Signed distance helpers (pel units, centre of pel (x, y) at x + 0.5).
float sdRoundRect(float x, float y, float rx, float ry, float rw, float rh, float radius);
float sdCircle(float x, float y, float cx, float cy, float radius);
float sdSegment(float x, float y, float ax, float ay, float bx, float by);
float smoothstep(float e0, float e1, float x);
float clamp01(float v);

// Tiny deterministic generator for textures (xorshift).
class Rng {
 public:
  explicit Rng(uint32_t seed) : s_(seed ? seed : 1) {}
  uint32_t next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return s_;
  }
  float unit() { return (next() >> 8) * (1.f / 16777216.f); }
  int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }

 private:
  uint32_t s_;
};

}  // namespace datagen
