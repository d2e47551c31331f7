// The RLE8 row blitter and driver templates over target group, mode, key,
// depth and direction: one instantiation per cell of blit/rle8_grid.h, the
// operation inlined, so that the per-pel loop tests nothing but the packet
// kind, the depth and the key.
#pragma once
#include <algorithm>
#include <cstring>
#include <utility>

#include "blit/pel_ops.h"
#include "blit/rle8_grid.h"
#include "blit/simd_rows.h"
#include "blit/simd_v128.h"

namespace blit::rle8 {

// ---- target groups ---------------------------------------------------------
// bytes: pel size (of the table entries too); key/isKey: the key in the
// group's form and an entry tested against it under KeyMask; SF/TF: the
// operators' source and target forms; blend: the group's blend formula.
template <int Bytes, class SourceForm, class TargetForm, Md Blend, uint32_t KeyMask>
struct TargetOf {
  static constexpr int bytes = Bytes;
  using SF = SourceForm;
  using TF = TargetForm;
  static constexpr Md blend = Blend;
  static uint32_t key(const uint8_t* p) { return Bytes == 3 ? ld24(p) : Bytes == 4 ? ld32(p) : ld16(p); }
  static bool isKey(const uint8_t* e, uint32_t k) { return ((key(e) ^ k) & KeyMask) == 0; }
};
template <int G>
struct Target;
template <>
struct Target<g24> : TargetOf<3, FRgb, TRgb, Md::Blend, 0xFFFFFF> {};
template <>
struct Target<g32> : TargetOf<4, FRgb, TRgb, Md::BlendJoint, 0xFFFFFFFF> {};
// R5G6B5 blends d + floor((s - d) k / 256) on each field.
template <>
struct Target<g565> : TargetOf<2, F565, T565, Md::BlendJoint, 0xFFFF> {};
// 5-5-5 blends as pelBlend555To555; bit 15 is no part of the key.
template <>
struct Target<g555> : TargetOf<2, F555, T555, Md::Blend, 0x7FFF> {};
template <>
struct Target<g16> : Target<g565> {};  // copies only: the entry pel as it stands

// The operator of each mode 4..11: pelModulate565To565, pelAddRgbToRgb and
// the rest of the blitter's named operators are pelApply of these; the byte
// targets' Modulate and Subtract are the same formulas.
inline constexpr Md kModeOps[kModes] = {Md::Blend,      Md::Blend,     Md::Modulate,    Md::Modulate2x,
                                        Md::Modulate4x, Md::Add,       Md::AddSigned,   Md::AddSigned2x,
                                        Md::Subtract,   Md::AddSmooth};

template <int G, int M>
inline void apply(uint8_t* d, const uint8_t* s, int k) {
  using T = Target<G>;
  if constexpr (M == mCopy) std::memcpy(d, s, T::bytes);
  else if constexpr (M == mBlend) pelApply<T::blend, typename T::SF, typename T::TF>(d, s, k);
  else pelApply<kModeOps[M], typename T::SF, typename T::TF>(d, s, 0);
}

// ---- the row walk ------------------------------------------------------------
// One packet at a time. Per pel: the depth test, the key test, the
// operation; the pointers move on after every pel, drawn or not. Without a
// depth test a repeat is tested against the key once, and a repeated copy
// is a fill; literals without depth or key tests run four pels a step.
template <int G, int M, bool Key, bool Z, bool Mirror>
struct Walk {
  using T = Target<G>;
  static constexpr int B = T::bytes;
  static constexpr ptrdiff_t step = Mirror ? -B : B;

  uint8_t* d;
  const uint8_t* zs;
  uint8_t* zd;
  const uint8_t* table;
  int k = 0;
  uint32_t key = 0;

  void pel(const uint8_t* s) {
    bool draw = true;
    if constexpr (Z) {
      const int32_t sz = ldS32(zs);
      draw = sz > ldS32(zd);
      if (draw) std::memcpy(zd, &sz, 4);
      zs += 4;
      zd += 4;
    }
    if constexpr (Key) draw = draw && !T::isKey(s, key);
    if (draw) apply<G, M>(d, s, k);
    d += step;
  }

  void skip(int n) {
    d += n * step;
    if constexpr (Z) {
      zs += n * 4;
      zd += n * 4;
    }
  }

  void repeat(const uint8_t* s, int n) {
    if constexpr (!Z) {
      if constexpr (Key) {
        if (T::isKey(s, key)) return skip(n);
      }
      if constexpr (M == mCopy) {
        fill(Mirror ? d - (n - 1) * B : d, s, n);  // a mirrored fill covers the same pels
        return skip(n);
      }
    }
    for (int i = 0; i < n; ++i) pel(s);
  }

  // n copies of one pel from p on. Words of 2 and 4 bytes go in stores of
  // 4, 8 or 16 bytes: one at the start and one ending at the last pel,
  // which may overlap, so that a fill of up to 32 bytes takes no loop.
  static void fill(uint8_t* p, const uint8_t* s, int n) {
    if constexpr (B == 3) {
      for (int i = 0; i < n; ++i) std::memcpy(p + i * 3, s, 3);
    } else {
      const size_t bytes = size_t(n) * B;
      const uint64_t v = B == 2 ? ld16(s) * 0x0001000100010001ull : ld32(s) * 0x0000000100000001ull;
      const uint64_t v2[2] = {v, v};
      if (bytes >= 16) {
        for (size_t i = 0; i + 16 < bytes; i += 16) std::memcpy(p + i, v2, 16);
        std::memcpy(p + bytes - 16, v2, 16);
      } else if (bytes >= 8) {
        std::memcpy(p, &v, 8);
        std::memcpy(p + bytes - 8, &v, 8);
      } else if (bytes >= 4) {
        std::memcpy(p, &v, 4);
        std::memcpy(p + bytes - 4, &v, 4);
      } else {
        std::memcpy(p, &v, bytes);
      }
    }
  }

  // Four literal pels from idx, unless one is the key colour (false).
  bool four(const uint8_t* idx, uint8_t* at) {
    const uint8_t *s0 = table + idx[0] * B, *s1 = table + idx[1] * B, *s2 = table + idx[2] * B,
                  *s3 = table + idx[3] * B;
    if constexpr (Key) {
      if (T::isKey(s0, key) | T::isKey(s1, key) | T::isKey(s2, key) | T::isKey(s3, key)) return false;
    }
    apply<G, M>(at, s0, k);
    apply<G, M>(at + step, s1, k);
    apply<G, M>(at + 2 * step, s2, k);
    apply<G, M>(at + 3 * step, s3, k);
    return true;
  }

  // Without a depth test four pels a step; a copy of four pels or more ends
  // with the last four, which may overlap the step before (a copy written
  // twice is the same).
  void literal(const uint8_t* idx, int n) {
    int i = 0;
    if constexpr (!Z) {
      for (; i + 4 <= n; i += 4, d += 4 * step)
        if (!four(idx + i, d)) break;
      if constexpr (M == mCopy) {
        if (i < n && n >= 4 && (i == n - (n & 3)) && four(idx + n - 4, d + (n - 4 - i) * step)) {
          d += (n - i) * step;
          return;
        }
      }
    }
    for (; i < n; ++i) pel(table + idx[i] * B);
  }
};

// ---- plain copies of rows without skips -------------------------------------
// A copy without key, depth or mirror onto 2- and 4-byte pels takes a row in
// two passes: the indices of the row's pels into a buffer, packet by packet,
// and then the whole buffer through the table by the span blitter's vector
// copy. Rows of fewer than 8 pels or wider than the buffer and rows with
// skips are left to the walk.
inline constexpr int kIndexRow = 1024;

// The indices of pels [skip, skip + width) of a code into out, which holds
// 63 bytes past width; false when a skip packet lies among them (out is
// then partly written). Packets are written in 16-byte stores that may
// pass their end (the next packet writes over the rest); a literal's
// indices are read within the code: from the packet's start in steps and
// ending at its end, or, for literals of fewer than 16 pels, as the 16
// bytes of code that end at the packet's end, moved to their place
// through a bounce buffer.
inline bool rowIndices(const uint8_t* code, int skip, int width, uint8_t* out) {
  using V = V128<false>;
  const uint8_t* const start = code;
  int cb = *code++;
  if (skip > 0) code = imgRle8SkipRow(code, skip, &cb);
  int pos = 0;
  alignas(16) uint8_t bounce[32];
  for (;;) {
    if (cb < rle8LITERAL) {
      if (cb != 0) return false;
    } else {
      const int all = cb & rle8COUNT_MASK;
      const int n = std::min(all, width - pos);
      if (cb >= rle8REPEAT) {
        const __m128i v = _mm_set1_epi8(char(*code++));
        for (int j = 0; j < n; j += 16) V::store(out + pos + j, v);
      } else {
        if (all >= 16) {
          for (int j = 0; j < all; j += 16) {
            const int at = std::min(j, all - 16);
            V::store(out + pos + at, V::load(code + at));
          }
        } else if (code - start >= 16 - all) {
          V::store(bounce, V::load(code + all - 16));
          V::store(out + pos, V::load(bounce + 16 - all));
        } else {
          std::memcpy(out + pos, code, size_t(all));
        }
        code += all;
      }
      pos += n;
      if (pos >= width) return true;
    }
    cb = *code++;
  }
}

// Eight pels of B bytes (2 or 4) from the indices idx, copied from the table
// (where no vector level is in effect).
template <int B>
inline void copyEight(const uint8_t* idx, uint8_t* at, const uint8_t* table) {
  using V = V128<false>;
  if constexpr (B == 4) {
    V::store(at, V::lookup<4>(table, idx, idx));
    V::store(at + 16, V::lookup<4>(table, idx + 4, idx + 4));
  } else {
    V::store(at, V::gather16(table, idx));
  }
}

template <int B>
inline bool copyRow(const uint8_t* code, int skip, int width, uint8_t* d, const uint8_t* table) {
  if (width < 8 || width > kIndexRow) return false;
  uint8_t idx[kIndexRow + 64];
  if (!rowIndices(code, skip, width, idx)) return false;
  // The span blitter's vector copy at its level (entries of 2 bytes are
  // copied as they stand, whatever the target's 16-bit form), else eight
  // pels a step here, the last step ending at the row's last pel.
  constexpr int slot = rowSlot(swP8, B == 4 ? dw32 : dw565, Md::Copy, false);
  if (const RowFn fn = gRowKernels[slot]) {
    SpanArgs a;
    a.src = idx;
    a.dst = d;
    a.w = width;
    a.h = 1;
    a.table = table;
    fn(a);
    return true;
  }
  for (int i = 0; i + 8 <= width; i += 8) copyEight<B>(idx + i, d + i * B, table);
  if (width & 7) copyEight<B>(idx + width - 8, d + (width - 8) * B, table);
  return true;
}

// Everything a row calls is inlined into it (flatten): the operators too.
template <int G, int M, bool Key, bool Z, bool Mirror>
[[gnu::flatten]] inline void walk(const uint8_t* code, int skip, int width, const uint8_t* zs, uint8_t* zd, uint8_t* d,
                 const uint8_t* table, const void* param) {
  using W = Walk<G, M, Key, Z, Mirror>;
  if (width <= 0) return;
  if constexpr (M == mCopy && !Key && !Z && !Mirror && W::B != 3) {
    if (copyRow<W::B>(code, skip, width, d, table)) return;
  }
  W w{d, zs, zd, table};
  const auto* prm = static_cast<const uint8_t*>(param);
  if constexpr (M == mBlend) std::memcpy(&w.k, prm, 4);
  if constexpr (Key) w.key = W::T::key(M == mBlend ? prm + 4 : prm);

  int cb = *code++;
  if (skip > 0) code = imgRle8SkipRow(code, skip, &cb);
  for (;;) {
    if (cb < rle8LITERAL) {
      width -= cb;
      if (width <= 0) return;
      w.skip(cb);
    } else {
      int n = cb & rle8COUNT_MASK;
      const int wanted = width;
      width -= n;
      if (width < 0) n = wanted;
      if (cb >= rle8REPEAT) {
        w.repeat(table + size_t(*code++) * W::B, n);
      } else {
        w.literal(code, n);
        code += n;
      }
      if (width <= 0) return;
    }
    cb = *code++;
  }
}

template <int G, int M, int V>
void row(const uint8_t* code, int skip, int width, uint8_t* dst, const uint8_t* table, const void* param) {
  walk<G, M, hasKey(V), false, isMirrored(V)>(code, skip, width, nullptr, nullptr, dst, table, param);
}

template <int G, int M, int V>
void rowZ(const uint8_t* code, int skip, int width, const uint8_t* srcZ, uint8_t* dstZ, uint8_t* dst,
          const uint8_t* table, const void* param) {
  walk<G, M, hasKey(V), true, false>(code, skip, width, srcZ, dstZ, dst, table, param);
}

// ---- the drivers -------------------------------------------------------------

inline ptrdiff_t pitchBytes(const imgCTy* img, int bytes) { return ptrdiff_t(img->pitch) * bytes; }
inline const uint8_t* tableOf(const imgRle8CTy* image) { return image->pelFmt.palette->table; }

// Plain and mirrored: each stored row of the rectangle through the row
// blitter; the target pointer moves one pitch per row, empty rows included.
template <int G, int M, int V>
void rows(const imgRle8CTy* image, imgCTy* target, const imgRect* r, const void* param) {
  constexpr int B = Target<G>::bytes;
  const ptrdiff_t pitch = pitchBytes(target, B);
  uint8_t* p = target->data + (isMirrored(V) ? ptrdiff_t(r->w - 1) * B : 0);
  const uint8_t* table = tableOf(image);
  for (int i = 0; i < r->h; ++i, p += pitch)
    if (const uint8_t* code = image->rows[r->y + i]) row<G, M, V>(code, r->x, r->w, p, table, param);
}

// Depth: the depth maps move by their own pitches.
template <int G, int M, int V>
void rowsZ(const imgRle8CTy* image, imgCTy* target, imgCTy* srcDepth, imgCTy* dstDepth, const imgRect* r,
           const void* param) {
  constexpr int B = Target<G>::bytes;
  const ptrdiff_t pitch = pitchBytes(target, B), zsPitch = pitchBytes(srcDepth, 4),
                  zdPitch = pitchBytes(dstDepth, 4);
  uint8_t* p = target->data;
  const uint8_t* zs = srcDepth->data;
  uint8_t* zd = dstDepth->data;
  const uint8_t* table = tableOf(image);
  for (int i = 0; i < r->h; ++i, p += pitch, zs += zsPitch, zd += zdPitch)
    if (const uint8_t* code = image->rows[r->y + i]) rowZ<G, M, V>(code, r->x, r->w, zs, zd, p, table, param);
}

template <int G, int M, int V>
constexpr Cell cellOf() {
  if constexpr (!cellExists(G, M, V)) return {};
  else if constexpr (hasZ(V)) return {nullptr, &rowsZ<G, M, V>, nullptr, &rowZ<G, M, V>};
  else return {&rows<G, M, V>, nullptr, &row<G, M, V>, nullptr};
}

// Scaled (dm_STRETCH): target pel (j, i) of the rectangle shows stored pel
// ((x + j) * xstep >> 16, (y + i) * ystep >> 16) of the row rectangle's
// corner (x, y), copied whole from the table unless a skip holds it. Each
// row code is read forward once: a column moves the packet state on by the
// columns it passed. The row and column positions are 64-bit, not 32-bit
// products: the draw slots hold a scaled rectangle to the box only, so a
// box of more than 65536 stored columns (or rows) has positions past 2^32,
// where a 32-bit position would wrap back to the box's first column (row).
template <int G, bool Mirror>
void scaled(const imgRle8CTy* image, imgCTy* target, const imgRect* r, float sx, float sy) {
  constexpr int B = Target<G>::bytes;
  constexpr ptrdiff_t step = Mirror ? -B : B;
  uint32_t xstep = 0, ystep = 0;
  if (!imgRle8ScaleStep(sx, &xstep) || !imgRle8ScaleStep(sy, &ystep)) return;
  const ptrdiff_t pitch = pitchBytes(target, B);
  const uint8_t* table = tableOf(image);
  uint8_t* first = target->data + (Mirror ? ptrdiff_t(r->w - 1) * B : 0);
  uint64_t rowPos = uint64_t(r->y) * ystep;
  for (int i = 0; i < r->h; ++i, rowPos += ystep, first += pitch) {
    const uint8_t* code = image->rows[rowPos >> 16];
    if (!code) continue;
    int cb = code[0];
    const uint8_t* data = code + 1;
    // Packets of no pels hold no column: pass over them (the column lies
    // within the row, so a packet with pels follows).
    auto settle = [&] {
      while (rle8PacketPels(cb) == 0) {
        data += rle8PacketData(cb);
        cb = *data++;
      }
    };
    settle();
    uint64_t prev = 0, colPos = uint64_t(r->x) * xstep;
    uint8_t* p = first;
    for (int j = 0; j < r->w; ++j, colPos += xstep, p += step) {
      const uint64_t col = colPos >> 16;
      if (col > prev) {
        data = imgRle8SkipRow(data, int(col - prev), &cb);
        settle();
        prev = col;
      }
      if (cb >= rle8LITERAL) std::memcpy(p, table + size_t(*data) * B, B);
    }
  }
}

}  // namespace blit::rle8
