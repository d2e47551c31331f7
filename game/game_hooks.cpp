// The game's hooks: settings and board at start-up, the win/lose check
// once a second, the best result, music restarts and the cursor on
// activation.
#include "game/game_hooks.h"

#include <cstdlib>
#include <ctime>
#include <string>

#include "app/app.h"
#include "app/gfx_front.h"
#include "app/shell_hooks.h"
#include "app/sound_hooks.h"
#include "base/cfg.h"
#include "base/msclock.h"
#include "game/board.h"

GameConfig gGameConfig;

namespace {

void* gMusic = nullptr;      // the music player
int64_t gLastCheck = -1;     // time of the last state check, ms
bool gResultTaken = false;   // the current game's end has been handled

// A position pair name + "_x", name + "_y".
void readPosition(const cfgCTy& cfg, const char* name, int& x, int& y) {
  std::string key = name;
  x = cfg.GetInt((key + "_x").c_str());
  y = cfg.GetInt((key + "_y").c_str());
}

}  // namespace

void GameInit() {
  const cfgCTy& cfg = *gApp->cfg;
  gGameConfig.shareImage = cfg.GetInt("share_image");
  ReadGameSettings(cfg, gGameSettings);
  readPosition(cfg, "cell_size", gGameConfig.cellSizeX, gGameConfig.cellSizeY);
  if (gGameConfig.cellSizeX == 0) gGameConfig.cellSizeX = 30;
  if (gGameConfig.cellSizeY == 0) gGameConfig.cellSizeY = 30;
  gGameConfig.music = cfg.GetInt("music");
  gGameConfig.sndVolume = cfg.GetInt("snd_volume");
  gGameConfig.bestResult = cfg.GetInt("best_result");
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  gBoard.Load();
}

void GameLoad() {
  const AppSoundHooks& snd = appSoundHooks();
  if (gMusic) snd.midiDestroy(gMusic);
  gMusic = snd.midiCreate(gApp->hwnd);
  if (gGameConfig.music) snd.midiPlay(gMusic, "DATA/music.mid");
  plat::show_cursor_count(true);
  snd.setVolume(gGameConfig.sndVolume);
  readPosition(*gApp->cfg, "board", gGameConfig.boardX, gGameConfig.boardY);
  NewGame();
}

void NewGame() {
  appSoundHooks().playFile("DATA/start.wav");
  gBoard.NewGame();
  gResultTaken = false;
}

int GameFrame() {
  const int64_t now = tmMilliseconds();
  if (gLastCheck < 0) gLastCheck = now;
  if (gBoard.InGame() && (now - gLastCheck > 1000 || gBoard.MovesLeft() <= 0)) {
    gBoard.UpdateState();
    gLastCheck = now;
  }
  if (gBoard.InGame() && !gResultTaken && gBoard.State() != boardPLAYING) {
    gResultTaken = true;
    if (gBoard.State() == boardLOST) {
      appSoundHooks().playFile("DATA/gameover.wav");
    } else {
      appSoundHooks().playFile("DATA/gamewin.wav");
      cfgCTy& cfg = *gApp->cfg;
      if (gBoard.MovesLeft() > cfg.GetInt("best_result")) cfg.SetInt("best_result", gBoard.MovesLeft());
    }
  }
  return 0;
}

int GameDraw() {
  grFillBackBuffer(0);
  grPresent();
  return 1;
}

intptr_t GameOnMessage(plat::Hwnd, uint32_t message, uintptr_t, intptr_t) {
  appSoundHooks().midiOnMessage(gMusic, message);
  return 0;
}

void GameOnActivate() {
  // The game shows its own cursor; the system's goes only while the game
  // is in front, so another program's window keeps its cursor.
  if (gApp->active) plat::show_cursor_count(false);
}

void GameFree() {}

void GameExit() {
  if (gMusic) appSoundHooks().midiDestroy(gMusic);
  gMusic = nullptr;
}

void GameInstallHooks() {
  AppGameHooks hooks;
  hooks.init = GameInit;
  hooks.load = GameLoad;
  hooks.frame = GameFrame;
  hooks.draw = GameDraw;
  hooks.onMessage = GameOnMessage;
  hooks.onActivate = GameOnActivate;
  hooks.free = GameFree;
  hooks.exit = GameExit;
  appSetGameHooks(&hooks);
}
