// Placing the game's sprites: positions by name from the configuration
// (name + "_x", name + "_y"; 0 when a key is missing) and the steps that
// put a sprite or a text sprite into the game's sprite set.
#pragma once
#include <cstdint>
#include <string>

class imgCTy;
class sprCTy;
class sprDfStrCTy;
class sprImgCTy;

struct GamePosition {
  int x = 0;
  int y = 0;
};

// The positions the game gives its sprites are computed wide and held to
// -2^30 .. 2^30. Anything beyond lies far off the 800 x 600 screen
// already, and so held a sprite's position plus its image's size, or minus
// its text's offset, stays inside the int range.
enum : int32_t { gamePLACE_LIMIT = 1 << 30 };
// A position computed wide, held to the limit above.
int HoldPlacement(int64_t v);

// The integers of "<name>_x" and "<name>_y" (0 when missing or without an
// application object).
GamePosition ReadPosition(const char* name);
// The decimal text of a value, as a standard output stream writes it.
std::string NumberToText(int32_t value);

// Adds the sprite to the game's set, moves it (held), sets its depth and
// shows it.
void PlaceSprite(sprCTy* sprite, int z, int x, int y);
// Adds the sprite to the game's set, gives it the image, moves it to the
// name's position (held), sets its depth and shows it.
void PlaceImageSpriteByName(sprImgCTy* sprite, imgCTy* image, const char* name, int z);
// PlaceSprite, then the font (a font that does not load is reported by
// the font loader and leaves the sprite without one) and centred
// alignment.
void PlaceTextSprite(sprDfStrCTy* sprite, const char* fontName, int z, int x, int y);
// ReadPosition(name), then PlaceTextSprite.
void PlaceTextSpriteByName(sprDfStrCTy* sprite, const char* fontName, int z, const char* name);

// Takes a sprite out of its set, unless that set is the game's set and it
// has already been destroyed at process exit.
void LeaveSet(sprCTy* sprite);
