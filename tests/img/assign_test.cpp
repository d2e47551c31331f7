// The format-converting copy over every (destination, source) pair, keyed
// and unkeyed, against an expectation built from the single-pixel
// converters; the fast row loops against the reference rows; the 8-bit
// copy, unsupported formats and clipping.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "format_model.h"
#include "img/assign.h"
#include "img/assign_rows.h"
#include "img/image_row.h"
#include "img/simd_wide.h"
#include "orvik/cpu_info.h"
#include "orvik/exception.h"

namespace g = orvik::g;
using img_test::load;
using img_test::model;
using img_test::store;

namespace {

// Stands in for a format id as the source argument of check_cell, which turns it into an 8-bit
// source with a palette and into the ninth column of kMatrix. It lies outside the ids 1 to 8 that
// id_of searches.
constexpr int kIndexed = 100;  // column id of palette sources

// The single-pixel converters by (destination id, source id).
std::map<std::pair<int, int>, std::function<std::uint32_t(std::uint32_t, std::uint32_t)>> converters() {
  // Map from (destination id, source id) to a function taking the old destination word and the
  // source word and returning the new destination word. ORVIK_G_CONVERTERS expands CONV once for
  // each converter pair it lists.
  std::map<std::pair<int, int>, std::function<std::uint32_t(std::uint32_t, std::uint32_t)>> out;
// Each entry copies the first sizeof bytes of each 32-bit word into a pixel object and calls that
// pixel type's assign_from_ member. The result starts from zero, so bytes beyond a 2- or 3-byte
// pixel come back as zero.
#define CONV(D, S)                                                                         \
  out[{g::PelTraits<g::D>::id, g::PelTraits<g::S>::id}] = [](std::uint32_t dst, std::uint32_t src) { \
    g::D d;                                                                                \
    g::S s;                                                                                \
    std::memcpy(&d, &dst, sizeof d);                                                       \
    std::memcpy(&s, &src, sizeof s);                                                       \
    d.assign_from_##S(s);                                                                  \
    std::uint32_t v = 0;                                                                   \
    std::memcpy(&v, &d, sizeof d);                                                         \
    return v;                                                                              \
  };
  ORVIK_G_CONVERTERS(CONV)
#undef CONV
  return out;
}

// The copy matrix: rows by destination, columns by source, in this order.
const int kOrder[8] = {g::fmt_rgbx8888, g::fmt_rgba8888, g::fmt_rgb888,   g::fmt_rgb565,
                       g::fmt_rgba5551, g::fmt_rgbx5551, g::fmt_rgba4444, g::fmt_rgbx4444};
// Each cell tells expected() how to build the new destination pixel. "copy" takes the source word
// unchanged. "+A" sets the top byte to 0xFF. "low" keeps the low 24 bits. "palette" looks the
// index up. A format name means the destination-d converter that reads the source as that format.
// "888 X" converts only the low 24 bits as Rgb888 and keeps the destination's top byte.
const char* const kMatrix[8][9] = {
    {"copy", "copy", "Rgb888", "Rgb565", "Rgba5551", "888 Rgbx5551", "888 Rgbx4444", "888 Rgbx4444", "palette"},
    {"+A", "copy", "Rgb888", "Rgb565", "Rgba5551", "Rgbx5551", "Rgba4444", "Rgbx4444", "palette"},
    {"low", "low", "copy", "Rgb565", "Rgbx5551", "Rgbx5551", "Rgbx4444", "Rgbx4444", "palette"},
    {"Rgbx8888", "Rgbx8888", "Rgb888", "copy", "Rgbx5551", "Rgbx5551", "Rgbx4444", "Rgbx4444", "palette"},
    {"Rgbx8888", "Rgba8888", "Rgb888", "Rgb565", "copy", "Rgbx5551", "Rgba4444", "Rgbx4444", "palette"},
    {"Rgbx8888", "Rgbx8888", "Rgb888", "Rgb565", "Rgba5551", "copy", "Rgbx4444", "Rgbx4444", "palette"},
    {"Rgbx8888", "Rgba8888", "Rgb888", "Rgb565", "Rgba5551", "Rgbx5551", "copy", "Rgbx4444", "palette"},
    {"Rgbx8888", "Rgbx8888", "Rgb888", "Rgb565", "Rgbx5551", "Rgbx5551", "Rgba4444", "copy", "palette"},
};

// Linear search of the model names for ids 1 to 8. An unknown name gives -1, and the following
// conv.at then throws std::out_of_range.
int id_of(const std::string& name) {
  for (int id = 1; id <= 8; ++id)
    if (name == model(id).name) return id;
  return -1;
}

// The expected new destination pixel of one matrix cell.
std::uint32_t expected(const std::string& cell, int d, int s, std::uint32_t dst, std::uint32_t src,
                       g::Palette* palette) {
  // Built on the first call and shared by every later call.
  static const auto conv = converters();
  if (cell == "copy") return src;
  if (cell == "+A") return src | 0xFF000000u;
  if (cell == "low") return src & 0xFFFFFF;
  // The source word is the palette index, and d is cast to the format id the entry is converted
  // into.
  if (cell == "palette") return palette->convert_entry(src, static_cast<g::PelFmtId>(d));
  // Prefix test. Example: cell "888 Rgbx4444" with dst 0x11223344 converts 0x223344 as an Rgb888
  // destination from the source read as Rgbx4444, then ORs 0x11000000 back on.
  if (cell.rfind("888 ", 0) == 0)
    return conv.at({g::fmt_rgb888, id_of(cell.substr(4))})(dst & 0xFFFFFF, src) | (dst & 0xFF000000u);
  // Looked up by the real destination id but by the format the cell names, which may differ from
  // the real source. For example, an Rgba5551 source into Rgb565 is read as Rgbx5551.
  return conv.at({d, id_of(cell)})(dst, src);
}

// A source rectangle placed with its top-left corner at (x, y) in a dst_w by dst_h destination.
// check_cell treats the rectangle's right and bottom as exclusive.
struct Geometry {
  int src_w, src_h;  // source image
  g::Rect src_rect;  // inside the source
  int dst_w, dst_h, x, y;
};

// The cases are: a whole image copied in place; an interior sub-rectangle placed at an offset; a
// single pixel in the middle of a 3 by 3 destination; and a rectangle that ends exactly on the
// destination's right and bottom edges.
const Geometry kGeometries[] = {
    {13, 7, {0, 0, 13, 7}, 13, 7, 0, 0},
    {17, 9, {2, 1, 15, 8}, 19, 11, 3, 2},
    {1, 1, {0, 0, 1, 1}, 3, 3, 1, 1},
    {33, 3, {1, 0, 32, 3}, 31, 4, 0, 1},
};

// Copies with blit from a bottom-up source (negative pitch, padded rows) and
// compares every destination byte with the expectation.
void check_cell(int d, int s_col, bool keyed, const Geometry& geo, std::mt19937& rng) {
  // An indexed column reads 1-byte pixels and uses matrix column 8. Otherwise, the column is the
  // source's position in kOrder.
  const bool indexed = s_col == kIndexed;
  const int s = indexed ? g::fmt_pel8 : s_col;
  const int db = model(d).bytes, sb = indexed ? 1 : model(s).bytes;
  const int cell_col = indexed ? 8 : int(std::find(kOrder, kOrder + 8, s) - kOrder);
  const int cell_row = int(std::find(kOrder, kOrder + 8, d) - kOrder);
  const std::string cell = kMatrix[cell_row][cell_col];

  // The five extra bytes per row make the rows non-contiguous and break any alignment to the pixel
  // size. The random bytes fill both the pixels and the padding.
  const int stride = geo.src_w * sb + 5;
  std::vector<std::uint8_t> src_mem = img_test::random_bytes(rng, std::size_t(stride) * geo.src_h);
  g::Palette palette;
  // Random bytes in the source can be any index from 0 to 255, so both the copy and expected()
  // look up indices on either side of the 200 set entries.
  std::vector<std::uint8_t> records = img_test::random_bytes(rng, 4 * 200);
  palette.set_entries(records.data(), 200);  // indices 200 to 255 are beyond the entries
  g::PelFmt src_fmt = indexed ? g::PelFmt(g::fmt_pel8, &palette) : g::PelFmt(static_cast<g::PelFmtId>(s));
  // The image starts at the last stored row and has a negative pitch, so image row 0 is the last
  // row in memory. src_at repeats that mapping: with src_h 7, y 0 reads memory row 6.
  g::ImageRow src(geo.src_w, geo.src_h, src_fmt, src_mem.data() + std::ptrdiff_t(geo.src_h - 1) * stride, -stride);
  auto src_at = [&](int x, int y) { return src_mem.data() + std::ptrdiff_t(geo.src_h - 1 - y) * stride + x * sb; };

  std::uint32_t key = 0;
  // The bits that take part in the key comparison. An indexed source compares the whole value it
  // loads.
  const std::uint32_t key_mask = indexed ? 0xFFFFFFFFu : model(s).key_mask;
  if (keyed) {
    // Taking the key from pixel (0, 0) makes that pixel a key pixel, even if the random planting
    // below misses it.
    key = load(src_at(0, 0), sb);
    // Plant key pixels, some differing from the key in bits the test ignores.
    for (int i = 0; i < geo.src_w * geo.src_h / 3 + 1; ++i) {
      std::uint32_t v = key;
      // Keeps the key's masked bits and randomises the rest within the pixel's sb bytes. The sb ==
      // 4 branch avoids a 32-bit shift by 32, which C++ leaves undefined. Example: sb 2 gives (1
      // << 16) - 1, which is 0xFFFF.
      if (!indexed) v = (key & key_mask) | (rng() & ~key_mask & (sb == 4 ? 0xFFFFFFFFu : (1u << (8 * sb)) - 1));
      store(src_at(rng() % geo.src_w, rng() % geo.src_h), sb, v);
    }
    src.set_colour_key(key);
  }

  g::ImageRow dst;
  dst.create(geo.dst_w, geo.dst_h, g::PelFmt(static_cast<g::PelFmtId>(d)));
  // The destination starts as random bytes. Pixels outside the placed rectangle, and skipped key
  // pixels, must still equal `before` afterwards.
  const std::vector<std::uint8_t> before = img_test::random_bytes(rng, std::size_t(dst.pitch) * geo.dst_h);
  std::memcpy(dst.bits, before.data(), before.size());

  dst.blit(geo.x, geo.y, src, &geo.src_rect);

  for (int y = 0; y < geo.dst_h; ++y)
    for (int x = 0; x < geo.dst_w; ++x) {
      // Reads at pitch offsets, so the check also covers whatever padding create() leaves.
      const std::uint32_t old = load(before.data() + y * dst.pitch + x * db, db);
      const std::uint32_t got = load(dst.bits + y * dst.pitch + x * db, db);
      std::uint32_t want = old;
      // Maps destination (x, y) back to source (u, v). In the second geometry, (3, 2) maps to (2,
      // 1).
      const int u = x - geo.x + geo.src_rect.left, v = y - geo.y + geo.src_rect.top;
      if (x >= geo.x && y >= geo.y && u < geo.src_rect.right && v < geo.src_rect.bottom) {
        const std::uint32_t sp = load(src_at(u, v), sb);
        // A pixel is left unchanged only when keying is on and its masked bits match the masked
        // key.
        if (!(keyed && (sp & key_mask) == (key & key_mask)))
          want = expected(cell, d, s, old, sp, &palette);
      }
      // ASSERT_EQ returns from check_cell only, not from the test; the caller checks
      // HasFatalFailure after each cell.
      ASSERT_EQ(got, want) << std::hex << "cell " << cell << " at " << std::dec << x << "," << y;
    }
}

}  // namespace

// Covers 8 destinations, 9 sources, both keying modes and 4 geometries, which is 576 cells. One
// seeded generator is shared, so each cell's data depends on running them in this order.
TEST(OpAssignStd, EveryPairKeyedAndUnkeyedMatchesTheConverters) {
  std::mt19937 rng(1234);
  for (int d : kOrder)
    for (int s : {int(g::fmt_rgbx8888), int(g::fmt_rgba8888), int(g::fmt_rgb888), int(g::fmt_rgb565),
                  int(g::fmt_rgba5551), int(g::fmt_rgbx5551), int(g::fmt_rgba4444), int(g::fmt_rgbx4444), kIndexed})
      for (bool keyed : {false, true})
        for (const Geometry& geo : kGeometries) {
          SCOPED_TRACE(std::string(model(d).name) + " <- " + (s == kIndexed ? "indexed" : model(s).name) +
                       (keyed ? " keyed" : " unkeyed") + " " + std::to_string(geo.src_w));
          check_cell(d, s, keyed, geo, rng);
          // Stops at the first failing cell. Without this, a fatal assertion inside check_cell
          // would only end that one cell.
          if (HasFatalFailure()) return;
        }
}

// Every fast row equals the reference row, at every width up to a few SIMD
// blocks and at odd alignments.
template <class D, class S>
void check_fast_rows(std::mt19937& rng) {
  constexpr int db = g::PelTraits<D>::bytes;
  constexpr int sb = g::source_bytes<S>();
  // One random 256-entry destination-format table is passed to both row functions, so any entries
  // they read are the same.
  std::vector<std::uint8_t> lut = img_test::random_bytes(rng, 256 * db);
  for (int w = 0; w <= 41; ++w)
    for (int offset : {0, 1}) {
      // Each buffer has one spare byte so that the rows started at offset 1 still fit. d2 starts
      // as a copy of d1, so both row functions see the same destination bytes.
      std::vector<std::uint8_t> s = img_test::random_bytes(rng, w * sb + 1);
      std::vector<std::uint8_t> d1 = img_test::random_bytes(rng, w * db + 1), d2 = d1;
      // Taking the first source pixel as the key gives the keyed pass at least one match. A width
      // of 0 has no pixel to read, so the key is 0.
      const std::uint32_t key = w ? load(s.data() + offset, sb) : 0;
      g::copy_rows::row_fast<D, S, false>(d1.data() + offset, s.data() + offset, w, key, lut.data());
      g::copy_rows::row_reference<D, S, false>(d2.data() + offset, s.data() + offset, w, key, lut.data());
      ASSERT_EQ(d1, d2) << "unkeyed width " << w;
      // Runs on top of the unkeyed output, which the assertion above has just shown to be equal in
      // both buffers.
      g::copy_rows::row_fast<D, S, true>(d1.data() + offset, s.data() + offset, w, key, lut.data());
      g::copy_rows::row_reference<D, S, true>(d2.data() + offset, s.data() + offset, w, key, lut.data());
      ASSERT_EQ(d1, d2) << "keyed width " << w;
    }
}

TEST(OpAssignStd, FastRowsEqualTheReference) {
  std::mt19937 rng(99);
#define SOURCES(D)                                                                      \
  check_fast_rows<g::D, g::Rgbx8888>(rng); check_fast_rows<g::D, g::Rgba8888>(rng);     \
  check_fast_rows<g::D, g::Rgb888>(rng); check_fast_rows<g::D, g::Rgb565>(rng);         \
  check_fast_rows<g::D, g::Rgba5551>(rng); check_fast_rows<g::D, g::Rgbx5551>(rng);     \
  check_fast_rows<g::D, g::Rgba4444>(rng); check_fast_rows<g::D, g::Rgbx4444>(rng);     \
  check_fast_rows<g::D, g::Indexed>(rng);
  // Expands SOURCES for each destination type the macro lists, so each destination is checked
  // against all nine source types.
  ORVIK_G_CHANNEL_FORMATS(SOURCES)
#undef SOURCES
}

// Each wide 32-bit to R5G6B5 kernel the processor runs, over every colour
// (with varied alpha bytes), at odd widths and unaligned starts, equals the
// reference row.
TEST(OpAssignStd, WideRowsEqualTheReferenceForEveryColour) {
  // The SSE2 kernel is always run. The AVX2 kernel is added only when the processor reports AVX2
  // and the kernel pointer is non-null.
  std::vector<std::pair<const char*, g::simd::RowFn>> kernels = {{"sse2", g::simd::rgb565_from_word32_sse2()}};
  if (orvik::cpuHasAvx2() && g::simd::rgb565_from_word32_avx2())
    kernels.push_back({"avx2", g::simd::rgb565_from_word32_avx2()});
  constexpr int kChunk = 4099;  // not a multiple of any block
  // The three spare bytes leave room for the start offsets 1 to 3.
  std::vector<std::uint8_t> src(4 * kChunk + 3), fast(2 * kChunk + 3), ref(2 * kChunk + 3);
  for (const auto& [name, kernel] : kernels) {
    SCOPED_TRACE(name);
    int offset = 0;
    // Walks all 2^24 low-24-bit colours in chunks of kChunk. The start offset cycles 0, 1, 2, 3
    // from chunk to chunk.
    for (std::uint32_t first = 0; first < (1u << 24); first += kChunk, offset = (offset + 1) % 4) {
      // 2^24 is 4093 full chunks plus 9 pixels, so the last chunk is 9 wide.
      const int w = int(std::min<std::uint32_t>(kChunk, (1u << 24) - first));
      // The low 24 bits are the colour number itself. The top byte comes from a multiply of that
      // number, so the kernel meets many different alpha bytes.
      for (int i = 0; i < w; ++i) store(src.data() + offset + 4 * i, 4, (first + i) | ((first + i) * 2654435761u & 0xFF000000u));
      // Both outputs are refilled with 0x5A, so any write past w by the kernel shows up as a
      // difference in the compare.
      std::fill(fast.begin(), fast.end(), 0x5A);
      std::fill(ref.begin(), ref.end(), 0x5A);
      // The kernel may stop short of w and returns how many pixels it wrote. The reference row
      // finishes the remaining w - done pixels, so only the kernel's own part can differ from ref.
      const std::int32_t done = kernel(fast.data() + offset, src.data() + offset, w);
      ASSERT_LE(done, w);
      g::copy_rows::row_reference<g::Rgb565, g::Rgbx8888, false>(fast.data() + offset + 2 * done,
                                                                  src.data() + offset + 4 * done, w - done, 0, nullptr);
      // Unkeyed and not indexed, so the key is 0 and no table is passed.
      g::copy_rows::row_reference<g::Rgb565, g::Rgbx8888, false>(ref.data() + offset, src.data() + offset, w, 0, nullptr);
      ASSERT_EQ(fast, ref) << "pixels from " << first;
    }
  }
}

// Every 16-bit value into every 32-bit format, and every channel value of
// 32-bit pixels into every 16-bit format, through the whole operation.
TEST(OpAssignStd, ExhaustiveChannelValues) {
  const auto conv = converters();
  const int sixteen[] = {g::fmt_rgb565, g::fmt_rgbx5551, g::fmt_rgba5551, g::fmt_rgbx4444, g::fmt_rgba4444};
  const int wide[] = {g::fmt_rgbx8888, g::fmt_rgba8888, g::fmt_rgb888};
  for (int s : sixteen)
    for (int d : wide) {
      g::ImageRow src, dst;
      // Writing pixel i at byte 2 * i assumes create() packs the rows at 512 bytes each. The 65536
      // pixels then hold every 16-bit value exactly once.
      src.create(256, 256, g::PelFmt(static_cast<g::PelFmtId>(s)));
      for (int i = 0; i < 65536; ++i) store(src.bits + 2 * i, 2, i);
      dst.create(256, 256, g::PelFmt(static_cast<g::PelFmtId>(d)));
      const int db = model(d).bytes;
      // Only db bytes are stored, so a 3-byte destination starts at 0. This is why the expected
      // old value is masked to 0xFFFFFF when db is 3.
      for (int i = 0; i < 65536; ++i) store(dst.bits + db * i, db, 0xA5000000u);
      dst.blit(0, 0, src, nullptr);
      const int row = int(std::find(kOrder, kOrder + 8, d) - kOrder), col = int(std::find(kOrder, kOrder + 8, s) - kOrder);
      for (int i = 0; i < 65536; ++i)
        ASSERT_EQ(load(dst.bits + db * i, db), expected(kMatrix[row][col], d, s, 0xA5000000u & (db == 4 ? ~0u : 0xFFFFFFu), i, nullptr))
            << model(d).name << " <- " << model(s).name << " " << i;
    }
  for (int s : {int(g::fmt_rgbx8888), int(g::fmt_rgba8888)})
    for (int d : sixteen) {
      g::ImageRow src, dst;
      src.create(256, 4, g::PelFmt(static_cast<g::PelFmtId>(s)));
      // Row r puts v in byte r and a second value in the next byte, wrapping from byte 3 to byte
      // 0. Example: i 300 is row 1 with v 44 and other 203, which stores 0x00CB2C00.
      for (int i = 0; i < 256 * 4; ++i) {
        const std::uint32_t v = i & 255, other = (v * 97 + 31) & 255;
        store(src.bits + 4 * i, 4, (v << (8 * (i / 256))) | (other << (8 * ((i / 256 + 1) % 4))));
      }
      dst.create(256, 4, g::PelFmt(static_cast<g::PelFmtId>(d)));
      // Every destination pixel starts as 0xFFFF, which is the old value passed to expected().
      std::memset(dst.bits, 0xFF, 2 * 256 * 4);
      dst.blit(0, 0, src, nullptr);
      const int row = int(std::find(kOrder, kOrder + 8, d) - kOrder), col = int(std::find(kOrder, kOrder + 8, s) - kOrder);
      for (int i = 0; i < 256 * 4; ++i)
        ASSERT_EQ(load(dst.bits + 2 * i, 2), expected(kMatrix[row][col], d, s, 0xFFFF, load(src.bits + 4 * i, 4), nullptr))
            << model(d).name << " <- " << model(s).name << " " << i;
    }
}

TEST(OpAssignStd, DocumentedCases) {
  // Rgba8888 into Rgbx8888 keeps the alpha; Rgbx8888 into Rgba8888 makes it opaque.
  std::uint32_t a = 0x40102030, x = 0x00102030, out = 0;
  // Rgba8888 into Rgbx8888 is a "copy" cell, so the alpha byte 0x40 comes through.
  g::ImageRow ra(1, 1, g::PelFmt(g::fmt_rgba8888), &a, 4), rx(1, 1, g::PelFmt(g::fmt_rgbx8888), &x, 4);
  g::ImageRow ro(1, 1, g::PelFmt(g::fmt_rgbx8888), &out, 4);
  ro.blit(0, 0, ra, nullptr);
  EXPECT_EQ(out, 0x40102030u);
  g::ImageRow roa(1, 1, g::PelFmt(g::fmt_rgba8888), &out, 4);
  // Rgbx8888 into Rgba8888 is the "+A" cell.
  roa.blit(0, 0, rx, nullptr);
  EXPECT_EQ(out, 0xFF102030u);
  // Rgb888 into Rgbx8888 leaves the fourth byte.
  std::uint8_t bgr[3] = {1, 2, 3};
  out = 0x77000000;
  g::ImageRow r888(1, 1, g::PelFmt(g::fmt_rgb888), bgr, 3);
  ro.blit(0, 0, r888, nullptr);
  // The stored byte order 1, 2, 3 ends up as 0x030201, and the destination's top byte 0x77 is
  // kept.
  EXPECT_EQ(out, 0x77030201u);
  // Keyed Rgbx5551 skips a pixel that differs from the key in bit 15 only;
  // keyed Rgba5551 copies it.
  std::uint16_t s16 = 0x9234, d16 = 0;
  g::ImageRow rd(1, 1, g::PelFmt(g::fmt_rgb565), &d16, 2);
  g::ImageRow rs5(1, 1, g::PelFmt(g::fmt_rgbx5551), &s16, 2);
  rs5.set_colour_key(0x1234);
  rd.blit(0, 0, rs5, nullptr);
  EXPECT_EQ(d16, 0);
  g::ImageRow rs6(1, 1, g::PelFmt(g::fmt_rgba5551), &s16, 2);
  rs6.set_colour_key(0x1234);
  rd.blit(0, 0, rs6, nullptr);
  EXPECT_NE(d16, 0);
}

TEST(OpAssignStd, EightBitCopiesAndUnsupportedFormats) {
  g::Palette p1, p2;
  std::uint8_t s8[4] = {1, 5, 200, 5}, d8[4] = {9, 9, 9, 9};
  g::ImageRow src(4, 1, g::PelFmt(g::fmt_pel8, &p1), s8, 4);
  g::ImageRow dst(4, 1, g::PelFmt(g::fmt_pel8, &p2), d8, 4);
  // The two palettes are different objects, and the indices are copied without being looked up in
  // either of them.
  dst.blit(0, 0, src, nullptr);  // indexed into indexed: the bytes as they are
  EXPECT_EQ(std::vector<int>(d8, d8 + 4), (std::vector<int>{1, 5, 200, 5}));
  std::memset(d8, 9, 4);
  g::ImageRow plain(4, 1, g::PelFmt(g::fmt_pel8), s8, 4);
  plain.set_colour_key(0x105);  // the low 8 bits count
  dst.blit(0, 0, plain, nullptr);
  // The pixels holding 5 match the key's low byte and are skipped; the rest are copied.
  EXPECT_EQ(std::vector<int>(d8, d8 + 4), (std::vector<int>{1, 9, 200, 9}));

  std::uint8_t bgr[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  g::ImageRow rgb(4, 1, g::PelFmt(g::fmt_rgb888), bgr, 12);
  std::memset(d8, 9, 4);
  // Neither call throws. The destination keeps every byte.
  dst.blit(0, 0, rgb, nullptr);  // colour into 8-bit: nothing
  EXPECT_EQ(std::vector<int>(d8, d8 + 4), (std::vector<int>{9, 9, 9, 9}));
  std::uint16_t d16[4] = {7, 7, 7, 7};
  // The pitch of 8 bytes holds four 16-bit pixels.
  g::ImageRow pel16(4, 1, g::PelFmt(g::fmt_pel16), d16, 8);
  pel16.blit(0, 0, rgb, nullptr);  // into Pel16: nothing
  EXPECT_EQ(d16[0], 7);

  // Here the Pel formats are the source and rgb is the destination. Each call throws with this
  // message and leaves the first destination byte as it was.
  for (g::PelFmtId id : {g::fmt_pel8, g::fmt_pel16, g::fmt_pel32}) {
    std::uint32_t mem[4] = {};
    // The 16-byte pitch is larger than the one 4-byte pixel needs.
    g::ImageRow pel(1, 1, g::PelFmt(id), mem, 16);
    std::string what;
    try {
      rgb.blit(0, 0, pel, nullptr);
    } catch (const orvik::Exception& e) {
      what = e.what();
    }
    EXPECT_EQ(what, "NOT IMPLEMENTED") << id;
    EXPECT_EQ(bgr[0], 1);
  }
}

TEST(OpAssignStd, IndexedSourceWithKeyAndShortPalette) {
  const std::uint32_t entries[6] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF, 0xFF808080, 0xFF102030};
  g::Palette pal;
  pal.set_entries(entries, 6);
  // Pixel 7 uses index 250, which the palette does not hold.
  std::uint8_t idx[8] = {0, 5, 1, 5, 2, 3, 4, 250};  // 250 is beyond the entries
  g::ImageRow src(8, 1, g::PelFmt(g::fmt_pel8, &pal), idx, 8);
  // Positions 1 and 3 hold the key index 5 and keep 0xBEEF.
  src.set_colour_key(5);
  std::uint16_t out[8];
  std::fill(out, out + 8, 0xBEEF);
  g::ImageRow dst(8, 1, g::PelFmt(g::fmt_rgb565), out, 16);
  dst.blit(0, 0, src, nullptr);
  for (int i = 0; i < 8; ++i) {
    const std::uint16_t want = idx[i] == 5 ? 0xBEEF : static_cast<std::uint16_t>(pal.convert_entry(idx[i], g::fmt_rgb565));
    EXPECT_EQ(out[i], want) << i;
  }
  EXPECT_EQ(out[7], 0);  // an index beyond the palette reads a zero entry
  // With the palette-less 8-bit source above, 0x105 acted as 5. With this palette source it
  // matches nothing, so position 1 is drawn afterwards.
  src.set_colour_key(0x105);  // above 255: never matches an index
  dst.blit(0, 0, src, nullptr);
  EXPECT_EQ(out[1], pal.convert_entry(5, g::fmt_rgb565));
}

TEST(OpAssignStd, RectanglesAreClippedToBothImages) {
  g::ImageRow src, dst;
  src.create(4, 4, g::PelFmt(g::fmt_rgba8888));
  // Pixel i is opaque with i in its low byte. Writing at 4 * i assumes create() packs the rows at
  // 16 bytes.
  for (int i = 0; i < 16; ++i) store(src.bits + 4 * i, 4, 0xFF000000u | i);
  dst.create(3, 3, g::PelFmt(g::fmt_rgba8888));
  std::memset(dst.bits, 0, 36);
  // In {left, top, right, bottom} order: the rectangle starts one column left of the source and
  // ends past its right edge of 4 and its bottom edge of 4.
  const g::Rect reach{-1, 1, 6, 9};  // outside the source on three sides
  dst.blit(-1, 0, src, &reach);      // and outside the destination on the left
  // Destination (x, y) takes source (x, y + 1); source column -1 would land
  // at -2, rows past the source's bottom are not read.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) {
      const int u = x, v = y + 1;
      // With a 3 by 3 destination, every (u, v) lies inside the source, so each pixel gets v * 4 +
      // u. For example, (2, 2) gets 0xFF00000E.
      const std::uint32_t want = (u < 4 && v < 4) ? 0xFF000000u | (v * 4 + u) : 0;
      EXPECT_EQ(dst.pel_at(x, y), want) << x << "," << y;
    }
  dst.blit(100, 100, src, nullptr);  // entirely outside: nothing
  dst.blit(-100, -100, src, nullptr);
  // (0, 0) still holds source pixel (0, 1), which is value 4 from the first blit.
  EXPECT_EQ(dst.pel_at(0, 0), 0xFF000004u);
}

TEST(OpAssignStd, DestinationClipRect) {
  g::ImageRow src, dst;
  src.create(4, 4, g::PelFmt(g::fmt_rgb565));
  src.fill(0x1234, nullptr);
  dst.create(4, 4, g::PelFmt(g::fmt_rgb565));
  dst.fill(0, nullptr);
  // clip_rect is used only with clip_flag set. Its right and bottom are exclusive, so only the
  // middle 2 by 2 pixels take the source colour.
  dst.clip_flag = 1;
  dst.clip_rect = {1, 1, 3, 3};
  dst.blit(0, 0, src, nullptr);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(dst.pel_at(x, y), (x >= 1 && x < 3 && y >= 1 && y < 3) ? 0x1234u : 0u) << x << "," << y;
}

TEST(ImageRow, CloneCopiesThePixels) {
  g::ImageRow row;
  row.create(3, 2, g::PelFmt(g::fmt_rgb888));
  // The 18 bytes fill 3 by 2 Rgb888 pixels and assume a packed pitch of 9.
  for (int i = 0; i < 18; ++i) row.bits[i] = static_cast<std::uint8_t>(i * 7);
  std::unique_ptr<g::Image> copy = row.clone();
  auto* r = dynamic_cast<g::ImageRow*>(copy.get());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->format.id, g::fmt_rgb888);
  EXPECT_EQ(std::vector<std::uint8_t>(r->bits, r->bits + 18), std::vector<std::uint8_t>(row.bits, row.bits + 18));
  EXPECT_EQ(r->key_flag, 0);
  // A keyed row clones whole, key pixels included, and the clone is keyed.
  row.set_colour_key(g::PelTraits<g::Rgb888>::load(row.bits));
  copy = row.clone();
  r = dynamic_cast<g::ImageRow*>(copy.get());
  EXPECT_EQ(std::vector<std::uint8_t>(r->bits, r->bits + 18), std::vector<std::uint8_t>(row.bits, row.bits + 18));
  EXPECT_EQ(r->key_flag, 1);
  EXPECT_EQ(r->key_value, row.key_value);
  // Cloning leaves the original keyed.
  EXPECT_EQ(row.key_flag, 1);
}

// Rows that follow each other without a gap in both images are copied as
// one long row: the same pixels as row by row (padded rows), keyed or not.
TEST(OpAssignStd, GaplessRowsGiveTheSameAsPaddedRows) {
  std::mt19937 rng(77);
  const int ids[] = {g::fmt_rgbx8888, g::fmt_rgba8888, g::fmt_rgb888, g::fmt_rgb565, g::fmt_rgbx5551};
  for (int d : ids)
    for (int s : ids)
      for (bool keyed : {false, true}) {
        SCOPED_TRACE(std::string(model(d).name) + " <- " + model(s).name + (keyed ? " keyed" : ""));
        // These five formats give 25 pairs. Each pair is copied once with packed rows and once
        // with 4 bytes of padding per row.
        const int w = 12, h = 5, db = model(d).bytes, sb = model(s).bytes;
        const std::vector<std::uint8_t> pels = img_test::random_bytes(rng, std::size_t(w) * h * sb);
        const std::vector<std::uint8_t> before = img_test::random_bytes(rng, std::size_t(w) * h * db);
        std::vector<std::vector<std::uint8_t>> results;
        for (int pad : {0, 4}) {
          // With pad 0 both images are gapless; with pad 4 the rows have gaps. The same pixels and
          // the same starting destination are written into both layouts.
          std::vector<std::uint8_t> src(std::size_t(w * sb + pad) * h), dst(std::size_t(w * db + pad) * h);
          for (int y = 0; y < h; ++y) {
            std::memcpy(&src[std::size_t(y) * (w * sb + pad)], &pels[std::size_t(y) * w * sb], std::size_t(w) * sb);
            std::memcpy(&dst[std::size_t(y) * (w * db + pad)], &before[std::size_t(y) * w * db], std::size_t(w) * db);
          }
          g::ImageRow si(w, h, g::PelFmt(static_cast<g::PelFmtId>(s)), src.data(), w * sb + pad);
          g::ImageRow di(w, h, g::PelFmt(static_cast<g::PelFmtId>(d)), dst.data(), w * db + pad);
          // The key is the fourth pixel of the first row, so at least that pixel matches.
          if (keyed) si.set_colour_key(load(&pels[std::size_t(3) * sb], sb));
          di.blit(0, 0, si, nullptr);
          std::vector<std::uint8_t> out;
          // Only the pixel bytes of each row are collected, leaving out the padding, so the two
          // layouts can be compared directly.
          for (int y = 0; y < h; ++y)
            out.insert(out.end(), dst.begin() + std::ptrdiff_t(y) * (w * db + pad),
                       dst.begin() + std::ptrdiff_t(y) * (w * db + pad) + w * db);
          results.push_back(out);
        }
        EXPECT_EQ(results[0], results[1]);
      }
}
