// The built game as a process, headless: started from a temporary copy of
// its runnable tree, closed by SIGTERM, it saves the configuration with the
// framework's defaults first; a second instance with the same caption
// leaves at once without writing; a data folder two levels up is found;
// "--exit-after-first-frame" ends it after its first presented frame; its
// sound, written to a file by SDL's disk audio driver, holds the start
// sound and then the music.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#include "app_support.h"

#ifdef VANTREL_EXE

namespace apptest {
namespace {

using namespace std::chrono_literals;

const fs::path kExe = VANTREL_EXE;
const fs::path kTree = fs::path(VANTREL_EXE).parent_path();

using EnvSettings = std::vector<std::pair<std::string, std::string>>;

// Starts the program with the headless settings (`extra` adds to them or
// replaces them); the working folder is `cwd`, so the program must find its
// data by its own path. `arg`, when not empty, is its one argument; `out`,
// when not empty, receives its standard output.
pid_t spawn(const fs::path& exe, const fs::path& cwd, const fs::path& lockDir, const std::string& arg = "",
            const fs::path& out = {}, const EnvSettings& extra = {}) {
  // Everything the child needs is made before the fork: between fork and
  // exec it only calls async-signal-safe functions.
  EnvSettings settings = {
      {"SDL_VIDEODRIVER", "dummy"},
      {"SDL_AUDIODRIVER", "dummy"},
      {"VANTREL_MSGBOX_ANSWER", "default"},
      {"VANTREL_LOCK_DIR", lockDir.string()},
  };
  for (auto& e : extra) {
    auto same = std::find_if(settings.begin(), settings.end(), [&](auto& s) { return s.first == e.first; });
    if (same != settings.end())
      same->second = e.second;
    else
      settings.push_back(e);
  }
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    bool replaced = false;
    for (auto& s : settings) replaced = replaced || entry.rfind(s.first + "=", 0) == 0;
    if (!replaced) env.push_back(entry);
  }
  for (auto& s : settings) env.push_back(s.first + "=" + s.second);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string exeText = exe.string(), cwdText = cwd.string(), outText = out.string();
  char* argv[] = {const_cast<char*>(exeText.c_str()), arg.empty() ? nullptr : const_cast<char*>(arg.c_str()),
                  nullptr};

  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid != 0) return pid;
  // The program goes when the test process goes, even if that one dies
  // before it could stop it.
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(125);
  if (chdir(cwdText.c_str()) != 0) _exit(126);
  int devnull = open("/dev/null", O_RDONLY);
  if (devnull >= 0) dup2(devnull, 0);
  if (!outText.empty()) {
    int fd = open(outText.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) _exit(125);
    dup2(fd, 1);
  }
  execve(exeText.c_str(), argv, envp.data());
  _exit(127);
}

// The exit code, or -1 (after killing it) when it has not ended in time,
// or -2 when it ended by a signal.
int waitExit(pid_t pid, std::chrono::milliseconds limit = 30s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    if (r < 0) return -3;
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(10ms);
  }
}

// Waits until the running instance listens for front requests (it holds
// the single-instance lock, after its signal handlers are in place).
bool waitListening(pid_t pid, const fs::path& lockDir, std::chrono::milliseconds limit = 30s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    std::error_code ec;
    for (auto& e : fs::directory_iterator(lockDir, ec))
      if (e.path().extension() == ".sock") return true;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return false;  // it ended
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

class Process : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kExe)) << kExe;
    tree.mkdir("lock");
    lockDir = tree / "lock";
  }
  void TearDown() override {
    for (pid_t p : running) {
      kill(p, SIGKILL);
      waitExit(p, 5s);
    }
  }

  // Copies the executable to `exeRel` and the data folder and configuration
  // file to `dataRel` below the temporary tree.
  void copyTree(const std::string& exeRel, const std::string& dataRel) {
    fs::create_directories(tree.root() / exeRel);
    fs::copy_file(kExe, tree.root() / exeRel / "vantrel");
    fs::create_directories(tree.root() / dataRel);
    fs::copy(kTree / "DATA", tree.root() / dataRel / "DATA", fs::copy_options::recursive);
    if (fs::exists(kTree / "vantrel.cfg")) fs::copy_file(kTree / "vantrel.cfg", tree.root() / dataRel / "vantrel.cfg");
  }

  pid_t start(const std::string& exeRel, const std::string& arg = "", const fs::path& out = {},
              const EnvSettings& extra = {}) {
    pid_t pid = spawn(tree.root() / exeRel / "vantrel", "/", lockDir, arg, out, extra);
    if (pid > 0) running.push_back(pid);
    return pid;
  }
  int finish(pid_t pid, std::chrono::milliseconds limit = 30s) {
    int code = waitExit(pid, limit);
    running.erase(std::remove(running.begin(), running.end(), pid), running.end());
    return code;
  }
  int closeBySigterm(pid_t pid) {
    kill(pid, SIGTERM);
    return finish(pid);
  }

  // The saved file must hold the 22 defaults first, then the keys the
  // copied file held beyond them, in the copied order and with their values.
  void expectSaved(const std::string& cfgRel, const std::vector<std::pair<std::string, std::string>>& copied) {
    auto saved = parseCfg(tree.read(cfgRel));
    const auto& defaults = frameworkDefaults();
    ASSERT_GE(saved.size(), defaults.size()) << tree.read(cfgRel);
    for (size_t i = 0; i < defaults.size(); ++i) EXPECT_EQ(saved[i].first, defaults[i].first) << i;
    std::vector<std::pair<std::string, std::string>> extra;
    for (auto& kv : copied) {
      bool isDefault = false;
      for (auto& d : defaults) isDefault = isDefault || d.first == kv.first;
      if (!isDefault) extra.push_back(kv);
    }
    std::vector<std::pair<std::string, std::string>> tail(saved.begin() + defaults.size(), saved.end());
    // The game may add keys of its own after the copied ones.
    ASSERT_GE(tail.size(), extra.size());
    tail.resize(extra.size());
    EXPECT_EQ(tail, extra);
  }

  TempTree tree;
  std::string lockDir;
  std::vector<pid_t> running;
};

TEST_F(Process, ClosedBySigtermItSavesTheConfiguration) {
  copyTree("", "");
  auto copied = parseCfg(tree.read("vantrel.cfg"));
  tree.write("vantrel.cfg", tree.read("vantrel.cfg") + "custom_key = kept text\n");
  copied.emplace_back("custom_key", "kept text");

  pid_t pid = start("");
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(waitListening(pid, lockDir)) << "the program did not come up";
  EXPECT_EQ(closeBySigterm(pid), 0);
  expectSaved("vantrel.cfg", copied);
}

// Odd configurations: the program still ends within moments of SIGTERM or
// SIGINT, saving the configuration; a faulty line is named in the log
// beside the executable.
struct OddCase {
  const char* name;
  const char* lines;    // appended to the built configuration
  const char* answer;   // of the error box ("" : the default)
  int signal;
  bool faultyFirstLine;  // the first appended line is faulty: vantrel.log names it
};

class OddConfiguration : public Process, public ::testing::WithParamInterface<OddCase> {};

TEST_P(OddConfiguration, ASignalStillEndsItWithTheConfigurationSaved) {
  const OddCase& c = GetParam();
  copyTree("", "");
  const std::string built = tree.read("vantrel.cfg");
  const auto firstAppended = std::count(built.begin(), built.end(), '\n') + 1;
  tree.write("vantrel.cfg", built + c.lines + "odd_case = " + c.name + "\n");
  auto copied = parseCfg(tree.read("vantrel.cfg"));
  EnvSettings env;
  if (*c.answer) env.emplace_back("VANTREL_MSGBOX_ANSWER", c.answer);
  pid_t pid = start("", "", {}, env);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(waitListening(pid, lockDir)) << "the program did not come up";
  std::this_thread::sleep_for(300ms);  // into the main loop
  kill(pid, c.signal);
  EXPECT_EQ(finish(pid, 5s), 0) << "not ended within 5 s of the signal (-1)";
  expectSaved("vantrel.cfg", copied);
  if (c.faultyFirstLine) {
    const std::string log = tree.read("vantrel.log");
    const std::string line = "warning: configuration file 'vantrel.cfg', line " + std::to_string(firstAppended) +
                             ": Invalid line (line skipped)";
    EXPECT_NE(log.find(line), std::string::npos) << log;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OddConfiguration,
    ::testing::Values(
        OddCase{"noLimitBelowZero", "FPS_LIMIT = -1\n", "", SIGTERM, false},
        OddCase{"hugeLimit", "FPS_LIMIT = 4000000000\n", "", SIGTERM, false},
        OddCase{"hugeLimitInterrupted", "FPS_LIMIT = 2000000000\n", "", SIGINT, false},
        OddCase{"noWindowIgnored", "SCR_LX = 0\n", "ignore", SIGTERM, false},
        OddCase{"noWindowRetried", "SCR_LY = garbage\n", "retry", SIGINT, false},
        OddCase{"faultyLine", "this line has no equals sign\n", "", SIGTERM, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Process, SecondInstanceLeavesAtOnceWritingNothing) {
  copyTree("", "");
  tree.write("vantrel.cfg", "WND_NAME = Twice Started\nn_colors = 6\nstart_n_punktes = 20\n");
  const std::string before = tree.read("vantrel.cfg");

  pid_t first = start("");
  ASSERT_GT(first, 0);
  ASSERT_TRUE(waitListening(first, lockDir)) << "the first instance did not come up";
  pid_t second = start("");
  ASSERT_GT(second, 0);
  EXPECT_EQ(finish(second), 0);
  EXPECT_EQ(tree.read("vantrel.cfg"), before);

  EXPECT_EQ(closeBySigterm(first), 0);
  auto saved = parseCfg(tree.read("vantrel.cfg"));
  ASSERT_GE(saved.size(), 22u);
  EXPECT_EQ(saved[17], (std::pair<std::string, std::string>{"WND_NAME", "Twice Started"}));
}

TEST_F(Process, DataFolderTwoLevelsUpIsFound) {
  copyTree("a/b", "");
  auto copied = parseCfg(tree.read("vantrel.cfg"));
  pid_t pid = start("a/b");
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(waitListening(pid, lockDir)) << "the program did not come up";
  EXPECT_EQ(closeBySigterm(pid), 0);
  expectSaved("vantrel.cfg", copied);
  EXPECT_FALSE(tree.exists("a/b/vantrel.cfg"));
}

TEST_F(Process, FirstFrameFlagEndsItAfterItsFirstPresentedFrame) {
  copyTree("", "");
  auto copied = parseCfg(tree.read("vantrel.cfg"));
  pid_t pid = start("", "--exit-after-first-frame", tree.root() / "out.txt");
  ASSERT_GT(pid, 0);
  EXPECT_EQ(finish(pid), 0);  // ends by itself, killed only after 30 s
  EXPECT_EQ(tree.read("out.txt"), "first frame presented\n");
  expectSaved("vantrel.cfg", copied);
}

// ---- Sound, captured by SDL's disk audio driver --------------------------

// The device's format as the program asks for it and the disk driver
// grants it: signed 16-bit stereo at 44100 Hz.
constexpr uint32_t kOutRate = 44100;

std::vector<int16_t> readCapture(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> samples(bytes.size() / 4 * 2);
  if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

// The first frame with sound in it, or npos.
size_t firstSoundFrame(const std::vector<int16_t>& s) {
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i] != 0) return i / 2;
  return std::string::npos;
}

// Frames [from, to) of a capture: the largest magnitude and how many
// frames are not silent.
struct Loudness {
  int peak = 0;
  size_t soundFrames = 0;
};
Loudness loudness(const std::vector<int16_t>& s, size_t from, size_t to) {
  Loudness l;
  for (size_t f = from; f < to && 2 * f + 1 < s.size(); ++f) {
    const int m = std::max(std::abs(int(s[2 * f])), std::abs(int(s[2 * f + 1])));
    l.peak = std::max(l.peak, m);
    if (m) ++l.soundFrames;
  }
  return l;
}

// Length of a WAVE file's sound in output frames.
size_t waveOutputFrames(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string w((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto u32 = [&](size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(w[at + size_t(i)]);
    return v;
  };
  uint32_t rate = 0, align = 0, bytes = 0;
  for (size_t at = 12; at + 8 <= w.size();) {
    const std::string id = w.substr(at, 4);
    const uint32_t size = u32(at + 4);
    if (id == "fmt " && at + 24 <= w.size()) {
      rate = u32(at + 12);
      align = uint8_t(w[at + 20]) | uint8_t(w[at + 21]) << 8;
    } else if (id == "data") {
      bytes = size;
    }
    at += 8 + size + (size & 1);
  }
  if (!rate || !align) return 0;
  return size_t(uint64_t(bytes / align) * kOutRate / rate);
}

class ProcessSound : public Process {
 protected:
  // Runs the program with the disk audio driver until the capture holds
  // `after` frames past its first sound (or, sooner, `done` says it holds
  // what the test looks for), closes it by SIGTERM and returns the capture.
  // The driver writes in real time; the waits are safety limits only.
  std::vector<int16_t> runCaptured(const std::string& soundFont, size_t after,
                                   const std::function<bool(const std::vector<int16_t>&)>& done = {}) {
    copyTree("", "");
    const fs::path capture = tree.root() / "capture.raw";
    pid_t pid = start("", "", {}, {{"SDL_AUDIODRIVER", "disk"},
                           {"SDL_DISKAUDIOFILE", capture.string()},
                           {"VANTREL_SOUNDFONT", soundFont}});
    EXPECT_GT(pid, 0);
    if (pid <= 0) return {};
    EXPECT_TRUE(waitListening(pid, lockDir, 60s)) << "the program did not come up";
    const auto limit = std::chrono::steady_clock::now() + 60s;
    bool enough = false;
    while (!enough && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(50ms);
      const auto s = readCapture(capture);
      const size_t first = firstSoundFrame(s);
      enough = first != std::string::npos && (s.size() / 2 >= first + after || (done && done(s)));
    }
    EXPECT_TRUE(enough) << "the capture did not reach " << after << " frames past its first sound";
    EXPECT_EQ(closeBySigterm(pid), 0);
    return readCapture(capture);
  }

  size_t startSoundFrames() { return waveOutputFrames(kTree / "DATA" / "start.wav"); }
};

// Without music (its sound font is missing), the start sound is what the
// capture holds: sound from its first frame to its length, then silence.
TEST_F(ProcessSound, StartSoundIsHeardThenSilenceWithoutMusic) {
  const size_t effect = startSoundFrames();
  ASSERT_GT(effect, kOutRate / 4) << "DATA/start.wav";
  const size_t tail = kOutRate / 2;
  const auto s = runCaptured((tree.root() / "no-such-font.sf2").string(), effect + tail);
  const size_t first = firstSoundFrame(s);
  ASSERT_NE(first, std::string::npos) << "the capture is silent (" << s.size() / 2 << " frames)";
  const Loudness sound = loudness(s, first, first + effect);
  EXPECT_GT(sound.peak, 1000);
  EXPECT_GT(sound.soundFrames, effect / 2);
  const Loudness after = loudness(s, first + effect, first + effect + tail);
  EXPECT_EQ(after.peak, 0) << "nothing but the start sound plays";
}

// With a General MIDI sound font the music plays on past the start sound.
// The sound font loads once the first frame is shown, and the music starts
// when it is loaded (within a few seconds here): the start sound comes
// first, then a second of music follows it.
TEST_F(ProcessSound, MusicPlaysOnPastTheStartSound) {
  const char* font = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
  if (!fs::exists(font)) GTEST_SKIP() << "no sound font " << font;
  const size_t effect = startSoundFrames();
  ASSERT_GT(effect, kOutRate / 4) << "DATA/start.wav";
  const size_t gap = kOutRate / 10, window = kOutRate, load = 8 * kOutRate;
  // A second of music past the start sound, looked for at a tenth of a
  // second's steps.
  auto music = [&](const std::vector<int16_t>& s) {
    const size_t first = firstSoundFrame(s);
    if (first == std::string::npos) return false;
    for (size_t at = first + effect + gap; at + window <= s.size() / 2; at += kOutRate / 10) {
      const Loudness l = loudness(s, at, at + window);
      if (l.peak > 300 && l.soundFrames > window / 2) return true;
    }
    return false;
  };
  const auto s = runCaptured(font, effect + gap + load + window, music);
  const size_t first = firstSoundFrame(s);
  ASSERT_NE(first, std::string::npos) << "the capture is silent (" << s.size() / 2 << " frames)";
  EXPECT_GT(loudness(s, first, first + effect).peak, 1000);
  EXPECT_TRUE(music(s)) << "music after the start sound";
}

}  // namespace
}  // namespace apptest

#endif  // VANTREL_EXE
