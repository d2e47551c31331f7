// Positions by name and the placement of sprites in the game's set.
#include "game/placement.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <sstream>

#include "app/app.h"
#include "base/cfg.h"
#include "game/game_objects.h"
#include "gfx/spr.h"
#include "gfx/spr_text.h"

int HoldPlacement(int64_t v) { return int(std::clamp<int64_t>(v, -gamePLACE_LIMIT, gamePLACE_LIMIT)); }

GamePosition ReadPosition(const char* name) {
  GamePosition p;
  if (!gApp || !gApp->cfg || !name) return p;
  char key[1024];
  std::snprintf(key, sizeof key, "%s_x", name);
  p.x = gApp->cfg->GetInt(key);
  std::snprintf(key, sizeof key, "%s_y", name);
  p.y = gApp->cfg->GetInt(key);
  return p;
}

std::string NumberToText(int32_t value) {
  // Below a thousand no locale groups digits: the digits as they stand
  // (the cell names, "color0" to "color7", are made every frame).
  if (value > -1000 && value < 1000) {
    char text[8];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
  }
  std::ostringstream out;
  out << value;
  return out.str();
}

void PlaceSprite(sprCTy* sprite, int z, int x, int y) {
  gSprites.Add(sprite);
  sprite->Move(HoldPlacement(x), HoldPlacement(y));
  sprite->SetZ(z);
  sprite->Show();
}

void PlaceImageSpriteByName(sprImgCTy* sprite, imgCTy* image, const char* name, int z) {
  const GamePosition p = ReadPosition(name);
  gSprites.Add(sprite);
  sprite->SetImage(image);
  sprite->Move(HoldPlacement(p.x), HoldPlacement(p.y));
  sprite->SetZ(z);
  sprite->Show();
}

void PlaceTextSprite(sprDfStrCTy* sprite, const char* fontName, int z, int x, int y) {
  PlaceSprite(sprite, z, x, y);
  // A font that does not load is reported by the font loader; the display
  // then has no font and covers nothing.
  sprite->AddFont(fontName);
  sprite->SetAlign(sprALIGN_CENTER);
}

void PlaceTextSpriteByName(sprDfStrCTy* sprite, const char* fontName, int z, const char* name) {
  const GamePosition p = ReadPosition(name);
  PlaceTextSprite(sprite, fontName, z, p.x, p.y);
}

void LeaveSet(sprCTy* sprite) {
  if (!sprite->set) return;
  if (sprite->set == &gSprites && !gSpritesAlive) {
    sprite->set = nullptr;  // the set is gone; nothing to take out of
    sprite->inMap = 0;
    return;
  }
  sprite->set->Remove(sprite);
}
