// Support of the game's tests: a temporary working folder with DATA/, an
// application object with its configuration, recorded sound calls, a
// clock for the frame hook, picture and font files, mouse input, and a
// reset of the game's process-wide objects between tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"

namespace gametest {

namespace fs = std::filesystem;

// Sound calls in order: "play <file>", "volume <n>", "midi.create", ...
std::vector<std::string>& soundCalls();
// The frame hook's clock in milliseconds.
uint64_t& clockMs();

// Colours as B, G, R.
struct Rgb {
  uint8_t b, g, r;
};

// A 24-bit BMP of w x h pels of one colour, with pel (0, 0) `corner`.
void writeBmp(const fs::path& path, int w, int h, Rgb fill, Rgb corner);
void writeBmp(const fs::path& path, int w, int h, Rgb fill);
// A baseline JPEG of one colour.
void writeJpg(const fs::path& path, int w, int h, Rgb fill);
// An uncompressed 32-bit TGA (B, G, R, A), top row first, one colour.
void writeTga(const fs::path& path, int w, int h, Rgb fill, uint8_t alpha);
// The digit font "<path>.fda" with "<path>.bmp": ten 8 x 10 glyphs.
void writeDigitFont(const fs::path& path);

// The pel (x, y) of a BMP file as B, G, R.
Rgb bmpPel(const fs::path& path, int x, int y);

class GameTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Appends configuration lines ("key = value\n...") and reads them.
  void keys(const std::string& text);
  void board(const std::string& text);
  // Files of the usual game: font, button images at y 500, colour pictures.
  void standardData();
  // The configuration of standardData's layout, plus `extra`.
  std::string standardKeys() const;
  // GameInit then GameLoad.
  void start();

  // One main-loop pass: the shell's input poll, then the frame hook.
  void pass();
  // Mouse at (x, y), left button down or up, one pass.
  void mouse(int x, int y, bool down);
  // A click: down, then up, at (x, y): two passes.
  void click(int x, int y);
  // Key down and up, a pass after each.
  void key(int vk);

  fs::path base;  // holds the working folder; the game's "../"
  fs::path work;  // the working folder with DATA/
  std::string savedDir;
  gaCTy* app = nullptr;
  std::string cfgText;
};

// Puts the game's process-wide objects back as built.
void resetGameObjects();

}  // namespace gametest
