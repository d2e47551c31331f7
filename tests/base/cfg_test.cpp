// Configuration store: lookups, the line grammar, loading over defaults,
// faulty lines, saving through a temporary file (links, modes, read-only
// files, stale temporary files).
#include "base/cfg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>
#include <vector>

#include "base/err.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace {

class CfgFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    // Two random numbers make the folder name, so separate runs do not share files.
    dir_ = fs::path(plat::temp_dir()) / ("cfg_test_" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // The error_code form of remove_all keeps TearDown from throwing when removal fails.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::string write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
    return path(name);
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Lists the folder, so the tests can check that a save leaves no temporary file behind.
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
    return out;
  }
  fs::path dir_;
};

// The framework's first defaults, in the order the application sets them.
void setDefaults(cfgCTy& cfg) {
  cfg.SetInt("USE_GFX", 1);
  cfg.SetInt("WINDOW_X", 0);
  cfg.SetInt("WINDOW_Y", 0);
  cfg.SetStr("DATA_DIR", "DATA");
}

// A snapshot of the store in its order; a null value appears as "(null)" so it differs from "".
std::vector<std::pair<std::string, std::string>> contents(const cfgCTy& cfg) {
  std::vector<std::pair<std::string, std::string>> out;
  for (uint32_t i = 0; i < cfg.count; ++i)
    out.emplace_back(cfg.items[i]->name, cfg.items[i]->value ? cfg.items[i]->value : "(null)");
  return out;
}

}  // namespace

// Lookups ignore case; setting "ALPHA" replaces the value but keeps the first spelling "Alpha" and
// its position.
TEST(CfgStore, NamesIgnoreCaseKeepFirstSpellingAndOrder) {
  cfgCTy cfg;
  cfg.SetStr("Alpha", "1");
  cfg.SetStr("beta", "2");
  cfg.SetStr("ALPHA", "3");
  ASSERT_EQ(cfg.count, 2u);
  EXPECT_STREQ(cfg.items[0]->name, "Alpha");
  EXPECT_STREQ(cfg.GetStr("alpha"), "3");
  EXPECT_EQ(cfg.Find("BETA"), cfg.items[1]);
  EXPECT_EQ(cfg.Find("gamma"), nullptr);

  // Missing names: "" never null, 0, and UpdateInt creates nothing.
  EXPECT_NE(cfg.GetStr("gamma"), nullptr);
  EXPECT_STREQ(cfg.GetStr("gamma"), "");
  EXPECT_EQ(cfg.GetInt("gamma"), 0);
  // UpdateInt changes only a variable that exists, so the count stays 2.
  cfg.UpdateInt("gamma", 5);
  EXPECT_EQ(cfg.count, 2u);
  cfg.UpdateInt("BETA", -7);
  EXPECT_STREQ(cfg.GetStr("beta"), "-7");

  // A variable added without a value reads as "".
  cfgVar* fresh = cfg.Add("delta");
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->value, nullptr);
  EXPECT_STREQ(cfg.GetStr("delta"), "");
  // Add on an existing name, in any case, returns the existing variable instead of a second one.
  EXPECT_EQ(cfg.Add("DELTA"), fresh);

  cfg.SetInt("best_result", -1);
  EXPECT_STREQ(cfg.GetStr("best_result"), "-1");
  // Four variables: Alpha, beta, delta and best_result.
  EXPECT_EQ(cfg.count, 4u);
}

// Leading blanks and a sign are accepted and parsing stops at the first non-digit, so "0x10" gives
// 0; values out of range clamp to INT_MAX or INT_MIN.
TEST(CfgStore, GetIntReadsLikeAtoi) {
  struct Case {
    const char* text;
    int expected;
  } cases[] = {
      {"120", 120},       {"-1", -1},          {"+8", 8},         {"  7", 7},
      {"12abc", 12},      {"abc", 0},          {"0x10", 0},       {"", 0},
      {"2147483647", INT_MAX}, {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
  };
  cfgCTy cfg;
  for (const Case& c : cases) {
    cfg.SetStr("v", c.text);
    EXPECT_EQ(cfg.GetInt("v"), c.expected) << "value \"" << c.text << "\"";
  }
}

// The name is what comes before the first '=' and the value what follows, both trimmed; "--"
// starts a comment even without a blank before it, while a single '-' is plain text.
TEST(CfgLine, Grammar) {
  struct Case {
    std::string line;
    int kind;
    const char* name;
    const char* value;
  } cases[] = {
      {"  WINDOW_X   =   120   -- the left edge\r\n", cfgLINE_VAR, "WINDOW_X", "120"},
      {"k=v", cfgLINE_VAR, "k", "v"},
      {"a = b = c", cfgLINE_VAR, "a", "b = c"},
      {"a = b--c", cfgLINE_VAR, "a", "b"},
      {"a = x -- y = z", cfgLINE_VAR, "a", "x"},
      {"a =", cfgLINE_VAR, "a", ""},
      {"a =  \t -- nothing", cfgLINE_VAR, "a", ""},
      {"two words = many  words  here ", cfgLINE_VAR, "two words", "many  words  here"},
      {"a\tb = c\td\r", cfgLINE_VAR, "a\tb", "c\td"},
      {"a-b = -c-", cfgLINE_VAR, "a-b", "-c-"},
      {"a- = -", cfgLINE_VAR, "a-", "-"},
      {"k = \"quoted\"", cfgLINE_VAR, "k", "\"quoted\""},
      {"\xe9t\xe9 = \xff", cfgLINE_VAR, "\xe9t\xe9", "\xff"},
      {std::string("a = b\0c", 7), cfgLINE_VAR, "a", "b"},
      {"", cfgLINE_BLANK, "", ""},
      {" \t \r\n", cfgLINE_BLANK, "", ""},
      {"-- a comment = 1", cfgLINE_BLANK, "", ""},
      {"   --x = 1", cfgLINE_BLANK, "", ""},
      {"= 5", cfgLINE_EMPTY_NAME, "", ""},
      {"  \t=", cfgLINE_EMPTY_NAME, "", ""},
      {"name", cfgLINE_INVALID, "", ""},
      {"name -- = 5", cfgLINE_INVALID, "", ""},
      {"na-me\r\n", cfgLINE_INVALID, "", ""},
  };
  for (const Case& c : cases) {
    char name[cfgLINE_SIZE] = "";
    char value[cfgLINE_SIZE] = "";
    // cfgParseLine takes the bytes and their length, so a NUL byte inside the line ends the
    // content, as the "a = b\0c" case shows.
    int kind = cfgParseLine(c.line.data(), c.line.size(), name, value);
    EXPECT_EQ(kind, c.kind) << "line \"" << c.line << "\"";
    // Name and value are compared only when both sides agree the line is a variable.
    if (kind == cfgLINE_VAR && c.kind == cfgLINE_VAR) {
      EXPECT_STREQ(name, c.name) << "line \"" << c.line << "\"";
      EXPECT_STREQ(value, c.value) << "line \"" << c.line << "\"";
    }
  }
}

// A name or value of 1023 characters is accepted; one more makes the whole line invalid instead of
// cut, while trailing blanks and comments are not counted.
TEST(CfgLine, LongLinesAreNeverSplit) {
  const std::string n1023(1023, 'n'), v1023(1023, 'v');
  struct Case {
    std::string line;
    int kind;
    size_t nameLen, valueLen;
  } cases[] = {
      {n1023 + " = 1", cfgLINE_VAR, 1023, 1},
      {n1023 + "n = 1", cfgLINE_INVALID, 0, 0},
      {"k = " + v1023, cfgLINE_VAR, 1, 1023},
      {"k = " + v1023 + "v", cfgLINE_INVALID, 0, 0},
      // Blanks and comments of any length cost nothing.
      {"k = v" + std::string(5000, ' ') + "-- end", cfgLINE_VAR, 1, 1},
      {"k = v" + std::string(5000, '\t'), cfgLINE_VAR, 1, 1},
      {"k = v -- " + std::string(5000, 'c') + " = 1", cfgLINE_VAR, 1, 1},
      {"-- " + std::string(5000, 'c'), cfgLINE_BLANK, 0, 0},
      {std::string(3000, ' ') + "k = v", cfgLINE_VAR, 1, 1},
      // Blanks inside a value count once something follows them.
      {"k = v" + std::string(1022, ' ') + "w", cfgLINE_INVALID, 0, 0},
  };
  for (const Case& c : cases) {
    char name[cfgLINE_SIZE];
    char value[cfgLINE_SIZE];
    int kind = cfgParseLine(c.line.data(), c.line.size(), name, value);
    EXPECT_EQ(kind, c.kind) << "line of " << c.line.size();
    if (kind == cfgLINE_VAR && c.kind == cfgLINE_VAR) {
      EXPECT_EQ(std::strlen(name), c.nameLen);
      EXPECT_EQ(std::strlen(value), c.valueLen);
    }
  }
}

TEST(CfgLine, ReadLineReportsAndReadsOn) {
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  std::fputs("a = 1\n\n  -- only a comment\n= x\nb = 2\r\nno equals\nc = 3", f);
  std::rewind(f);
  char name[cfgLINE_SIZE], value[cfgLINE_SIZE];
  // cfgReadLine returns 1 for a variable and 0 for a faulty line or the end, skipping blank and
  // comment lines on the way.
  ASSERT_EQ(cfgReadLine(f, name, value), 1);
  EXPECT_STREQ(name, "a");
  EXPECT_EQ(cfgReadLine(f, name, value), 0);  // "Empty variable name"
  ASSERT_EQ(cfgReadLine(f, name, value), 1);
  EXPECT_STREQ(value, "2");
  // cfgScanLine returns the kind of the next line, here the invalid "no equals".
  EXPECT_EQ(cfgScanLine(f, name, value), cfgLINE_INVALID);
  ASSERT_EQ(cfgReadLine(f, name, value), 1);  // last line without a line end
  EXPECT_STREQ(name, "c");
  EXPECT_EQ(cfgReadLine(f, name, value), 0);
  EXPECT_EQ(cfgScanLine(f, name, value), cfgLINE_END);
  std::fclose(f);
  // A null file reads as the end.
  EXPECT_EQ(cfgReadLine(nullptr, name, value), 0);
  EXPECT_EQ(cfgScanLine(nullptr, name, value), cfgLINE_END);
}

TEST_F(CfgFiles, LoadMergesOverDefaultsAndSaveKeepsTheirOrder) {
  cfgCTy cfg;
  setDefaults(cfg);
  std::string file = write("game.cfg",
                           "-- settings\r\n"
                           "use_gfx = 0\r\n"
                           "\r\n"
                           "Extra Key = hello world -- kept\r\n"
                           "WINDOW_X = 120 -- left\r\n"
                           "window_x = 130\r\n"
                           "last=\r\n");
  // Load updates existing names in place, keeping the defaults' spelling and order, and appends
  // new names in file order; of the two WINDOW_X lines the later one, 130, wins.
  EXPECT_EQ(cfg.Load(file.c_str()), 0);
  cfg.SetInt("best_result", 17);  // first set while running

  EXPECT_EQ(cfg.GetInt("USE_GFX"), 0);
  EXPECT_EQ(cfg.GetInt("WINDOW_X"), 130);
  // Save writes each variable as "name = value" with CRLF in store order, so comments and blank
  // lines are gone and best_result, set last, comes last.
  ASSERT_TRUE(cfg.Save(file.c_str()));
  EXPECT_EQ(read("game.cfg"),
            "USE_GFX = 0\r\n"
            "WINDOW_X = 130\r\n"
            "WINDOW_Y = 0\r\n"
            "DATA_DIR = DATA\r\n"
            "Extra Key = hello world\r\n"
            "last = \r\n"
            "best_result = 17\r\n");
  // Only the target remains, so the temporary file used by the save is gone.
  EXPECT_EQ(files(), std::vector<std::string>{"game.cfg"});

  // A second load of the saved file changes nothing.
  auto before = contents(cfg);
  EXPECT_EQ(cfg.Load(file.c_str()), 0);
  EXPECT_EQ(contents(cfg), before);
}

TEST_F(CfgFiles, MissingFileLeavesTheStore) {
  cfgCTy cfg;
  setDefaults(cfg);
  auto before = contents(cfg);
  // A missing file returns 0 and leaves the defaults as they were.
  EXPECT_EQ(cfg.Load(path("absent.cfg").c_str()), 0);
  EXPECT_EQ(contents(cfg), before);
}

TEST_F(CfgFiles, FaultyLinesAreSkippedAndLaterKeysSurviveTheSave) {
  cfgCTy cfg;
  setDefaults(cfg);
  // The value alone is 1500 characters, past the limit, so the whole line is refused.
  const std::string longValue = "x = " + std::string(1500, 'v') + " b = 5";
  std::string file = write("game.cfg",
                           "WINDOW_X = 5\r\n"
                           "\r\n"
                           "-- a comment\n"
                           "= 9\n"
                           "WINDOW_Y = 6\n"
                           "just words\n" +
                               longValue +
                               "\n"
                               "n_colors = 7\n"
                               "words -- = 1\n"
                               "best_result = 12\n");
  std::vector<cfgFaultyLine> faulty;
  // Load returns the number of faulty lines and records each with its line number and kind.
  EXPECT_EQ(cfg.Load(file.c_str(), &faulty), 4);
  // Blank and comment lines count in the numbering.
  ASSERT_EQ(faulty.size(), 4u);
  const std::pair<long, int> expected[] = {
      {4, cfgLINE_EMPTY_NAME}, {6, cfgLINE_INVALID}, {7, cfgLINE_INVALID}, {9, cfgLINE_INVALID}};
  for (size_t i = 0; i < faulty.size(); ++i) {
    EXPECT_EQ(faulty[i].line, expected[i].first) << i;
    EXPECT_EQ(faulty[i].kind, expected[i].second) << i;
  }
  EXPECT_EQ(cfg.GetInt("WINDOW_X"), 5);
  EXPECT_EQ(cfg.GetInt("WINDOW_Y"), 6);
  EXPECT_EQ(cfg.GetInt("n_colors"), 7);
  EXPECT_EQ(cfg.GetInt("best_result"), 12);
  // The over-long line is refused whole: neither a cut value nor its tail.
  EXPECT_EQ(cfg.Find("x"), nullptr);
  EXPECT_EQ(cfg.Find("b"), nullptr);

  ASSERT_TRUE(cfg.Save(file.c_str()));
  cfgCTy again;
  EXPECT_EQ(again.Load(file.c_str()), 0);
  // The saved file reloads into the same store, so no faulty line survives into it.
  EXPECT_EQ(contents(again), contents(cfg));
}

// Values with '=', tabs, high bytes, dashes, an empty value and a 1023-character value must come
// back exactly.
TEST_F(CfgFiles, SaveAndLoadRoundTrip) {
  cfgCTy cfg;
  setDefaults(cfg);
  cfg.SetStr("eq", "a = b == c");
  cfg.SetStr("tabs", "x\ty");
  cfg.SetStr("high", "\xc3\xa9t\xc3\xa9");
  cfg.SetStr("empty", "");
  cfg.SetInt("neg", -1);
  cfg.SetStr("single-dash", "-a-b-");
  cfg.SetStr("long", std::string(1023, 'L').c_str());
  cfg.Add("novalue");
  std::string file = path("rt.cfg");
  ASSERT_TRUE(cfg.Save(file.c_str()));

  cfgCTy loaded;
  EXPECT_EQ(loaded.Load(file.c_str()), 0);
  auto expected = contents(cfg);
  // "novalue" was added without a value; it is saved as "novalue = " and reloads as "", not null.
  expected.back().second = "";  // a variable without value is saved empty
  EXPECT_EQ(contents(loaded), expected);
}

TEST_F(CfgFiles, SaveReplacesThroughATemporaryFileThatStaleOnesNeverBlock) {
  std::string file = write("game.cfg", "OLD = 1\n");
  // Temporary files that interrupted saves left behind, under every name
  // a save might think of, are left alone and never stop a save.
  std::vector<std::string> stale = {"game.cfg.tmp", "game.cfg.tmp-000000", "game.cfg.tmp-zzzzzz"};
  for (int i = 1; i < 100; ++i) stale.push_back("game.cfg.tmp" + std::to_string(i));
  for (const std::string& name : stale) write(name, "stale");
  cfgCTy cfg;
  cfg.SetStr("NEW", "2");
  for (int round = 0; round < 3; ++round) {
    cfg.SetInt("ROUND", round);
    ASSERT_TRUE(cfg.Save(file.c_str())) << round;
    EXPECT_EQ(read("game.cfg"), "NEW = 2\r\nROUND = " + std::to_string(round) + "\r\n");
  }
  for (const std::string& name : stale) EXPECT_EQ(read(name), "stale") << name;
  // The stale files plus game.cfg, and nothing else.
  EXPECT_EQ(files().size(), stale.size() + 1);  // nothing of its own left behind
}

TEST_F(CfgFiles, SaveWritesThroughLinksAndKeepsTheMode) {
  fs::create_directory(path("real"));
  const std::string target = write("real/game.cfg", "OLD = 1\n");
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  // The relative link resolves against its own folder, so both links lead to real/game.cfg.
  fs::create_symlink("real/game.cfg", path("link.cfg"));      // relative
  fs::create_symlink(path("link.cfg"), path("chain.cfg"));     // a link to the link
  cfgCTy cfg;
  cfg.SetStr("NEW", "2");
  for (const char* name : {"link.cfg", "chain.cfg"}) {
    SCOPED_TRACE(name);
    cfg.SetStr("VIA", name);
    ASSERT_TRUE(cfg.Save(path(name).c_str()));
    // The save writes into the final target; the links stay links and the owner-only mode is kept.
    EXPECT_TRUE(fs::is_symlink(path(name)));
    EXPECT_EQ(read("real/game.cfg"), std::string("NEW = 2\r\nVIA = ") + name + "\r\n");
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  }
  std::vector<std::string> inReal;
  for (auto& e : fs::directory_iterator(path("real"))) inReal.push_back(e.path().filename().string());
  EXPECT_EQ(inReal, std::vector<std::string>{"game.cfg"});

  // Other modes are kept too; a new file gets the usual mode for new files.
  const fs::perms shared = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(target, shared);
  ASSERT_TRUE(cfg.Save(target.c_str()));
  EXPECT_EQ(fs::status(target).permissions(), shared);
  ASSERT_TRUE(cfg.Save(path("fresh.cfg").c_str()));
  // The probe file is made with the process's usual mode for new files, which the freshly saved
  // file must match.
  std::FILE* probe = std::fopen(path("probe").c_str(), "w");  // made with the process's umask
  ASSERT_NE(probe, nullptr);
  std::fclose(probe);
  EXPECT_EQ(fs::status(path("fresh.cfg")).permissions(), fs::status(path("probe")).permissions());

  // A dangling link: its target is created, the link stays.
  fs::create_symlink("real/later.cfg", path("later.cfg"));
  ASSERT_TRUE(cfg.Save(path("later.cfg").c_str()));
  EXPECT_TRUE(fs::is_symlink(path("later.cfg")));
  EXPECT_EQ(read("real/later.cfg"), read("real/game.cfg"));
}

// The code a failed save reports (0 when it reports nothing).
int reportedSave(const cfgCTy& cfg, const std::string& file) {
  int code = 0;
  errTRY {
    cfg.Save(file.c_str());
  }
  errCATCH(e) {
    code = e.code;
    errRESET();
  }
  return code;
}

// The file is read-only for everyone; saving to it directly or through a link reports -20 and
// changes neither its content nor its mode, nor leaves a temporary file.
TEST_F(CfgFiles, ReadOnlyFileIsReportedAndLeftAsItWas) {
  const std::string file = write("game.cfg", "OLD = 1\n");
  fs::create_symlink("game.cfg", path("link.cfg"));
  const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  fs::permissions(file, readOnly);
  cfgCTy cfg;
  cfg.SetStr("NEW", "2");
  for (const char* name : {"game.cfg", "link.cfg"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(reportedSave(cfg, path(name)), -20);  // "Can't write to file"
    EXPECT_EQ(read("game.cfg"), "OLD = 1\n");
    EXPECT_EQ(fs::status(file).permissions(), readOnly);
    EXPECT_TRUE(fs::is_symlink(path("link.cfg")));
    auto names = files();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"game.cfg", "link.cfg"}));
  }
  // Outside the errTRY block, Save returns false.
  EXPECT_FALSE(cfg.Save(file.c_str()));
}

TEST_F(CfgFiles, FailedSaveIsReportedAndLeavesNoTrace) {
  cfgCTy cfg;
  cfg.SetStr("A", "1");
  // The folder does not exist.
  EXPECT_FALSE(cfg.Save(path("missing/game.cfg").c_str()));
  EXPECT_FALSE(fs::exists(path("missing")));
  EXPECT_EQ(reportedSave(cfg, path("missing/game.cfg")), -18);  // "Can't create file"
  // The target is a folder: refused before anything is written.
  fs::create_directory(path("taken"));
  // A folder as target is refused with -20 before any file is written, so "taken" is the folder's
  // only trace.
  EXPECT_FALSE(cfg.Save(path("taken").c_str()));
  EXPECT_EQ(reportedSave(cfg, path("taken")), -20);
  EXPECT_TRUE(fs::is_directory(path("taken")));
  EXPECT_EQ(files(), std::vector<std::string>{"taken"});
  // Links that lead round in a circle.
  fs::create_symlink("loop_b.cfg", path("loop_a.cfg"));
  fs::create_symlink("loop_a.cfg", path("loop_b.cfg"));
  EXPECT_FALSE(cfg.Save(path("loop_a.cfg").c_str()));
  EXPECT_TRUE(fs::is_symlink(path("loop_a.cfg")));
  EXPECT_EQ(files().size(), 3u);
  // An empty path is refused.
  EXPECT_FALSE(cfg.Save(""));
}
