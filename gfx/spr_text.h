// The text sprite sprDfStrCTy: one line of printf-formatted text in one of
// its fonts, aligned left, centred or right on the sprite's position.
//
//   sprDfStrCTy score;
//   score.AddFont("DATA/digits");     // font 0, from the font cache
//   set.Add(&score);
//   score.SetAlign(sprALIGN_RIGHT);
//   score.Printf("%d", points);       // marks the old and the new area
//   score.Show();
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/font.h"
#include "gfx/spr.h"

enum : int32_t { sprALIGN_LEFT = 0, sprALIGN_CENTER = 1, sprALIGN_RIGHT = 2 };

class sprDfStrCTy : public sprCTy {
 public:
  int32_t align = sprALIGN_CENTER;
  int32_t fontCount = 0;
  int32_t curFont = 0;              // index of the font used
  int32_t width = 0, height = 0;    // area of the text, from the last Measure
  int32_t xOffset = 0, yOffset = 0; // subtracted from the position: the area's corner
  char* text = nullptr;             // owned, or null
  std::vector<fontDataFile*> fonts;     // one cache reference each (null: not loaded)
  std::vector<std::string> fontNames;   // the names the fonts were added with

  sprDfStrCTy() = default;
  // Releases every font and frees the text.
  ~sprDfStrCTy() override;

  // Draws the text at (-x offset, -y offset) of the sprite.
  void Draw() override;
  // {x - x offset, y - y offset, width, height}.
  imgRect GetRect() override;

  // Adds the font of the name (fontGet) and returns its index; the current
  // font stays.
  int AddFont(const char* fileName);
  // Marks, stores, measures, marks.
  void SetAlign(int32_t alignment);
  // Marks, formats into 256 characters, measures, marks.
  void Printf(const char* format, ...);
  // Width, height and x offset from the text and the current font; without
  // text or font the width becomes 0 and nothing else changes.
  void Measure();
  // Draws the text's part under the source rectangle with its top left at
  // `position` of the sprite, in dm_ALPHA.
  void DrawString(const fontDataFile* font, const char* str, int32_t px, int32_t py);
};
