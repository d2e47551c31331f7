// The process's life: the ZIP archive format, the application object's
// start-up, main loop and shutdown, and the box for an orvik::Exception
// that escapes them.
#include <optional>

#include "app/app.h"
#include "orvik/archive.h"
#include "orvik/exception.h"

int appWinMain(gaCTy* (*create)(), const char* cmdLine, int showCommand) {
  bool deleting = false;
  // SIGTERM and SIGINT close the window from now on, also when they come
  // before the window exists.
  plat::install_close_signals();
  try {
    std::optional<orvik::io::ZipFormat> zip;
    zip.emplace();
    gApp = create ? create() : new gaCTy;
    gApp->cmdLine = cmdLine;
    gApp->Start(nullptr, showCommand);
    gApp->Run();
    // The game's free and exit hooks still reach the object through gApp.
    deleting = true;
    delete gApp;
    gApp = nullptr;
  } catch (const orvik::Exception& e) {
    plat::show_cursor_count(true);
    // An object whose destructor threw is gone; one that threw before is
    // left alive, so nothing is saved.
    if (deleting) gApp = nullptr;
    plat::Hwnd owner = gApp ? gApp->hwnd : nullptr;
    if (owner) {
      plat::show_window(owner, plat::SW_MINIMIZE);
      plat::show_window(owner, plat::SW_HIDE);
    }
    orvik::report_exception(e, 0, owner, nullptr);
  }
  return 0;
}
