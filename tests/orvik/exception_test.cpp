// Exceptions and error descriptions, the throw-site log line, and the error
// and assertion boxes (answered by scripted headless boxes).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <zlib.h>

#include "orvik/exception.h"
#include "orvik/log.h"
#include "orvik/log_fixture.h"
#include "platform/msgbox.h"

namespace {

using orvik_test::write_file;

// A 3000-character text keeps its first 2047 characters, and one of exactly 2047 comes through
// whole.
TEST(ExceptionTest, MessageKeepsAtMost2047Characters) {
  const std::string long_text(3000, 'x');
  EXPECT_EQ(std::string(orvik::Exception(long_text.c_str()).what()), long_text.substr(0, 2047));
  const std::string exact(2047, 'y');
  EXPECT_EQ(std::string(orvik::Exception(exact).what()), exact);
  EXPECT_STREQ(orvik::Exception("short").what(), "short");
}

// A null text, an empty text and an empty ErrorInfo all fall back to the exception's own class
// name.
TEST(ExceptionTest, EmptyMessageGivesTheClassName) {
  EXPECT_STREQ(orvik::Exception(static_cast<const char*>(nullptr)).what(), "orvik::Exception");
  EXPECT_STREQ(orvik::Exception("").what(), "orvik::Exception");
  EXPECT_STREQ(orvik::Exception(orvik::ErrorInfo()).what(), "orvik::Exception");
  EXPECT_STREQ(orvik::io::Failure(orvik::ErrorInfo()).what(), "orvik::io::Failure");
}

// Failure built from an empty text, or from nothing, reads "i/o error". Built from an empty
// ErrorInfo, it reads its class name instead.
TEST(ExceptionTest, FailureWithoutTextSaysIoError) {
  EXPECT_STREQ(orvik::io::Failure("").what(), "i/o error");
  EXPECT_STREQ(orvik::io::Failure().what(), "i/o error");
  EXPECT_STREQ(orvik::io::Failure("disk gone").what(), "disk gone");
}

TEST(ExceptionTest, CopiesKeepTheMessageAndClassNames) {
  const orvik::io::Failure original("kept");
  const orvik::io::Failure copy = original;
  EXPECT_STREQ(copy.what(), "kept");
  // put_type_name writes the class name into a buffer of message_size characters.
  char name[orvik::Exception::message_size];
  copy.put_type_name(name);
  EXPECT_STREQ(name, "orvik::io::Failure");
  EXPECT_EQ(orvik::exception_type_name(copy), "orvik::io::Failure");
  // Exceptions from outside orvik are named as well.
  EXPECT_EQ(orvik::exception_type_name(std::runtime_error("x")), "std::runtime_error");
  try {
    throw orvik::io::Failure("thrown");
  } catch (const orvik::Exception& e) {
    EXPECT_STREQ(e.what(), "thrown");
    // Caught through the base reference, the exception still names its derived class.
    EXPECT_EQ(orvik::exception_type_name(e), "orvik::io::Failure");
  }
}

// An ErrorInfo's text is its inner description followed by " ('context')". A textual one puts its
// own text before that, with no separator: "bad header" + "x ('a.bin')" + " ('b.dat')".
TEST(ErrorInfoTest, InnerDescriptionThenContext) {
  const orvik::TextualErrorInfo x("x");
  const orvik::ErrorInfo outer("a.bin", &x);
  EXPECT_EQ(outer.text(), "x ('a.bin')");
  const orvik::TextualErrorInfo chained("bad header", "b.dat", &outer);
  EXPECT_EQ(chained.formatted(), "bad headerx ('a.bin') ('b.dat')");
  EXPECT_STREQ(orvik::io::Failure(chained).what(), "bad headerx ('a.bin') ('b.dat')");
  EXPECT_EQ(orvik::ErrorInfo("").text(), "");
}

TEST(ErrorInfoTest, DescriptionTexts) {
  EXPECT_EQ(orvik::io::ZipError(Z_DATA_ERROR).text(), ": data error");
  EXPECT_EQ(orvik::io::InvalidFactoryNameLengthError(300).text(), "Invalid factory name length (300).");
  EXPECT_EQ(orvik::io::InvalidFactoryIdError(7, 3).text(),
            "Invalid factory id (7) while loading object. There are 3 factories loaded at this time.");
  // The system description is the errno text, followed by the context in quotes.
  EXPECT_EQ(orvik::SystemErrorInfo(ENOENT, "f.txt").text(), "No such file or directory ('f.txt')");
  errno = EACCES;
  orvik::SystemErrorInfo last;  // 0 takes the thread's last error
  EXPECT_EQ(last.code(), EACCES);
  last.set_code(ENOENT);
  EXPECT_EQ(last.text(), "No such file or directory");
  // Even an unknown error code produces some text.
  EXPECT_FALSE(orvik::SystemErrorInfo(987654).text().empty());
}

TEST(ErrorInfoTest, StreamErrorTexts) {
  EXPECT_STREQ(orvik::io::stream_error_text(1), "reading rw1 header failed");
  EXPECT_STREQ(orvik::io::stream_error_text(2), "g1rw streams packed with zembric are not supported");
  EXPECT_STREQ(orvik::io::stream_error_text(3), "Encrypted g1rw streams are not supported");
  EXPECT_STREQ(orvik::io::stream_error_text(4), "Unknown g1rw stream packer type");
  EXPECT_STREQ(orvik::io::stream_error_text(5), "z_uncompress() failed while opening g1rw stream");
  // Codes outside 1 to 5 give an empty string.
  EXPECT_STREQ(orvik::io::stream_error_text(0), "");
  EXPECT_STREQ(orvik::io::stream_error_text(6), "");
}

// Every size of buffer: the text is cut, NUL-terminated inside the buffer,
// and nothing past the buffer is touched.
TEST(ErrorInfoTest, FormattingStaysInsideTheBuffer) {
  const orvik::TextualErrorInfo inner("inner text");
  const orvik::io::InvalidFactoryIdError info(12, 34, "context.name", &inner);
  const std::string full = info.text();
  EXPECT_EQ(full, "Invalid factory id (12) while loading object. There are 34 factories loaded at this time."
                  "inner text ('context.name')");
  // A null buffer, or a size of 0, writes nothing and returns 0.
  EXPECT_EQ(info.format(nullptr, 10), 0u);
  char none = 'k';
  EXPECT_EQ(info.format(&none, 0), 0u);
  EXPECT_EQ(none, 'k');
  // For each size, format writes min(full length, size - 1) characters plus a NUL. Size 1 gives an
  // empty string and returns 0. The 8 '#' guard bytes past size must stay untouched.
  for (std::size_t size = 1; size <= full.size() + 2; ++size) {
    std::string buffer(size + 8, '#');
    const std::size_t n = info.format(buffer.data(), size);
    ASSERT_EQ(n, std::min(full.size(), size - 1)) << size;
    EXPECT_EQ(std::string(buffer.c_str()), full.substr(0, n)) << size;
    EXPECT_EQ(buffer.substr(size), std::string(8, '#')) << size;
  }
  // An exception built from a long description is cut at 2047 characters.
  const std::string long_context(3000, 'c');
  const orvik::ErrorInfo wide(long_context.c_str(), &inner);
  const std::string what = orvik::Exception(wide).what();
  EXPECT_EQ(what.size(), 2047u);
  // The description starts with the inner text, then the quoted 3000-character context, and is cut
  // to 2047 characters.
  EXPECT_EQ(what.substr(0, 13), "inner text ('");
}

TEST(ExceptionTest, ThrowExceptionThrowsTheText) {
  try {
    orvik::throw_exception("NOT IMPLEMENTED");
    // Reached only if throw_exception returned instead of throwing.
    FAIL();
  } catch (const orvik::Exception& e) {
    EXPECT_STREQ(e.what(), "NOT IMPLEMENTED");
    EXPECT_EQ(orvik::exception_type_name(e), "orvik::Exception");
  }
}

TEST(ExceptionTest, SiteText) {
  // The file(line) part is dropped when the file is empty or null, and the function part is
  // dropped when it is empty or null. All null gives "".
  EXPECT_EQ(orvik::site_text({"a.cpp", 12, "run"}), "a.cpp(12) : run : ");
  EXPECT_EQ(orvik::site_text({"", 12, "run"}), "run : ");
  EXPECT_EQ(orvik::site_text({nullptr, 0, nullptr}), "");
  EXPECT_EQ(orvik::site_text({"a.cpp", 0, ""}), "a.cpp(0) : ");
}

// ---- reports that log or show boxes ----------------------------------------------

class ReportTest : public orvik_test::LogFolderTest {
 protected:
  void SetUp() override {
    LogFolderTest::SetUp();
    // Boxes are recorded rather than shown. Taking them here discards any left over from earlier
    // tests.
    plat::set_headless(true);
    plat::take_shown_boxes();
  }
  void TearDown() override {
    // These settings are global, so they are reset for the tests that follow.
    orvik::set_show_on_throw(false);
    orvik::set_assertion_owner_getter(nullptr);
    plat::script_answers({});
    plat::take_shown_boxes();
    LogFolderTest::TearDown();
  }
};

TEST_F(ReportTest, ReportThrowLogsSiteAndMessage) {
  const orvik::SourceSite site{"reader.cpp", 42, "read_header"};
  // With show-on-throw off, no box is shown and the result is false. The log gets a header line
  // naming the class, then indented lines for the site and the message.
  EXPECT_FALSE(orvik::report_throw(site, orvik::io::Failure("bad header")));
  EXPECT_TRUE(plat::take_shown_boxes().empty());
  const std::string indent(19, ' ');  // width of "[exception] error: "
  EXPECT_EQ(log_text(), "[exception] error: orvik::io::Failure\n" + indent + "    reader.cpp(42) : read_header : \n" +
                            indent + "    bad header\n");
}

TEST_F(ReportTest, ThrowMacroLogsThenThrows) {
  try {
    // The macro logs with this file's own site before throwing.
    ORVIK_THROW(orvik::io::Failure("macro"));
  } catch (const orvik::io::Failure& e) {
    EXPECT_STREQ(e.what(), "macro");
  }
  const std::string text = log_text();
  EXPECT_NE(text.find("exception_test.cpp("), std::string::npos) << text;
  EXPECT_NE(text.find("    macro\n"), std::string::npos) << text;
}

TEST_F(ReportTest, ThrowExceptionDoesNotLog) {
  EXPECT_THROW(orvik::throw_exception("NOT IMPLEMENTED"), orvik::Exception);
  // throw_exception writes no log, so the log file is never created.
  EXPECT_FALSE(orvik_test::fs::exists(log_path()));
}

TEST_F(ReportTest, ExceptionChannelSilencedByIniStillThrows) {
  write_file(dir / "app.log.ini", "[exception] -*\n");
  // The ini line silences the exception channel, so nothing is written, but the result is still
  // false and the caller goes on to throw.
  EXPECT_FALSE(orvik::report_throw({"f.cpp", 1, "f"}, orvik::Exception("quiet")));
  EXPECT_FALSE(orvik_test::fs::exists(log_path()));
}

TEST_F(ReportTest, ShowOnThrowAsksFirst) {
  orvik::set_show_on_throw(true);
  // Answers are used in order: Ignore returns false and Retry returns true. The box uses the
  // assertion caption, and its text starts with the message and a blank line.
  plat::script_answers({plat::IDIGNORE, plat::IDRETRY});
  EXPECT_FALSE(orvik::report_throw({"f.cpp", 3, "f"}, orvik::Exception("first")));
  EXPECT_TRUE(orvik::report_throw({"f.cpp", 4, "f"}, orvik::Exception("second")));
  const auto boxes = plat::take_shown_boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "Assertion failed!");
  EXPECT_EQ(boxes[0].text.rfind("first\n\n", 0), 0u);
}

// kind chooses the buttons, answer is the scripted reply and expected is report_error's return
// value.
struct BoxCase {
  int kind;
  int answer;
  unsigned box_type;
  int expected;
};

class ReportErrorAnswers : public ReportTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(ReportErrorAnswers, ButtonsAndAnswers) {
  const BoxCase& c = GetParam();
  plat::script_answers({c.answer});
  EXPECT_EQ(orvik::report_error("went wrong", "Caption", c.kind, nullptr, nullptr), c.expected);
  const auto boxes = plat::take_shown_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].style & plat::MB_TYPEMASK, c.box_type);
  EXPECT_EQ(boxes[0].style & plat::MB_ICONMASK, plat::MB_ICONHAND);
  EXPECT_EQ(boxes[0].caption, "Caption");
}

// Gives each parameter case a readable name in the test output.
void PrintTo(const BoxCase& c, std::ostream* os) { *os << "kind" << c.kind << "_answer" << c.answer; }

// Kinds 0, 1 and 5 show OK and return 0. Kind 3 shows Retry/Cancel, where Retry gives 2 and Cancel
// gives 1. Kind 7 shows Abort/Retry/Ignore, where Abort gives 1, Retry 2 and Ignore 4. Every box
// has the hand icon.
INSTANTIATE_TEST_SUITE_P(Cases, ReportErrorAnswers,
                         ::testing::Values(BoxCase{1, plat::IDOK, plat::MB_OK, 0},
                                           BoxCase{0, plat::IDOK, plat::MB_OK, 0},
                                           BoxCase{5, plat::IDOK, plat::MB_OK, 0},
                                           BoxCase{3, plat::IDRETRY, plat::MB_RETRYCANCEL, 2},
                                           BoxCase{3, plat::IDCANCEL, plat::MB_RETRYCANCEL, 1},
                                           BoxCase{7, plat::IDRETRY, plat::MB_ABORTRETRYIGNORE, 2},
                                           BoxCase{7, plat::IDABORT, plat::MB_ABORTRETRYIGNORE, 1},
                                           BoxCase{7, plat::IDIGNORE, plat::MB_ABORTRETRYIGNORE, 4}));

TEST_F(ReportTest, ErrorBoxTextAndLogTail) {
  plat::script_answers({plat::IDOK, plat::IDOK});
  // Before the unnamed info channel has its stream there is no log tail.
  orvik::report_error("text", "c", 1, nullptr, "extra");
  for (int i = 1; i <= 20; ++i) orvik::log_info().entry() << "line " << i << std::endl;
  orvik::report_error("text", "c", 1, nullptr, "extra");
  const auto boxes = plat::take_shown_boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "text\n\nextra");
  std::string tail = "Recent log entries (\"" + log_path().string() + "\"):\n";
  for (int i = 12; i <= 20; ++i) tail += "[] line " + std::to_string(i) + "\n";
  EXPECT_EQ(boxes[1].text, "text\n\n" + tail + "\nextra");
}

TEST_F(ReportTest, LogTailCutsALongLineAndSkipsAMissingFile) {
  orvik::log_info().entry() << "short" << std::endl;
  orvik::log_info().entry() << std::string(300, 'L') << std::endl;
  orvik::log_info().entry() << "after the long line" << std::endl;
  plat::script_answers({plat::IDOK});
  orvik::report_error(nullptr, "c", 1, nullptr, nullptr);
  auto boxes = plat::take_shown_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  const std::string heading = "Recent log entries (\"" + log_path().string() + "\"):\n";
  // The 300-character entry appears cut to 255 characters. The text ends with the tail and an
  // empty extra part.
  EXPECT_EQ(boxes[0].text, heading + "[] short\n" + "[] " + std::string(255, 'L') + "\n\n");

  orvik_test::fs::remove(log_path());
  plat::script_answers({plat::IDOK});
  orvik::report_error(nullptr, "c", 1, nullptr, nullptr);
  boxes = plat::take_shown_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  // Once the log file is gone, only the heading remains.
  EXPECT_EQ(boxes[0].text, heading);
}

TEST_F(ReportTest, ReportExceptionUsesTheClassNameAsCaption) {
  plat::script_answers({plat::IDOK});
  // The caption comes from the exception's class name. Kind 1 with OK returns 0.
  EXPECT_EQ(orvik::report_exception(orvik::io::Failure("broken"), 1, nullptr, nullptr), 0);
  const auto boxes = plat::take_shown_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "orvik::io::Failure");
  EXPECT_EQ(boxes[0].text, "broken\n\n");
}

TEST_F(ReportTest, AssertionBoxTextAndAnswers) {
  const orvik::SourceSite site{"game.cpp", 77, "step"};
  plat::script_answers({plat::IDIGNORE, plat::IDRETRY, plat::IDABORT});
  // Ignore maps to 1, Retry to 0 and Abort to 2, the same values handle_assertion_answer takes.
  EXPECT_EQ(orvik::show_assertion_message(site, "x > 0"), 1);
  EXPECT_EQ(orvik::show_assertion_message(site, "x > 0"), 0);
  // An empty site leaves out the File, Line and Function lines.
  EXPECT_EQ(orvik::show_assertion_message({"", 0, nullptr}, "y"), 2);
  const auto boxes = plat::take_shown_boxes();
  ASSERT_EQ(boxes.size(), 3u);
  const std::string press =
      "\nPress 'Abort'  to stop program execution\nPress 'Retry'  to debug program\n"
      "Press 'Ignore' to continue program execution\n";
  EXPECT_EQ(boxes[0].caption, "Assertion failed!");
  EXPECT_EQ(boxes[0].style & plat::MB_TYPEMASK, plat::MB_ABORTRETRYIGNORE);
  EXPECT_EQ(boxes[0].text, "x > 0\n\nFile:     game.cpp\nLine:     77\nFunction: step\n" + press);
  EXPECT_EQ(boxes[2].text, "y\n\n" + press);
}

// The owner-window hook runs while the box is being prepared, so a failed
// assertion inside it is a nested one.
int g_nested_answer = -1;
// Installed as the owner-window getter, so it runs while the outer box is being prepared.
void* nested_assertion() {
  g_nested_answer = orvik::show_assertion_message({"inner.cpp", 5, "inner"}, "nested");
  return nullptr;
}

TEST_F(ReportTest, NestedAssertionIsLoggedAndContinues) {
  orvik::set_assertion_owner_getter(nested_assertion);
  plat::script_answers({plat::IDIGNORE});
  EXPECT_EQ(orvik::show_assertion_message({"outer.cpp", 1, "outer"}, "outer"), 1);
  // The nested assertion shows no box of its own. It is logged and answers 1, meaning continue.
  EXPECT_EQ(g_nested_answer, 1);
  EXPECT_EQ(plat::take_shown_boxes().size(), 1u);
  const std::string indent(19, ' ');  // width of "[assertion] error: "
  EXPECT_EQ(log_text(), "[assertion] error: Nested failed assertion: \n" + indent + "    inner.cpp(5) : inner : nested\n");
}

TEST(AssertionAnswerTest, DebugContinueAbort) {
  // 0 asks to debug and returns true, 1 continues with false, and 2 ends the process.
  EXPECT_TRUE(orvik::handle_assertion_answer(0));
  EXPECT_FALSE(orvik::handle_assertion_answer(1));
  EXPECT_DEATH(orvik::handle_assertion_answer(2), "");
}

}  // namespace
