// A plain model of the alpha-run drawing for the tests, written apart from
// the kernels: the run list decoded into one class, alpha byte and colour
// per pel, and every target pel computed by its index from the per-pel
// formulas of each target kind.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "gfx/img.h"
#include "gfx/img_alpha.h"

namespace alpharef {

enum Group { Copy, Add, Alpha, AlphaK };

struct DecodedPel {
  int cls = 0;
  int t = 0;                       // stored alpha byte (class 1)
  const uint8_t* color = nullptr;  // colour pel (class 1 and 2)
};

inline std::vector<DecodedPel> Decode(const imgAlpha& img) {
  std::vector<DecodedPel> out;
  const uint8_t* a = img.alphas;
  const uint8_t* c = img.colors;
  const int cb = alphaColorBytes(img.colorKind);
  for (int i = 0; i < img.runCount; ++i) {
    const int cls = img.runs[i] & 3, len = img.runs[i] >> 2;
    for (int j = 0; j < len; ++j) {
      DecodedPel p;
      p.cls = cls;
      if (cls == 1) p.t = *a++;
      if (cls == 1 || cls == 2) p.color = c, c += cb;
      out.push_back(p);
    }
  }
  return out;
}

// Colour pel widened to 8-bit B, G, R.
inline void Widen(int kind, const uint8_t* c, int s[3]) {
  if (kind == 1 || kind == 2) {
    s[0] = c[0], s[1] = c[1], s[2] = c[2];
    return;
  }
  const unsigned p = unsigned(c[0]) | unsigned(c[1]) << 8;
  if (kind == 4) {
    s[0] = int(p & 31) << 3, s[1] = int((p >> 5) & 63) << 2, s[2] = int(p >> 11) << 3;
  } else {
    s[0] = int(p & 31) << 3, s[1] = int((p >> 5) & 31) << 3, s[2] = int((p >> 10) & 31) << 3;
  }
}

inline int TargetBytes(int kind) { return kind == 1 ? 3 : (kind == 2 || kind == 3) ? 4 : 2; }

// One drawn pel onto the target pel at d.
inline void Pel(int targetKind, int colorKind, Group g, bool premul, const DecodedPel& p, int k, uint8_t* d) {
  if (p.cls != 1 && p.cls != 2) return;
  const bool opaque = p.cls == 2;
  const bool pm = premul && !opaque;  // opaque pels are never premultiplied
  const int a = opaque ? 255 : (premul ? 255 - p.t : p.t);
  const int t = p.t;
  if (pm && a == 0) return;  // premultiplied alpha 0: transparent
  int s[3];
  Widen(colorKind, p.color, s);
  const int o = (a * k) >> 8;

  if (targetKind <= 3) {
    int* dc = nullptr;
    int ch[4] = {d[0], d[1], d[2], targetKind == 1 ? 0 : d[3]};
    dc = ch;
    for (int i = 0; i < 3; ++i) {
      int& v = dc[i];
      const int q = s[i];
      switch (g) {
        case Copy: v = pm ? ((q * 256) / a) & 255 : q; break;
        case Add: v = std::min(255, v + (pm ? ((q * 256) / a) & 255 : q)); break;
        case Alpha:
          if (opaque) v = q;
          else if (pm) v = (((v * t) >> 8) + q) & 255;
          else v = (q * a + v * (255 - a)) >> 8;
          break;
        case AlphaK:
          if (opaque) v = k == 256 ? q : (q * k + v * (255 - k)) >> 8;
          else v = ((q * (pm ? k : o)) + v * (255 - o)) >> 8;
          break;
      }
    }
    int& A = ch[3];
    if (targetKind == 2) {
      if (g == Copy || (g == Alpha && opaque)) A = 255;
    } else if (targetKind == 3) {
      if (g == Copy) A = a;
      else if (g == Add) A = opaque ? A : std::min(255, A + a);
      else if (g == Alpha) A = opaque ? 255 : pm ? (((A * t) >> 8) + a) & 255 : a + ((A * (255 - a)) >> 8);
      else if (!opaque) A = ((A * (255 - o)) >> 8) + o;
    }
    for (int i = 0; i < TargetBytes(targetKind); ++i) d[i] = uint8_t(ch[i]);
    return;
  }

  // 16-bit targets: fields of the target's widths.
  const unsigned w = unsigned(d[0]) | unsigned(d[1]) << 8;
  const bool g6 = targetKind == 4;
  const int n[3] = {3, g6 ? 2 : 3, 3};
  const int shift[3] = {0, 5, g6 ? 11 : 10};
  const int mask[3] = {31, g6 ? 63 : 31, 31};
  int f[3];
  for (int i = 0; i < 3; ++i) f[i] = int(w >> shift[i]) & mask[i];
  unsigned bit15 = targetKind == 4 ? 0 : (w & 0x8000u);
  const bool d15 = bit15 != 0;
  const unsigned srcWord = colorKind >= 4 ? unsigned(p.color[0]) | unsigned(p.color[1]) << 8 : 0;

  // The whole colour word where the rule copies it.
  const bool copyRule = (g == Copy && (opaque || !pm)) || (g == Alpha && opaque);
  if (copyRule && targetKind == 5 && colorKind == 5) {
    d[0] = uint8_t(srcWord), d[1] = uint8_t(srcWord >> 8);
    return;
  }
  for (int i = 0; i < 3; ++i) {
    const int sf = s[i] >> n[i];
    int& v = f[i];
    const int u = pm ? ((s[i] * 256) / a) & 255 : s[i];
    switch (g) {
      case Copy: v = pm ? u >> n[i] : sf; break;
      case Add: v = std::min(255, (v << n[i]) + u) >> n[i]; break;
      case Alpha:
        if (opaque) v = sf;
        else if (pm) v = (sf + ((v * t) >> 8)) & mask[i];
        else v = (sf * a + v * (255 - a)) >> 8;
        break;
      case AlphaK:
        if (opaque) v = k == 256 ? sf : (sf * k + v * (255 - k)) >> 8;
        else v = ((sf * (pm ? k : o) + v * (255 - o)) >> 8) & mask[i];
        break;
    }
  }
  if (targetKind == 6) {
    if (g == Copy) bit15 = (opaque || a >= 128) ? 0x8000u : 0;
    else if (g == Alpha && opaque) bit15 = 0x8000u;
    else if (!opaque) {
      const int e = g == AlphaK ? o : a;
      bit15 = (d15 || e >= 128) ? 0x8000u : 0;
    }
  }
  unsigned out = bit15;
  for (int i = 0; i < 3; ++i) out |= unsigned(f[i]) << shift[i];
  d[0] = uint8_t(out), d[1] = uint8_t(out >> 8);
}

// 16.16 step of a scale, in double precision.
inline uint32_t Step(float scale) { return uint32_t(65536.0 / double(scale)); }

// The expected target after a draw of `rect` of the image (decoded as
// `src`) at (x, y), the target held as `pels` with `width` pels per row.
inline void Draw(const imgAlpha& img, const std::vector<DecodedPel>& src, std::vector<uint8_t>& pels, int width,
                 int targetKind, Group g, bool scaled, float sx, float sy, int k, int x, int y, const imgRect& rect) {
  const int tb = TargetBytes(targetKind);
  const uint32_t xs = scaled ? Step(sx) : 0x10000, ys = scaled ? Step(sy) : 0x10000;
  for (int j = 0; j < rect.h; ++j)
    for (int i = 0; i < rect.w; ++i) {
      const int64_t u = scaled ? (uint32_t(rect.x + i) * xs) >> 16 : rect.x + i;
      const int64_t v = scaled ? (uint32_t(rect.y + j) * ys) >> 16 : rect.y + j;
      const DecodedPel& p = src[size_t(v * img.width + u)];
      uint8_t* d = pels.data() + (size_t(y + rect.y + j) * width + size_t(x + rect.x + i)) * tb;
      Pel(targetKind, img.colorKind, g, img.premultiplied != 0, p, k, d);
    }
}

}  // namespace alpharef
