// The game's pictures: background, cells, buttons, cursor, result banners
// and the rules page, all painted procedurally.
#pragma once
#include <string_view>

#include "tools/datagen/digit_font.h"
#include "tools/datagen/layout.h"
#include "tools/datagen/raster.h"

namespace datagen {

// Colours of the cells and colour buttons, 1 to 7.
Rgb cellColour(int colour);
// Colour of the board well behind the cells and of the number displays.
Rgb wellColour();
Rgb displayColour();

// 800 x 600: gradient sky, title, a board panel with a flat well under the
// cells, a side panel with the labelled number displays.
Picture24 makeBackground(const Layout& layout, const DigitFont& digits);

// Keyed cell pictures of the cell size: colours 1..7, and 0 for a hole.
Picture24 makeCell(int colour, int w, int h);

// Opaque buttons painted over their part of the (decoded) background.
using Backdrop = std::function<Rgb(int x, int y)>;
Picture24 makeColourButton(int colour, bool pressed, const Backdrop& backdrop);
Picture24 makePushButton(std::string_view label, Rgb accent, bool pressed, int w, int h,
                         const Backdrop& backdrop);

// Keyed pictures.
Picture24 makeCursor();
Picture24 makeBanner(bool won);
Picture24 makeRules(const Box& closeButtonInPage);

// The lines of the rules page (each fits the page at the text scale).
const std::vector<std::string_view>& rulesLines();
constexpr int kRulesTextScale = 2;
constexpr int kRulesMargin = 24;

}  // namespace datagen
