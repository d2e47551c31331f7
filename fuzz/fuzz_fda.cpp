// Fuzz target: font data files in memory against a small valid glyph
// sheet: parsing, the checks of the glyph records, repacking (plain or
// alpha-run sheet), then measuring and drawing every character.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "blit/blit.h"
#include "gfx/font.h"
#include "gfx/img_row.h"
#include "platform/msgbox.h"

namespace {

// A 20 x 8 R8G8B8 sheet with a few coloured boxes on a magenta key.
imgRowCTy& Sheet() {
  static imgRowCTy* sheet = [] {
    auto* img = new imgRowCTy();
    const imgPelFmt fmt(pel_FMT_R8G8B8);
    img->SetSize(20, 8, &fmt);
    img->Lock(nullptr, img_LOCK_RW);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 20; ++x) {
        uint8_t* p = img->data + (size_t(y) * img->pitch + x) * 3;
        const bool glyph = (x % 5) != 0 && y < 6;
        p[0] = glyph ? uint8_t(x * 11) : 255;
        p[1] = glyph ? uint8_t(y * 29) : 0;
        p[2] = glyph ? 40 : 255;
      }
    img->Unlock();
    return img;
  }();
  return *sheet;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::set_headless(true);
  plat::script_answers(std::vector<int>(16, plat::IDIGNORE));
  blitInstall();
  const int alphaSheet = size >= size_t(fontFILE_SIZE) ? data[fontFILE_SIZE - 1] & 1 : 0;
  fontDataFile* font = fontFromData(data, size, &Sheet(), alphaSheet, "fuzz");
  if (font) {
    char text[257];
    for (int i = 0; i < 256; ++i) text[i] = char(i == 0 ? 1 : i);
    text[256] = 0;
    volatile int width = fontTextWidth(font, text);
    (void)width;
    imgRowCTy target;
    const imgPelFmt fmt(pel_FMT_X8R8G8B8);
    target.SetSize(64, 16, &fmt);
    imgDrawPrm prm;
    prm.mode = dm_ALPHA;
    const imgRect clips[] = {{0, 0, 64, 16}, {7, 1, 30, 4}, {-5, -5, 1000, 1000}};
    for (const imgRect& clip : clips) fontDrawString(font, text + 32, 0, 0, &clip, &target, &prm);
    fontFree(font);
  }
  plat::script_answers({});
  plat::take_shown_boxes();
  return 0;
}
