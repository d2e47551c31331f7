// The game's objects that live for the whole process: the named pictures,
// the off-screen image, the cell-picture slots, the number displays, the
// colour-button list, the buttons and the sprite set. They are built in
// the order declared here and destroyed in reverse, so the sprite set goes
// first at process exit; the free hook takes the pictures out of it
// before that.
#pragma once
#include <memory>
#include <vector>

#include "game/buttons.h"
#include "game/picture.h"
#include "gfx/img_row.h"
#include "gfx/spr.h"
#include "gfx/spr_text.h"
#include "orvik/ptr.h"

enum : int {
  gameCELL_SLOTS_SIDE = 50,
  gameCELL_SLOTS = gameCELL_SLOTS_SIDE * gameCELL_SLOTS_SIDE,
};

// The music player, made through the sound hooks: a new one replaces (and
// destroys) the previous one; the last goes at process exit at the latest.
class MusicHolder {
 public:
  MusicHolder() = default;
  ~MusicHolder() { Reset(); }
  MusicHolder(const MusicHolder&) = delete;
  MusicHolder& operator=(const MusicHolder&) = delete;
  void Set(void* player);
  void Reset() { Set(nullptr); }
  void* Get() const { return player_; }

 private:
  void* player_ = nullptr;
};

// Built in this order.
extern Picture gBkgPicture;       // "bkg"
extern Picture gCursorPicture;    // "cursor"
extern Picture gGameOverPicture;  // "game_over"
extern Picture gGameWinPicture;   // "game_win"
extern imgRowCTy gOffscreen;      // the frame for the shared image
extern orvik::Ptr<Picture> gCellPictures[gameCELL_SLOTS];  // slot (x, y) at y * 50 + x
extern sprDfStrCTy gScoreDisplay;
extern sprDfStrCTy gHighscoreDisplay;
extern Picture gRulesPicture;     // "rules"
extern MusicHolder gMusic;
// gColorButtons (game/buttons.h) comes here.
extern ExitButton gExitButton;
extern NewGameButton gNewGameButton;
extern ColorButton gColorButtonObjects[7];  // colours 1 to 7
extern HelpButton gHelpButton;
extern CloseButton gCloseButton;
// The game's sprite set; true in gSpritesAlive from its construction until
// its destruction at process exit.
class GameSpriteSet : public sprsCTy {
 public:
  GameSpriteSet();
  ~GameSpriteSet() override;
};
extern GameSpriteSet gSprites;
extern bool gSpritesAlive;
