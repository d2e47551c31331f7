// A plain model of what a draw writes, pel by pel, built from the channel
// formulas and the per-pair rules of the blitter without any of its code:
// the sweep compares every draw against it.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

namespace ref {

struct Bgr {
  int b, g, r;
};

inline int clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Channel formula of a mode (4..11), premultiplied blend (12), split blend
// (1) and one-sum blend (-1).
inline int channel(int mode, int d, int s, int k) {
  switch (mode) {
    case 1: return (d * (256 - k)) / 256 + (s * k) / 256;
    case -1: return (s * k + d * (256 - k)) / 256;
    case 12: return std::min(255, (d * (256 - k)) / 256 + s);
    case 4: return (d * s) / 256;
    case 5: return std::min(255, (d * s) / 128);
    case 6: return std::min(255, (d * s) / 64);
    case 7: return std::min(255, d + s);
    case 8: return clamp255(d + s - 128);
    case 9: return clamp255(2 * (d + s) - 256);
    case 10: return std::max(0, d - s);
    case 11: return std::min(255, d + ((256 - d) * s) / 256);
  }
  return d;
}

// 16-bit forms: 0 R5G6B5, 1 X1R5G5B5 / A1R5G5B5.
inline Bgr widen(unsigned w, int form) {
  if (form == 0) return {int(w & 31) * 8, int((w >> 5) & 63) * 4, int((w >> 11) & 31) * 8};
  return {int(w & 31) * 8, int((w >> 5) & 31) * 8, int((w >> 10) & 31) * 8};
}
inline unsigned narrow(Bgr c, int form) {
  if (form == 0) return unsigned((c.r / 8) << 11 | (c.g / 4) << 5 | (c.b / 8));
  return unsigned((c.r / 8) << 10 | (c.g / 8) << 5 | (c.b / 8));
}

// Pel kinds as the images use them.
enum { K24 = 1, K32X = 2, K32A = 3, K565 = 4, K555 = 5, K1555 = 6, KP8 = 9 };
inline int bytesOf(int kind) { return kind == 1 ? 3 : kind <= 3 ? 4 : kind <= 6 ? 2 : 1; }
inline bool is32(int kind) { return kind == 2 || kind == 3; }
inline bool is16(int kind) { return kind >= 4 && kind <= 6; }

inline uint32_t get(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint32_t(p[i]) << (8 * i);
  return v;
}
inline void put(uint8_t* p, int bytes, uint32_t v) {
  for (int i = 0; i < bytes; ++i) p[i] = uint8_t(v >> (8 * i));
}

// The source colour of one pel: its raw value in its own kind ("src kind"),
// or for a palettised source the table entry in the target's kind.
struct SrcPel {
  int kind;     // 1..6 the form of `raw`
  bool table;   // a palette table entry
  uint32_t raw;
};

inline Bgr colourOf(const SrcPel& s) {
  if (s.kind == 1 || is32(s.kind)) return {int(s.raw & 255), int((s.raw >> 8) & 255), int((s.raw >> 16) & 255)};
  return widen(s.raw, s.kind == 4 ? 0 : 1);
}

// Which source words blend in one sum and modulate-2x without doubling.
inline bool jointBlend(bool pal, int srcKind, int dstKind) {
  if (is32(dstKind)) return pal || is32(srcKind);
  if (dstKind == 4) return pal || srcKind == 4;
  return false;
}
inline bool plainModulate2x(bool pal, int srcKind, int dstKind) { return is32(dstKind) && (pal || is32(srcKind)); }

// A copied pel.
inline uint32_t copyPel(const SrcPel& s, int dstKind, uint32_t old) {
  if (s.table) return s.raw;  // table entries are finished target pels
  const Bgr c = colourOf(s);
  const uint32_t bgr = uint32_t(c.b) | uint32_t(c.g) << 8 | uint32_t(c.r) << 16;
  switch (dstKind) {
    case 1: return bgr;
    case 2:
    case 3: {
      uint32_t a = 255;
      if (is32(s.kind)) a = s.raw >> 24;
      if (s.kind == 6) a = (s.raw & 0x8000) ? 255 : 0;
      return bgr | a << 24;
    }
    case 4:
      if (s.kind == 4) return s.raw;
      return narrow(c, 0);
    case 5:
      if (s.kind == 5) return s.raw;
      return (old & 0x8000) | narrow(c, 1);
    case 6:
      if (s.kind == 6) return s.raw;
      if (is32(s.kind)) return ((s.raw >> 31) << 15) | narrow(c, 1);
      return 0x8000 | narrow(c, 1);
  }
  return old;
}

// A pel under mode `mode` (1 blend, 3 blend map, 4..12) with factor f.
inline uint32_t opPel(const SrcPel& s, int dstKind, uint32_t old, int mode, int f, bool pal, int srcKind) {
  int m = mode;
  if (m == 1 || m == 3 || m == 15) m = jointBlend(pal, srcKind, dstKind) ? -1 : 1;
  if (m == 5 && plainModulate2x(pal, srcKind, dstKind)) m = 4;
  const Bgr sc = colourOf(s);
  if (dstKind == 1 || is32(dstKind)) {
    const int b = channel(m, int(old & 255), sc.b, f);
    const int g = channel(m, int((old >> 8) & 255), sc.g, f);
    const int r = channel(m, int((old >> 16) & 255), sc.r, f);
    return (old & 0xFF000000u) | uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16;
  }
  const int form = dstKind == 4 ? 0 : 1;
  const uint32_t keep = form ? (old & 0x8000) : 0;
  if (m == 1 || m == -1) {
    // On fields: the source in the target's field widths.
    const int gs = form ? 3 : 2;
    int db, dg, dr;
    if (form == 0) db = old & 31, dg = (old >> 5) & 63, dr = (old >> 11) & 31;
    else db = old & 31, dg = (old >> 5) & 31, dr = (old >> 10) & 31;
    const int b = channel(m, db, sc.b >> 3, f), g = channel(m, dg, sc.g >> gs, f), r = channel(m, dr, sc.r >> 3, f);
    return keep | (form ? uint32_t(r << 10 | g << 5 | b) : uint32_t(r << 11 | g << 5 | b));
  }
  const Bgr dc = widen(old, form);
  const Bgr res = {channel(m, dc.b, sc.b, f), channel(m, dc.g, sc.g, f), channel(m, dc.r, sc.r, f)};
  return keep | narrow(res, form);
}

}  // namespace ref
