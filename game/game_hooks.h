// The game's hooks as the application calls them: start-up (settings and
// board, then a new game), one frame per main-loop pass, drawing, window
// messages, activation and shutdown. The sprites, pictures and buttons are
// not drawn yet: a frame clears the back buffer.
#pragma once
#include <cstdint>

#include "platform/window.h"

// The game's settings from the configuration, read by GameInit and
// GameLoad (0 when a key is missing).
struct GameConfig {
  int shareImage = 0;    // "share_image"
  int music = 0;         // "music"
  int sndVolume = 0;     // "snd_volume"
  int bestResult = 0;    // "best_result"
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
void GameFree();
void GameExit();

// Starts a new game: the start sound, a new board.
void NewGame();

// Hands the hooks above to the application.
void GameInstallHooks();
