// The documented cases of the alpha draw and the constant-weight blend, one
// pixel each, and the formats each operation refuses or passes over.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <typeinfo>

#include "blend_model.h"
#include "counting_row.h"
#include "img/alpha_k.h"
#include "img/assign.h"
#include "img/draw.h"
#include "img/image_context.h"

namespace g = orvik::g;
using img_test::message_of;

namespace {

// These pack the channel fields 5-6-5, 1-5-5-5 and 4-4-4-4, with the first argument in the highest
// bits.
constexpr std::uint32_t rgb565(int r, int g, int b) { return std::uint32_t(r << 11 | g << 5 | b); }
constexpr std::uint32_t rgb555(int a, int r, int g, int b) { return std::uint32_t(a << 15 | r << 10 | g << 5 | b); }
constexpr std::uint32_t rgb444(int a, int r, int g, int b) { return std::uint32_t(a << 12 | r << 8 | g << 4 | b); }

// op applied from a one-pixel source of format s onto a one-pixel
// destination of format d; returns the destination pixel.
std::uint32_t one_pixel(g::BOp& op, int d, std::uint32_t dst, int s, std::uint32_t src,
                        std::optional<std::uint32_t> key = {}) {
  // Both one-pixel images have a pitch of 4 over 32-bit locals, so formats of up to 4 bytes fit.
  g::ImageRow from(1, 1, g::PelFmt(g::PelFmtId(s)), &src, 4), to(1, 1, g::PelFmt(g::PelFmtId(d)), &dst, 4);
  if (key) from.set_colour_key(*key);
  to.blit_at(0, 0, from, nullptr, op);
  // Only the destination format's bytes are returned: 3 for Rgb888 and 2 for formats where
  // pel_bytes gives 2. This keeps untouched high bytes of dst out of the comparison.
  return d == g::fmt_rgb888 ? dst & 0xFFFFFF : g::pel_bytes(d) == 2 ? dst & 0xFFFF : dst;
}

std::uint32_t draw(int d, std::uint32_t dst, int s, std::uint32_t src, std::optional<std::uint32_t> key = {}) {
  g::OpDrawStd op;
  return one_pixel(op, d, dst, s, src, key);
}

std::uint32_t alpha_k(std::int32_t k, int d, std::uint32_t dst, int s, std::uint32_t src,
                      std::optional<std::uint32_t> key = {}) {
  g::BOpAlphaK op;
  // The constant weight of the blend. The cases below use values from 0 to 256.
  op.k = k;
  return one_pixel(op, d, dst, s, src, key);
}

struct Case {
  // A description, the value produced by the operation and the value the test wants.
  const char* what;
  std::uint32_t got, want;
};

}  // namespace

TEST(OpDrawStd, DocumentedPixels) {
  using namespace g;
  // Every case runs its draw while the array is built. Keyed cases pass the key as the last
  // argument.
  const Case cases[] = {
      {"alpha 128 over Rgbx8888 keeps byte 3", draw(fmt_rgbx8888, 0x11223344, fmt_rgba8888, 0x80FF8000), 0x11905922},
      {"black alpha 64 over white Rgb565", draw(fmt_rgb565, 0xFFFF, fmt_rgba8888, 0x40000000), rgb565(23, 47, 23)},
      {"alpha 255 copies the word", draw(fmt_rgbx8888, 0x11224433, fmt_rgba8888, 0xFF010203), 0xFF010203},
      {"alpha 254 blends and keeps byte 3", draw(fmt_rgbx8888, 0x11000000, fmt_rgba8888, 0xFEFFFFFF), 0x11FDFDFD},
      {"Rgba8888 over Rgba8888 keeps the alpha", draw(fmt_rgba8888, 0x20000000, fmt_rgba8888, 0x80FFFFFF), 0x207F7F7F},
      {"Rgba5551 bit 15 clear leaves", draw(fmt_rgb565, 0x1234, fmt_rgba5551, rgb555(0, 31, 31, 31)), 0x1234},
      {"Rgba5551 bit 15 set copies", draw(fmt_rgb565, 0x1234, fmt_rgba5551, rgb555(1, 31, 16, 0)), rgb565(31, 33, 0)},
      {"Rgba4444 nibble 8 weighs 136", draw(fmt_rgb888, 0x000000, fmt_rgba4444, rgb444(8, 15, 15, 15)), 0x878787},
      {"Rgba4444 nibble 15 copies", draw(fmt_rgba5551, 0x0000, fmt_rgba4444, rgb444(15, 15, 0, 15)), rgb555(1, 31, 0, 31)},
      {"onto Rgbx5551 bit 15 kept", draw(fmt_rgbx5551, 0x8000, fmt_rgba8888, 0xFF000000), 0x8000},
      {"onto Rgba4444 the alpha is kept", draw(fmt_rgba4444, rgb444(3, 0, 0, 0), fmt_rgba8888, 0x80FFFFFF), rgb444(3, 7, 7, 7)},
      {"key equal but in alpha is drawn", draw(fmt_rgbx8888, 0, fmt_rgba8888, 0xFF102030, 0x7F102030), 0xFF102030},
      {"key pixel skipped", draw(fmt_rgbx8888, 7, fmt_rgba8888, 0xFF102030, 0xFF102030), 7},
      {"Rgbx8888 copied, not blended", draw(fmt_rgb565, 0, fmt_rgbx8888, 0x00FFFFFF), 0xFFFF},
      {"keyed Rgb565 skips as the copy", draw(fmt_rgbx8888, 9, fmt_rgb565, 0x1234, 0x1234), 9},
  };
  // Non-fatal, so every failing case is reported under its own description.
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(BOpAlphaK, DocumentedPixels) {
  using namespace g;
  // The keyed cases show, for each source format, whether the key comparison includes the alpha
  // byte or bit. The k 255 and 256 cases show when the blend becomes a plain copy.
  const Case cases[] = {
      {"k 128 red onto blue", alpha_k(128, fmt_rgbx8888, 0x550000FF, fmt_rgbx8888, 0x00FF0000), 0x557F007F},
      {"k 255 Rgbx8888 onto itself does not copy", alpha_k(255, fmt_rgbx8888, 0, fmt_rgbx8888, 0xFF0000), 0xFE0000},
      {"k 255 onto Rgb888 copies", alpha_k(255, fmt_rgb888, 0, fmt_rgbx8888, 0xFF0000), 0xFF0000},
      {"k 256 copies the colour, keeps byte 3", alpha_k(256, fmt_rgba8888, 0x12000000, fmt_rgb565, 0xFFFF), 0x12FFFFFF},
      {"k 255 Rgba5551 clear onto Rgba8888", alpha_k(255, fmt_rgba8888, 0xFFFFFFFF, fmt_rgba5551, rgb555(0, 31, 0, 16)), 0x00FF0084},
      {"k 255 Rgba8888 onto Rgbx8888 copies the word", alpha_k(255, fmt_rgbx8888, 0x11000000, fmt_rgba8888, 0x22FFFFFF), 0x22FFFFFF},
      {"k 254 keeps byte 3", alpha_k(254, fmt_rgbx8888, 0x11000000, fmt_rgba8888, 0x22FFFFFF), 0x11FDFDFD},
      {"keyed Rgbx8888 ignores byte 3", alpha_k(128, fmt_rgb888, 0, fmt_rgbx8888, 0xAAFFFFFF, 0x00FFFFFF), 0},
      {"keyed Rgba8888 compares byte 3", alpha_k(128, fmt_rgb888, 0, fmt_rgba8888, 0xAAFFFFFF, 0x00FFFFFF), 0x7F7F7F},
      {"keyed Rgbx5551 ignores bit 15", alpha_k(128, fmt_rgb565, 0, fmt_rgbx5551, 0xFFFF, 0x7FFF), 0},
      {"keyed Rgba5551 compares bit 15", alpha_k(128, fmt_rgb565, 0, fmt_rgba5551, 0xFFFF, 0x7FFF), rgb565(15, 31, 15)},
      {"Rgb565 from Rgbx8888 red, k 128", alpha_k(128, fmt_rgb565, rgb565(0, 63, 0), fmt_rgbx8888, 0xFF0000), rgb565(15, 31, 0)},
      {"Rgb565 onto itself, k 255: no copy", alpha_k(255, fmt_rgb565, 0, fmt_rgb565, 0xFFFF), rgb565(30, 62, 30)},
      {"Rgb888 white onto Rgb565, k 255", alpha_k(255, fmt_rgb565, 0, fmt_rgb888, 0xFFFFFF), 0xFFFF},
      {"Rgb565 equal pixels stay", alpha_k(128, fmt_rgb565, rgb565(1, 2, 1), fmt_rgb565, rgb565(1, 2, 1)), rgb565(1, 2, 1)},
      {"Rgbx5551 equal pixels lose a step", alpha_k(128, fmt_rgbx5551, rgb555(0, 1, 2, 1), fmt_rgbx5551, rgb555(0, 1, 2, 1)), rgb555(0, 0, 2, 0)},
      {"Rgbx4444 keeps its top nibble", alpha_k(64, fmt_rgbx4444, rgb444(10, 1, 2, 3), fmt_rgb888, 0xFFFFFF), rgb444(10, 3, 4, 5)},
      {"Rgba5551 alpha stays clear at 200", alpha_k(200, fmt_rgba5551, 0, fmt_rgbx8888, 0), 0},
      {"Rgba5551 alpha set at 255", alpha_k(255, fmt_rgba5551, 0, fmt_rgbx8888, 0), 0x8000},
      {"Rgba4444 from alpha 128 at 255", alpha_k(255, fmt_rgba4444, 0, fmt_rgba8888, 0x80000000), rgb444(8, 0, 0, 0)},
      {"Rgba5551 onto itself at 255 copies bit 15", alpha_k(255, fmt_rgba5551, 0xFFFF, fmt_rgba5551, 0x1234), 0x1234},
      {"Rgb565 onto itself at 256 gives the source", alpha_k(256, fmt_rgb565, 0x0000, fmt_rgb565, 0xBEEF), 0xBEEF},
      {"k 0 leaves the destination", alpha_k(0, fmt_rgba4444, 0x1234, fmt_rgba8888, 0xFFFFFFFF), 0x1234},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(BOpAlphaK, IndexedSources) {
  // Entry 0 is opaque. Entry 1 has alpha byte 0x80, which the Rgba8888 destination receives
  // unchanged.
  const std::uint32_t entries[2] = {0xFF0000FF, 0x80FF0000};
  g::Palette palette;
  palette.set_entries(entries, 2);
  std::uint8_t index[3] = {0, 1, 1};
  // Three indices 0, 1, 1 at a pitch of 3 bytes.
  g::ImageRow src(3, 1, g::PelFmt(g::fmt_pel8, &palette), index, 3);
  std::uint32_t out[3] = {0x11000000, 0x11000000, 0x11000000};
  g::ImageRow dst(3, 1, g::PelFmt(g::fmt_rgba8888), out, 12);
  g::BOpAlphaK op;
  op.k = 255;  // Rgba8888 from indexed: the whole entry
  dst.blit_at(0, 0, src, nullptr, op);
  EXPECT_EQ(out[0], 0xFF0000FFu);
  EXPECT_EQ(out[2], 0x80FF0000u);
  src.set_colour_key(300);  // no index matches
  g::ImageRow rgbx(3, 1, g::PelFmt(g::fmt_rgbx8888), out, 12);
  std::fill(out, out + 3, 0x11000000);
  rgbx.blit_at(0, 0, src, nullptr, op);  // Rgbx8888 from indexed: the blend, even at 255
  // The destination's byte 3, 0x11, stays, and the blended channel becomes 0xFE.
  EXPECT_EQ(out[0], 0x110000FEu);
  EXPECT_EQ(out[1], 0x11FE0000u);
  // Key 1 skips pixels 1 and 2; pixel 1 keeps its starting word.
  src.set_colour_key(1);
  std::fill(out, out + 3, 0x11000000);
  rgbx.blit_at(0, 0, src, nullptr, op);
  EXPECT_EQ(out[1], 0x11000000u);
  std::uint16_t o16[3] = {0, 0, 0};
  g::ImageRow r565(3, 1, g::PelFmt(g::fmt_rgb565), o16, 6);
  src.clear_colour_key();
  // The key is cleared first, so all three indices are drawn.
  r565.blit_at(0, 0, src, nullptr, op);  // Rgb565 from indexed: the difference blend
  EXPECT_EQ(o16[0], rgb565(0, 0, 30));
  EXPECT_EQ(o16[1], rgb565(30, 0, 0));
}

// Which pairs throw, which do nothing, and that nothing is drawn either way.
TEST(BlendOps, FormatsTheyDoNotHandle) {
  g::Palette palette;
  const std::uint32_t entry = 0xFF123456;
  palette.set_entries(&entry, 1);
  struct Kind {
    const char* name;
    g::PelFmt format;
  };
  // "none" is a default PelFmt. Pel8 and indexed differ only in the palette.
  const Kind kinds[] = {{"none", g::PelFmt()},
                        {"Rgb565", g::PelFmt(g::fmt_rgb565)},
                        {"Rgba8888", g::PelFmt(g::fmt_rgba8888)},
                        {"Pel8", g::PelFmt(g::fmt_pel8)},
                        {"indexed", g::PelFmt(g::fmt_pel8, &palette)},
                        {"Pel16", g::PelFmt(g::fmt_pel16)},
                        {"Pel32", g::PelFmt(g::fmt_pel32)}};
  // Outcomes by [destination][source], the draw's then the constant
  // weight's: - nothing happens, T throws, D the destination changes.
  const char* const outcomes[7][7] = {
      {"--", "--", "--", "--", "--", "--", "--"},  // none
      {"--", "DD", "DD", "TT", "DD", "TT", "TT"},  // Rgb565
      {"--", "DD", "DD", "TT", "DD", "TT", "TT"},  // Rgba8888
      {"-T", "-T", "-T", "DT", "DT", "-T", "-T"},  // Pel8
      {"-T", "-T", "-T", "DT", "DT", "-T", "-T"},  // indexed
      {"-T", "-T", "-T", "-T", "-T", "-T", "-T"},  // Pel16
      {"-T", "-T", "-T", "-T", "-T", "-T", "-T"},  // Pel32
  };
  // Uses the table above, which lists each destination with a two-letter cell for each source: the
  // first letter is the draw's outcome and the second is the constant weight's.
  for (int d = 0; d < 7; ++d)
    for (int s = 0; s < 7; ++s)
      for (int op_kind = 0; op_kind < 2; ++op_kind) {
        // Two words at a pitch of 8 bytes give both 1 by 1 images room for any pixel size. A
        // change to either word counts as a write.
        std::uint32_t dst_mem[2] = {0x01020304, 0x05060708}, src_mem[2] = {0xFFFFFFFF, 0};
        g::ImageRow dst(1, 1, kinds[d].format, dst_mem, 8), src(1, 1, kinds[s].format, src_mem, 8);
        g::OpDrawStd draw_op;
        g::BOpAlphaK k_op;
        k_op.k = 128;
        // Both operations are used through the BOp base reference, the same way blit_at receives
        // them.
        g::BOp& op = op_kind == 0 ? static_cast<g::BOp&>(draw_op) : k_op;
        // message_of returns the thrown text, or "(no exception)" when the call returns normally.
        const std::string message = message_of([&] { dst.blit_at(0, 0, src, nullptr, op); });
        const char want = outcomes[d][s][op_kind];
        const bool changed = dst_mem[0] != 0x01020304u || dst_mem[1] != 0x05060708u;
        SCOPED_TRACE(std::string(op_kind == 0 ? "draw " : "alpha_k ") + kinds[s].name + " onto " + kinds[d].name);
        EXPECT_EQ(message, want == 'T' ? "NOT IMPLEMENTED" : "(no exception)");
        EXPECT_EQ(changed, want == 'D');
      }
}

// The copy, the draw and the blend lock and unlock both images once, also
// when the source rect is empty and nothing is drawn.
TEST(BlendOps, EmptySourceRectStillLocksAndUnlocks) {
  g::OpAssignStd copy_op;
  g::OpDrawStd draw_op;
  g::BOpAlphaK k_op;
  k_op.k = 128;
  for (g::BOp* op : {static_cast<g::BOp*>(&copy_op), static_cast<g::BOp*>(&draw_op), static_cast<g::BOp*>(&k_op)}) {
    std::uint32_t s = 0xFFFFFFFF, d = 2;
    img_test::CountingRow src(1, 1, g::PelFmt(g::fmt_rgba8888), &s, 4), dst(1, 1, g::PelFmt(g::fmt_rgb565), &d, 4);
    // The rectangle has zero width, so nothing can be drawn. Each image must still be locked once
    // and unlocked once.
    const g::Rect empty{0, 0, 0, 1};
    dst.blit_at(0, 0, src, &empty, *op);
    // The destination's first pixel keeps the value 2.
    EXPECT_EQ(d, 2u);
    EXPECT_EQ((std::array{src.locks, src.unlocks, dst.locks, dst.unlocks}), (std::array{1, 1, 1, 1}))
        << typeid(*op).name();
  }
}

// The whole destination at the largest sizes: one pass at 800 x 600 of the
// benchmarked pairs, a bottom-up source, against the rules.
TEST(BlendOps, FullScreenPairs) {
  std::mt19937 rng(11);
  struct Pair {
    int d, s;
    bool draw;
  };
  for (const Pair& p : {Pair{2, 3, true}, Pair{4, 3, true}, Pair{4, 2, false}, Pair{4, 4, false}}) {
    // The true argument makes the source bottom-up, following the test's comment.
    img_test::Surface src(800, 600, g::PelFmt(g::PelFmtId(p.s)), true, rng);
    img_test::Surface dst(800, 600, g::PelFmt(g::PelFmtId(p.d)), false, rng);
    img_test::Surface want(800, 600, g::PelFmt(g::PelFmtId(p.d)), false, rng);
    // want starts from the same random memory as dst. The model then rewrites each of its pixels
    // from that old value and the source pixel.
    want.mem = dst.mem;
    for (int y = 0; y < 600; ++y)
      for (int x = 0; x < 800; ++x)
        want.set(x, y, p.draw ? img_test::model_draw(p.d, p.s, want.get(x, y), src.get(x, y))
                              : img_test::model_alphak(p.d, p.s, want.get(x, y), src.get(x, y), 77));
    g::OpDrawStd draw_op;
    g::BOpAlphaK k_op;
    // The model above uses the same weight of 77.
    k_op.k = 77;
    dst.row->blit_at(0, 0, *src.row, nullptr, p.draw ? static_cast<g::BOp&>(draw_op) : k_op);
    // Compares the whole memory of both surfaces, so any bytes outside the pixels are compared
    // too.
    EXPECT_TRUE(dst.mem == want.mem) << p.d << " <- " << p.s;
  }
}
