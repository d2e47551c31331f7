// The blends and the copy where source and destination share memory: an
// image blended or drawn onto itself, and two images over one buffer, the
// destination a few pixels left or right of the source, in place, a row
// above or below, or its rows half a row off the source's. The walk pixel by pixel, rows top to bottom and pixels left to
// right, defines the result: each step reads the source as the earlier
// steps left it. Every vector level must give that walk's bytes; the
// expectation walks the buffer with the rules of blend_model.h.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "blend_model.h"
#include "img/alpha_k.h"
#include "img/assign.h"
#include "img/blend_simd.h"
#include "img/draw.h"
#include "img/image_context.h"

namespace g = orvik::g;
using namespace img_test;

namespace {

enum class Kind { alpha_k, draw, copy };

constexpr int kPitch = 384;  // bytes per row in both views: 96 to 192 pixels
constexpr int kRows = 4;
constexpr int kGuard = 64;
constexpr int kLeft = 6;  // the source rect's left; it covers rows 1 and 2

// A buffer with guard bytes and one spare row, seen as a source image of
// format s and a destination image of format d, whose row 0 starts shift
// bytes after the source's; one image when the formats are equal and shift
// is 0. Every byte starts random.
struct Shared {
  Shared(int d, int s, int shift, std::mt19937& rng)
      : d(d), s(s), shift(shift), mem(random_bytes(rng, 2 * kGuard + kPitch * (kRows + 1))),
        src(kPitch / model(s).bytes, kRows, g::PelFmt(g::PelFmtId(s)), mem.data() + kGuard, kPitch) {
    if (d != s || shift != 0)
      own_dst = std::make_unique<g::ImageRow>(kPitch / model(d).bytes, kRows, g::PelFmt(g::PelFmtId(d)),
                                              mem.data() + kGuard + shift, kPitch);
  }
  g::ImageRow& dst() { return own_dst ? *own_dst : src; }
  std::size_t src_at(int x, int y) const { return kGuard + std::size_t(y) * kPitch + std::size_t(x) * model(s).bytes; }
  std::size_t dst_at(int x, int y) const {
    return kGuard + shift + std::size_t(y) * kPitch + std::size_t(x) * model(d).bytes;
  }

  int d, s, shift;
  std::vector<std::uint8_t> mem;
  g::ImageRow src;
  std::unique_ptr<g::ImageRow> own_dst;
};

// A source with alpha gets runs of nine transparent, nine opaque and nine
// partly transparent pixels, so that whole blocks take the shortcuts.
void spread_alpha(Shared& sh, std::mt19937& rng) {
  const FormatModel& m = model(sh.s);
  if (!m.ab) return;
  const std::uint32_t mask = ((1u << m.ab) - 1) << m.as;
  for (int y = 0; y < kRows; ++y)
    for (int x = 0; x < sh.src.width; ++x) {
      std::uint8_t* p = sh.mem.data() + sh.src_at(x, y);
      const int run = x / 9 % 3;
      const std::uint32_t a = run == 0 ? 0 : run == 1 ? mask : rng() & mask;
      store(p, m.bytes, (load(p, m.bytes) & ~mask) | a);
    }
}

// Sets the key to a source pixel and plants it, or a value equal to it in
// the compared bits, at every fourth pixel of the source rect's rows.
std::uint32_t plant_key(Shared& sh, std::mt19937& rng) {
  const FormatModel& m = model(sh.s);
  const std::uint32_t key = load(sh.mem.data() + sh.src_at(kLeft + 3, 1), m.bytes);
  const std::uint32_t all = m.bytes == 4 ? ~0u : (1u << (8 * m.bytes)) - 1;
  for (int y = 1; y <= 2; ++y)
    for (int x = kLeft; x < sh.src.width; x += 4)
      store(sh.mem.data() + sh.src_at(x, y), m.bytes, (key & m.key_mask) | (rng() & all & ~m.key_mask));
  sh.src.set_colour_key(key);
  return key;
}

std::uint32_t model_copy(int d, int s, std::uint32_t dst, std::uint32_t src) {
  return d == s || (d == 2 && s == 3) ? src : model_convert(d, s, dst, src);
}

// The documented walk over mem: source rect sr to (x, y), row by row, pixel
// by pixel, each step reading and writing mem as it stands.
void walk(Shared& sh, std::vector<std::uint8_t>& mem, Kind kind, int k, const g::Rect& sr, int x, int y,
          bool keyed, std::uint32_t key) {
  const int db = model(sh.d).bytes, sb = model(sh.s).bytes;
  for (int r = 0; r < sr.height(); ++r)
    for (int i = 0; i < sr.width(); ++i) {
      const std::uint32_t sp = load(mem.data() + sh.src_at(sr.left + i, sr.top + r), sb);
      if (keyed && ((sp ^ key) & model(sh.s).key_mask) == 0) continue;
      std::uint8_t* p = mem.data() + sh.dst_at(x + i, y + r);
      const std::uint32_t dp = load(p, db);
      store(p, db,
            kind == Kind::alpha_k ? model_alphak(sh.d, sh.s, dp, sp, k)
            : kind == Kind::draw  ? model_draw(sh.d, sh.s, dp, sp)
                                  : model_copy(sh.d, sh.s, dp, sp));
    }
}

void run(Shared& sh, Kind kind, int k, const g::Rect& sr, int x, int y) {
  if (kind == Kind::copy) {
    sh.dst().blit(x, y, sh.src, &sr);
    return;
  }
  g::ImageContext& ctx = g::ImageContext::instance();
  g::BOp* op = kind == Kind::draw ? static_cast<g::BOp*>(ctx.new_draw()) : ctx.new_alpha_k(k);
  sh.dst().blit_at(x, y, sh.src, &sr, *op);
  ctx.release(op);
}

// Where got first differs from want, as a destination pixel.
::testing::AssertionResult same_buffer(Shared& sh, const std::vector<std::uint8_t>& got,
                                       const std::vector<std::uint8_t>& want) {
  const auto diff = std::mismatch(got.begin(), got.end(), want.begin());
  if (diff.first == got.end()) return ::testing::AssertionSuccess();
  const std::ptrdiff_t at = diff.first - got.begin() - kGuard - sh.shift;
  const int db = model(sh.d).bytes;
  const std::ptrdiff_t y = at >= 0 ? at / kPitch : -1, x = at >= 0 ? at % kPitch / db : -1;
  const std::size_t o = at >= 0 ? sh.dst_at(int(x), int(y)) : std::size_t(diff.first - got.begin());
  return ::testing::AssertionFailure() << "first differs at destination pixel (" << x << ", " << y << "): got "
                                       << hex(load(got.data() + o, db)) << " want " << hex(load(want.data() + o, db));
}

struct Pair {
  Kind kind;
  int d, s;
};

// The same image for equal formats; two views of one buffer otherwise
// (each pair with vector or block rows).
const Pair kPairs[] = {
    {Kind::alpha_k, 2, 2}, {Kind::alpha_k, 3, 3}, {Kind::alpha_k, 1, 1}, {Kind::alpha_k, 4, 4},
    {Kind::alpha_k, 5, 5}, {Kind::alpha_k, 6, 6}, {Kind::alpha_k, 7, 7}, {Kind::alpha_k, 8, 8},
    {Kind::alpha_k, 2, 3}, {Kind::alpha_k, 3, 2}, {Kind::alpha_k, 4, 2}, {Kind::alpha_k, 4, 3},
    {Kind::alpha_k, 5, 2}, {Kind::alpha_k, 6, 3}, {Kind::alpha_k, 7, 2}, {Kind::alpha_k, 8, 3},
    {Kind::draw, 3, 3},    {Kind::draw, 6, 6},    {Kind::draw, 8, 8},    {Kind::draw, 2, 3},
    {Kind::draw, 4, 3},    {Kind::draw, 5, 3},    {Kind::draw, 6, 3},    {Kind::draw, 7, 3},
    {Kind::draw, 8, 3},    {Kind::copy, 4, 2},    {Kind::copy, 4, 3},    {Kind::copy, 6, 3},
    {Kind::copy, 8, 2},    {Kind::copy, 2, 4},    {Kind::copy, 3, 6},    {Kind::copy, 3, 2},
};

// Destination offsets from the source in its own pixels and rows, and the
// shift of the destination view (a shifted view starts half a row on, so
// its rows reach into two source rows).
struct Offset {
  int dx, dy, shift;
};
const Offset kOffsets[] = {{1, 0, 0},  {2, 0, 0},  {3, 0, 0},  {-1, 0, 0}, {-2, 0, 0},
                           {-3, 0, 0}, {0, 0, 0},  {0, 1, 0},  {0, -1, 0}, {2, 0, kPitch / 2},
                           {-2, 0, kPitch / 2}};

const char* kind_name(Kind kind) { return kind == Kind::alpha_k ? "alpha k" : kind == Kind::draw ? "draw" : "copy"; }

class SharedMemory : public ::testing::Test {
 protected:
  void TearDown() override { g::blend::simd::set_level(2); }
};

}  // namespace

TEST_F(SharedMemory, EveryLevelGivesThePixelByPixelWalk) {
  std::mt19937 rng(4242);
  for (const Pair& pair : kPairs)
    // The copy's block rows are chosen by the processor alone.
    for (int level : pair.kind == Kind::copy ? std::vector<int>{2} : std::vector<int>{0, 1, 2})
      for (int k : pair.kind == Kind::alpha_k ? std::vector<int>{128, 255, 256} : std::vector<int>{0})
        for (bool keyed : {false, true})
          for (const Offset& off : kOffsets) {
            if (off.shift && pair.d == pair.s) continue;  // one image: its own rows only
            g::blend::simd::set_level(level);
            Shared sh(pair.d, pair.s, off.shift, rng);
            spread_alpha(sh, rng);
            const std::uint32_t key = keyed ? plant_key(sh, rng) : 0;
            const int db = model(pair.d).bytes, sb = model(pair.s).bytes;
            const int w = std::min(sh.src.width, sh.dst().width) - 16;
            const g::Rect sr{kLeft, 1, kLeft + w, 3};
            const int x = kLeft * sb / db + off.dx, y = 1 + off.dy;
            std::vector<std::uint8_t> want = sh.mem;
            walk(sh, want, pair.kind, k, sr, x, y, keyed, key);
            run(sh, pair.kind, k, sr, x, y);
            ASSERT_TRUE(same_buffer(sh, sh.mem, want))
                << kind_name(pair.kind) << " " << model(pair.d).name << " <- " << model(pair.s).name
                << (pair.d == pair.s && !off.shift ? " (one image)" : " (one buffer)") << (keyed ? " keyed" : "")
                << (pair.kind == Kind::alpha_k ? " k " + std::to_string(k) : "") << " level " << level << " offset "
                << off.dx << "," << off.dy << " shift " << off.shift;
          }
}

// At full weight each step writes the source pixel's colour, so a
// destination one pixel right of its source repeats the row's first colour
// along the row; the spare byte of each pixel stays its own.
TEST_F(SharedMemory, FullWeightOneRightSmearsTheFirstPixel) {
  for (int level : {0, 1, 2}) {
    g::blend::simd::set_level(level);
    std::vector<std::uint32_t> mem(64 * 3);
    for (std::size_t i = 0; i < mem.size(); ++i) mem[i] = std::uint32_t(i) * 0x01030507u;
    const std::vector<std::uint32_t> before = mem;
    g::ImageRow image(64, 3, g::PelFmt(g::fmt_rgbx8888), mem.data(), 64 * 4);
    g::BOpAlphaK* op = image.context().new_alpha_k(256);
    const g::Rect sr{0, 0, 63, 3};
    image.blit_at(1, 0, image, &sr, *op);
    g::ImageContext::instance().release(op);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 64; ++x) {
        const std::uint32_t old = before[std::size_t(y) * 64 + x];
        const std::uint32_t want = x == 0 ? old : (old & 0xFF000000u) | (before[std::size_t(y) * 64] & 0xFFFFFFu);
        ASSERT_EQ(mem[std::size_t(y) * 64 + x], want) << "pixel " << x << "," << y << " level " << level;
      }
  }
}

// Two images over one buffer whose rows follow each other without a gap
// are blended as one long row; the destination one pixel on, the walk
// carries each row's last step into the next row's first source pixel.
TEST_F(SharedMemory, GaplessRowsOfTwoImagesWalkInOrder) {
  std::mt19937 rng(99);
  for (int level : {0, 1, 2})
    for (int k : {128, 255, 256}) {
      g::blend::simd::set_level(level);
      Shared sh(3, 3, 4, rng);
      const g::Rect whole{0, 0, sh.src.width, kRows};
      std::vector<std::uint8_t> want = sh.mem;
      walk(sh, want, Kind::alpha_k, k, whole, 0, 0, false, 0);
      run(sh, Kind::alpha_k, k, whole, 0, 0);
      ASSERT_TRUE(same_buffer(sh, sh.mem, want)) << "k " << k << " level " << level;
    }
}
