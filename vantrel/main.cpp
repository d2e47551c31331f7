// The program: installs the game's hooks and runs the application.
#include <string>

#include "app/app.h"
#include "blit/blit.h"
#include "game/game_hooks.h"
#include "vantrel/sound_bridge.h"

int main(int argc, char** argv) {
  std::string cmdLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) cmdLine += ' ';
    cmdLine += argv[i];
  }
  blitInstall();  // images draw through the software blitter
  InstallSoundSystem();
  GameInstallHooks();
  return appWinMain(nullptr, cmdLine.c_str(), plat::SW_SHOWDEFAULT);
}
