// Worked examples of the alpha-run pixel steps, one row per case: a single
// pel of a hand-made run list drawn by the selected kernel onto a single
// target pel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blit/alpha_draw.h"
#include "blit/blit.h"
#include "gfx/image_fixtures.h"

namespace {

// An imgAlpha over run, alpha and colour arrays owned by the test.
struct RawAlpha {
  // Points into the vectors below: the constructor aims runs, alphas and colors at their storage,
  // so the vectors must not be resized after construction.
  imgAlpha img;
  std::vector<uint16_t> runs;
  std::vector<uint8_t> alphas, colors;

  // colorCount counts colour pels, not bytes, by dividing the byte count by
  // alphaColorBytes(colorKind). The cases each pass one colour pel's bytes.
  RawAlpha(int w, int h, int colorKind, int premul, std::vector<uint16_t> r, std::vector<uint8_t> a,
           std::vector<uint8_t> c)
      : runs(std::move(r)), alphas(std::move(a)), colors(std::move(c)) {
    img.SetSize(w, h, nullptr);
    img.colorKind = colorKind;
    img.premultiplied = premul;
    img.runs = runs.data(), img.runCount = int(runs.size());
    img.alphas = alphas.data(), img.alphaCount = int(alphas.size());
    img.colors = colors.data(), img.colorCount = int(colors.size() / alphaColorBytes(colorKind));
  }
  // Members are destroyed after this body, the vectors before img. Clearing the pointers first
  // leaves img holding no pointer into storage it does not own.
  ~RawAlpha() { img.runs = nullptr, img.alphas = nullptr, img.colors = nullptr; }
};

// One worked case: a 1×1 image holding one run of one pel, drawn onto a 1×1 target of kind target.
struct Case {
  const char* what;
  int target;    // pel kind
  int colorKind;
  int mode;
  int premul;
  int cls;       // 1 translucent, 2 opaque
  std::vector<uint8_t> color;
  // Read only for cls 1, the only class given an alpha byte. In a premultiplied image the alpha
  // used is 255 - t, so t 255 means alpha 0.
  int t;         // stored alpha byte
  // The factor placed in imgDrawPrm.k; the model's AlphaK rules are the ones that read it.
  int k;
  // The target bytes as a value, low byte first; only BytesPerPel bytes are seeded and compared.
  uint32_t before, after;
};

constexpr int T24 = pel_FMT_R8G8B8, T32 = pel_FMT_X8R8G8B8, T32A = pel_FMT_A8R8G8B8, T565 = pel_FMT_R5G6B5,
              T555 = pel_FMT_X1R5G5B5, T1555 = pel_FMT_A1R5G5B5;
// Drawing modes put into imgDrawPrm.mode, one per row.
constexpr int C = dm_COPY, ADD = dm_ADD, AL = dm_ALPHA, AK = dm_ALPHA_K;

// For alpha 128 of 200 over 100: (200 * 128 + 100 * 127) >> 8 = 38300 >> 8 = 149. For a
// premultiplied copy of 78 at t 155 the alpha is 255 - 155 = 100, and (78 * 256) / 100 = 199. For
// alpha 128 over an A8R8G8B8 alpha of 255, byte 3 becomes 128 + ((255 * 127) >> 8) = 128 + 126 =
// 254.
const Case kCases[] = {
    // R8G8B8
    {"alpha 128 of 255 over 255 gives 254", T24, 1, AL, 0, 1, {255, 255, 255}, 128, 0, 0xFFFFFF, 0xFEFEFE},
    {"alpha 128 of 200 over 100 gives 149", T24, 1, AL, 0, 1, {200, 200, 200}, 128, 0, 0x646464, 0x959595},
    {"alphaK a 200 k 128 white over black", T24, 1, AK, 0, 1, {255, 255, 255}, 200, 128, 0, 0x636363},
    {"alphaK k 0 lowers an opaque pel's target", T24, 1, AK, 0, 2, {9, 9, 9}, 0, 0, 0x013264, 0x003163},
    {"alphaK k 0 lowers a translucent pel's target", T24, 1, AK, 0, 1, {9, 9, 9}, 90, 0, 0x013264, 0x003163},
    {"copy ignores a translucent pel's alpha", T24, 1, C, 0, 1, {1, 2, 3}, 5, 0, 0xFFFFFF, 0x030201},
    {"add saturates and ignores the alpha", T24, 1, ADD, 0, 1, {200, 10, 0}, 3, 0, 0x646464, 0x646EFF},
    {"premultiplied copy 78 at alpha 100 gives 199", T24, 1, C, 1, 1, {78, 78, 78}, 155, 0, 0, 0xC7C7C7},
    {"565 white widens with low bits 0", T24, 4, C, 0, 2, {0xFF, 0xFF}, 0, 0, 0, 0xF8FCF8},
    {"premultiplied 565 red field 9 at alpha 100", T24, 4, C, 1, 1, {0x00, 0x48}, 155, 0, 0, 0xB80000},
    // X8R8G8B8
    {"copy of a translucent pel sets byte 3", T32, 1, C, 0, 1, {1, 2, 3}, 100, 0, 0, 0xFF030201},
    {"555 bit 15 is not read", T32, 5, C, 0, 2, {0xFF, 0xFF}, 0, 0, 0, 0xFFF8F8F8},
    {"alpha 254 white over white keeps byte 3", T32, 1, AL, 0, 1, {255, 255, 255}, 254, 0, 0x12FFFFFF, 0x12FEFEFE},
    {"opaque alpha writes colour and 255", T32, 2, AL, 0, 2, {1, 2, 3, 7}, 0, 0, 0x00ABCDEF, 0xFF030201},
    {"premultiplied alpha t 127 q 64 over 200", T32, 1, AL, 1, 1, {64, 64, 64}, 127, 0, 0x00C8C8C8, 0x00A3A3A3},
    {"premultiplied copy t 127 q 64", T32, 1, C, 1, 1, {64, 64, 64}, 127, 0, 0, 0xFF808080},
    {"premultiplied copy 565 red field 8", T32, 4, C, 1, 1, {0x00, 0x40}, 127, 0, 0, 0xFF800000},
    {"add keeps byte 3", T32, 1, ADD, 0, 2, {10, 10, 10}, 0, 0, 0x33101010, 0x331A1A1A},
    {"alphaK k 128 a 200", T32, 1, AK, 0, 1, {255, 255, 255}, 200, 128, 0x44000000, 0x44636363},
    // A8R8G8B8
    {"copy of a translucent pel stores its alpha", T32A, 1, C, 0, 1, {1, 2, 3}, 100, 0, 0, 0x64030201},
    {"byte 3 of a 4-byte colour never reaches", T32A, 2, C, 0, 2, {1, 2, 3, 77}, 0, 0, 0, 0xFF030201},
    {"premultiplied copy stores alpha 128", T32A, 1, C, 1, 1, {64, 64, 64}, 127, 0, 0, 0x80808080},
    {"premultiplied copy 565 red 8", T32A, 4, C, 1, 1, {0x00, 0x40}, 127, 0, 0, 0x80800000},
    {"alpha 128 over alpha 0", T32A, 1, AL, 0, 1, {200, 200, 200}, 128, 0, 0x00646464, 0x80959595},
    {"alpha 128 over alpha 255", T32A, 1, AL, 0, 1, {200, 200, 200}, 128, 0, 0xFF646464, 0xFE959595},
    {"alpha 254 white over white", T32A, 1, AL, 0, 1, {255, 255, 255}, 254, 0, 0xFFFFFFFF, 0xFEFEFEFE},
    {"premultiplied alpha over 200", T32A, 1, AL, 1, 1, {64, 64, 64}, 127, 0, 0xC8C8C8C8, 0xE3A3A3A3},
    {"add raises byte 3 by the alpha", T32A, 1, ADD, 0, 1, {0, 0, 0}, 100, 0, 0x32101010, 0x96101010},
    {"add saturates byte 3", T32A, 1, ADD, 0, 1, {0, 0, 0}, 100, 0, 0xC8101010, 0xFF101010},
    {"opaque add keeps byte 3", T32A, 1, ADD, 0, 2, {5, 5, 5}, 0, 0, 0x32101010, 0x32151515},
    {"premultiplied add over 100", T32A, 1, ADD, 1, 1, {64, 64, 64}, 127, 0, 0x64646464, 0xE4E4E4E4},
    {"alphaK k 128 a 200 over alpha 0", T32A, 1, AK, 0, 1, {255, 255, 255}, 200, 128, 0, 0x64636363},
    {"alphaK k 128 a 200 over alpha 255", T32A, 1, AK, 0, 1, {255, 255, 255}, 200, 128, 0xFF000000, 0xFE636363},
    {"premultiplied alphaK t 55 q 200", T32A, 1, AK, 1, 1, {200, 200, 200}, 55, 128, 0, 0x64646464},
    {"alphaK k 0 translucent lowers byte 3", T32A, 1, AK, 0, 1, {9, 9, 9}, 90, 0, 0x4D013264, 0x4C003163},
    {"alphaK k 0 opaque keeps byte 3", T32A, 1, AK, 0, 2, {9, 9, 9}, 0, 0, 0x4D013264, 0x4D003163},
    {"alphaK k 128 opaque white over black", T32A, 1, AK, 0, 2, {255, 255, 255}, 0, 128, 0x09000000, 0x097F7F7F},
    // R5G6B5
    {"alpha 128 of 565 white over white", T565, 4, AL, 0, 1, {0xFF, 0xFF}, 128, 0, 0xFFFF, 0xF7DE},
    {"copy of a 3-byte colour narrows", T565, 1, C, 0, 2, {0x12, 0x34, 0x56}, 0, 0, 0, 0x51A2},
    {"555 0x7FFF widens green", T565, 5, C, 0, 2, {0xFF, 0x7F}, 0, 0, 0, 0xFFDF},
    {"555 0xFFFF as 0x7FFF", T565, 5, C, 0, 2, {0xFF, 0xFF}, 0, 0, 0, 0xFFDF},
    {"copy of a translucent 565 word", T565, 4, C, 0, 1, {0x34, 0x12}, 10, 0, 0xFFFF, 0x1234},
    {"add saturates red and green", T565, 1, ADD, 0, 2, {0, 100, 120}, 0, 0, 0xA500, 0xFFE0},
    {"alphaK k 0 opaque over white", T565, 1, AK, 0, 2, {1, 2, 3}, 0, 0, 0xFFFF, 0xF7DE},
    {"alphaK k 0 translucent over white", T565, 1, AK, 0, 1, {1, 2, 3}, 99, 0, 0xFFFF, 0xF7DE},
    {"alphaK a 200 k 128 red 31 over 0", T565, 1, AK, 0, 1, {0, 0, 255}, 200, 128, 0, 0x6000},
    {"premultiplied alpha red 9 over 31", T565, 1, AL, 1, 1, {0, 0, 78}, 155, 0, 0xF800, 0xD800},
    {"premultiplied copy red 78 at alpha 100", T565, 1, C, 1, 1, {0, 0, 78}, 155, 0, 0, 0xC000},
    {"premultiplied copy 565 red field 9", T565, 4, C, 1, 1, {0x00, 0x48}, 155, 0, 0, 0xB800},
    // X1R5G5B5
    {"alpha 128 of 555 white keeps bit 15", T555, 5, AL, 0, 1, {0xFF, 0x7F}, 128, 0, 0xFFFF, 0xFBDE},
    {"copy of a 3-byte colour keeps bit 15", T555, 1, C, 0, 2, {0x12, 0x34, 0x56}, 0, 0, 0x8000, 0xA8C2},
    {"copy of 565 white keeps bit 15 clear", T555, 4, C, 0, 2, {0xFF, 0xFF}, 0, 0, 0x0000, 0x7FFF},
    {"copy of 565 white keeps bit 15 set", T555, 4, C, 0, 1, {0xFF, 0xFF}, 3, 0, 0x8000, 0xFFFF},
    {"copy of a 555 word replaces bit 15", T555, 5, C, 0, 2, {0x21, 0x04}, 0, 0, 0x8000, 0x0421},
    {"translucent copy of a 555 word too", T555, 5, C, 0, 1, {0x21, 0x04}, 50, 0, 0x8000, 0x0421},
    {"opaque alpha of a 555 word", T555, 5, AL, 0, 2, {0x21, 0x84}, 0, 0, 0x0000, 0x8421},
    {"translucent alpha keeps bit 15", T555, 5, AL, 0, 1, {0xFF, 0x7F}, 128, 0, 0x8000, 0xBDEF},
    {"add keeps bit 15", T555, 5, ADD, 0, 2, {0x21, 0x04}, 0, 0, 0x8000, 0x8421},
    {"add saturates red 20", T555, 1, ADD, 0, 2, {0, 0, 120}, 0, 0, 20 << 10, 31 << 10},
    {"add red 10", T555, 1, ADD, 0, 2, {0, 0, 120}, 0, 0, 10 << 10, 25 << 10},
    {"alphaK k 0 over white", T555, 1, AK, 0, 1, {1, 2, 3}, 200, 0, 0xFFFF, 0xFBDE},
    {"alphaK a 200 k 128 red 31 over 0", T555, 1, AK, 0, 1, {0, 0, 255}, 200, 128, 0, 0x3000},
    {"premultiplied alpha red 9 over 31", T555, 1, AL, 1, 1, {0, 0, 78}, 155, 0, 0x7C00, 0x6C00},
    {"premultiplied copy red 78 at alpha 100", T555, 1, C, 1, 1, {0, 0, 78}, 155, 0, 0, 0x6000},
    {"premultiplied copy 555 red field 9", T555, 5, C, 1, 1, {0x00, 0x24}, 155, 0, 0, 0x5C00},
    {"premultiplied copy keeps bit 15", T555, 5, C, 1, 1, {0x00, 0x24}, 155, 0, 0x8000, 0xDC00},
    // A1R5G5B5
    {"copy alpha 127 clears bit 15", T1555, 1, C, 0, 1, {255, 255, 255}, 127, 0, 0xFFFF, 0x7FFF},
    {"copy alpha 128 sets bit 15", T1555, 1, C, 0, 1, {255, 255, 255}, 128, 0, 0x0000, 0xFFFF},
    {"copy of an opaque pel", T1555, 1, C, 0, 2, {0, 128, 255}, 0, 0, 0, 0xFE00},
    {"copy of a translucent pel of alpha 100", T1555, 1, C, 0, 1, {0, 128, 255}, 100, 0, 0x8000, 0x7E00},
    {"copy of a 4-byte colour", T1555, 2, C, 0, 2, {0, 255, 128, 3}, 0, 0, 0, 0x83E0 | (16 << 10)},
    {"copy of a 555 word sets bit 15", T1555, 5, C, 0, 2, {0x21, 0x04}, 0, 0, 0, 0x8421},
    {"alpha 128 over 0 sets bit 15", T1555, 1, AL, 0, 1, {255, 255, 255}, 128, 0, 0x0000, 0xBDEF},
    {"alpha 128 over 31", T1555, 1, AL, 0, 1, {255, 255, 255}, 128, 0, 0x7FFF, 0xFBDE},
    {"alpha 100 keeps a set bit 15", T1555, 1, AL, 0, 1, {0, 0, 0}, 100, 0, 0x8000, 0x8000},
    {"alpha 100 keeps a clear bit 15", T1555, 1, AL, 0, 1, {0, 0, 0}, 100, 0, 0x0000, 0x0000},
    {"premultiplied alpha red 9 over 31", T1555, 1, AL, 1, 1, {0, 0, 78}, 155, 0, 0x7C00, 0x6C00},
    {"alphaK k 0 opaque keeps bit 15", T1555, 1, AK, 0, 2, {0, 0, 0}, 0, 0, 0xFFFF, 0xFBDE},
    {"alphaK k 0 translucent keeps bit 15", T1555, 1, AK, 0, 1, {0, 0, 0}, 200, 0, 0x7FFF, 0x7BDE},
    {"alphaK a 200 k 128 keeps bit 15", T1555, 1, AK, 0, 1, {0, 0, 0}, 200, 128, 0x0000, 0x0000},
    {"alphaK a 200 k 256 sets bit 15", T1555, 1, AK, 0, 1, {0, 0, 0}, 200, 256, 0x0000, 0x8000},
    {"add of opaque black changes nothing", T1555, 1, ADD, 0, 2, {0, 0, 0}, 0, 0, 0x1234, 0x1234},
    {"add green 128 over field 16", T1555, 1, ADD, 0, 2, {0, 128, 0}, 0, 0, 16 << 5, 31 << 5},
    {"add alpha 127 keeps bit 15 clear", T1555, 1, ADD, 0, 1, {0, 0, 0}, 127, 0, 0x0000, 0x0000},
    {"add alpha 128 sets bit 15", T1555, 1, ADD, 0, 1, {0, 0, 0}, 128, 0, 0x0000, 0x8000},
    {"add keeps a set bit 15", T1555, 1, ADD, 0, 1, {0, 0, 0}, 1, 0, 0x8000, 0x8000},
    {"premultiplied copy red 78 at alpha 100", T1555, 1, C, 1, 1, {0, 0, 78}, 155, 0, 0x8000, 0x6000},
    {"premultiplied copy 565 red field 9", T1555, 4, C, 1, 1, {0x00, 0x48}, 155, 0, 0, 0x5C00},
    {"565 green 63 becomes 31", T1555, 4, C, 0, 2, {0xE0, 0x07}, 0, 0, 0, 0x83E0},
    {"565 green 1 becomes 0", T1555, 4, C, 0, 2, {0x20, 0x00}, 0, 0, 0, 0x8000},
    // Mends: a premultiplied pel of alpha 0 is transparent; an opaque pel at
    // k = 256 gives its colour.
    {"premultiplied alpha 0 leaves the target", T24, 1, C, 1, 1, {9, 9, 9}, 255, 0, 0x123456, 0x123456},
    {"premultiplied alpha 0 on 16 bits", T565, 4, ADD, 1, 1, {9, 9}, 255, 0, 0x1234, 0x1234},
    {"k 256 gives black over white", T24, 1, AK, 0, 2, {0, 0, 0}, 0, 256, 0xFFFFFF, 0},
    {"k 256 gives the colour on 32 bits", T32A, 1, AK, 0, 2, {10, 20, 30}, 0, 256, 0x77FFFFFF, 0x771E140A},
    {"k 256 gives black on R5G6B5", T565, 1, AK, 0, 2, {0, 0, 0}, 0, 256, 0xFFFF, 0},
    {"k 256 keeps bit 15 on X1R5G5B5", T555, 5, AK, 0, 2, {0x21, 0x04}, 0, 256, 0xFFFF, 0x8421},
};

// Rebuilds the first bytes bytes low byte first, the inverse of the seeding loop. A 2- or 3-byte
// target therefore compares against after with its upper bits zero.
uint32_t Load(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint32_t(p[i]) << (8 * i);
  return v;
}

TEST(AlphaRules, WorkedExamples) {
  blitInstall();
  for (const Case& c : kCases) {
    // Labels any failure inside this iteration with the case text.
    SCOPED_TRACE(c.what);
    // One run word: length 1 above alphaRUN_SHIFT, with the class in the low bits. The reference
    // decoder reads the class as run & 3, so only cls 1 or 2 draws a pel.
    const uint16_t run = uint16_t(1 << alphaRUN_SHIFT | c.cls);
    // Only a translucent pel consumes an alpha byte, so an opaque case gets an empty alpha array;
    // both classes consume one colour pel.
    RawAlpha img(1, 1, c.colorKind, c.premul, {run}, c.cls == 1 ? std::vector<uint8_t>{uint8_t(c.t)} : std::vector<uint8_t>{},
                 c.color);
    MemImage target(1, 1, c.target);
    // BytesPerPel sets how many bytes are seeded here and compared afterwards.
    const int bytes = target.BytesPerPel();
    // Seeds the pel from before, low byte first.
    for (int i = 0; i < bytes; ++i) target.pels[i] = uint8_t(c.before >> (8 * i));
    imgDrawPrm prm;
    prm.mode = c.mode;
    prm.k = c.k;
    // The whole 1×1 image, drawn at (0, 0) so it lands on the single target pel.
    const imgRect rect = {0, 0, 1, 1};
    img.img.DrawEx(&target, 0, 0, &rect, &prm);
    // On failure, prints the loaded value in hex beside the expected one.
    EXPECT_EQ(Load(target.pels.data(), bytes), c.after) << std::hex << "got 0x" << Load(target.pels.data(), bytes);
  }
}

}  // namespace
