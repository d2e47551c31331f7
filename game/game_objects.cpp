// The game's process-wide objects, defined in their construction order.
#include "game/game_objects.h"

#include "app/sound_hooks.h"

// Destroys the held player only when a different one replaces it; setting the same pointer again
// keeps it, and Reset's null destroys the current one.
void MusicHolder::Set(void* player) {
  if (player_ && player_ != player) appSoundHooks().midiDestroy(player_);
  player_ = player;
}

bool gSpritesAlive = false;

Picture gBkgPicture;
Picture gCursorPicture;
Picture gGameOverPicture;
Picture gGameWinPicture;
imgRowCTy gOffscreen;
orvik::Ptr<Picture> gCellPictures[gameCELL_SLOTS];
sprDfStrCTy gScoreDisplay;
sprDfStrCTy gHighscoreDisplay;
Picture gRulesPicture;
MusicHolder gMusic;
std::vector<ColorButton*> gColorButtons;
ExitButton gExitButton;
NewGameButton gNewGameButton;
ColorButton gColorButtonObjects[7] = {ColorButton(1), ColorButton(2), ColorButton(3), ColorButton(4),
                                      ColorButton(5), ColorButton(6), ColorButton(7)};
HelpButton gHelpButton;
CloseButton gCloseButton;
GameSpriteSet gSprites;

// Defined last, gSprites is destroyed first at exit; clearing the flag lets LeaveSet skip Remove
// for pictures destroyed after it.
GameSpriteSet::GameSpriteSet() { gSpritesAlive = true; }
GameSpriteSet::~GameSpriteSet() { gSpritesAlive = false; }
