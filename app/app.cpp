// The application object: configuration defaults, the data-folder search,
// the start-up sequence and the shutdown sequence of the destructor.
#include "app/app.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "app/cfg_load.h"
#include "app/gfx_front.h"
#include "app/shell_hooks.h"
#include "app/sound_hooks.h"
#include "base/cfg.h"
#include "base/err.h"
#include "base/msclock.h"
#include "base/path.h"
#include "base/rwbuf.h"
#include "platform/process.h"

// The single application object; appWndProc hands messages to its WndProc and uses the default
// procedure while it is null, and appWinMain sets it before Start and clears it after delete.
gaCTy* gApp = nullptr;

namespace {
// Override of the path modulePath returns; left empty, the running executable's own path is used.
std::string gExePathForTests;
}  // namespace

void appSetExePathForTests(const std::string& path) { gExePathForTests = path; }

namespace {
std::string modulePath() { return gExePathForTests.empty() ? plat::exe_path() : gExePathForTests; }
// The configuration file is named after the executable and has no folder, so an executable named
// "game" reads and saves "game.cfg" in the working folder, the one FindDataFolder chose when it
// found the data folder.
std::string cfgFileName(const std::string& appName) { return appName + ".cfg"; }

// True when `word` is one of the blank-separated words of `text`.
bool hasWord(const char* text, std::string_view word) {
  // A null text reads as empty, so with cmdLine never set no word is found.
  std::string_view rest = text ? text : "";
  while (!rest.empty()) {
    // Each pass skips blanks and tabs and takes the word up to the next one; for the last word
    // find_first_of gives npos, which min clamps to the rest's length. Only whole words match: "x
    // --exit-after-first-frame" matches on its second word, "--exit-after-first-frame2" never.
    const size_t start = rest.find_first_not_of(" \t");
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    const size_t end = std::min(rest.find_first_of(" \t"), rest.size());
    if (rest.substr(0, end) == word) return true;
    rest.remove_prefix(end);
  }
  return false;
}
}  // namespace

int appFatalHandler(ErrState* state) {
  // The report's text goes through "%s", so a percent sign in it is shown as written; a null text
  // shows as empty.
  return errShowBox(state->sourceFile, state->line, state->code, "%s", state->text ? state->text : "");
}

void pathGetName(const char* path, std::string* name) { pathSplit(path, nullptr, name, nullptr); }

gaCTy::gaCTy() : cfg(new cfgCTy) {}

// Start calls this first, so these are the values of keys the configuration file leaves out; the
// data-folder search runs before the file is loaded and so always uses the DATA_DIR set here.
void gaCTy::SetDefaults() {
  cfg->SetInt("USE_GFX", 1);
  cfg->SetInt("AUTO_FOCUS", 1);
  cfg->SetInt("FULL_SCREEN", 0);
  cfg->SetInt("FULL_SCREEN_CLIPPER", 10);
  cfg->SetInt("WINDOW_NO_CAPTION", 0);
  cfg->SetInt("WINDOW_STORE_POSITION", 0);
  cfg->SetInt("WINDOW_X", 0);
  cfg->SetInt("WINDOW_Y", 0);
  cfg->SetInt("ENABLE_ALT_ENTER", 0);
  cfg->SetInt("USE_VID_MEM", 1);
  cfg->SetInt("NEED_FLIP", 0);
  cfg->SetInt("SCR_LX", 640);
  cfg->SetInt("SCR_LY", 480);
  cfg->SetInt("SCR_BPP", 16);
  cfg->SetInt("NEED_GFX", 10);
  cfg->SetInt("NEED_DRAW_FPS", 1);
  // At or below 0 Start turns this into frameTimeLimit 0, so the unsigned field never wraps.
  cfg->SetInt("FPS_LIMIT", 0);
  cfg->SetStr("WND_NAME", "Vantrel Game");
  cfg->SetStr("DATA_DIR", "DATA");
  cfg->SetInt("DBG_CRT_BLK_N", -1);
  cfg->SetInt("QEL_GUI_DEBUGGER", 1);
  // Any non-zero value counts as on: Start hands the sound hooks 1 for this 10.
  cfg->SetInt("SOUNDBUFFER_ENABLE_GLOBAL_FOCUS", 10);
}

void gaCTy::GetAppName() { pathGetName(modulePath().c_str(), &appName); }

// Walks from the executable's folder up toward the root, testing each level for a DATA_DIR
// subfolder; the first level that has one becomes the working folder.
void gaCTy::FindDataFolder() {
  pathSplit(modulePath().c_str(), &baseFolder, nullptr, nullptr);
  // Fills appName here, because Start needs it straight after this call to name the configuration
  // file.
  GetAppName();
  const std::string dataDir = cfg->GetStr("DATA_DIR");
  while (!baseFolder.empty()) {
    const std::string candidate = baseFolder + "/" + dataDir;
    // A folder lists at least its own "." entry; a file cannot be listed.
    FileFind* scan = findFirst(candidate.c_str());
    const bool found = scan != nullptr;
    findClose(scan);
    if (found) {
      plat::set_current_dir(baseFolder);
      return;
    }
    // Dropping the trailing separator turns the folder into a path whose last name is that folder,
    // so splitting it again keeps only the parent: "/g/bin/" becomes "/g/".
    std::string rest = baseFolder.substr(0, baseFolder.size() - 1);
    pathSplit(rest.c_str(), &baseFolder, nullptr, nullptr);
  }
  // Reached only once baseFolder is empty; the error is reported and start-up goes on.
  errDebugOnRetry(errReport(errLEVEL_ERROR, "Initialization.\n Can't find data directory!"));
  // The working folder stays where the process started.
}

// Called by CreateAppWindow once hwnd exists. With USE_GFX at 0 no device is made. The flags hold
// no clipper bit: FULL_SCREEN 0, USE_VID_MEM 1, NEED_FLIP 0 gives 2.
void gaCTy::InitGraphics() {
  if (!cfg->GetInt("USE_GFX")) return;
  int flags = 0;
  if (cfg->GetInt("FULL_SCREEN")) flags |= appMODE_FULL_SCREEN;
  if (cfg->GetInt("USE_VID_MEM")) flags |= appMODE_VID_MEM;
  if (cfg->GetInt("NEED_FLIP")) flags |= appMODE_FLIP;
  grInit(hwnd, flags, cfg->GetInt("SCR_LX"), cfg->GetInt("SCR_LY"), cfg->GetInt("SCR_BPP"));
}

void gaCTy::ShutdownGraphics() {
  dirtyShutdown();
  appResourceHooks().fontCacheRelease();
  if (cfg->GetInt("USE_GFX")) grShutdown();
}

void gaCTy::Present() {
  // Presents only while a display device exists.
  if (gDirectDraw) appPresent();
}

// The game hooks always have callable members, because the hook setters fill every empty one with
// a default.
void gaCTy::OnLoad() { appGameHooks().load(); }
void gaCTy::OnFrame() { appGameHooks().frame(); }
void gaCTy::Spare() {}
void gaCTy::OnFree() { appGameHooks().free(); }
void gaCTy::OnInit() { appGameHooks().init(); }
void gaCTy::OnExit() { appGameHooks().exit(); }

// The order matters: the error files and the fatal handler come first, so later reports have a
// handler. The data-folder search fixes the working folder and appName before the file is loaded
// by name. The window is created after OnInit and before sound, which is given hwnd. OnLoad runs
// last, with fonts and resources started.
void gaCTy::Start(void* instance, int showCommand) {
  hinstance = instance;
  // appWinMain sets cmdLine before calling Start, so the word is seen here.
  exitAfterFirstFrame = hasWord(cmdLine, "--exit-after-first-frame");
  errInitFiles();
  errSetFatalHandler(appFatalHandler);
  SetDefaults();
  FindDataFolder();

  appLoadConfig(cfg, cfgFileName(appName));

  // One instance per caption: a second start brings the first to the front
  // and ends at once, saving nothing.
  const std::string caption = cfg->GetStr("WND_NAME");
  if (plat::Hwnd other = plat::find_window(appWINDOW_CLASS, caption)) {
    plat::set_foreground_window(other);
    std::exit(0);
  }
  // When no window with this caption is found, a failed lock acquire still ends the process with
  // status 0.
  if (!instanceLock_.acquire(appWINDOW_CLASS, caption)) std::exit(0);
  // The callback restores and raises the window; until CreateAppWindow sets hwnd it does nothing.
  instanceLock_.set_on_activate([this] {
    if (!hwnd) return;
    if (plat::is_minimized(hwnd)) plat::show_window(hwnd, plat::SW_RESTORE);
    plat::set_foreground_window(hwnd);
  });

  (void)cfg->GetInt("DBG_CRT_BLK_N");
  // The clock is calibrated before OnInit and before the main loop's first tmMilliseconds.
  tmCalibrate();
  OnInit();
  CreateAppWindow(showCommand);
  appSoundHooks().setSoundFont(cfg->GetStr("SOUND_FONT"));
  appSoundHooks().init(hwnd);
  appSoundHooks().setGlobalFocus(cfg->GetInt("SOUNDBUFFER_ENABLE_GLOBAL_FOCUS") ? 1 : 0);
  appResourceHooks().fontCacheStart();
  appResourceHooks().resTableCreate();
  dirtyInit();
  fpsSwitch = cfg->GetInt("NEED_DRAW_FPS");
  const int limit = cfg->GetInt("FPS_LIMIT");
  frameTimeLimit = limit > 0 ? static_cast<uint32_t>(limit) : 0;
  OnLoad();
}

// Runs after Run returns, while gApp still points here. The free hook comes first, while window,
// device and sound still exist; the exit hook comes near the end, after they are gone.
gaCTy::~gaCTy() noexcept(false) {
  appGameHooks().free();
  // The restored rectangle keeps the normal place of a minimised window;
  // without a placement the stored place stays as it was.
  plat::Rect placement;
  // WINDOW_X and WINDOW_Y are updated even when WINDOW_STORE_POSITION is 0; CreateAppWindow reads
  // them only when it is on.
  if (hwnd && plat::get_restored_rect(hwnd, placement)) {
    cfg->UpdateInt("WINDOW_X", placement.left);
    cfg->UpdateInt("WINDOW_Y", placement.top);
  }
  // The file is written before any service stops, so a report thrown later in this sequence comes
  // after the save.
  cfg->Save(cfgFileName(appName).c_str());
  dirtyShutdown();
  appResourceHooks().fontCacheRelease();
  if (cfg->GetInt("USE_GFX")) grShutdown();
  appResourceHooks().resTableFree();
  appSoundHooks().shutdown();
  tmShutdown();
  bufFreeGlobal();
  if (hwnd) plat::destroy_window(hwnd);
  hwnd = nullptr;
  instanceLock_.release();
  appGameHooks().exit();
  errShutdown();
  // The store goes last, because the steps above still read USE_GFX.
  delete cfg;
  cfg = nullptr;
}
