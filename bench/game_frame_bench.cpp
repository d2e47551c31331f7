// The game's frame, headless (SDL's dummy video driver) with the built data
// folder and configuration: a full redraw of the 800 x 600 frame, and the
// frame after one move (the cells it changed, the moves-left display), on
// 16- and 32-bit back buffers, in frames per second, with the presents to
// the window and without them ("redraw_only"); and the time from
// starting the built program to its first presented frame
// ("--exit-after-first-frame") with its music on and off, with the
// program's resident memory then ("rss_mib", read as the line arrives) and
// at its peak ("peak_mib", over the whole run). The frame cases count the
// microseconds of each phase of a frame: the move ("move_us"), the cell
// pictures ("cells_us"), the frame hook ("frame_us"), the redraw of the
// marked sprites ("redraw_us") and the presents ("present_us").
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <sstream>
#include <random>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/input.h"
#include "base/cfg.h"
#include "blit/blit.h"
#include "game/board.h"
#include "game/cells.h"
#include "game/game_hooks.h"
#include "game/game_objects.h"
#include "game/placement.h"
#include "gfx/device.h"
#include "gfx/font.h"
#include "gfx/screen.h"
#include "platform/process.h"
#include "bench/bench_window.h"
#include "platform/window.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using benchwin::kW;
using benchwin::kH;

#ifdef VANTREL_EXE
const fs::path kExe = VANTREL_EXE;
#endif

// A temporary copy of the runnable tree (program, DATA/, vantrel.cfg).
class TempTree {
 public:
  explicit TempTree(bool music = true) {
    std::random_device rd;
    root_ = fs::temp_directory_path() / ("game_frame_bench_" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(root_ / "lock");
#ifdef VANTREL_EXE
    const fs::path tree = kExe.parent_path();
    fs::copy_file(kExe, root_ / "vantrel");
    fs::copy(tree / "DATA", root_ / "DATA", fs::copy_options::recursive);
    fs::copy_file(tree / "vantrel.cfg", root_ / "vantrel.cfg");
    if (!music) {  // the configuration with "music = 0"
      std::ifstream in(root_ / "vantrel.cfg");
      std::stringstream text;
      for (std::string line; std::getline(in, line);)
        text << (line.rfind("music", 0) == 0 ? "music = 0" : line) << "\n";
      in.close();
      std::ofstream(root_ / "vantrel.cfg") << text.str();
    }
#endif
  }
  ~TempTree() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

plat::Hwnd window() { return benchwin::window("GameFrameBench"); }

// Puts the game's process-wide objects back as built, so that the next
// benchmark loads the game anew (after GameFree).
void unloadGame() {
  for (Picture* p : {&gBkgPicture, &gCursorPicture, &gGameOverPicture, &gGameWinPicture, &gRulesPicture}) {
    p->Detach();
    p->sprite.image = nullptr;
    p->sprite.visible = 0;
    p->images.clear();
    p->name.clear();
  }
  for (auto& slot : gCellPictures) slot.reset();
  for (sprDfStrCTy* d : {&gScoreDisplay, &gHighscoreDisplay}) {
    LeaveSet(d);
    for (fontDataFile* f : d->fonts) fontRelease(f);
    d->fonts.clear();
    d->fontNames.clear();
    d->fontCount = 0;
    d->curFont = 0;
  }
  auto unloadButton = [](sprImgCTy& sprite, imgRowCTy (&images)[2]) {
    LeaveSet(&sprite);
    sprite.image = nullptr;
    images[0].FreeBuffer();
    images[1].FreeBuffer();
  };
  for (Button* b : std::initializer_list<Button*>{&gExitButton, &gNewGameButton, &gHelpButton, &gCloseButton})
    unloadButton(b->sprite, b->images);
  for (ColorButton& b : gColorButtonObjects) {
    unloadButton(b.sprite, b.images);
    b.pressed = 0;
  }
  gSprites.depthMap.clear();
}

// The game loaded from the tree's copy on a back buffer of `bits`, the
// board dealt from a fixed seed; undone by the destructor.
class LoadedGame {
 public:
  LoadedGame(const fs::path& root, int bits) : savedDir_(plat::current_dir()) {
    plat::set_current_dir(root.string());
    blitInstall();
    fontCacheInit();
    app_ = new gaCTy;
    app_->appName = (root / "vantrel").string();
    app_->cfg->Load("vantrel.cfg");
    app_->active = 1;  // its window stays null: deleting it would destroy the window
    gApp = app_;
    grInit(window(), bits == 16 ? grFLAG_FULL_SCREEN : 0, kW, kH, bits);
    ok_ = gDevice && gDevice->backBuffer && gDevice->backBuffer->surface;
    if (!ok_) return;
    dirtySetup();
    fpsSwitch = 0;
    GameInit();
    GameLoad();
    std::srand(1);
    NewGame();
    GameFrame();
    GameDraw();
  }
  ~LoadedGame() {
    if (ok_) {
      GameFree();
      GameExit();
      unloadGame();
    }
    dirtyShutdown();
    grShutdown();
    gApp = nullptr;
    delete app_;
    fontCacheFree();
    plat::set_current_dir(savedDir_);
  }
  LoadedGame(const LoadedGame&) = delete;
  LoadedGame& operator=(const LoadedGame&) = delete;
  bool ok() const { return ok_; }
  int backBufferBits() const { return ok_ ? int(gDevice->backBuffer->pelFmt.kind == pel_FMT_R5G6B5 ? 16 : 32) : 0; }

 private:
  std::string savedDir_;
  gaCTy* app_ = nullptr;
  bool ok_ = false;
};

// The time of each phase of the timed frames, in microseconds a frame:
// lap(i) adds the time since the last lap (or start) to phase i.
class Phases {
 public:
  explicit Phases(std::initializer_list<const char*> names) : names_(names), total_(names.size()) {}
  void start() { last_ = Clock::now(); }
  void lap(size_t i) {
    const auto now = Clock::now();
    total_[i] += std::chrono::duration<double, std::micro>(now - last_).count();
    last_ = now;
  }
  void report(benchmark::State& st) const {
    for (size_t i = 0; i < names_.size(); ++i)
      st.counters[names_[i]] = st.iterations() ? total_[i] / double(st.iterations()) : 0.0;
  }

 private:
  using Clock = std::chrono::steady_clock;
  std::vector<const char*> names_;
  std::vector<double> total_;
  Clock::time_point last_;
};

// One frame as the main loop makes it: the frame hook, then drawing and
// the presents (the game's of the whole back buffer, the shell's of the
// marked cells); or, with `present` false, the frame hook and the redraw
// of the changed parts into the back buffer alone. With `phases`, the
// times of the three (GameDraw's redraw and present timed apart) go to
// its phases first, first + 1 and first + 2.
void frame(bool present = true, Phases* phases = nullptr, size_t first = 0) {
  GameFrame();
  if (phases) phases->lap(first);
  gSprites.RedrawDirty(gDevice->backBuffer);
  if (phases) phases->lap(first + 1);
  if (present) {
    grPresent();
    appPresent();
  }
  if (phases) phases->lap(first + 2);
}

// The colour whose move floods the most cells.
int greedyColour() {
  int best = 1;
  size_t bestCells = 0;
  std::vector<int32_t> saved;
  for (int32_t y = 0; y < gBoard.Height(); ++y)
    for (int32_t x = 0; x < gBoard.Width(); ++x) saved.push_back(gBoard.CellValue(x, y));
  const int32_t start = gBoard.StartColor();
  for (int c = 1; c <= gGameSettings.nColors; ++c) {
    if (c == start) continue;
    gBoard.Fill(gGameSettings.startX, gGameSettings.startY, c);
    size_t cells = 0;
    for (int32_t y = 0; y < gBoard.Height(); ++y)
      for (int32_t x = 0; x < gBoard.Width(); ++x) cells += gBoard.CellValue(x, y) == c;
    if (cells > bestCells) bestCells = cells, best = c;
    size_t i = 0;
    for (int32_t y = 0; y < gBoard.Height(); ++y)
      for (int32_t x = 0; x < gBoard.Width(); ++x) *gBoard.Cell(x, y) = saved[i++];
  }
  return best;
}

void fullFrame(benchmark::State& st, int bits, bool present) {
  TempTree tree;
  LoadedGame game(tree.root(), bits);
  if (!game.ok()) {
    st.SkipWithError("no graphics device");
    return;
  }
  Phases phases{"frame_us", "redraw_us", "present_us"};
  for (auto _ : st) {
    GameOnActivate();  // the whole frame is marked
    phases.start();
    frame(present, &phases);
  }
  phases.report(st);
  st.counters["fps"] = benchmark::Counter(double(st.iterations()), benchmark::Counter::kIsRate);
  st.counters["bits"] = game.backBufferBits();
}

// A move on a fresh board each time (dealt and shown outside the timing,
// until no part of the screen is marked any more): the flood, the changed
// cell pictures, and the frame that shows them.
void moveFrame(benchmark::State& st, int bits, bool present) {
  TempTree tree;
  LoadedGame game(tree.root(), bits);
  if (!game.ok()) {
    st.SkipWithError("no graphics device");
    return;
  }
  unsigned seed = 1;
  Phases phases{"move_us", "cells_us", "frame_us", "redraw_us", "present_us"};
  for (auto _ : st) {
    st.PauseTiming();
    std::srand(seed++);
    NewGame();
    GameOnActivate();
    // A change stays marked for the frames of the flip chain: enough frames
    // for the new board to be shown everywhere, so that the timed frame
    // draws what the move changed and not the rest of the new game too.
    for (int i = 0; i < 4; ++i) frame();
    const int colour = greedyColour();
    st.ResumeTiming();
    phases.start();
    gBoard.Move(colour);
    phases.lap(0);
    RefreshCells();
    phases.lap(1);
    frame(present, &phases, 2);
  }
  phases.report(st);
  st.counters["fps"] = benchmark::Counter(double(st.iterations()), benchmark::Counter::kIsRate);
  st.counters["bits"] = game.backBufferBits();
}

#ifdef VANTREL_EXE
// A field of /proc/<pid>/status in MiB ("VmRSS", "VmHWM"), or -1.
double statusMib(pid_t pid, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field, 0) == 0 && line.size() > std::strlen(field) && line[std::strlen(field)] == ':')
      return std::strtod(line.c_str() + std::strlen(field) + 1, nullptr) / 1024.0;
  return -1;
}

struct FirstFrame {
  double ms = -1;         // from fork to the line; negative: none within 30 s
  double rssMib = -1;     // resident memory as the line arrived
  double peakMib = -1;    // the run's peak resident memory
};

// The time from fork to the program's "first frame presented" line and its
// memory then and at its peak.
FirstFrame firstFrame(const fs::path& root) {
  FirstFrame result;
  int out[2];
  if (pipe(out) != 0) return result;
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("SDL_VIDEODRIVER=", 0) == 0 || entry.rfind("SDL_AUDIODRIVER=", 0) == 0 ||
        entry.rfind("VANTREL_LOCK_DIR=", 0) == 0 || entry.rfind("VANTREL_MSGBOX_ANSWER=", 0) == 0)
      continue;
    env.push_back(entry);
  }
  env.push_back("SDL_VIDEODRIVER=dummy");
  env.push_back("SDL_AUDIODRIVER=dummy");
  env.push_back("VANTREL_LOCK_DIR=" + (root / "lock").string());
  env.push_back("VANTREL_MSGBOX_ANSWER=default");
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string exe = (root / "vantrel").string();
  const std::string flag = "--exit-after-first-frame";
  char* argv[] = {const_cast<char*>(exe.c_str()), const_cast<char*>(flag.c_str()), nullptr};

  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    int devnull = open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      dup2(devnull, 0);
      dup2(devnull, 2);
    }
    execve(exe.c_str(), argv, envp.data());
    _exit(127);
  }
  close(out[1]);
  if (pid < 0) {
    close(out[0]);
    return result;
  }
  std::string text;
  const auto end = t0 + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[256];
    const ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;  // ended without the line
    text.append(buf, size_t(n));
    if (text.find("first frame presented\n") != std::string::npos) {
      result.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      result.rssMib = statusMib(pid, "VmRSS");
      break;
    }
  }
  close(out[0]);
  // It leaves by itself; a program that does not is killed.
  int status = 0;
  rusage usage{};
  pid_t done = 0;
  for (int i = 0; i < 300 && (done = wait4(pid, &status, WNOHANG, &usage)) == 0; ++i) usleep(10000);
  if (done == 0) {
    kill(pid, SIGKILL);
    wait4(pid, &status, 0, &usage);
  }
  result.peakMib = double(usage.ru_maxrss) / 1024.0;
  return result;
}

// Argument: the music on (1) or off (0).
void startToFirstFrame(benchmark::State& st) {
  TempTree tree(st.range(0) != 0);
  double total = 0, rss = 0, peak = 0;
  for (auto _ : st) {
    const FirstFrame f = firstFrame(tree.root());
    if (f.ms < 0) {
      st.SkipWithError("the program showed no first frame within 30 s");
      return;
    }
    st.SetIterationTime(f.ms / 1000);
    total += f.ms;
    rss = std::max(rss, f.rssMib);
    peak = std::max(peak, f.peakMib);
  }
  st.counters["ms"] = total / double(st.iterations());
  st.counters["rss_mib"] = rss;
  st.counters["peak_mib"] = peak;
}
BENCHMARK(startToFirstFrame)->ArgName("music")->Arg(1)->Arg(0)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK_CAPTURE(fullFrame, bits16, 16, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fullFrame, bits32, 32, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(moveFrame, bits16, 16, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(moveFrame, bits32, 32, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fullFrame, bits16_redraw_only, 16, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fullFrame, bits32_redraw_only, 32, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(moveFrame, bits16_redraw_only, 16, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(moveFrame, bits32_redraw_only, 32, false)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
