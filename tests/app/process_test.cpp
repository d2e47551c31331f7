// The built game as a process, headless: started from a temporary copy of
// its runnable tree, closed by SIGTERM, it saves the configuration with the
// framework's defaults first; a second instance with the same caption
// leaves at once without writing; a data folder two levels up is found;
// "--exit-after-first-frame" ends it after its first presented frame.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "app_support.h"

#ifdef VANTREL_EXE

namespace apptest {
namespace {

using namespace std::chrono_literals;

const fs::path kExe = VANTREL_EXE;
const fs::path kTree = fs::path(VANTREL_EXE).parent_path();

// Starts the program with the headless settings; the working folder is
// `cwd`, so the program must find its data by its own path. `arg`, when
// not empty, is its one argument; `out`, when not empty, receives its
// standard output.
pid_t spawn(const fs::path& exe, const fs::path& cwd, const fs::path& lockDir, const std::string& arg = "",
            const fs::path& out = {}) {
  // Everything the child needs is made before the fork: between fork and
  // exec it only calls async-signal-safe functions.
  const std::vector<std::pair<std::string, std::string>> settings = {
      {"SDL_VIDEODRIVER", "dummy"},
      {"SDL_AUDIODRIVER", "dummy"},
      {"VANTREL_MSGBOX_ANSWER", "default"},
      {"VANTREL_LOCK_DIR", lockDir.string()},
  };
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

  pid_t pid = fork();
  if (pid != 0) return pid;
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

  pid_t start(const std::string& exeRel, const std::string& arg = "", const fs::path& out = {}) {
    pid_t pid = spawn(tree.root() / exeRel / "vantrel", "/", lockDir, arg, out);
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

}  // namespace
}  // namespace apptest

#endif  // VANTREL_EXE
