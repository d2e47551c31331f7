// Every RLE8 draw (target kind x slot x mode x key x depth maps, plain,
// mirrored and scaled, with rectangles that pass every edge of the image
// and of the target) on small random pictures with guard bands.
//
// The draw must equal the same draw of the decoded picture, a plain 8-bit
// palettised image, through the span blitter (imgCTy::DrawEx), which is
// verified on its own: mirrored draws against a mirrored copy drawn plainly
// one column to the right (DrawExMirrorH's rows that start left of the box
// start at its first column, so such a draw is compared with the copy drawn
// that many columns further right), dm_STRETCH against the span blitter's
// scaled copy. Where the two are to differ, the cell is held to the model of
// rle8_reference.h instead, and the trace says so:
//   - Modulate2x on 32-bit targets doubles (the span loops of palettised
//     sources onto 32-bit targets modulate without doubling);
//   - with key and depth test, skip pels leave the target depth alone (the
//     span loops raise it for key pels that win);
//   - draws without key test (Draw, DrawAlpha, DrawMirrorH, dm_STRETCH)
//     draw stored pels whose entry equals the key colour, where the span
//     loops of a keyed image skip them;
//   - dm_STRETCH scales the box origin with the picture, and mirrored
//     scaled draws have no span counterpart.
// Every draw is also held to the model, so the model itself is checked
// against the span blitter on the shared cells. A failure names the driver
// and the row blitter.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "blit/blit.h"
#include "blit/rle8_draw.h"
#include "gfx/rle8_fixtures.h"
#include "rle8_reference.h"

namespace {

using rle8ref::groupOf;

struct Case {
  int kind;
  int entry;
  int mode;
  bool key;
  bool depth;
  int geometry;
};

const char* const kEntries[] = {"Draw", "DrawAlpha", "DrawEx", "DrawMirrorH", "DrawExMirrorH"};

std::string describe(const Case& c) {
  return std::string(kEntries[c.entry]) + " kind " + std::to_string(c.kind) + " mode " + std::to_string(c.mode) +
         " key " + std::to_string(c.key) + " depth " + std::to_string(c.depth) + " geometry " +
         std::to_string(c.geometry);
}

class Sweep {
 public:
  std::set<std::string> driversRun;
  int draws = 0, drawing = 0, viaSpan = 0, changed = 0;

  void Run(const Case& c, uint32_t seed) {
    SCOPED_TRACE(describe(c));
    std::mt19937 rng(seed);
    const bool mirrored = c.entry == rle8_DRAW_MIRROR_H || c.entry == rle8_DRAW_EX_MIRROR_H;
    const bool ex = c.entry == rle8_DRAW_EX || c.entry == rle8_DRAW_EX_MIRROR_H;
    const bool scaled = ex && c.mode == dm_STRETCH;

    // The picture, its palette (sometimes with the key colour at a second
    // index) and the RLE8 image.
    const int w = 1 + int(rng() % 21), h = 1 + int(rng() % 8);
    const int keyIndex = c.key ? int(rng() % 256) : -1;
    palCTy pal = RandomPalette(rng);
    const Indices pels = RandomIndices(rng, w, h, keyIndex);
    bool twin = false;
    if (c.key && rng() % 2) {
      const uint8_t other = pels[rng() % pels.size()];
      if (other != keyIndex) std::memcpy(pal.entries + 4 * other, pal.entries + 4 * keyIndex, 4);
      twin = other != keyIndex;
    }
    imgRle8CTy img;
    CodeRle8(img, w, h, pels, pal, keyIndex);
    imgRect box;
    img.GetBounds(&box);
    const std::vector<uint32_t> table = Table(pal, c.kind);
    const uint32_t keyForm = keyIndex >= 0 ? rle8ref::entryIn(img.keyColor, c.kind) : 0;
    for (int i = 0; keyIndex >= 0 && i < 256; ++i)
      twin = twin || (i != keyIndex && rle8ref::isKey(table[i], keyForm, c.kind) && Uses(pels, i));

    // Draw parameters.
    static const float scales[] = {0.5f, 1.0f, 2.0f, 3.0f, 0.75f, 1.5f};
    static const int ks[] = {0, 1, 77, 128, 255, 256, 300, -5};
    imgDrawPrm prm;
    prm.mode = c.mode;
    prm.stretch = int(rng() % 2);  // not read by the RLE8 draws
    prm.k = ks[rng() % 8];
    prm.sx = scaled ? scales[rng() % 6] : 1.0f;
    prm.sy = scaled ? scales[rng() % 6] : 1.0f;
    const float factor = float(rng() % 5) * 0.3f;  // DrawAlpha: 0 .. 1.2
    const int sw = scaled ? int(std::ceil(w * prm.sx)) : w, sh = scaled ? int(std::ceil(h * prm.sy)) : h;

    // Target with guard bands, depth maps over the picture (sometimes a
    // column or a row short).
    const int tw = sw + 10, th = sh + 8;
    MemImage dst(tw, th, c.kind);
    for (auto& b : dst.pels) b = uint8_t(rng());
    const int zw = w - (c.depth && rng() % 4 == 0 ? 1 : 0), zh = h - (c.depth && rng() % 4 == 0 ? 1 : 0);
    MemImage srcZ(zw, zh, pel_FMT_FIXED16_16), dstZ(w, h, pel_FMT_FIXED16_16);
    for (int i = 0; i < zw * zh; ++i) ref::put(srcZ.pels.data() + i * 4, 4, uint32_t(int32_t(rng() % 5) - 2));
    for (int i = 0; i < w * h; ++i) ref::put(dstZ.pels.data() + i * 4, 4, uint32_t(int32_t(rng() % 5) - 2));
    if (c.depth) {
      prm.srcDepth = &srcZ;
      prm.dstDepth = &dstZ;
    }

    // The rectangle (null stands for the bounds, mirrored for mirrored
    // draws) and the position, by geometry.
    const imgRect bounds = mirrored ? imgRect{w - box.w - box.x + 1, box.y, box.w, box.h} : box;
    imgRect rect = bounds;
    int x = 3, y = 2;
    const bool nullRect = c.geometry == 0;
    switch (c.geometry) {
      case 1: rect = {-2, -1, sw + 4, sh + 3}, x = 4, y = 3; break;            // past every image edge
      case 2: rect = {1, 1, sw - 1, sh - 1}, x = -2, y = -1; break;            // past the target's left and top
      case 3: rect = {0, 0, sw + 1, sh}, x = tw - sw + 2, y = th - sh + 3; break;  // right and bottom
      case 4: rect = {sw / 2, sh / 2, sw, sh}, x = 2, y = 1; break;
      default: break;
    }

    // The model.
    rle8ref::Picture pic{w, h, pels, keyIndex, box.x, box.y, box.w, box.h};
    rle8ref::Draw d;
    d.kind = c.kind;
    d.op = c.entry == rle8_DRAW || c.entry == rle8_DRAW_MIRROR_H ? 0 : c.entry == rle8_DRAW_ALPHA ? 1 : c.mode;
    const bool drawnMode = d.op == 0 || d.op == 1 || (d.op >= 4 && d.op <= 11) || scaled;
    if (!drawnMode) d.op = -1;
    if (scaled) d.op = 0;
    d.k = c.entry == rle8_DRAW_ALPHA ? imgFactorToK(factor) : std::clamp(prm.k, 0, 256);
    d.keyTest = ex && c.key && !scaled;
    d.depthTest = c.entry == rle8_DRAW_EX && c.depth && (c.mode == 0 || (c.mode >= 4 && c.mode <= 11));
    d.mirrored = mirrored;
    d.clampStart = c.entry == rle8_DRAW_EX_MIRROR_H;
    d.scaled = scaled;
    d.sx = prm.sx;
    d.sy = prm.sy;
    d.x = x;
    d.y = y;
    d.rx = rect.x, d.ry = rect.y, d.rw = rect.w, d.rh = rect.h;
    std::vector<uint8_t> model = dst.pels, modelZ = dstZ.pels;
    rle8ref::apply(pic, d, table, keyForm, model, tw, th, &srcZ.pels, &modelZ, zw, zh, w, h);

    // The span blitter's draw, where the cell has one.
    const bool differs = (d.op == 5 && groupOf(c.kind) == 32) || (d.depthTest && c.key) ||
                         (twin && !d.keyTest && d.op >= 0) || (scaled && (box.x || box.y || mirrored));
    std::vector<uint8_t> span = dst.pels, spanZ = dstZ.pels;
    if (!differs && d.op >= 0) {
      MemImage plain(w, h, pel_FMT_P8, &pal);
      Indices shown = pels;
      if (mirrored)
        for (int v = 0; v < h; ++v)
          for (int u = 0; u < w; ++u) shown[size_t(v) * w + u] = pels[size_t(v) * w + (w - 1 - u)];
      FillPlain(plain, shown, keyIndex);
      MemImage spanDst(dst);
      MemImage spanSrcZ(srcZ), spanDstZ(dstZ);
      imgDrawPrm sp = prm;
      sp.stretch = 0;
      sp.srcDepth = d.depthTest ? &spanSrcZ : nullptr;
      sp.dstDepth = d.depthTest ? &spanDstZ : nullptr;
      sp.mode = d.op == 0 && !scaled ? dm_COPY : d.op == 1 ? dm_BLEND : c.mode;
      sp.k = d.k;
      imgRect sr = rect;
      if (mirrored) sr.x -= 1;  // mirrored column m is column m - 1 of the mirrored copy
      // A clamped start moves the picture right by the columns it gained.
      const int shift = d.clampStart ? int(std::min<int64_t>(rle8ref::rowStart(pic, d), 0)) : 0;
      sr.x += shift;
      plain.DrawEx(&spanDst, x + (mirrored ? 1 : 0) - shift, y, &sr, &sp);
      span = spanDst.pels;
      spanZ = spanDstZ.pels;
      ++viaSpan;
    }

    const blit::Rle8Driver* drv =
        blit::rle8EntryDriver(c.entry, c.kind, c.mode, c.key, c.depth);
    SCOPED_TRACE(drv ? std::string("driver ") + drv->name + " row blitter " + (*drv->rowName ? drv->rowName : "none")
                     : "no driver");
    SCOPED_TRACE(differs ? "held to the model (the span blitter draws this cell otherwise)" : "held to the span blitter");
    if (drv && d.op >= 0) driversRun.insert(drv->name);

    // The RLE8 draw.
    const std::vector<uint8_t> before = dst.pels;
    const imgRect* r = nullNull(nullRect, rect);
    imgRect mr = rect;
    switch (c.entry) {
      case rle8_DRAW: img.Draw(&dst, x, y, r); break;
      case rle8_DRAW_ALPHA: img.DrawAlpha(&dst, x, y, r, factor); break;
      case rle8_DRAW_EX: img.DrawEx(&dst, x, y, r, &prm); break;
      case rle8_DRAW_MIRROR_H: img.DrawMirrorH(&dst, x, y, nullRect ? nullptr : &mr); break;
      default: img.DrawExMirrorH(&dst, x, y, nullRect ? nullptr : &mr, &prm); break;
    }
    ++draws;
    if (d.op >= 0) ++drawing;
    if (dst.pels != before) ++changed;
    else if (getenv("SWEEP_DEBUG") && d.op >= 0) printf("unchanged: %s op %d box %d,%d,%d,%d k %d\n", describe(c).c_str(), d.op, box.x, box.y, box.w, box.h, d.k);
    ASSERT_EQ(dst.data, nullptr);
    ASSERT_EQ(DecodedRle8(img), pels);
    Compare(dst.pels, differs ? model : span, tw, ref::bytesOf(c.kind), "target");
    Compare(dstZ.pels, differs ? modelZ : spanZ, w, 4, "target depth");
    Compare(dst.pels, model, tw, ref::bytesOf(c.kind), "target against the model");
    Compare(dstZ.pels, modelZ, w, 4, "target depth against the model");
  }

 private:
  static const imgRect* nullNull(bool isNull, const imgRect& r) { return isNull ? nullptr : &r; }

  static bool Uses(const Indices& pels, int i) {
    for (uint8_t p : pels)
      if (p == i) return true;
    return false;
  }

  static std::vector<uint32_t> Table(const palCTy& pal, int kind) {
    std::vector<uint32_t> t(256);
    for (int i = 0; i < 256; ++i) t[size_t(i)] = rle8ref::entryIn(pal.Entry(uint32_t(i)), kind);
    return t;
  }

  static void Compare(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want, int width, int bytes,
                      const char* what) {
    for (size_t i = 0; i * bytes < got.size(); ++i) {
      if (std::memcmp(got.data() + i * bytes, want.data() + i * bytes, size_t(bytes)) != 0) {
        FAIL() << what << " pel (" << i % size_t(width) << ", " << i / size_t(width) << "): got " << std::hex
               << ref::get(got.data() + i * bytes, bytes) << " want " << ref::get(want.data() + i * bytes, bytes);
      }
    }
  }
};

class Rle8Sweep : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { blitInstall(); }
};

// One test per target kind; every driver of the kind's group runs.
TEST_P(Rle8Sweep, EveryDrawMatches) {
  const int kind = GetParam();
  Sweep s;
  uint32_t seed = uint32_t(kind) * 100000;
  for (int geometry = 0; geometry < 5; ++geometry) {
    for (int entry : {rle8_DRAW, rle8_DRAW_ALPHA, rle8_DRAW_MIRROR_H})
      for (bool key : {false, true}) {
        s.Run({kind, entry, dm_COPY, key, false, geometry}, ++seed);
        if (HasFatalFailure()) return;
      }
    for (int entry : {rle8_DRAW_EX, rle8_DRAW_EX_MIRROR_H})
      for (int mode = -1; mode <= 16; ++mode)
        for (int flags = 0; flags < 4; ++flags) {
          s.Run({kind, entry, mode, (flags & 1) != 0, (flags & 2) != 0, geometry}, ++seed);
          if (HasFatalFailure()) return;
        }
  }
  EXPECT_GT(s.viaSpan, s.drawing * 2 / 3);
  EXPECT_GT(s.changed, s.drawing * 3 / 4);
  // Every driver of the kind's groups ran: 24 or 32, or 565 or 555 with
  // the shared 16-bit copies.
  const int group = kind == 1 ? 0 : kind <= 3 ? 1 : kind == 4 ? 2 : 3;
  int expected = 0;
  for (int i = 0; i < blit::rle8DriverCount(); ++i) {
    const blit::Rle8Driver* d = blit::rle8DriverAt(i);
    if (d->group != group && !(group >= 2 && d->group == 4)) continue;
    ++expected;
    EXPECT_TRUE(s.driversRun.count(d->name)) << d->name << " was not run";
  }
  EXPECT_EQ(expected, 60);
}

std::string kindName(const ::testing::TestParamInfo<int>& info) {
  static const char* const names[] = {"", "R8G8B8", "X8R8G8B8", "A8R8G8B8", "R5G6B5", "X1R5G5B5", "A1R5G5B5"};
  return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Targets, Rle8Sweep, ::testing::Range(1, 7), kindName);

}  // namespace
