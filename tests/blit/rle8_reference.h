// A plain model of an RLE8 draw, pel by pel, written from what the draws
// are to do and not from their code: which stored pel each target pel of
// the rectangle shows (plain, mirrored, scaled by 16.16 steps), the skip
// pels, the depth test, the key test and the operation of each target
// group. The sweep holds the RLE8 draws to it.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "blit_reference.h"

namespace rle8ref {

// Target groups: 24, 32, 565, 555 by pel kind.
inline int groupOf(int kind) { return kind == 1 ? 24 : kind <= 3 ? 32 : kind == 4 ? 565 : 555; }

// A palette entry (B, G, R, A) in the target's form.
inline uint32_t entryIn(const uint8_t* e, int kind) {
  const uint32_t b = e[0], g = e[1], r = e[2], a = e[3];
  switch (groupOf(kind)) {
    case 24: return b | g << 8 | r << 16;
    case 32: return b | g << 8 | r << 16 | a << 24;
    case 565: return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
    default: return (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
  }
}

// The key test of a group: 24 three bytes, 32 four, 565 every bit, 555 the
// three colour fields.
inline bool isKey(uint32_t entry, uint32_t key, int kind) {
  return groupOf(kind) == 555 ? ((entry ^ key) & 0x7FFF) == 0 : entry == key;
}

// The operation of draw mode m (0 copy, 1 blend with k, 4..11) on one target
// pel of a kind with a source entry in that kind's form.
inline uint32_t op(int kind, int m, uint32_t d, uint32_t s, int k) {
  const int g = groupOf(kind);
  if (m == 0) return s;
  if (g == 24 || g == 32) {
    // Byte targets: 24 blends with two truncated products, 32 with one sum.
    const int f = m == 1 ? (g == 24 ? 1 : -1) : m;
    uint32_t out = g == 32 ? (d & 0xFF000000u) : 0;
    for (int c = 0; c < 3; ++c)
      out |= uint32_t(ref::channel(f, int((d >> (8 * c)) & 255), int((s >> (8 * c)) & 255), k)) << (8 * c);
    return out;
  }
  const int form = g == 565 ? 0 : 1;
  const uint32_t keep = form ? d & 0x8000 : 0;
  if (m == 1) {
    // On the raw fields: 565 d + floor((s - d) k / 256), 555 two truncated
    // products.
    const int gb = form ? 5 : 6, rs = form ? 10 : 11;
    auto field = [&](int shift, int bits) {
      const int dv = int((d >> shift) & ((1u << bits) - 1)), sv = int((s >> shift) & ((1u << bits) - 1));
      const int v = form ? ref::channel(1, dv, sv, k) : dv + int(std::floor((sv - dv) * k / 256.0));
      return uint32_t(v & ((1 << bits) - 1)) << shift;
    };
    return keep | field(0, 5) | field(5, gb) | field(rs, 5);
  }
  const ref::Bgr dc = ref::widen(d, form), sc = ref::widen(s, form);
  const ref::Bgr res = {ref::channel(m, dc.b, sc.b, 0), ref::channel(m, dc.g, sc.g, 0),
                        ref::channel(m, dc.r, sc.r, 0)};
  return keep | ref::narrow(res, form);
}

// An image as the model sees it: indices, key index (-1 none), the box.
struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> idx;
  int keyIndex = -1;
  int boxX = 0, boxY = 0, boxW = 0, rows = 0;
};

// What a draw does.
struct Draw {
  int kind = 1;          // target pel kind
  int op = 0;            // 0 copy, 1 blend, 4..11; -1 nothing
  int k = 0;             // blend weight, 0..256
  bool keyTest = false;  // entries equal to the key colour are not drawn
  bool depthTest = false;
  bool mirrored = false;
  bool clampStart = false;  // DrawExMirrorH: a row rectangle starting left of the box starts at its first column
  bool scaled = false;
  float sx = 1, sy = 1;
  int x = 0, y = 0;      // draw position
  int rx = 0, ry = 0, rw = 0, rh = 0;  // the caller's rectangle (slot coordinates)
};

inline int64_t trunc64(double v) { return int64_t(std::trunc(v)); }

// The box position that the rectangle's first column (mirrored: its last
// column) shows, before any clamp: picture column u lands on x + u;
// mirrored, on x + W - u; scaled, in the scaled picture's units with the
// box origin scaled and truncated.
inline int64_t rowStart(const Picture& p, const Draw& d) {
  if (!d.mirrored)
    return d.scaled ? trunc64(double(d.rx) - p.boxX * double(d.sx)) : int64_t(d.rx) - p.boxX;
  const int64_t last = int64_t(d.rx) + d.rw - 1;
  if (!d.scaled) return p.w - last - p.boxX;
  return trunc64(double(trunc64(double(p.w) * double(d.sx) - double(last))) - p.boxX * double(d.sx));
}

// Stored column of rectangle column j (from its left edge), or -1.
inline int64_t storedColumn(const Picture& p, const Draw& d, int j) {
  int64_t start = rowStart(p, d);
  if (d.clampStart && start < 0) start = 0;
  const int64_t pos = start + (d.mirrored ? d.rw - 1 - j : j);
  int64_t col = pos;
  if (d.scaled) {
    if (pos < 0) return -1;
    const uint32_t step = uint32_t((1.0 / double(d.sx)) * 65536.0);
    col = (pos * int64_t(step)) >> 16;
  }
  return col >= 0 && col < p.boxW ? col : -1;
}

inline int64_t storedRow(const Picture& p, const Draw& d, int i) {
  int64_t row;
  if (!d.scaled) {
    row = int64_t(d.ry) + i - p.boxY;
  } else {
    const uint32_t step = uint32_t((1.0 / double(d.sy)) * 65536.0);
    const int64_t pos = trunc64(double(d.ry) - p.boxY * double(d.sy)) + i;
    if (pos < 0) return -1;
    row = (pos * int64_t(step)) >> 16;
  }
  return row >= 0 && row < p.rows ? row : -1;
}

// Applies a draw to a target of tw x th pels (and, with the depth test, to
// the depth maps of zw x zh pels in picture coordinates).
inline void apply(const Picture& p, const Draw& d, const std::vector<uint32_t>& table, uint32_t key,
                  std::vector<uint8_t>& target, int tw, int th, const std::vector<uint8_t>* srcZ,
                  std::vector<uint8_t>* dstZ, int zw, int zh, int dstZw, int dstZh) {
  if (d.op < 0) return;
  const int bytes = ref::bytesOf(d.kind);
  for (int i = 0; i < d.rh; ++i) {
    const int64_t row = storedRow(p, d, i);
    if (row < 0) continue;
    for (int j = 0; j < d.rw; ++j) {
      const int64_t col = storedColumn(p, d, j);
      if (col < 0) continue;
      const int64_t tx = int64_t(d.x) + d.rx + j, ty = int64_t(d.y) + d.ry + i;
      if (tx < 0 || ty < 0 || tx >= tw || ty >= th) continue;
      const int u = int(p.boxX + col), v = int(p.boxY + row);
      const int index = p.idx[size_t(v) * p.w + u];
      if (index == p.keyIndex) continue;  // a skip: neither colour nor depth
      if (d.depthTest) {
        const int64_t zx = d.rx + j, zy = d.ry + i;  // depth pel (u, v) of picture pel (u, v)
        if (zx >= zw || zy >= zh || zx >= dstZw || zy >= dstZh) continue;
        const int32_t s = int32_t(ref::get(srcZ->data() + (size_t(zy) * zw + zx) * 4, 4));
        uint8_t* t = dstZ->data() + (size_t(zy) * dstZw + zx) * 4;
        if (s <= int32_t(ref::get(t, 4))) continue;
        ref::put(t, 4, uint32_t(s));
      }
      const uint32_t e = table[size_t(index)];
      if (d.keyTest && isKey(e, key, d.kind)) continue;
      uint8_t* out = target.data() + (size_t(ty) * tw + size_t(tx)) * bytes;
      ref::put(out, bytes, op(d.kind, d.op, ref::get(out, bytes), e, d.k));
    }
  }
}

}  // namespace rle8ref
