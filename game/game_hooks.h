// The game's hooks as the application calls them:
//
//   GameInit        settings, the shared-image library, the board, the
//                   off-screen image (before the window exists)
//   GameLoad        music, sprite set, background, displays, pictures,
//                   buttons, volume, board origin, the first game
//   GameFrame       state check (once a second, or every frame with no
//                   moves left), input, cursor, win/lose pictures and the
//                   best result, score texts, the shared-image frame
//   GameDraw        redraws the changed parts of the set into the back
//                   buffer and presents (not while sharing the image)
//   GameOnMessage   the music restarts on its end message
//   GameOnActivate  the whole set is redrawn; the system cursor is hidden
//   GameOnModeChange  the whole set is redrawn into the new back buffer
//   GameFree        the named pictures leave the set, the cell pictures
//                   go, the music stops
//   GameExit        the shared-image library is told there is no writer
//
// Keys: F5 or F9 saves a screenshot "<caption>_<n>.bmp".
#pragma once
#include <cstdint>

#include "platform/window.h"

// The game's settings from the configuration, read by GameInit and
// GameLoad (0 when a key is missing).
struct GameConfig {
  int shareImage = 0;    // "share_image" at GameInit
  int music = 0;         // "music"
  int sndVolume = 0;     // "snd_volume"
  int bestResult = 0;    // "best_result" at GameInit
  int cellSizeX = 30;    // "cell_size_x" (30 when 0)
  int cellSizeY = 30;    // "cell_size_y" (30 when 0)
  int boardX = 0;        // "board_x"
  int boardY = 0;        // "board_y"
};
extern GameConfig gGameConfig;

void GameInit();
void GameLoad();
int GameFrame();
int GameDraw();
intptr_t GameOnMessage(plat::Hwnd window, uint32_t message, uintptr_t wParam, intptr_t lParam);
void GameOnActivate();
void GameOnModeChange();
void GameFree();
void GameExit();

// Starts a new game: the start sound, a new board, the cell pictures, and
// the colour button of the start cell's colour pressed.
void NewGame();
// The input part of a frame: the buttons, the help page and screenshots,
// over the snapshot the shell took for this pass (the game takes none).
void GameUpdateInput();

// Name of the last screenshot written ("" before the first).
const char* GameLastScreenshot();

// The clock of the frame hook's once-a-second state check, in
// milliseconds; null goes back to the cycle clock. For tests. The check's
// timer starts again at the first frame after GameLoad.
using GameClockHook = uint64_t (*)();
void gameSetClockHook(GameClockHook hook);

// Hands the hooks above to the application, with the font cache and the
// resource table as its resource services.
void GameInstallHooks();
