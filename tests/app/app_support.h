// Shared pieces of the shell's tests: a temporary tree with the test
// program's pretended path and a data folder, recording hooks, and a test
// application that counts its presents.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/input.h"
#include "app/shell_hooks.h"
#include "app/sound_hooks.h"
#include "base/cfg.h"
#include "base/msclock.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/window.h"

namespace apptest {

namespace fs = std::filesystem;

class TempTree {
 public:
  TempTree() {
    std::random_device rd;
    root_ = fs::temp_directory_path() / ("app_shell_" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(root_);
  }
  ~TempTree() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  std::string operator/(const std::string& name) const { return (root_ / name).string(); }
  const fs::path& root() const { return root_; }
  std::string rootSlash() const { return root_.string() + "/"; }

  void mkdir(const std::string& rel) const { fs::create_directories(root_ / rel); }
  void write(const std::string& rel, const std::string& text) const {
    fs::create_directories((root_ / rel).parent_path());
    std::ofstream(root_ / rel, std::ios::binary) << text;
  }
  std::string read(const std::string& rel) const {
    std::ifstream in(root_ / rel, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool exists(const std::string& rel) const { return fs::exists(root_ / rel); }

 private:
  fs::path root_;
};

// "NAME = value" lines of a saved configuration, in order.
inline std::vector<std::pair<std::string, std::string>> parseCfg(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto eq = line.find(" = ");
    if (eq == std::string::npos) continue;
    out.emplace_back(line.substr(0, eq), line.substr(eq + 3));
  }
  return out;
}

// The 22 framework defaults in their order.
inline const std::vector<std::pair<std::string, std::string>>& frameworkDefaults() {
  static const std::vector<std::pair<std::string, std::string>> d = {
      {"USE_GFX", "1"},         {"AUTO_FOCUS", "1"},     {"FULL_SCREEN", "0"},
      {"FULL_SCREEN_CLIPPER", "10"}, {"WINDOW_NO_CAPTION", "0"}, {"WINDOW_STORE_POSITION", "0"},
      {"WINDOW_X", "0"},        {"WINDOW_Y", "0"},       {"ENABLE_ALT_ENTER", "0"},
      {"USE_VID_MEM", "1"},     {"NEED_FLIP", "0"},      {"SCR_LX", "640"},
      {"SCR_LY", "480"},        {"SCR_BPP", "16"},       {"NEED_GFX", "10"},
      {"NEED_DRAW_FPS", "1"},   {"FPS_LIMIT", "0"},      {"WND_NAME", "Vantrel Game"},
      {"DATA_DIR", "DATA"},     {"DBG_CRT_BLK_N", "-1"}, {"QEL_GUI_DEBUGGER", "1"},
      {"SOUNDBUFFER_ENABLE_GLOBAL_FOCUS", "10"},
  };
  return d;
}

// The cursor's display counter, read without changing it.
inline int cursorCount() {
  const int c = plat::show_cursor_count(true);
  plat::show_cursor_count(false);
  return c - 1;
}
inline void resetCursor() {
  while (cursorCount() < 0) plat::show_cursor_count(true);
  while (cursorCount() > 0) plat::show_cursor_count(false);
}

class TestApp : public gaCTy {
 public:
  int presents = 0;
  void Present() override { ++presents; }
};

// Everything the hooks saw, as short words.
inline std::vector<std::string>& events() {
  static std::vector<std::string> e;
  return e;
}

// Knobs of the recording game hooks.
struct GameScript {
  int passes = 1;             // the frame hook sets quit after this many frames
  int frames = 0, draws = 0, activations = 0;
  int drawResult = 1;
  bool swallowActivate = false;  // the message hook takes WM_ACTIVATEAPP itself
  bool swallowAll = false;       // the message hook takes every message
  uint32_t frameCostMs = 0;      // the fake clock advances this much per frame
  bool minimiseInDraw = false;
  int modeChanges = 0;
  // Per frame, what the left mouse button read as: "D" down, "P" pressed,
  // "R" released, "-" for each that did not hold.
  std::vector<std::string> leftButton;
  void (*onInit)() = nullptr;
  void (*onLoad)() = nullptr;
};
inline GameScript& script() {
  static GameScript s;
  return s;
}

// A fake counter in milliseconds (frequency 1000).
inline int64_t& fakeTicks() {
  static int64_t t = 0;
  return t;
}

void installRecordingHooks();

// A shell test: temporary tree <root>/bin/app_tests with <root>/DATA,
// the lock folder inside it, recording hooks, clean cursor and input.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes <root>/app_tests.cfg.
  void writeCfg(const std::string& text) { tree.write("app_tests.cfg", text); }
  // Builds the application and runs start-up.
  TestApp* start(int showCommand = plat::SW_SHOWDEFAULT);
  // Deletes the application (the shutdown sequence).
  void stop();
  // Sends a message through the window class's procedure.
  intptr_t send(uint32_t msg, uintptr_t w = 0, intptr_t l = 0) {
    return plat::send_message(app->hwnd, msg, w, l);
  }
  // Drains the window's queue through the procedure.
  void pump();

  // One more main-loop pass.
  void runPass() {
    app->quit = 0;
    script().passes = script().frames + 1;
    app->Run();
  }
  // The log written so far (closes the log file; the next entry opens it
  // anew).
  std::string logText();

  TempTree tree;
  TestApp* app = nullptr;
  std::string savedDir;
};

}  // namespace apptest
