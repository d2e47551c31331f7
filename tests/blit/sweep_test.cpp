// Every draw the blitter can be asked for (source kind x target kind x mode
// x stretch x key x depth, on small random images of several sizes)
// against the plain model of blit_reference.h, with guard bands around the
// target rectangle, at every vector level; one test per source kind and
// level, and every failure names the draw and its loop.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <tuple>

#include "blit/blit.h"
#include "blit/span.h"
#include "blit_reference.h"
#include "simd_level.h"
#include "gfx/image_fixtures.h"

namespace {

// One draw request of the sweep. srcKind and dstKind are the kind numbers used by ref. pal marks a
// palettised P8 source. stretch, key and depth come from the three flag bits in sweepSource, and w
// and h give the size of the source rectangle, which is also the size of the drawn target area.
struct Case {
  int srcKind;
  bool pal;
  int dstKind;
  int mode;
  int stretch;
  bool key;
  bool depth;
  int w, h;
};

// Builds the text that SCOPED_TRACE attaches to every failure, e.g. "src 4 dst 1 mode 3 stretch 1
// key 0 depth 1 size 5x3". The bools go through std::to_string and so print as 0 or 1.
std::string describe(const Case& c) {
  return "src " + std::to_string(c.srcKind) + (c.pal ? "p" : "") + " dst " + std::to_string(c.dstKind) + " mode " +
         std::to_string(c.mode) + " stretch " + std::to_string(c.stretch) + " key " + std::to_string(c.key) +
         " depth " + std::to_string(c.depth) + " size " + std::to_string(c.w) + "x" + std::to_string(c.h);
}

// The table entry of palette entry bgra in a target kind, as the palette
// conversion gives it.
uint32_t tableEntry(const uint8_t* e, int kind) {
  const uint32_t b = e[0], g = e[1], r = e[2], a = e[3];
  // Kind 1 drops alpha, kinds 2 and 3 keep all four bytes, kind 4 truncates to 5-6-5 and any other
  // kind to 5-5-5. For example b=0xFF, g=0x80, r=0x10 in kind 4 gives 0x1000 | 0x400 | 0x1F =
  // 0x141F.
  switch (kind) {
    case 1: return b | g << 8 | r << 16;
    case 2:
    case 3: return b | g << 8 | r << 16 | a << 24;
    case 4: return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
    default: return (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
  }
}

// The key's bgra bytes are packed into each form a pel can take, and the pel is compared in its
// own form. Kind 5 ignores the top bit. Kind 6 requires the top bit set next to the 5-5-5 colour,
// unless the pel came from a palette.
bool keyMatches(const ref::SrcPel& s, const Case& c, const uint8_t* key) {
  const uint32_t k3 = ref::get(key, 3), k4 = ref::get(key, 4);
  const uint32_t k565 = uint32_t(key[2] >> 3) << 11 | uint32_t(key[1] >> 2) << 5 | key[0] >> 3;
  const uint32_t k555 = uint32_t(key[2] >> 3) << 10 | uint32_t(key[1] >> 3) << 5 | key[0] >> 3;
  // A palettised pel has already been turned into a table entry of the target kind, so it is
  // compared in that kind rather than as an index.
  const int form = c.pal ? c.dstKind : c.srcKind;
  switch (form) {
    case 1: return (s.raw & 0xFFFFFF) == k3;
    case 2:
    case 3: return s.raw == k4;
    case 4: return s.raw == k565;
    case 5: return ((s.raw ^ k555) & 0x7FFF) == 0;
    case 6: return c.pal ? ((s.raw ^ k555) & 0x7FFF) == 0 : s.raw == (0x8000 | k555);
  }
  return false;
}

// Shared across every Run of one test. The generator keeps advancing, so each draw gets fresh
// pictures. loopsSeen gathers the names of the selected span loops for the coverage check, and
// draws counts the Run calls that reached DrawEx.
class Sweep {
 public:
  // A fixed seed makes the whole sequence of draws repeat exactly, so a failure reproduces.
  std::mt19937 rng{12345};
  std::set<std::string> loopsSeen;
  int draws = 0;

  uint32_t rnd() { return rng(); }

  // Builds random source, target, alpha and depth images, works out the expected target and depth
  // buffer with the model, then draws once. It compares every byte, including the guard bands and
  // the source, which must stay unchanged.
  void Run(const Case& c) {
    SCOPED_TRACE(describe(c));
    // A palettised source drawn into a P8 target copies indices, whatever the mode.
    const bool index = c.pal && c.dstKind == ref::KP8;
    // Besides the stretch flag, mode 13 is also treated as scaled, except for an index copy.
    const bool scaled = index ? c.stretch != 0 : (c.stretch != 0 || c.mode == 13);
    static const float scales[] = {0.5f, 1.0f, 2.0f, 3.0f, 0.75f, 1.5f};
    const float sx = scaled ? scales[rnd() % 6] : 1.0f;
    const float sy = scaled ? scales[rnd() % 6] : 1.0f;
    // 16.16 fixed-point source step per target pel. For example sx 0.75 gives int(1.3333 * 65536)
    // = 87381.
    const int stepX = int((1.0 / double(sx)) * 65536.0), stepY = int((1.0 / double(sy)) * 65536.0);
    // The two origins differ, so both scaled and unscaled draws start inside the source rather
    // than at its corner.
    imgRect rect = scaled ? imgRect{1, 2, c.w, c.h} : imgRect{2, 1, c.w, c.h};
    // Unscaled, the source holds the rectangle plus a spare column on the right and a spare row
    // below.
    int sw = c.w + 3, sh = c.h + 2;
    if (scaled) {
      // Sized to reach the last sampled pel plus 2. For example rect.x 1, w 5, sx 0.5: step
      // 131072, (5 * 131072) >> 16 = 10, so sw = 12.
      sw = int((int64_t(rect.x + c.w - 1) * stepX) >> 16) + 2;
      sh = int((int64_t(rect.y + c.h - 1) * stepY) >> 16) + 2;
    }

    // Palette and source pels from a small pool, so that keys match often.
    palCTy palette;
    // Only a palettised source gets a palette, of 256 random bgra entries.
    if (c.pal) {
      std::vector<uint8_t> recs(256 * 4);
      for (auto& b : recs) b = uint8_t(rnd());
      palette.SetEntries(recs.data(), 256);
    }
    const int srcBytes = ref::bytesOf(c.pal ? ref::KP8 : c.srcKind);
    uint32_t pool[8];
    // pool[0..3] are random colours cut to the pel width. pool[4..7] are their twins with one bit
    // flipped, so about half the pels are near misses of the key.
    for (int i = 0; i < 4; ++i) {
      pool[i] = rnd();
      if (srcBytes == 2) pool[i] &= 0xFFFF;
      if (srcBytes == 3) pool[i] &= 0xFFFFFF;
      if (srcBytes == 1) pool[i] &= 0xFF;
      // The same colour with the bits that the key test may or may not see.
      pool[i + 4] = srcBytes == 4 ? pool[i] ^ 0x80000000u : srcBytes == 2 ? pool[i] ^ 0x8000 : pool[i] ^ 1;
    }
    // Every source pel is drawn from the eight pool values.
    MemImage src(sw, sh, c.pal ? ref::KP8 : c.srcKind, c.pal ? &palette : nullptr);
    for (int y = 0; y < sh; ++y)
      for (int x = 0; x < sw; ++x) ref::put(src.At(x, y), srcBytes, pool[rnd() % 8]);
    // Left unset when c.key is false; it is read only when c.key holds.
    uint8_t key[4];
    if (c.key) {
      // The key starts from pool[0] or its twin pool[4], so both an exact match and a near miss of
      // the source appear.
      const uint32_t p = pool[rnd() % 2 ? 0 : 4];
      uint8_t colour[4];
      // For a palette the key is the entry's colour, sometimes with a random alpha byte that the
      // match may have to ignore.
      if (c.pal) {
        std::memcpy(colour, palette.Entry(p), 4);
        if (rnd() % 2) colour[3] = uint8_t(rnd());
      } else if (srcBytes >= 3) {
        ref::put(colour, 4, p);
        if (srcBytes == 3) colour[3] = uint8_t(rnd());
      } else {
        // For 16-bit sources the colour is widened with ref::widen, then the channel bits that
        // packing drops are filled with noise.
        const ref::Bgr w = ref::widen(p, c.srcKind == 4 ? 0 : 1);
        // Low bits that packing drops.
        colour[0] = uint8_t(w.b | (rnd() & 7));
        colour[1] = uint8_t(w.g | (rnd() & (c.srcKind == 4 ? 3 : 7)));
        colour[2] = uint8_t(w.r | (rnd() & 7));
        colour[3] = uint8_t(rnd());
      }
      // The model compares against whatever key the image stored, not the colour passed in.
      src.SetColorKeyRGB(colour);
      std::memcpy(key, src.keyColor, 4);
    }

    // Target origin (3, 2) in a target w+6 by h+4 leaves guard bands of 3 columns left and right
    // and 2 rows above and below. These must come out unchanged.
    const int tw = c.w + 6, th = c.h + 4;
    palCTy dstPalette;
    MemImage dst(tw, th, c.dstKind, index ? &dstPalette : nullptr);
    for (auto& b : dst.pels) b = uint8_t(rnd());
    MemImage alpha(sw, sh, ref::KP8);
    for (auto& b : alpha.pels) b = uint8_t(rnd());
    // Kind 10 images serve as depth buffers with one 32-bit value per pel. Values -2..2 make ties
    // and both orders common.
    MemImage srcZ(sw, sh, 10), dstZ(sw, sh, 10);
    for (int i = 0; i < sw * sh; ++i) {
      ref::put(srcZ.pels.data() + i * 4, 4, uint32_t(int32_t(rnd() % 5) - 2));
      ref::put(dstZ.pels.data() + i * 4, 4, uint32_t(int32_t(rnd() % 5) - 2));
    }

    imgDrawPrm prm;
    prm.mode = c.mode;
    prm.stretch = c.stretch;
    static const int ks[] = {0, 1, 77, 128, 255, 256};
    // k includes the edge values 0 and 256 as well as middle values.
    prm.k = ks[rnd() % 6];
    prm.sx = sx;
    prm.sy = sy;
    // The alpha map is always passed; the model reads it only for op 3.
    prm.alphaMap = &alpha;
    if (c.depth) {
      prm.srcDepth = &srcZ;
      prm.dstDepth = &dstZ;
    }
    const int tx = 3, ty = 2;
    // Places the source so that its pel (rect.x, rect.y) lands on target (tx, ty). For example
    // unscaled rect.x 2 gives x = 1.
    const int x = tx - rect.x, y = ty - rect.y;

    // The model.
    std::vector<uint8_t> want = dst.pels, wantZ = dstZ.pels;
    const int db = ref::bytesOf(c.dstKind);
    for (int r = 0; r < c.h; ++r) {
      for (int col = 0; col < c.w; ++col) {
        // Samples floor(position * step); when not scaled it is a one-to-one copy.
        const int sxp = scaled ? int((int64_t(rect.x + col) * stepX) >> 16) : rect.x + col;
        const int syp = scaled ? int((int64_t(rect.y + r) * stepY) >> 16) : rect.y + r;
        const uint32_t raw = ref::get(src.At(sxp, syp), srcBytes);
        uint8_t* out = want.data() + (size_t(ty + r) * tw + tx + col) * db;
        const uint32_t old = ref::get(out, db);
        // An index copy ignores key, mode and depth.
        if (index) {
          ref::put(out, 1, raw);
          continue;
        }
        // Cell of the draw.
        int op = -100;  // nothing
        bool z = false;
        if (scaled) {
          if (c.mode == 0 || c.mode == 13 || c.mode == 14) op = 0;
          else if (c.mode == 1 || c.mode == 15) op = 1;
          else if (c.mode == 7) op = 7;
        } else {
          if (c.mode == 0 || c.mode == 14) op = 0, z = c.depth;
          else if (c.mode == 1 || c.mode == 15 || c.mode == 3 || c.mode == 12) op = c.mode;
          else if (c.mode >= 4 && c.mode <= 11) op = c.mode, z = c.depth;
        }
        if (op == -100) continue;
        // The source depth must be strictly greater than the stored one, so a tie leaves both pel
        // and depth. The depth buffer is indexed by source position with width sw.
        if (z) {
          const int32_t s = int32_t(ref::get(srcZ.At(sxp, syp), 4));
          uint8_t* t = wantZ.data() + (size_t(syp) * sw + sxp) * 4;
          if (s <= int32_t(ref::get(t, 4))) continue;
          ref::put(t, 4, uint32_t(s));
        }
        // A palettised pel becomes its table entry in the target kind and is marked as coming from
        // a palette.
        ref::SrcPel sp{c.srcKind, false, raw};
        if (c.pal) sp = {c.dstKind, true, tableEntry(palette.Entry(raw), c.dstKind)};
        // The key is tested on the converted pel and before any operation, so a keyed pel also
        // leaves the depth written just above.
        if (c.key && keyMatches(sp, c, key)) continue;
        uint32_t v;
        if (op == 0) v = ref::copyPel(sp, c.dstKind, old);
        else {
          // Op 3 blends by the alpha map byte at the source pel; the other ops use prm.k.
          const int f = op == 3 ? alpha.At(sxp, syp)[0] : prm.k;
          v = ref::opPel(sp, c.dstKind, old, op, f, c.pal, c.srcKind);
        }
        ref::put(out, db, v);
      }
    }

    const std::vector<uint8_t> srcBefore = src.pels;
    // The loop and cell the blitter would select for this draw, or null when there is none; it is
    // used only for the trace and coverage.
    const blit::SpanEntry* e =
        blit::drawSpanSelect(src.pelFmt.kind, c.pal, c.dstKind, index, c.stretch, c.mode, c.key, c.depth);
    SCOPED_TRACE(e ? std::string("cell ") + std::to_string(e->cell) + " of loop " + e->name : "no loop");
    src.DrawEx(&dst, x, y, &rect, &prm);
    ++draws;
    // Only draws that selected a loop count toward coverage.
    if (e) loopsSeen.insert(e->name);
    ASSERT_EQ(src.pels, srcBefore);
    // Stops at the first differing pel and reports target coordinates, guard bands included.
    for (int i = 0; i < tw * th; ++i) {
      if (std::memcmp(dst.pels.data() + i * db, want.data() + i * db, db) != 0) {
        FAIL() << "target pel (" << i % tw << ", " << i / tw << "): got " << std::hex
               << ref::get(dst.pels.data() + i * db, db) << " want " << ref::get(want.data() + i * db, db);
      }
    }
    // The stored depths must match the model too, including pels that lost the test.
    ASSERT_EQ(dstZ.pels, wantZ);
    // Both images must come out of the draw with data null.
    ASSERT_EQ(src.data, nullptr);
    ASSERT_EQ(dst.data, nullptr);
  }
};

// Source kinds of the sweep: 1..6, and 7 for a palettised P8 source.
void sweepSource(Sweep& s, int sk) {
  // Sizes cycle from index sk onward, so each source kind starts on a different size; sk 2 starts
  // with 37x3.
  static const int sizes[][2] = {{1, 1}, {5, 3}, {37, 3}, {19, 2}, {2, 5}, {33, 1}};
  int n = sk;
  const bool pal = sk == 7;
  const int srcKind = pal ? ref::KP8 : sk;
  // Palettised sources also run into a P8 target as dk 7.
  for (int dk = 1; dk <= (pal ? 7 : 6); ++dk) {
    const int dstKind = dk == 7 ? ref::KP8 : dk;
    // 18 modes times 8 flag combinations for each target kind.
    for (int mode = -1; mode <= 16; ++mode)
      for (int flags = 0; flags < 8; ++flags) {
        const auto* sz = sizes[n++ % 6];
        s.Run({srcKind, pal, dstKind, mode, flags & 1, (flags & 2) != 0, (flags & 4) != 0, sz[0], sz[1]});
        // Stops at the first fatal failure, so the trace names the draw that broke.
        if (::testing::Test::HasFatalFailure()) return;
      }
  }
}

// The source words whose loops a sweep of source kind sk runs.
bool wordOfSource(blit::SrcWord w, int sk) {
  // Kind 7, the palettised source, covers both swP8 and sw8 loops.
  switch (sk) {
    case 1: return w == blit::sw24;
    case 2:
    case 3: return w == blit::sw32;
    case 4: return w == blit::sw565;
    case 5: return w == blit::sw555;
    case 6: return w == blit::sw1555;
    default: return w == blit::swP8 || w == blit::sw8;
  }
}

// (vector level, source kind).
class BlitSweep : public ::testing::TestWithParam<std::tuple<int, int>> {
  SimdLevelKept level_;
};

TEST_P(BlitSweep, EveryCellMatchesTheModel) {
  const auto [want, sk] = GetParam();
  // simdSetLevel returns the level it managed to set; any other level means the machine lacks it.
  if (blit::simdSetLevel(want) != want) GTEST_SKIP() << "vector level " << want << " not available";
  Sweep s;
  sweepSource(s, sk);
  if (HasFatalFailure()) return;
  // For example 6 * 18 * 8 = 864 draws for a plain source, and 1008 with the extra P8 target.
  EXPECT_EQ(s.draws, (sk == 7 ? 7 : 6) * 18 * 8);
  // Every loop of the source's blocks was run by some draw of the sweep.
  for (int i = 0; i < blit::drawSpanLoopCount(); ++i) {
    const blit::SpanEntry* e = blit::drawSpanLoopAt(i);
    if (!wordOfSource(e->src, sk)) continue;
    EXPECT_TRUE(s.loopsSeen.count(e->name)) << e->name << " was not run";
  }
}

std::string sweepName(const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
  // Indexed by source kind with slot 0 unused, so param (2, 4) gives "Level2_R5G6B5".
  static const char* const src[] = {"", "R8G8B8", "X8R8G8B8", "A8R8G8B8", "R5G6B5", "X1R5G5B5", "A1R5G5B5", "P8"};
  return "Level" + std::to_string(std::get<0>(info.param)) + "_" + src[std::get<1>(info.param)];
}

// 4 levels times 7 source kinds gives 28 tests.
INSTANTIATE_TEST_SUITE_P(Sources, BlitSweep, ::testing::Combine(::testing::Values(0, 1, 2, 3), ::testing::Range(1, 8)),
                         sweepName);

}  // namespace
