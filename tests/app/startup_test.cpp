// Start-up and shutdown: the order of the services, the saved
// configuration, and the search for the data folder.
#include "app_support.h"
#include "base/err.h"

namespace apptest {
namespace {

using Startup = ShellTest;

// A DATA folder above the tree would end a search that should fail.
bool dataAbove(const fs::path& root) {
  for (fs::path p = root; p != p.parent_path(); p = p.parent_path())
    if (fs::exists(p.parent_path() / "DATA") || fs::exists(p.parent_path() / "data")) return true;
  return false;
}

TEST_F(Startup, ServicesStartAndStopInTheirOrder) {
  start();
  EXPECT_EQ(events(), (std::vector<std::string>{"init", "snd.init+window", "snd.focus 1", "font.start", "res.create",
                                                 "load+window"}));
  EXPECT_TRUE(plat::is_visible(app->hwnd));
  events().clear();
  stop();
  EXPECT_EQ(events(), (std::vector<std::string>{"free+window", "font.release", "res.free", "snd.shutdown", "exit"}));
}

TEST_F(Startup, SavedFileHasTheDefaultsFirstThenTheOtherKeysInFileOrder) {
  writeCfg("zeta = some text -- a comment\nFPS_LIMIT = 7\nalpha = 3\n");
  script().onInit = [] { gApp->cfg->SetInt("game_key", 5); };
  start();
  EXPECT_EQ(app->frameTimeLimit, 7u);
  stop();

  auto saved = parseCfg(tree.read("app_tests.cfg"));
  ASSERT_EQ(saved.size(), 22u + 3u);
  for (size_t i = 0; i < 22; ++i) {
    EXPECT_EQ(saved[i].first, frameworkDefaults()[i].first) << i;
    if (saved[i].first == "WINDOW_X" || saved[i].first == "WINDOW_Y") continue;  // the window's place
    if (saved[i].first == "FPS_LIMIT") {
      EXPECT_EQ(saved[i].second, "7");
      continue;
    }
    EXPECT_EQ(saved[i].second, frameworkDefaults()[i].second) << saved[i].first;
  }
  EXPECT_EQ(saved[22], (std::pair<std::string, std::string>{"zeta", "some text"}));
  EXPECT_EQ(saved[23], (std::pair<std::string, std::string>{"alpha", "3"}));
  EXPECT_EQ(saved[24], (std::pair<std::string, std::string>{"game_key", "5"}));
}

TEST_F(Startup, AFaultyConfigurationLineKeepsTheKeysAroundIt) {
  writeCfg("alpha = 1\nthis line has no equals sign\nbeta = 2\n");
  start();
  EXPECT_EQ(app->cfg->GetInt("alpha"), 1);
  EXPECT_EQ(app->cfg->GetInt("beta"), 2);
  EXPECT_TRUE(plat::take_shown_boxes().empty());  // the reading error is caught, not shown
  stop();
  auto saved = parseCfg(tree.read("app_tests.cfg"));
  ASSERT_EQ(saved.size(), 24u);
  EXPECT_EQ(saved[22].first, "alpha");
  EXPECT_EQ(saved[23].first, "beta");
}

// Each faulty line leaves a warning in the log with the file, the line
// number and the report; CR LF line ends count as LF.
TEST_F(Startup, FaultyConfigurationLinesAreLogged) {
  writeCfg("alpha = 1\r\nno equals sign\r\n\r\n= 5\r\nname -- = hidden\r\nbeta = 2\r\n  \r\nlast without end");
  start();
  EXPECT_EQ(app->cfg->GetInt("alpha"), 1);
  EXPECT_EQ(app->cfg->GetInt("beta"), 2);
  EXPECT_TRUE(plat::take_shown_boxes().empty());
  const std::string log = logText();
  const char* expected[] = {
      "warning: configuration file 'app_tests.cfg', line 2: Invalid line (line skipped)",
      "warning: configuration file 'app_tests.cfg', line 4: Empty variable name (line skipped)",
      "warning: configuration file 'app_tests.cfg', line 5: Invalid line (line skipped)",
      "warning: configuration file 'app_tests.cfg', line 8: Invalid line (line skipped)",
  };
  size_t at = 0;
  for (const char* line : expected) {
    at = log.find(line, at);
    EXPECT_NE(at, std::string::npos) << line << "\nin the log:\n" << log;
  }
  size_t warnings = 0;
  for (size_t p = log.find("warning:"); p != std::string::npos; p = log.find("warning:", p + 1)) ++warnings;
  EXPECT_EQ(warnings, 4u) << log;
}

TEST_F(Startup, AGoodConfigurationFileLogsNothing) {
  writeCfg("alpha = 1 -- a comment\n\n-- only a comment\nbeta =\n");
  start();
  EXPECT_EQ(logText().find("configuration file"), std::string::npos);
}

TEST_F(Startup, GlobalFocusFollowsTheSetting) {
  writeCfg("SOUNDBUFFER_ENABLE_GLOBAL_FOCUS = 0\n");
  start();
  EXPECT_NE(std::find(events().begin(), events().end(), "snd.focus 0"), events().end());
}

// The data-folder search, from <root>/bin/app_tests upward.
struct FolderCase {
  const char* name;
  std::vector<std::string> dirs;   // folders to make below the root
  std::vector<std::string> files;  // plain files to make below the root
  std::string exe;                 // the program's place below the root
  bool found;
  std::string expectBase;          // below the root ("" : the root)
};

class DataFolder : public ShellTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(DataFolder, SearchGoesUpFromTheExecutablesFolder) {
  const FolderCase& c = GetParam();
  if (!c.found && dataAbove(tree.root())) GTEST_SKIP() << "a DATA folder above the tree";
  std::error_code ec;
  fs::remove_all(tree.root() / "DATA", ec);
  for (auto& d : c.dirs) tree.mkdir(d);
  for (auto& f : c.files) tree.write(f, "not a folder");
  tree.mkdir(fs::path(c.exe).parent_path().string());
  appSetExePathForTests(tree / c.exe);
  plat::set_current_dir(tree.root().string());  // where a failed search leaves it
  const std::string before = plat::current_dir();
  plat::script_answers({plat::IDIGNORE});

  app = new TestApp;
  gApp = app;
  TestApp& a = *app;
  errInitFiles();  // as start-up does before the search
  errSetFatalHandler(appFatalHandler);
  a.SetDefaults();
  a.FindDataFolder();

  EXPECT_EQ(a.appName, "app_tests");
  auto boxes = plat::take_shown_boxes();
  if (!c.found) {
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("Can't find data directory!"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(plat::current_dir(), before);
  } else {
    EXPECT_TRUE(boxes.empty());
    const std::string expect = c.expectBase.empty() ? tree.rootSlash() : tree / c.expectBase;
    EXPECT_EQ(a.baseFolder, expect);
    ASSERT_FALSE(a.baseFolder.empty());
    EXPECT_EQ(a.baseFolder.back(), '/');
    EXPECT_EQ(fs::canonical(plat::current_dir()), fs::canonical(expect));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DataFolder,
    ::testing::Values(FolderCase{"beside", {"bin/DATA", "DATA"}, {}, "bin/app_tests", true, "bin/"},
                      FolderCase{"emptyFolderCounts", {"bin/DATA"}, {}, "bin/app_tests", true, "bin/"},
                      FolderCase{"twoLevelsUp", {"DATA"}, {}, "a/b/app_tests", true, ""},
                      FolderCase{"fileIsNoFolder", {"DATA"}, {"a/b/DATA", "a/DATA"}, "a/b/app_tests", true, ""},
                      FolderCase{"lowerCaseFolder", {"data"}, {}, "a/app_tests", true, ""},
                      FolderCase{"onlyAFile", {}, {"bin/DATA"}, "bin/app_tests", false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Two levels up is the tree's root: its path is the expected base folder.
TEST_F(Startup, DataFolderTwoLevelsUpBecomesTheWorkingFolder) {
  tree.mkdir("a/b");
  appSetExePathForTests(tree / "a/b/app_tests");
  start();
  EXPECT_EQ(app->baseFolder, tree.rootSlash());
  EXPECT_EQ(fs::canonical(plat::current_dir()), fs::canonical(tree.root()));
  stop();
  EXPECT_TRUE(tree.exists("app_tests.cfg"));
  EXPECT_FALSE(tree.exists("a/b/app_tests.cfg"));
}

TEST_F(Startup, MissingDataFolderIsReportedAndStartUpGoesOn) {
  std::error_code ec;
  fs::remove_all(tree.root() / "DATA", ec);
  // The search runs to the file system's root: a DATA folder there would
  // end it early.
  if (dataAbove(tree.root())) GTEST_SKIP() << "a DATA folder above the tree";
  plat::set_current_dir(tree.root().string());
  const std::string before = plat::current_dir();
  plat::script_answers({plat::IDIGNORE});
  start();
  auto boxes = plat::take_shown_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("Initialization."), std::string::npos) << boxes[0].text;
  EXPECT_NE(boxes[0].text.find(" Can't find data directory!"), std::string::npos) << boxes[0].text;
  EXPECT_EQ(plat::current_dir(), before);
  EXPECT_NE(app->hwnd, nullptr);
  EXPECT_EQ(events().back(), "load+window");
}

}  // namespace
}  // namespace apptest
