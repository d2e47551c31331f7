// Where the game puts things, as the configuration template says, and the
// sizes of the generated pictures: the background is painted to match.
#pragma once
#include <string>

#include "tools/datagen/board_file.h"
#include "tools/datagen/config_text.h"
#include "tools/datagen/digit_font.h"

namespace datagen {

struct Box {
  int x = 0, y = 0, w = 0, h = 0;
  int right() const { return x + w; }
  int bottom() const { return y + h; }
  Box grown(int by) const { return {x - by, y - by, w + 2 * by, h + 2 * by}; }
  bool overlaps(const Box& o) const {
    return x < o.right() && o.x < right() && y < o.bottom() && o.y < bottom();
  }
  bool contains(const Box& o) const {
    return o.x >= x && o.y >= y && o.right() <= right() && o.bottom() <= bottom();
  }
};

// Sizes of the generated pictures.
constexpr int kPushW = 200, kPushH = 40;
constexpr int kColourButton = 50;
constexpr int kCloseW = 160, kCloseH = 40;
constexpr int kBannerW = 380, kBannerH = 130;
constexpr int kRulesW = 560, kRulesH = 440;
constexpr int kCursorW = 20, kCursorH = 28;
constexpr int kScreenW = 800, kScreenH = 600;
// The widest number a display is laid out for.
constexpr const char* kWidestNumber = "888";

struct Layout {
  ConfigText cfg;
  BoardShape board;
  int cellW = 30, cellH = 30;
  int colours = 7;

  // The position read from name_x, name_y.
  int x(const std::string& name) const { return cfg.integer(name + "_x"); }
  int y(const std::string& name) const { return cfg.integer(name + "_y"); }
  Box boardBox() const;
  // Area a number display covers with the widest number, centred on its
  // position as the text sprite centres it.
  Box displayBox(const std::string& name, const DigitFont& font) const;
  Box at(const std::string& name, int w, int h) const { return {x(name), y(name), w, h}; }
};

Layout makeLayout(const std::string& templateText);

}  // namespace datagen
