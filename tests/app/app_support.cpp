// Recording hooks and the shell test fixture.
#include "app_support.h"

#include "orvik/log.h"
#include "platform/instance.h"

namespace apptest {

namespace {

// Each event word notes whether the window existed when the hook ran, so tests can check start-up
// order.
void recInit() {
  events().push_back(gApp->hwnd ? "init+window" : "init");
  if (script().onInit) script().onInit();
}
void recLoad() {
  events().push_back(gApp->hwnd ? "load+window" : "load");
  if (script().onLoad) script().onLoad();
}
int recFrame() {
  // Records one three-letter word per frame, such as DP- when the button went down since the last
  // poll; the fake clock then advances by frameCostMs, and quit is set once frames reaches passes,
  // so passes 1 ends Run after one frame.
  ++script().frames;
  const int vk = plat::VK_LBUTTON;
  script().leftButton.push_back(std::string(inKeyDown(vk) ? "D" : "-") + (inKeyPressed(vk) ? "P" : "-") +
                                (inKeyReleased(vk) ? "R" : "-"));
  fakeTicks() += script().frameCostMs;
  if (script().frames >= script().passes) gApp->quit = 1;
  return 0;
}
int recDraw() {
  ++script().draws;
  // Minimising here changes the window state in the middle of a pass; the loop sees drawResult as
  // the draw's answer.
  if (script().minimiseInDraw) plat::show_window(gApp->hwnd, plat::SW_MINIMIZE);
  return script().drawResult;
}
intptr_t recMessage(plat::Hwnd, uint32_t msg, uintptr_t, intptr_t) {
  // Returning 1 takes the message; swallowAll takes every one, swallowActivate only
  // WM_ACTIVATEAPP.
  if (script().swallowAll) return 1;
  return script().swallowActivate && msg == plat::WM_ACTIVATEAPP ? 1 : 0;
}
void recActivate() { ++script().activations; }
void recModeChange() { ++script().modeChanges; }
// is_window checks that the handle still names a live window, not only that it is set.
void recFree() { events().push_back(plat::is_window(gApp->hwnd) ? "free+window" : "free"); }
void recExit() { events().push_back(plat::is_window(gApp->hwnd) ? "exit+window" : "exit"); }

void sndInit(plat::Hwnd w) { events().push_back(w ? "snd.init+window" : "snd.init"); }
void sndFocus(int f) { events().push_back("snd.focus " + std::to_string(f)); }
void sndShutdown() { events().push_back("snd.shutdown"); }
void fontStart() { events().push_back("font.start"); }
void fontRelease() { events().push_back("font.release"); }
void resCreate() { events().push_back("res.create"); }
void resFree() { events().push_back("res.free"); }

int64_t fakeClock() { return fakeTicks(); }

}  // namespace

void installRecordingHooks() {
  AppGameHooks g;
  g.init = recInit;
  g.load = recLoad;
  g.frame = recFrame;
  g.draw = recDraw;
  g.onMessage = recMessage;
  g.onActivate = recActivate;
  g.onModeChange = recModeChange;
  g.free = recFree;
  g.exit = recExit;
  appSetGameHooks(&g);
  AppSoundHooks s;
  s.init = sndInit;
  s.setGlobalFocus = sndFocus;
  s.shutdown = sndShutdown;
  appSetSoundHooks(&s);
  AppResourceHooks r;
  r.fontCacheStart = fontStart;
  r.fontCacheRelease = fontRelease;
  r.resTableCreate = resCreate;
  r.resTableFree = resFree;
  appSetResourceHooks(&r);
}

namespace {
orvik::LogTestPaths logPaths(const TempTree& tree) {
  orvik::LogTestPaths p;
  p.base = tree / "log/app_tests";
  p.exe_dir = p.temp_dir = p.current_dir = tree / "log";
  return p;
}
}  // namespace

std::string ShellTest::logText() {
  const orvik::LogTestPaths paths = logPaths(tree);
  orvik::log_reset_for_tests(&paths);
  return tree.read("log/app_tests.log");
}

void ShellTest::SetUp() {
  // The working folder is saved first so TearDown can restore it whatever the test changed.
  savedDir = plat::current_dir();
  tree.mkdir("log");
  const orvik::LogTestPaths paths = logPaths(tree);
  orvik::log_reset_for_tests(&paths);
  tree.mkdir("bin");
  tree.mkdir("DATA");
  // The test program's path lies inside bin, with DATA beside bin under the root.
  appSetExePathForTests(tree / "bin/app_tests");
  plat::InstanceLock::set_folder(tree.rootSlash());
  plat::script_answers({});
  plat::take_shown_boxes();
  plat::input_reset();
  resetCursor();
  cursorTracking = 0;
  // Global state shared by all tests is reset before the hooks go in, so each test starts from
  // zero counts and an empty event list.
  inState = InputState{};
  events().clear();
  script() = GameScript{};
  fakeTicks() = 0;
  installRecordingHooks();
}

void ShellTest::TearDown() {
  // The application is deleted while the recording hooks are still installed, so its shutdown
  // calls reach them; only then are the hooks cleared.
  if (app) stop();
  appSetGameHooks(nullptr);
  appSetSoundHooks(nullptr);
  appSetResourceHooks(nullptr);
  appSetSleepHook(nullptr);
  plat::set_clock_hook(nullptr);
  tmSetFrequencyHook(nullptr);
  tmShutdown();
  appSetExePathForTests("");
  plat::InstanceLock::set_folder("");
  plat::set_current_dir(savedDir);
  plat::input_reset();
  resetCursor();
  orvik::log_reset_for_tests(nullptr);
}

TestApp* ShellTest::start(int showCommand) {
  app = new TestApp;
  // gApp is set before Start because the hooks read gApp->hwnd during start-up.
  gApp = app;
  app->Start(nullptr, showCommand);
  return app;
}

void ShellTest::stop() {
  delete app;
  app = nullptr;
  gApp = nullptr;
}

void ShellTest::pump() {
  plat::Msg m;
  // Stops after 1000 messages, so a queue that keeps refilling cannot hang the test.
  for (int i = 0; i < 1000 && plat::peek_message(m, app->hwnd, plat::PM_REMOVE); ++i) plat::dispatch_message(m);
}

}  // namespace apptest
