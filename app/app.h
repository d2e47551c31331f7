// The application object: owns the configuration store and the window,
// sets the framework's configuration defaults, finds the data folder, loads
// the configuration file, refuses to run twice, starts the services in a
// fixed order, runs the main loop and, when deleted, saves the
// configuration and shuts everything down in the reverse order.
#pragma once
#include <cstdint>
#include <string>

#include "platform/instance.h"
#include "platform/window.h"

class cfgCTy;
struct ErrState;

// Class name of the application window.
inline constexpr const char* appWINDOW_CLASS = "GameAppWndClass";

// Mode flags handed to the graphics front.
enum : int { appMODE_FULL_SCREEN = 1, appMODE_VID_MEM = 2, appMODE_FLIP = 4, appMODE_CLIPPER = 8 };

class gaCTy {
 public:
  gaCTy();
  // The shutdown sequence. May let an orvik::Exception through to the
  // caller of delete (appWinMain shows it).
  virtual ~gaCTy() noexcept(false);
  gaCTy(const gaCTy&) = delete;
  gaCTy& operator=(const gaCTy&) = delete;

  // Slots, in order.
  virtual void SetDefaults();
  virtual void GetAppName();
  virtual void InitGraphics();
  virtual void ShutdownGraphics();
  virtual void Present();
  virtual void OnLoad();
  virtual void ChangeVideoMode(int width, int height, int bitsPerPel);
  virtual intptr_t WndProc(plat::Hwnd window, uint32_t message, uintptr_t wParam, intptr_t lParam);
  virtual void OnFrame();
  virtual void Spare();
  virtual void OnFree();
  virtual void OnInit();
  virtual void OnExit();

  // The start-up sequence; `instance` is kept, never interpreted.
  void Start(void* instance, int showCommand);
  // The main loop: runs until `quit` is set.
  void Run();
  // Fills baseFolder and appName and makes baseFolder the working folder.
  void FindDataFolder();
  // Class, window, placement, focus and graphics start.
  void CreateAppWindow(int showCommand);

  // True while the window may draw and take input: active, not minimised
  // and in front.
  bool MayDraw() const;

  void* hinstance = nullptr;
  plat::Hwnd hwnd = nullptr;
  cfgCTy* cfg = nullptr;
  int quit = 0;
  int active = 0;
  const char* cmdLine = nullptr;
  // "--exit-after-first-frame" among the command line's words: after its
  // first presented frame the program writes the line "first frame
  // presented" to its standard output and leaves as after EXIT (the
  // configuration is saved). For measuring the start-up time.
  bool exitAfterFirstFrame = false;
  // Shortest pass in milliseconds (FPS_LIMIT; 0, also for a value at or
  // below 0, is no limit).
  uint32_t frameTimeLimit = 0;
  std::string baseFolder;  // holds the data folder; ends with a separator
  std::string appName;     // executable's name without folder and extension

 private:
  void AltEnter();
  // After every display-mode change: the surfaces are new, so the game
  // draws the whole screen again and the whole screen is presented.
  void AfterModeChange();
  // This window's messages, the single-instance requests and, while there
  // is no window, SIGTERM and SIGINT (which then set `quit`).
  void ServeMessages();
  // The frame limiter's rest of a pass, slept in slices of at most
  // appSLEEP_SLICE_MS with the messages served between them; stops at the
  // first slice boundary at which `quit` is set.
  void SleepRestOfPass(uint32_t ms);
  plat::InstanceLock instanceLock_;
};

// The one application object; null until appWinMain builds it.
extern gaCTy* gApp;

// The window procedure of the class: gApp's WndProc.
intptr_t appWndProc(plat::Hwnd window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Centres the window over its owner (none: over the desktop's work area),
// kept inside the work area.
void CenterWindow(plat::Hwnd owner, plat::Hwnd window);

// The fatal handler installed in the base library: the error box with the
// report's source, line, code and text.
int appFatalHandler(ErrState* state);

// The file name of a path without folder and extension.
void pathGetName(const char* path, std::string* name);

// The process's life: keeps the ZIP archive format registered, builds the
// application object with `create` (a plain gaCTy when null), runs start-up
// and the main loop and deletes it. An orvik::Exception that escapes is
// shown in a box over the minimised, hidden window; the application object
// is then left alive, so nothing is saved. Returns 0.
int appWinMain(gaCTy* (*create)(), const char* cmdLine, int showCommand);

// Hiding and showing the cursor: ShowCursor until the counter is below 0,
// or 0 or more.
void appHideCursor();
void appShowCursor();

// 1 while a mouse-leave request is outstanding (the cursor was hidden by a
// mouse move).
extern uint8_t cursorTracking;

// Longest sleep of the main loop without serving messages.
inline constexpr uint32_t appSLEEP_SLICE_MS = 100;

// Test hooks: the executable path the data-folder search starts from
// (empty: the real one), and the sleep of the frame limiter (null: the
// platform's).
void appSetExePathForTests(const std::string& path);
using AppSleepHook = void (*)(uint32_t ms);
void appSetSleepHook(AppSleepHook hook);
