// Making the data files and the screen mock-up.
#include "tools/datagen/data_set.h"

#include <stdexcept>

#include "tools/datagen/board_file.h"
#include "tools/datagen/digit_font.h"
#include "tools/datagen/image_files.h"
#include "tools/datagen/music.h"
#include "tools/datagen/pictures.h"
#include "tools/datagen/sounds.h"

namespace datagen {

namespace {

// Unknown names fall through to the close button's accent.
Rgb accentOf(const std::string& name) {
  if (name == "but_new") return rgb(40, 160, 120);
  if (name == "but_help") return rgb(70, 104, 206);
  if (name == "but_exit") return rgb(196, 70, 86);
  return rgb(110, 96, 190);  // but_close
}

Backdrop crop(const Picture24& bkg, int x0, int y0) {
  // The backdrop holds bkg by reference, so the picture must outlive the returned function. Reads
  // outside the picture repeat the nearest edge pel.
  return [&bkg, x0, y0](int x, int y) {
    int px = std::clamp(x0 + x, 0, bkg.w - 1), py = std::clamp(y0 + y, 0, bkg.h - 1);
    return bkg.at(px, py);
  };
}

// Draws a picture onto the mock-up; keyed pictures leave key pels out.
void paste(Picture24& screen, const Picture24& p, int x0, int y0, bool keyed) {
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      int sx = x0 + x, sy = y0 + y;
      // Clipping is done pel by pel, so a picture may hang over any screen edge.
      if (sx < 0 || sy < 0 || sx >= screen.w || sy >= screen.h) continue;
      const uint8_t* s = &p.bgr[(static_cast<size_t>(y) * p.w + x) * 3];
      // When keyed, the key is the picture's own pel (0,0), and every pel equal to it is left out.
      if (keyed && s[0] == p.bgr[0] && s[1] == p.bgr[1] && s[2] == p.bgr[2]) continue;
      uint8_t* d = &screen.bgr[(static_cast<size_t>(sy) * screen.w + sx) * 3];
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
    }
}

void pasteText(Picture24& screen, const DigitFont& font, const Picture24& sheet, const std::string& text,
               int centreX, int y) {
  // Centres the text: if the width is 62 and spacing is 0, centreX 400 starts drawing at 369.
  int x = centreX - (fontTextWidth(font, text) + font.spacing) / 2;
  for (char c : text) {
    const GlyphBox& g = font.glyphs[static_cast<unsigned char>(c)];
    if (c != ' ') {
      // One column wider than the box, because gx runs to g.w inclusive. This matches the advance
      // of width + 1.
      Picture24 glyph{g.w + 1, g.h, {}};
      glyph.bgr.resize(static_cast<size_t>(glyph.w) * glyph.h * 3);
      for (int gy = 0; gy < g.h; ++gy)
        for (int gx = 0; gx <= g.w; ++gx) glyph.set(gx, gy, sheet.at(g.x + gx, g.y + gy));
      // Key of the sheet: its pel (0, 0).
      for (int gy = 0; gy < g.h; ++gy)
        for (int gx = 0; gx <= g.w; ++gx) {
          const uint8_t* s = &glyph.bgr[(static_cast<size_t>(gy) * glyph.w + gx) * 3];
          // The key is the sheet's pel (0,0), not the glyph's, since a glyph may start on an inked
          // pel.
          if (s[0] == sheet.bgr[0] && s[1] == sheet.bgr[1] && s[2] == sheet.bgr[2]) continue;
          screen.set(x + gx, y + gy, glyph.at(gx, gy));
        }
    }
    // A space advances by spaceWidth and draws nothing.
    x += (c == ' ' ? font.spaceWidth : g.w + 1) + font.spacing;
  }
}

}  // namespace

const std::vector<PushButtonSpec>& pushButtons() {
  // Built once on the first call. The reference returned stays valid for the whole run.
  static const std::vector<PushButtonSpec> specs = {
      {"but_new", "NEW GAME", kPushW, kPushH},
      {"but_help", "RULES", kPushW, kPushH},
      {"but_exit", "EXIT", kPushW, kPushH},
      {"but_close", "CLOSE", kCloseW, kCloseH},
  };
  return specs;
}

DataSet makeDataSet(const std::string& templateText) {
  // makeLayout and every later position lookup throw std::runtime_error on a missing or
  // non-numeric key. Main catches it and reports it.
  const Layout layout = makeLayout(templateText);
  DataSet out;
  auto& files = out.files;

  const DigitFont digits = makeDigitFont(displayColour());
  files["big-digits.fda"] = encodeFontData(digits);
  files["big-digits.fnt"] = encodeBmp(digits.sheet);

  // The background, and the same picture as the game will decode it, so
  // that the opaque buttons match what lies around them.
  const Picture24 painted = makeBackground(layout, digits);
  files["bkg.jpg"] = encodeJpeg(painted, 90);
  // Buttons are cut from the decoded JPEG, not the painted picture, so their opaque edges carry
  // the same compression changes as the background around them.
  const std::optional<Picture24> decoded = decodeJpeg(files["bkg.jpg"]);
  if (!decoded) throw std::runtime_error("the background does not decode");
  const Picture24& bkg = *decoded;

  // Cells 0 to 7 are written; value 0 is the picture the mock-up pastes for holes.
  for (int c = 0; c <= 7; ++c)
    files["color" + std::to_string(c) + ".bmp"] = encodeBmp(makeCell(c, layout.cellW, layout.cellH));

  std::map<std::string, std::pair<Picture24, Picture24>> buttons;
  // Each colour button is made with the flag both false and true over its own patch of background.
  // These become the "0" and "1" files below.
  for (int c = 1; c <= 7; ++c) {
    const std::string name = "but_color" + std::to_string(c);
    const Backdrop back = crop(bkg, layout.x(name), layout.y(name));
    buttons[name] = {makeColourButton(c, false, back), makeColourButton(c, true, back)};
  }
  const Picture24 banner[2] = {makeBanner(false), makeBanner(true)};
  const Box rulesBox = layout.at("rules", kRulesW, kRulesH);
  const Box closeBox = layout.at("but_close", kCloseW, kCloseH);
  // The rules page gets the close button's box relative to its own corner. The close button is
  // then cut from that same offset on the page.
  const Picture24 rules = makeRules({closeBox.x - rulesBox.x, closeBox.y - rulesBox.y, closeBox.w, closeBox.h});
  for (const PushButtonSpec& b : pushButtons()) {
    const bool onRules = std::string(b.name) == "but_close";
    // The close button lies on the rules page, the others on the background.
    Backdrop back = onRules ? crop(rules, closeBox.x - rulesBox.x, closeBox.y - rulesBox.y)
                            : crop(bkg, layout.x(b.name), layout.y(b.name));
    buttons[b.name] = {makePushButton(b.label, accentOf(b.name), false, b.w, b.h, back),
                       makePushButton(b.label, accentOf(b.name), true, b.w, b.h, back)};
  }
  // The first picture of each pair goes to name0.bmp and the second to name1.bmp.
  for (const auto& [name, pair] : buttons) {
    files[name + "0.bmp"] = encodeBmp(pair.first);
    files[name + "1.bmp"] = encodeBmp(pair.second);
  }

  const Picture24 cursor = makeCursor();
  files["cursor.bmp"] = encodeBmp(cursor);
  files["game_over.bmp"] = encodeBmp(banner[0]);
  files["game_win.bmp"] = encodeBmp(banner[1]);
  files["rules.bmp"] = encodeBmp(rules);

  files["click.wav"] = encodeWav(synthClick());
  files["start.wav"] = encodeWav(synthStart());
  files["gameover.wav"] = encodeWav(synthGameOver());
  files["gamewin.wav"] = encodeWav(synthGameWin());
  files["music.mid"] = composeMusic();

  const std::string board = boardText(layout.board);
  files["board.txt"] = Bytes(board.begin(), board.end());

  // The mock-up: background, a board dealt at random, the buttons (colour
  // 1 current), the displays, and the cursor over the board.
  Picture24& m = out.mockups["play"];
  m = bkg;
  const Box boardBox = layout.boardBox();
  // A fixed seed gives the same mock-up on every run.
  Rng deal(2024);
  for (int y = 0; y < layout.board.h; ++y)
    for (int x = 0; x < layout.board.w; ++x) {
      // Holes show cell 0. Cell (0,0) is fixed at colour 1, matching colour button 1, which is
      // shown in its second state below.
      const int value = layout.board.at(x, y) == 0 ? 0 : (x + y == 0 ? 1 : 1 + deal.below(layout.colours));
      paste(m, makeCell(value, layout.cellW, layout.cellH), boardBox.x + x * layout.cellW,
            boardBox.y + y * layout.cellH, true);
    }
  for (const auto& [name, pair] : buttons) {
    // The close button belongs to the rules view, which pastes it separately.
    if (name == "but_close") continue;
    paste(m, name == "but_color1" ? pair.second : pair.first, layout.x(name), layout.y(name), false);
  }
  // The score display shows the template's start value, and the high score display shows "7".
  pasteText(m, digits, digits.sheet, std::to_string(layout.cfg.integer("start_n_punktes")), layout.x("score"),
            layout.y("score"));
  pasteText(m, digits, digits.sheet, "7", layout.x("highscore"), layout.y("highscore"));
  // The copies are taken before the cursor is pasted, so only the play mock-up shows it.
  Picture24 won = m, open = m;
  paste(m, cursor, boardBox.x + boardBox.w / 2 - 1, boardBox.y + boardBox.h / 3 - 1, true);
  paste(won, banner[1], layout.x("game_win"), layout.y("game_win"), true);
  paste(open, rules, rulesBox.x, rulesBox.y, true);
  // Pasted unkeyed, since the button was already drawn over its patch of the rules page.
  paste(open, buttons["but_close"].first, closeBox.x, closeBox.y, false);
  out.mockups["won"] = won;
  out.mockups["rules"] = open;
  return out;
}

}  // namespace datagen
