// Log: prefixes and indentation, levels from the .log.ini, the log file's
// rotation and folder fallbacks, and the .log.ini parser.
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstring>
#include <map>

#include "orvik/log.h"
#include "orvik/log_fixture.h"

namespace {

using orvik_test::fs::exists;
using orvik_test::lf;
using orvik_test::read_file;
using orvik_test::write_file;

// A channel built during static construction, before main and in no
// particular order with the library's own static objects.
orvik::LogChannel early_channel("early", orvik::log_flag_warning);

// Each test gets the fixture's fresh folder with base dir/app, so the log file is app.log.
class LogTest : public orvik_test::LogFolderTest {};

// Each entry starts with "[channel] ", followed by "error: " or "warning: ", while info adds no
// word. The unnamed channel shows "[]". early_channel, built before main, logs like the others.
TEST_F(LogTest, EntriesCarryChannelAndSeverityPrefixes) {
  orvik::io::log_error().entry() << "open failed" << std::endl;
  orvik::io::log_warning().entry() << "not found" << std::endl;
  orvik::io::log_info().entry() << "opened" << std::endl;
  orvik::log_error().entry() << "unnamed" << std::endl;
  orvik::log_info().entry() << 42 << ' ' << 1.5 << std::endl;
  early_channel.entry() << "early bird" << std::endl;
  // log_text turns CR LF into LF, so the expectations use "\n" alone.
  EXPECT_EQ(log_text(),
            "[orvik.io] error: open failed\n"
            "[orvik.io] warning: not found\n"
            "[orvik.io] opened\n"
            "[] error: unnamed\n"
            "[] 42 1.5\n"
            "[early] warning: early bird\n");
}

TEST_F(LogTest, FileIsWrittenWithCrLfLineEnds) {
  orvik::log_info().entry() << "a" << std::endl;
  // Read raw, without lf, to see the CR LF the file really holds.
  EXPECT_EQ(read_file(log_path()), "[] a\r\n");
}

// Continuation lines are indented by the width of their entry's prefix: "[exception] error: " is
// 19 characters and "[] " is 3.
TEST_F(LogTest, FurtherLinesAreIndentedToThePrefix) {
  orvik::exception_log().entry() << "first\nsecond\nthird" << std::endl;
  orvik::log_info().entry() << "x\ny" << std::endl;
  EXPECT_EQ(log_text(),
            "[exception] error: first\n"
            "                   second\n"
            "                   third\n"
            "[] x\n"
            "   y\n");
}

// The entry object is kept, and flushing between pieces does not end it. The newline inside "
// two\n" starts an indented continuation line of the same entry.
TEST_F(LogTest, AnEntryWrittenInPiecesStaysOneEntry) {
  auto entry = orvik::io::log_warning().entry();
  entry << "one";
  entry << std::flush;
  entry << " two\n";
  entry << std::flush;
  entry << "three" << std::endl;
  EXPECT_EQ(log_text(),
            "[orvik.io] warning: one two\n"
            "                    three\n");
}

// The unfinished error entry is written out before the info entry, with no line break inserted
// between them.
TEST_F(LogTest, PendingTextOfAnotherChannelIsWrittenFirst) {
  orvik::io::log_error().entry() << "unfinished ";
  orvik::log_info().entry() << "next" << std::endl;
  EXPECT_EQ(log_text(), "[orvik.io] error: unfinished [] next\n");
}

// Text with no line end is held back, so no file exists yet. Closing the log writes it without
// adding a line end.
TEST_F(LogTest, PendingTextIsWrittenWhenTheLogCloses) {
  orvik::log_info().entry() << "no line end";
  EXPECT_FALSE(exists(log_path()));
  apply_paths();  // closes the log
  EXPECT_EQ(log_text(), "[] no line end");
}

// An entry with no text, even flushed, neither creates app.log nor moves the old one aside.
TEST_F(LogTest, NothingLoggedCreatesAndRotatesNothing) {
  write_file(log_path(), "old run\n");
  auto entry = orvik::log_info().entry();  // an entry with no text writes nothing
  entry << std::flush;
  apply_paths();
  EXPECT_EQ(read_file(log_path()), "old run\n");
  EXPECT_FALSE(exists(dir / "app.prev.log"));
}

// The first write moves the existing app.log to app.prev.log, replacing the older prev file.
TEST_F(LogTest, PreviousRunIsKeptAsPrev) {
  write_file(log_path(), "last run\n");
  write_file(dir / "app.prev.log", "older run\n");
  orvik::log_info().entry() << "this run" << std::endl;
  EXPECT_EQ(read_file(dir / "app.prev.log"), "last run\n");
  EXPECT_EQ(log_text(), "[] this run\n");
}

// app.log and app_1.log are folders and cannot be created as files, so the numbered names count up
// to app_2.log.
TEST_F(LogTest, NameThatCannotBeCreatedGetsANumberedName) {
  orvik_test::fs::create_directory(log_path());  // "app.log" is taken by a folder
  orvik_test::fs::create_directory(dir / "app_1.log");
  orvik::log_info().entry() << "numbered" << std::endl;
  EXPECT_TRUE(orvik_test::fs::is_directory(log_path()));
  EXPECT_EQ(lf(read_file(dir / "app_2.log")), "[] numbered\n");
}

// A link under the log name counts as a taken name: its target stays untouched, the link stays,
// and output goes to app_1.log.
TEST_F(LogTest, NeverWritesThroughALinkUnderTheLogName) {
  write_file(dir / "victim.txt", "precious\n");
  orvik_test::fs::create_symlink(dir / "victim.txt", log_path());
  orvik::log_info().entry() << "elsewhere" << std::endl;
  EXPECT_EQ(read_file(dir / "victim.txt"), "precious\n");
  EXPECT_TRUE(orvik_test::fs::is_symlink(log_path()));
  EXPECT_EQ(lf(read_file(dir / "app_1.log")), "[] elsewhere\n");
}

// With exe_dir missing, the log goes to temp_dir. Once that folder is removed it goes to
// current_dir. The fixture creates neither folder, so each one is created here just before it is
// used.
TEST_F(LogTest, FallsBackToTheTemporaryThenTheCurrentFolder) {
  paths.base = (dir / "missing" / "app").string();
  paths.exe_dir = (dir / "missing").string();
  orvik_test::fs::create_directory(dir / "tmp");
  apply_paths();
  orvik::log_info().entry() << "in temp" << std::endl;
  EXPECT_EQ(lf(read_file(dir / "tmp" / "app.log")), "[] in temp\n");

  orvik_test::fs::remove_all(dir / "tmp");
  orvik_test::fs::create_directory(dir / "cur");
  apply_paths();
  orvik::log_info().entry() << "in current" << std::endl;
  EXPECT_EQ(lf(read_file(dir / "cur" / "app.log")), "[] in current\n");
}

// With no usable folder the entry's stream goes bad, and later entries neither throw nor create a
// file.
TEST_F(LogTest, NoWritableFolderLosesOutputWithoutHarm) {
  paths.base = (dir / "missing" / "app").string();
  paths.exe_dir = (dir / "missing").string();
  apply_paths();
  auto first = orvik::log_info().entry();
  first << "nowhere" << std::endl;
  EXPECT_TRUE(first.stream->bad());
  orvik::log_error().entry() << "still nowhere" << std::endl;
  EXPECT_FALSE(exists(dir / "app.log"));
}

// The log name is the executable's file name with only its last extension dropped, for '/' and
// '\\' paths alike. The .ini name is the log name plus ".ini".
TEST_F(LogTest, NamedAfterTheExecutablesFileNameAndKeptBesideIt) {
  struct NameCase {
    const char* exe;
    const char* log;
  };
  const NameCase names[] = {
      {"/opt/game/vantrel", "vantrel.log"},
      {"/opt/game.d/vantrel", "vantrel.log"},  // a dot in a folder is no extension
      {"/opt/game/vantrel.bin", "vantrel.log"},
      {"/opt/game/my.game.bin", "my.game.log"},
      {"C:\\Games\\Vantrel.exe", "Vantrel.log"},
  };
  for (const NameCase& c : names) {
    // Clearing paths drops base, so the name comes from exe.
    paths = {};
    paths.exe = c.exe;
    apply_paths();
    EXPECT_EQ(std::string(orvik::log_file_name()), c.log) << c.exe;
    EXPECT_EQ(std::string(orvik::log_ini_file_name()), std::string(c.log) + ".ini") << c.exe;
  }

  // The files themselves: beside the executable, not in the current folder.
  orvik_test::fs::create_directories(dir / "bin.d");
  orvik_test::fs::create_directories(dir / "cur");
  paths = {};
  paths.exe = (dir / "bin.d" / "game.bin").string();
  paths.temp_dir = (dir / "tmp").string();
  paths.current_dir = (dir / "cur").string();
  apply_paths();
  // The .ini is written after apply_paths but before the first entry, which is when it is read.
  write_file(dir / "bin.d" / "game.log.ini", "[orvik.io] -4\n");
  // "-4" sets the limit to 3, so level 4 is filtered and level 3 passes.
  EXPECT_FALSE(orvik::io::log_info().entry(4));  // the .log.ini beside it was read
  orvik::io::log_info().entry(3) << "beside the program" << std::endl;
  // Resetting closes the log so its text reaches the file.
  orvik::log_reset_for_tests(&paths);
  EXPECT_EQ(lf(read_file(dir / "bin.d" / "game.log")), "[orvik.io] beside the program\n");
  EXPECT_TRUE(orvik_test::fs::is_empty(dir / "cur"));

  // The real executable's name.
  orvik::log_reset_for_tests(nullptr);
  // With the test paths gone, the name follows the running executable, read here from the
  // /proc/self/exe link.
  const std::string exe = orvik_test::fs::read_symlink("/proc/self/exe").stem().string();
  EXPECT_EQ(std::string(orvik::log_file_name()), exe + ".log");
  EXPECT_EQ(std::string(orvik::log_ini_file_name()), exe + ".log.ini");
}

TEST_F(LogTest, MessageLevelsAboveTheChannelLevelAreFiltered) {
  write_file(dir / "app.log.ini", "[orvik.io] -4\n");
  EXPECT_TRUE(orvik::io::log_info().entry(3));
  EXPECT_FALSE(orvik::io::log_info().entry(4));
  EXPECT_TRUE(orvik::log_info().entry(1000));  // unnamed channels use the default record
}

struct IniCase {
  const char* ini;
  // Expected levels (error, warning, info) of the "orvik.io" and "exception"
  // channels, and whether the unnamed error channel still passes.
  int io[3];
  int exception[3];
  bool unnamed_passes;
};

// M is INT_MAX, the level a record keeps when nothing lowers it.
constexpr int M = INT_MAX;

// Test names show the ini text with its awkward characters replaced.
std::string label(const char* ini) {
  // Keeps letters, digits and *!+-=. and turns every other character into '_' so the ini text can
  // serve as a printable test name.
  std::string out;
  for (const char* p = ini; *p; ++p) out += (std::isalnum(static_cast<unsigned char>(*p)) || std::strchr("*!+-=.", *p)) ? *p : '_';
  return out;
}
// Found by gtest through argument-dependent lookup to print each parameter.
void PrintTo(const IniCase& c, std::ostream* os) { *os << label(c.ini); }

class LogIniFileTest : public orvik_test::LogFolderTest, public ::testing::WithParamInterface<IniCase> {};

TEST_P(LogIniFileTest, LevelsComeFromTheIniBesideTheLog) {
  const IniCase& c = GetParam();
  write_file(dir / "app.log.ini", c.ini);
  EXPECT_NO_THROW(orvik::log_info().entry());  // the first entry reads the .log.ini
  const orvik::LogLimitSet& limits = orvik::log_limits();
  for (int s = 0; s < 3; ++s) {
    EXPECT_EQ(limits.channels.at("orvik.io").levels[s], c.io[s]) << "orvik.io severity " << s;
    EXPECT_EQ(limits.channels.at("exception").levels[s], c.exception[s]) << "exception severity " << s;
  }
  EXPECT_EQ(static_cast<bool>(orvik::log_error().entry()), c.unnamed_passes);
  // A named channel passes only while both its own level and the global level are at least 0.
  EXPECT_EQ(static_cast<bool>(orvik::io::log_error().entry()), c.io[0] >= 0 && limits.global.levels[0] >= 0);
  EXPECT_EQ(static_cast<bool>(orvik::io::log_warning().entry()), c.io[1] >= 0 && limits.global.levels[1] >= 0);
}

// In the third and fourth cases, "+5" after "[*] =0" raises orvik.io to 5, but "[*] =0" after it
// brings orvik.io back to 0. "[!] -*" blocks the unnamed channel while leaving the named records
// at M. "ERROR" in capitals is no severity word, so "-2" applies to all three severities.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogIniFileTest,
    ::testing::Values(
        IniCase{"", {M, M, M}, {M, M, M}, true},
        IniCase{"[orvik.io]\nerror -*\n", {-1, M, M}, {M, M, M}, true},
        IniCase{"[*] =0\n[orvik.io] +5\n", {5, 5, 5}, {0, 0, 0}, true},
        IniCase{"[orvik.io] +5\n[*] =0\n", {0, 0, 0}, {0, 0, 0}, true},
        IniCase{"[!] -*\n", {M, M, M}, {M, M, M}, false},
        IniCase{"[*] -*\n", {-1, -1, -1}, {-1, -1, -1}, false},
        IniCase{"; [orvik.io] -*\n// [exception] -*\n[exception] w -3 i =-*\n", {M, M, M}, {M, 2, -1}, true},
        IniCase{"[orvik.io] -1 e +3 i =0\r\n", {3, 0, 0}, {M, M, M}, true},
        IniCase{"# directive text\n[exception] -\nerror\n", {M, M, M}, {-1, -1, -1}, true},
        // Junk: unsupported "+=", stray characters and a huge number.
        IniCase{"[orvik.io] += 5 $%& -99999999999999999999\n", {-1, -1, -1}, {M, M, M}, true},
        IniCase{"[orvik.io] ERROR -2\n", {1, 1, 1}, {M, M, M}, true},
        IniCase{"[\"orvik.io\"] warning -1\n", {M, 0, M}, {M, M, M}, true},
        IniCase{"[orvik.io -*\n", {M, M, M}, {M, M, M}, true}));

TEST_F(LogTest, UnsupportedIniTokenIsReportedNotThrown) {
  write_file(dir / "app.log.ini", "[orvik.io] +=3\n");
  EXPECT_NO_THROW(orvik::log_info().entry() << "after" << std::endl);
  const std::string text = log_text();
  EXPECT_NE(text.find("[] warning: '" + (dir / "app.log.ini").string() + "': unsupported '+=' skipped\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("[] after\n"), std::string::npos);
}

TEST_F(LogTest, IniIsReadOnceAtTheFirstEntry) {
  EXPECT_TRUE(orvik::io::log_error().entry());
  write_file(dir / "app.log.ini", "[orvik.io] -*\n");
  // The .ini written after the first entry is never read, so errors still pass.
  EXPECT_TRUE(orvik::io::log_error().entry());
}

// A LogStream with no file accepts the entry, goes bad on the write and creates no log file.
TEST_F(LogTest, ChannelOnAStreamWithoutFileProducesNothing) {
  orvik::LogStream stream;
  orvik::LogChannel channel(&stream, orvik::log_flag_info);
  auto entry = channel.entry();
  ASSERT_TRUE(entry);
  entry << "dropped" << std::endl;
  EXPECT_TRUE(stream.bad());
  EXPECT_FALSE(exists(log_path()));
}

// ---- the parser on its own ---------------------------------------------------------

struct ParseCase {
  const char* ini;
  const char* name;  // record checked: "!" global, "*" default, else a channel
  int levels[3];
  // The number of warnings parse_log_ini is expected to report.
  std::size_t warnings;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << label(c.ini); }

class LogIniParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(LogIniParseTest, Levels) {
  const ParseCase& c = GetParam();
  orvik::LogLimitSet limits;
  // "other" exists before parsing, so a "[*]" case shows what defaults do to a channel that
  // already exists.
  limits.entry("other");
  std::vector<std::string> warnings;
  orvik::parse_log_ini(c.ini, limits, &warnings);
  const std::string name = c.name;
  const orvik::LogLimits& record = name == "!" ? limits.global : name == "*" ? limits.defaults : limits.channels.at(name);
  for (int s = 0; s < 3; ++s) EXPECT_EQ(record.levels[s], c.levels[s]) << "severity " << s;
  EXPECT_EQ(warnings.size(), c.warnings);
}

// "-n" sets the level to n-1 ("-3" gives 2). A value before any section goes to the channel named
// "". "+3" only raises, so 4 stays. A number too large for int gives M. "[x -1" has no closing
// bracket, so the rest of the line becomes the name and one warning is reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogIniParseTest,
    ::testing::Values(ParseCase{"-3", "", {2, 2, 2}, 0},          // a value before any section
                      ParseCase{"[a\\]b] -2", "a]b", {1, 1, 1}, 0},  // escaped bracket
                      ParseCase{"[a\\tb] =0", "a\tb", {0, 0, 0}, 0},
                      ParseCase{"['q name' ] w -4", "q name", {M, 3, M}, 0},
                      ParseCase{"[ x ] -1", "x ", {0, 0, 0}, 0},  // blanks after the name are kept
                      ParseCase{"[x] -1 w *", "x", {0, M, 0}, 0},
                      ParseCase{"[x] -5 +3", "x", {4, 4, 4}, 0},  // raises only
                      ParseCase{"[x] -5 3", "x", {4, 4, 4}, 0},  // a bare number is no value,
                      ParseCase{"[x] -1 e =7", "x", {7, 0, 0}, 0},
                      ParseCase{"[x] - x", "x", {-1, -1, -1}, 0},
                      ParseCase{"[x] / -1", "x", {0, 0, 0}, 0},
                      ParseCase{"[x] -=1 -2", "x", {1, 1, 1}, 1},
                      ParseCase{"[x] =", "x", {0, 0, 0}, 0},
                      ParseCase{"[x] =+", "x", {M, M, M}, 0},
                      ParseCase{"[x] =-", "x", {-1, -1, -1}, 0},
                      ParseCase{"[x] -2147483648", "x", {-1, -1, -1}, 0},
                      ParseCase{"[x] -1 +99999999999", "x", {M, M, M}, 0},
                      ParseCase{"[x] -", "x", {M, M, M}, 0},
                      ParseCase{"[x] ww -1", "x", {M, 0, M}, 0},
                      ParseCase{"#x\n[x] -1", "x", {0, 0, 0}, 0},
                      ParseCase{"[*] -3 [x] 1", "x", {2, 2, 2}, 0},
                      ParseCase{"[*] -3", "other", {2, 2, 2}, 0},
                      ParseCase{"[!] e -*", "!", {-1, M, M}, 0},
                      ParseCase{"[x -1", "x -1", {M, M, M}, 1},
                      ParseCase{"[\"x", "x", {M, M, M}, 1}));

// A section with no value creates the channel as a copy of the default record, marked is_default.
// "[*]" itself is not stored as a channel, and ";" makes "-*" part of a comment.
TEST(LogIniParse, SectionAloneCreatesACopyOfTheDefault) {
  orvik::LogLimitSet limits;
  orvik::parse_log_ini("[*] -2 [fresh] ; comment -*", limits);
  const orvik::LogLimits& fresh = limits.channels.at("fresh");
  EXPECT_TRUE(fresh.is_default);
  EXPECT_EQ(fresh.levels[0], 1);
  EXPECT_EQ(limits.channels.count("*"), 0u);
}

}  // namespace
