// The game's hooks: start-up, frames, drawing, messages, activation and
// shutdown, over the board, the game's sprites and the shared-image hook.
#include "game/game_hooks.h"

#include <cstdlib>
#include <ctime>
#include <exception>
#include <ostream>
#include <string>

#include "app/app.h"
#include "app/gfx_front.h"
#include "app/input.h"
#include "app/shell_hooks.h"
#include "app/sound_hooks.h"
#include "base/cfg.h"
#include "game/board.h"
#include "game/cells.h"
#include "game/game_objects.h"
#include "game/placement.h"
#include "game/screenshot.h"
#include "game/shared_image.h"
#include "gfx/font.h"
#include "gfx/img_row.h"
#include "gfx/respack.h"
#include "orvik/cycle_clock.h"
#include "orvik/log.h"
#include "orvik/timer.h"
#include "platform/files.h"
#include "platform/input.h"

GameConfig gGameConfig;

namespace {

// One screen size serves the background, the off-screen image, the dirty grid and the full redraw
// area.
constexpr int kScreenW = 800;
constexpr int kScreenH = 600;
// GameFrame decides the game's state at least this often, and on every frame once no moves are
// left.
constexpr uint64_t kCheckEveryMs = 1000;

// A test hook returns milliseconds itself, so FrameClock::ToMs passes its ticks through
// unconverted.
GameClockHook gClockHook = nullptr;

// The frame hook's clock: the cycle clock, or the test hook in ms.
struct FrameClock {
  static uint64_t Now() { return gClockHook ? gClockHook() : orvik::cycleClock(); }
  static uint64_t ToMs(uint64_t ticks) { return gClockHook ? ticks : orvik::ticksToMs(ticks); }
};

// Started lazily on the first frame; clearing gCheckTimerStarted makes the next frame start it
// again against the current clock.
orvik::BasicTimer<FrameClock> gCheckTimer;
bool gCheckTimerStarted = false;
// GameLastScreenshot hands out this string's text, which stays valid until the next screenshot
// replaces it.
std::string gLastShot;

// Without an app these helpers give null, 0 and false, so the hooks below can run without a
// configuration.
cfgCTy* config() { return gApp ? gApp->cfg : nullptr; }
int configInt(const char* key) { return config() ? config()->GetInt(key) : 0; }
bool sharing() { return config() && shareActive(*config()); }

imgCTy* backBuffer() { return gDevice ? gDevice->backBuffer : nullptr; }

// The background: the picture "DATA/bkg.jpg" drawn clipped onto a cleared
// 800 x 600 image in the back buffer's pel kind (R5G6B5 while sharing the
// image or without a graphics device). A missing or damaged picture leaves
// the cleared image.
imgRowCTy* makeBackground() {
  // The back buffer's own kind is taken only when it has one and it is not a palette format.
  int kind = pel_FMT_R5G6B5;
  if (!sharing() && backBuffer() && backBuffer()->pelFmt.kind != pel_FMT_NONE && !backBuffer()->pelFmt.palette)
    kind = backBuffer()->pelFmt.kind;
  auto* bkg = new imgRowCTy;
  const imgPelFmt fmt(kind);
  bkg->SetSize(kScreenW, kScreenH, &fmt);
  // On failure GameLoad gets null and places no background sprite.
  if (!bkg->pels) {  // reported by SetSize
    delete bkg;
    return nullptr;
  }
  bkg->FillAll(0);
  const char* path = "DATA/bkg.jpg";
  if (!plat::file_exists(path)) {
    orvik::log_warning().entry() << "background '" << path << "' not found" << std::endl;
    return bkg;
  }
  imgRowCTy picture;
  // A load that returns non-zero or throws leaves the cleared image as the background.
  try {
    if (picture.LoadJPG(path) == 0) picture.Draw(bkg, 0, 0, nullptr);
  } catch (const std::exception& e) {
    orvik::log_warning().entry() << "background '" << path << "' left out: " << e.what() << std::endl;
  }
  return bkg;
}

void takeScreenshot() {
  const char* caption = config() ? config()->GetStr("WND_NAME") : "";
  // The source follows the drawing path: the shared off-screen image, else the back buffer, else
  // the sprite set drawn into the shot.
  if (sharing()) {
    gLastShot = shotSave(&gOffscreen, caption);
  } else if (imgCTy* back = backBuffer()) {
    gLastShot = shotSave(back, caption);
  } else {
    // No graphics device: the frame as the sprite set draws it.
    gLastShot = shotSave([](imgCTy* shot) { gSprites.Draw(shot, 0, 0, nullptr); }, caption);
  }
}

// The whole set is drawn again in the next frames.
void redrawAll() {
  const imgRect all = {0, 0, kScreenW, kScreenH};
  gSprites.MarkDirty(all, all, sprDIRTY_COUNT);
}

// Frames go into the library's buffer: the off-screen image borrows it.
void shareFrame() {
  void* frame = shareBeginFrame();
  // The buffer is borrowed only when it exists and the off-screen image matches the shared size
  // and R5G6B5; ownsPels = 0 keeps the image from treating it as its own. shareEndFrame runs in
  // every case.
  if (frame && gOffscreen.width == shareWIDTH && gOffscreen.height == shareHEIGHT &&
      gOffscreen.pelFmt.kind == pel_FMT_R5G6B5) {
    gOffscreen.FreeBuffer();
    gOffscreen.pels = static_cast<uint8_t*>(frame);
    gOffscreen.ownsPels = 0;
    gOffscreen.rowPitch = shareWIDTH;
    gSprites.RedrawDirty(&gOffscreen);
  }
  shareEndFrame();
}

}  // namespace

void gameSetClockHook(GameClockHook hook) {
  // A start time read from the old clock means nothing to the new one, so the timer restarts on
  // the next frame.
  gClockHook = hook;
  gCheckTimerStarted = false;
}

const char* GameLastScreenshot() { return gLastShot.c_str(); }

void GameInit() {
  cfgCTy& cfg = *gApp->cfg;
  gGameConfig.shareImage = cfg.GetInt("share_image");
  shareStart(cfg);
  ReadGameSettings(cfg, gGameSettings);
  // A zero or missing component falls back to 30 per axis, so a missing "cell_size" gives 30 x 30.
  const GamePosition cell = ReadPosition("cell_size");
  gGameConfig.cellSizeX = cell.x ? cell.x : 30;
  gGameConfig.cellSizeY = cell.y ? cell.y : 30;
  gGameConfig.bestResult = cfg.GetInt("best_result");
  // Seeds the rand() that Board::Randomise uses, so each run deals different colours.
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  gBoard.Load();
  const imgPelFmt fmt(pel_FMT_R5G6B5);
  gOffscreen.SetSize(kScreenW, kScreenH, &fmt);
  if (gOffscreen.pels) gOffscreen.FillAll(0);
}

void GameLoad() {
  const AppSoundHooks& snd = appSoundHooks();
  gCheckTimerStarted = false;
  gMusic.Set(snd.midiCreate(gApp->hwnd));
  gGameConfig.music = configInt("music");
  // The music plays only when "music" is non-zero and a MIDI player could be created.
  if (gGameConfig.music && gMusic.Get()) snd.midiPlay(gMusic.Get(), "DATA/music.mid");
  inPoll(&inState);
  plat::show_cursor_count(true);
  gSprites.SetupDirtyGrid(kScreenW, kScreenH);

  // Depth 100000 puts the background behind everything and the cursor at -100000 in front; both
  // lie outside the buttons' hit-test range, so neither covers a button.
  if (imgRowCTy* bkg = makeBackground()) gBkgPicture.PlaceImage("bkg", bkg, 100000);

  PlaceTextSpriteByName(&gHighscoreDisplay, "DATA/big-digits", -1, "highscore");
  PlaceTextSpriteByName(&gScoreDisplay, "DATA/big-digits", -1, "score");

  gGameOverPicture.Load("game_over", -4000);
  gGameOverPicture.Hide();
  gGameWinPicture.Load("game_win", -4000);
  gGameWinPicture.Hide();
  gCursorPicture.Load("cursor", -100000);
  gCursorPicture.SetAnchor(1, 1);

  gExitButton.Load("but_exit", -5);
  gNewGameButton.Load("but_new", -5);
  for (int i = 0; i < 7; ++i) {
    const std::string name = "but_color" + NumberToText(i + 1);
    gColorButtonObjects[i].Load(name.c_str(), false);
  }
  gHelpButton.Load("but_help", -5);
  // At -5001 the close button lies nearer than the rules picture at -5000, so it stays visible and
  // clickable over it.
  gCloseButton.Load("but_close", -5001);
  gCloseButton.sprite.Hide();
  gRulesPicture.Load("rules", -5000);
  gRulesPicture.Hide();

  gGameConfig.sndVolume = configInt("snd_volume");
  snd.setVolume(gGameConfig.sndVolume);
  const GamePosition origin = ReadPosition("board");
  gGameConfig.boardX = origin.x;
  gGameConfig.boardY = origin.y;
  // Comes last because RefreshCells places cells from the board origin and cell size read above.
  NewGame();
}

void NewGame() {
  appSoundHooks().playFile("DATA/start.wav");
  gBoard.NewGame();
  RefreshCells();
  const int32_t start = gBoard.StartColor();
  // The button of the start cell's colour shows pressed; since a pressed toggle ignores the mouse,
  // that colour cannot be chosen again. A hole at the start cell presses none.
  for (ColorButton* button : gColorButtons) button->SetPressed(button->colour == start);
}

void GameUpdateInput() {
  // Both tests read gHelpShown, so a help click in the first block shows the rules in the same
  // pass.
  if (!gHelpShown) {
    gExitButton.Update();
    gNewGameButton.Update();
    // Once the game is decided the colour buttons stop reacting until a new game.
    if (gBoard.State() == boardPLAYING)
      for (ColorButton& button : gColorButtonObjects) button.Update();
    gHelpButton.Update();
    gCloseButton.sprite.Hide();
    gRulesPicture.Hide();
  }
  if (gHelpShown) {
    gCloseButton.Update();
    gCloseButton.sprite.Show();
    gRulesPicture.Show();
  }
  if (inKeyPressed(plat::VK_F1 + 8) || inKeyPressed(plat::VK_F1 + 4)) takeScreenshot();  // F9, F5
}

int GameFrame() {
  if (!gCheckTimerStarted) {
    gCheckTimer.Start();
    gCheckTimerStarted = true;
  }
  // Example: the last move leaves 0 moves, and the next frame decides at once, won if the board is
  // uniform, else lost.
  if (gCheckTimer.ElapsedMs() > kCheckEveryMs || gBoard.MovesLeft() <= 0) {
    gBoard.UpdateState();
    gCheckTimer.Restart();
  }
  GameUpdateInput();
  gCursorPicture.MoveTo(inMouseX(), inMouseY());

  switch (gBoard.State()) {
    case boardPLAYING:
      gGameWinPicture.Hide();
      gGameOverPicture.Hide();
      break;
    case boardLOST:
      // The visibility test plays each sound once per decision; playing hides both pictures, so
      // the next game plays them again.
      if (!gGameOverPicture.IsVisible()) {
        appSoundHooks().playFile("DATA/gameover.wav");
        gGameOverPicture.Show();
      }
      break;
    case boardWON:
      if (!gGameWinPicture.IsVisible()) {
        appSoundHooks().playFile("DATA/gamewin.wav");
        gGameWinPicture.Show();
        // Moves left is the score: winning with 5 left over a stored best of 3 stores 5.
        if (cfgCTy* cfg = config(); cfg && gBoard.MovesLeft() > cfg->GetInt("best_result"))
          cfg->SetInt("best_result", gBoard.MovesLeft());
      }
      break;
    default:
      break;
  }

  gHighscoreDisplay.Printf("%d", configInt("best_result"));
  gScoreDisplay.Printf("%d", gBoard.MovesLeft());

  // While sharing, the frame is drawn here into the library's buffer and GameDraw draws nothing.
  if (sharing()) shareFrame();
  return 0;
}

int GameDraw() {
  if (!sharing()) {
    if (imgCTy* back = backBuffer()) gSprites.RedrawDirty(back);
    if (gDevice) grPresent();
  }
  return 1;
}

intptr_t GameOnMessage(plat::Hwnd, uint32_t message, uintptr_t, intptr_t) {
  if (gMusic.Get()) appSoundHooks().midiOnMessage(gMusic.Get(), message);
  return 0;
}

void GameOnActivate() {
  redrawAll();
  // The game shows its own cursor; the system's goes only while the game
  // is in front, so another program's window keeps its cursor.
  if (gApp && gApp->active) plat::show_cursor_count(false);
}

void GameOnModeChange() { redrawAll(); }

void GameFree() {
  gRulesPicture.Detach();
  gBkgPicture.Detach();
  gCursorPicture.Detach();
  gGameOverPicture.Detach();
  gGameWinPicture.Detach();
  // FreeCells walks the current board size, so it runs before anything changes that size.
  FreeCells();
  // The music stops while the window and the sound system still exist.
  gMusic.Reset();
}

void GameExit() {
  if (config()) shareStop(*config());
  gMusic.Reset();
}

void GameInstallHooks() {
  AppGameHooks hooks;
  hooks.init = GameInit;
  hooks.load = GameLoad;
  hooks.frame = GameFrame;
  hooks.draw = GameDraw;
  hooks.onMessage = GameOnMessage;
  hooks.onActivate = GameOnActivate;
  hooks.onModeChange = GameOnModeChange;
  hooks.free = GameFree;
  hooks.exit = GameExit;
  appSetGameHooks(&hooks);

  AppResourceHooks resources;
  resources.fontCacheStart = fontCacheInit;
  resources.fontCacheRelease = fontCacheFree;
  resources.resTableCreate = resTableInit;
  resources.resTableFree = resTableFree;
  appSetResourceHooks(&resources);
}
