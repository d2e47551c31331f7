// Error reporting: TRY frames, the raise handler, the error box and its
// texts, Abort/Retry/Ignore, nested reports and per-thread state.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/err.h"
#include "base/errtext.h"
#include "platform/cursor.h"
#include "platform/msgbox.h"
#include "platform/window_visibility.h"

namespace {

// This is the program path that every box is expected to print; SetUp registers it, and box()
// builds the expected texts around it.
const char kProgram[] = "/opt/vantrel/bin/puzzle";

// Sets a flag when destroyed, so a test can see that unwinding from a report ran the destructors
// of the calls it left.
struct Sentinel {
  bool* destroyed;
  ~Sentinel() { *destroyed = true; }
};

// Raises a report from a nested call. With a frame open, control must leave errReportCode and
// never reach the ADD_FAILURE line.
void failDeep(int code, bool* destroyed) {
  Sentinel s{destroyed};
  errReportCode(code);
  ADD_FAILURE() << "errReportCode returned inside a frame";
}

class ErrTest : public ::testing::Test {
 protected:
  // Each test starts headless, with a fresh per-thread ErrState, the default fatal handler, no
  // hooks, no scripted answers and no recorded boxes, so no result carries over into the next
  // test.
  void SetUp() override {
    plat::set_headless(true);
    setenv("VANTREL_MSGBOX_ANSWER", "ignore", 1);  // a box nobody scripted does not end the tests
    errInitFiles();
    errSetFatalHandler(errDefaultFatal);
    errSetMessageHook(nullptr);
    errSetBoxHooks(nullptr);
    errSetProgramPath(kProgram);
    plat::script_answers({});
    plat::take_shown_boxes();
    ErrState& st = errState();
    // Assigning a fresh ErrState clears the code, texts, frame pointer and handler flags left by
    // any earlier report.
    st = ErrState{};
  }
  void TearDown() override {
    // Every test must close all the frames it opened and end with no handler flags set.
    EXPECT_EQ(errState().frame, nullptr);
    EXPECT_EQ(errState().handlerFlags, 0);
    plat::script_answers({});
    errSetProgramPath(nullptr);
    unsetenv("VANTREL_MSGBOX_ANSWER");
  }
  // Builds the expected box text: the program line, then the body, then the retry hint. The body
  // must bring its own line breaks.
  static std::string box(const std::string& body) {
    return std::string("Program     : ") + kProgram + "\n" + body + "\nPress Retry to debug the application";
  }
};

// This is the style the report box is expected to have: Abort/Retry/Ignore buttons, system modal,
// the hand icon, and brought to the front.
constexpr unsigned kBoxStyle =
    plat::MB_ABORTRETRYIGNORE | plat::MB_SYSTEMMODAL | plat::MB_ICONHAND | plat::MB_SETFOREGROUND;

// A code report inside errTRY unwinds to errCATCH and runs destructors on the way, so the line
// after failDeep never runs. errRESET then clears the recorded code, file name and drive. No box
// appears, because the frame takes the error.
TEST_F(ErrTest, ReportUnwindsToFrameRunningDestructors) {
  bool destroyed = false, after = false;
  int seen = 0;
  errTRY {
    failDeep(errCODE_CANT_OPEN, &destroyed);
    after = true;
  } errCATCH(e) {
    EXPECT_TRUE(destroyed);
    seen = e.code;
    errRESET();
    EXPECT_EQ(errState().code, 0);
    EXPECT_EQ(errState().fileName, nullptr);
    EXPECT_EQ(errState().drive, errDRIVE_NONE);
  }
  EXPECT_EQ(seen, errCODE_CANT_OPEN);
  EXPECT_FALSE(after);
  EXPECT_TRUE(plat::take_shown_boxes().empty());
}

// errReport formats its printf-style arguments into the state text and raises errCODE_TEXT with
// the level it is given.
TEST_F(ErrTest, TextReportInFrameCarriesCodeAndText) {
  int seen = 0;
  errTRY {
    errReport(errLEVEL_ERROR, "bad %s #%d", "thing", 3);
  } errCATCH(e) {
    seen = e;
    EXPECT_STREQ(errState().text, "bad thing #3");
    EXPECT_EQ(errState().level, errLEVEL_ERROR);
    errRESET();
  }
  EXPECT_EQ(seen, errCODE_TEXT);
}

// A body that ends normally pops its frame, so the errCATCH part never runs and no frame is left.
TEST_F(ErrTest, BodyEndClosesFrame) {
  bool ran = false;
  errTRY {
    EXPECT_NE(errState().frame, nullptr);
    ran = true;
  } errCATCH(e) {
    ADD_FAILURE() << e.code;
  }
  EXPECT_TRUE(ran);
  EXPECT_EQ(errState().frame, nullptr);
}

// errRethrow inside errCATCH passes the same error to the enclosing frame. Inside the handler the
// frame pointer is already the outer frame, so neither the line after errRethrow nor the line
// after the inner errCATCH runs. The path shows errCODE_CANT_READ as -19.
TEST_F(ErrTest, NestedFramesAndRethrow) {
  std::vector<std::string> path;
  errTRY {
    ErrFrame* outer = errState().frame;
    errTRY {
      errReportCodeFile(errCODE_CANT_READ, std::string("level.dat").c_str());
    } errCATCH(e) {
      path.push_back("inner " + std::to_string(e.code));
      EXPECT_EQ(errState().frame, outer);
      errRethrow();  // before the reset: to the outer frame
      path.push_back("not here");
    }
    path.push_back("not here either");
  } errCATCH(e) {
    path.push_back("outer " + std::to_string(e.code));
    // The file name came from a temporary string that no longer exists, so the report must hold
    // its own copy of the name.
    EXPECT_STREQ(errState().fileName, "level.dat");
    EXPECT_STREQ(errState().text, "Can't read from file 'level.dat'");
    errRESET();
    EXPECT_EQ(errRethrow(), 0);  // nothing recorded any more
  }
  EXPECT_EQ(path, (std::vector<std::string>{"inner -19", "outer -19"}));
}

// Once the inner handler resets, the error is finished: the outer body goes on and its handler
// never sees it.
TEST_F(ErrTest, InnerFrameCatchesAndOuterBodyGoesOn) {
  int innerSeen = 0;
  bool outerWentOn = false;
  errTRY {
    errTRY {
      errReport(errLEVEL_ERROR, "inner");
    } errCATCH(e) {
      innerSeen = e.code;
      errRESET();
    }
    outerWentOn = true;
  } errCATCH(e) {
    ADD_FAILURE() << "outer frame got " << e.code;
    errRESET();
  }
  EXPECT_EQ(innerSeen, errCODE_TEXT);
  EXPECT_TRUE(outerWentOn);
}

// A std::exception handler does not catch the unwinding from a report; it passes on to the errTRY
// frame.
TEST_F(ErrTest, FrameIsNotCaughtByOrdinaryHandlers) {
  bool outerCaught = false;
  errTRY {
    try {
      errReportCode(errCODE_DATA);
    } catch (const std::exception&) {
      ADD_FAILURE() << "caught as a standard exception";
    }
  } errCATCH(e) {
    outerCaught = e.code == errCODE_DATA;
    errRESET();
  }
  EXPECT_TRUE(outerCaught);
}

// A zero code is no error. Both calls return 0 at once and leave the earlier code and file name
// alone.
TEST_F(ErrTest, CodeZeroReturnsAtOnce) {
  errState().code = -5;
  EXPECT_EQ(errReportCode(0), 0);
  EXPECT_EQ(errReportCodeFile(0, "x"), 0);
  EXPECT_EQ(errState().code, -5);
  EXPECT_EQ(errState().fileName, nullptr);
}

// With no frame, warning-level reports return their code and show no box. Inside a frame the same
// code unwinds, and the recorded level is warning.
TEST_F(ErrTest, WarningLevelIsSilentWithoutFrameAndUnwindsWithOne) {
  EXPECT_EQ(errReportCode(errCODE_NUMBER_OVERFLOW), errCODE_NUMBER_OVERFLOW);
  EXPECT_EQ(errReport(errLEVEL_WARNING, "just a warning"), errCODE_TEXT);
  EXPECT_TRUE(plat::take_shown_boxes().empty());
  int seen = 0;
  errTRY {
    errReportCode(errCODE_NUMBER_OVERFLOW);
  } errCATCH(e) {
    seen = e.code;
    EXPECT_EQ(errState().level, errLEVEL_WARNING);
    errRESET();
  }
  EXPECT_EQ(seen, errCODE_NUMBER_OVERFLOW);
}

// With no frame, an error-level code shows the box and returns the answer. The body gives the code
// in hex and as a signed decimal, a blank line, and the table text.
TEST_F(ErrTest, BoxForCodeReportAnsweredIgnore) {
  plat::script_answers({plat::IDIGNORE});
  EXPECT_EQ(errReportCode(errCODE_CANT_OPEN), errANSWER_IGNORE);
  auto boxes = plat::take_shown_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Error Message");
  EXPECT_EQ(boxes[0].style, kBoxStyle);
  // As a 32-bit pattern, -17 is 0xFFFFFFEF.
  EXPECT_EQ(boxes[0].text, box("Error Code  : 0xFFFFFFEF (-17)\n\nCan't open file\n"));
  EXPECT_EQ(errState().boxAnswer, errANSWER_IGNORE);
  // The next report that shows no box returns its own code.
  EXPECT_EQ(errReportCode(errCODE_NUMBER_OVERFLOW), errCODE_NUMBER_OVERFLOW);
}

// A recorded file name selects the form of the text that names the file.
TEST_F(ErrTest, BoxNamesTheRecordedFile) {
  plat::script_answers({plat::IDIGNORE});
  EXPECT_EQ(errReportCodeFile(errCODE_CANT_OPEN, "DATA/board.txt"), errANSWER_IGNORE);
  auto boxes = plat::take_shown_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, box("Error Code  : 0xFFFFFFEF (-17)\n\nCan't open file 'DATA/board.txt'\n"));
}

TEST_F(ErrTest, BoxForUnknownCodeAndHresult) {
  plat::script_answers({plat::IDIGNORE, plat::IDIGNORE});
  errReportCode(-123);
  errReportCode(static_cast<int>(0x887601C2u));
  auto boxes = plat::take_shown_boxes();
  ASSERT_EQ(boxes.size(), 2u);
  // For the second code the low 16 bits are 0x01C2, which is 450.
  EXPECT_EQ(boxes[0].text, box("Error Code  : 0xFFFFFF85 (-123)\n\nError -123\n"));
  // An HRESULT without a registered text: the fallback, the low 16 bits as a signed number.
  EXPECT_EQ(boxes[1].text.substr(0, boxes[1].text.find("\n\n")),
            std::string("Program     : ") + kProgram + "\nError Code  : 0x887601C2 (450)");
}

TEST_F(ErrTest, BoxForTextReportWithSourceLine) {
  plat::script_answers({plat::IDIGNORE, plat::IDIGNORE});
  errReport(errLEVEL_ERROR, "two\nlines");
  // The level is set by hand so that the next box takes the warning caption.
  errState().level = errLEVEL_WARNING;
  EXPECT_EQ(errShowBox("src/game/board.cpp", 42, 0, "n=%d", 5), errANSWER_IGNORE);
  auto boxes = plat::take_shown_boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, box("Error Code  : 0xFFFFFF9F (-97)\n\ntwo\r\nlines\n"));
  EXPECT_EQ(boxes[1].caption, "Warning Message");
  EXPECT_EQ(boxes[1].text, box("File        : src/game/board.cpp\nLine        : 42\n\n\nn=5\n"));
  errState().level = 0;
  plat::script_answers({plat::IDIGNORE});
  errShowBox("a.cpp", 0, 0, "");
  boxes = plat::take_shown_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Message");
  EXPECT_EQ(boxes[0].text, box("File        : a.cpp\n\n\n"));
}

// A name longer than 64 characters shows three dots and its last 61 characters, so 80 characters
// show as 64. The same rule holds for the program path and the file name.
TEST_F(ErrTest, LongNamesShowTheirEnd) {
  struct Case {
    size_t length;
    std::string shown(const std::string& s) const { return length > 64 ? "..." + s.substr(length - 61) : s; }
  };
  for (Case c : {Case{10}, Case{64}, Case{65}, Case{80}, Case{300}}) {
    std::string path = "/";
    // Builds a path of exactly length characters: a slash and then letters.
    for (size_t i = 1; i < c.length; ++i) path += static_cast<char>('a' + i % 26);
    errSetProgramPath(path.c_str());
    plat::script_answers({plat::IDIGNORE});
    errShowBox(path.c_str(), 7, 0, "");
    auto boxes = plat::take_shown_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    const std::string shown = c.shown(path);
    EXPECT_EQ(boxes[0].text, "Program     : " + shown + "\nFile        : " + shown +
                                 "\nLine        : 7\n\n\nPress Retry to debug the application")
        << c.length;
    if (c.length == 80) EXPECT_EQ(shown.size(), 64u);
  }
  // An empty program path prints unknown, and a null file name leaves out the file line.
  errSetProgramPath("");
  plat::script_answers({plat::IDIGNORE});
  errShowBox(nullptr, 0, 0, "");
  EXPECT_EQ(plat::take_shown_boxes().at(0).text, "Program     : unknown\n\n\nPress Retry to debug the application");
}

// A message from errShowBox that is too long keeps 490 characters and then a 21-character marker,
// 511 in all.
TEST_F(ErrTest, LongUserMessageIsCut) {
  const std::string longText(600, 'm');
  plat::script_answers({plat::IDIGNORE});
  errShowBox(nullptr, 0, -5, "%s", longText.c_str());
  auto boxes = plat::take_shown_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  const std::string user = std::string(490, 'm') + "User message too long";
  EXPECT_EQ(user.size(), 511u);
  EXPECT_EQ(boxes[0].text, box("Error Code  : 0xFFFFFFFB (-5)\n\n" + user + "\n"));
}

// The text of a report lives in the shared buffer that errTextBuffer returns, and it is cut to 511
// characters there.
TEST_F(ErrTest, LongReportTextIsCutAt511) {
  const std::string longText(2000, 'r');
  errTRY {
    errReport(errLEVEL_ERROR, "%s", longText.c_str());
  } errCATCH(e) {
    EXPECT_EQ(std::strlen(errState().text), 511u);
    EXPECT_EQ(errState().text, errTextBuffer());
    errRESET();
  }
}

// Retry returns its answer. errDebugOnRetry acts on it only when a debugger is present, so here it
// passes the answer back.
TEST_F(ErrTest, RetryWithoutDebuggerGoesOn) {
  plat::script_answers({plat::IDRETRY});
  const int answer = errReportCode(errCODE_BAD_ARGUMENT);
  EXPECT_EQ(answer, errANSWER_RETRY);
  EXPECT_EQ(errDebugOnRetry(answer), errANSWER_RETRY);  // no debugger here: goes on
  EXPECT_EQ(plat::take_shown_boxes().size(), 1u);
}

// Abort ends the process with the report's code. A death test sees only the low 8 bits of the exit
// status, hence the & 0xFF. Each statement sets headless mode and its answers itself, because it
// runs in the child process.
TEST_F(ErrTest, AbortEndsTheProcessWithTheCode) {
  EXPECT_EXIT(
      {
        plat::set_headless(true);
        plat::script_answers({plat::IDABORT});
        errReportCode(errCODE_CANT_OPEN);
      },
      ::testing::ExitedWithCode(errCODE_CANT_OPEN & 0xFF), "");
  EXPECT_EXIT(
      {
        plat::set_headless(true);
        plat::script_answers({plat::IDABORT});
        errReport(errLEVEL_ERROR, "fatal");
      },
      ::testing::ExitedWithCode(errCODE_TEXT & 0xFF), "");
  // The headless default answer of the box is Abort.
  EXPECT_EXIT(
      {
        plat::set_headless(true);
        plat::script_answers({});
        unsetenv("VANTREL_MSGBOX_ANSWER");
        errReportCode(errCODE_NO_MEMORY);
      },
      ::testing::ExitedWithCode(errCODE_NO_MEMORY & 0xFF), "");
}

TEST_F(ErrTest, CodeMinusOneExits) {
  // 255 is the low byte of -1.
  EXPECT_EXIT(errReportCode(errCODE_EXIT), ::testing::ExitedWithCode(255), "");
}

// A report raised while the handler works on another must not change it.
int g_nestedResults[2];
// This message hook raises two reports while the first is still being handled, and keeps their
// return values for the test.
void nestedReports(ErrState*, const char*) {
  g_nestedResults[0] = errReportCodeFile(errCODE_CANT_WRITE, "other.txt");
  g_nestedResults[1] = errReport(errLEVEL_ERROR, "nested %d", 2);
}

// Reports raised inside the hook return their own codes and show no box. The outer report keeps
// its code, file name and text, and shows them in the single box.
TEST_F(ErrTest, NestedReportKeepsOuterFields) {
  errSetMessageHook(nestedReports);
  plat::script_answers({plat::IDIGNORE});
  EXPECT_EQ(errReportCodeFile(errCODE_CANT_OPEN, "first.txt"), errANSWER_IGNORE);
  EXPECT_EQ(g_nestedResults[0], errCODE_CANT_WRITE);
  EXPECT_EQ(g_nestedResults[1], errCODE_TEXT);
  auto boxes = plat::take_shown_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, box("Error Code  : 0xFFFFFFEF (-17)\n\nCan't open file 'first.txt'\n"));
  EXPECT_EQ(errState().code, errCODE_CANT_OPEN);
  EXPECT_STREQ(errState().fileName, "first.txt");

  // The same for a text report: its text stays in the shared buffer.
  plat::script_answers({plat::IDIGNORE});
  errReport(errLEVEL_ERROR, "outer text");
  boxes = plat::take_shown_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("\n\nouter text\n"), std::string::npos);
}

int g_boxHookResult;
// This box hook raises a report just before the outer box is shown.
void reportWhileBoxIsUp() { g_boxHookResult = errReportCode(errCODE_DATA); }

// The nested report returns its own code and shows nothing; afterwards the answer and code of the
// outer report are unchanged.
TEST_F(ErrTest, NestedReportWhileBoxIsUpKeepsTheAnswerAndCode) {
  ErrBoxHooks hooks{};
  hooks.beforeMessageBox = reportWhileBoxIsUp;
  errSetBoxHooks(&hooks);
  plat::script_answers({plat::IDRETRY});
  EXPECT_EQ(errReportCode(errCODE_CANT_OPEN), errANSWER_RETRY);
  EXPECT_EQ(g_boxHookResult, errCODE_DATA);
  EXPECT_EQ(errState().code, errCODE_CANT_OPEN);
  EXPECT_EQ(errState().boxAnswer, errANSWER_RETRY);
  auto boxes = plat::take_shown_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("(-17)\n\nCan't open file\n"), std::string::npos);
}

// A fixed pointer that the visibility hook records as the owner window; the shown code only stores
// and compares it.
void* theOwner() { return reinterpret_cast<void*>(0x1234); }
std::vector<std::pair<void*, bool>> g_visibility;
bool g_ownerVisible = true;
// Logs each call and returns whether the owner was visible before the call.
bool recordVisibility(void* owner, bool visible) {
  g_visibility.emplace_back(owner, visible);
  const bool was = g_ownerVisible;
  g_ownerVisible = visible;
  return was;
}
int g_before, g_after, g_beforeBox, g_afterBoxAnswer;
std::string g_secondCaption;
unsigned g_secondStyle;
// Runs before the report's box and opens a second box from inside it, recording that box's caption
// and style.
void beforeMessageBox() {
  ++g_before;
  errMessageBox("inner", "ignored caption", plat::MB_OK | plat::MB_TASKMODAL | 0x40);
  auto boxes = plat::take_shown_boxes();
  if (!boxes.empty()) {
    g_secondCaption = boxes[0].caption;
    g_secondStyle = boxes[0].style;
  }
}
void afterMessageBox() { ++g_after; }
void beforeBox() { ++g_beforeBox; }
void afterBox(int answer) { g_afterBoxAnswer = answer; }

// Traces one report through all the hooks. The cursor count is raised until the cursor shows. The
// owner is hidden once for each box and shown again once at the end. The nested box gets the
// SECOND CALL caption, and its style is forced to system modal with the hand icon. beforeBox and
// afterBox see only the outer box.
TEST_F(ErrTest, MessageBoxShowsCursorHidesOwnerAndHandlesSecondCall) {
  ErrBoxHooks hooks{theOwner, beforeMessageBox, afterMessageBox, beforeBox, afterBox};
  errSetBoxHooks(&hooks);
  plat::set_window_visibility_hook(recordVisibility);
  plat::set_cursor_count(-3);
  g_visibility.clear();
  plat::script_answers({plat::IDOK, plat::IDIGNORE});
  EXPECT_EQ(errReportCode(errCODE_BAD_RANGE), errANSWER_IGNORE);
  plat::set_window_visibility_hook(nullptr);

  EXPECT_EQ(plat::cursor_count(), 1);  // raised to 0 by the first box, once more by the second
  EXPECT_TRUE(plat::cursor_visible());
  EXPECT_TRUE(g_ownerVisible);
  void* owner = theOwner();
  EXPECT_EQ(g_visibility, (std::vector<std::pair<void*, bool>>{{owner, false}, {owner, false}, {owner, true}}));
  EXPECT_EQ(g_before, 1);
  EXPECT_EQ(g_after, 1);
  EXPECT_EQ(g_beforeBox, 1);
  EXPECT_EQ(g_afterBoxAnswer, plat::IDIGNORE);
  EXPECT_EQ(g_secondCaption, "Debug Message - SECOND CALL");
  EXPECT_EQ(g_secondStyle, plat::MB_OK | plat::MB_SYSTEMMODAL | plat::MB_ICONHAND | plat::MB_SETFOREGROUND);
  auto boxes = plat::take_shown_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Error Message");
}

// The owner is shown again only if it was visible before. When it was already hidden, it gets a
// single hide call and stays hidden.
TEST_F(ErrTest, OwnerHiddenBeforeTheBoxStaysHidden) {
  ErrBoxHooks hooks{};
  hooks.ownerWindow = theOwner;
  errSetBoxHooks(&hooks);
  plat::set_window_visibility_hook(recordVisibility);
  g_ownerVisible = false;
  g_visibility.clear();
  errMessageBox("t", "c", plat::MB_OK);
  plat::set_window_visibility_hook(nullptr);
  EXPECT_EQ(g_visibility, (std::vector<std::pair<void*, bool>>{{theOwner(), false}}));
  EXPECT_FALSE(g_ownerVisible);
  // Restores the shared flag for the tests that follow.
  g_ownerVisible = true;
  plat::take_shown_boxes();
}

// Outside a report, errMessageBox keeps the caller's modality and icon bits and adds only the
// foreground flag.
TEST_F(ErrTest, MessageBoxKeepsGivenModalityAndIcon) {
  errMessageBox("t", "c", plat::MB_OK | plat::MB_TASKMODAL | 0x40);
  auto boxes = plat::take_shown_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].style, plat::MB_OK | plat::MB_TASKMODAL | 0x40 | plat::MB_SETFOREGROUND);
}

// Frames and state belong to each thread. On a worker with no frame, a warning returns its code,
// and a frame on the worker catches only the worker's error. The main thread's frame sees only its
// own later report.
TEST_F(ErrTest, FramesBelongToTheirThread) {
  int mainSeen = 0;
  errTRY {
    int threadReturn = 0, threadCaught = 0;
    std::thread worker([&] {
      plat::set_headless(true);
      // No frame on this thread: a warning returns, it never reaches the main thread's frame.
      threadReturn = errReportCode(errCODE_NUMBER_OVERFLOW);
      errTRY {
        errReportCode(errCODE_DATA);
      } errCATCH(e) {
        threadCaught = e.code;
        errRESET();
      }
    });
    worker.join();
    EXPECT_EQ(threadReturn, errCODE_NUMBER_OVERFLOW);
    EXPECT_EQ(threadCaught, errCODE_DATA);
    errReportCode(errCODE_BAD_NUMBER);
  } errCATCH(e) {
    mainSeen = e.code;
    errRESET();
  }
  EXPECT_EQ(mainSeen, errCODE_BAD_NUMBER);
}

// A custom fatal handler receives error-level reports when no frame is open. After it returns 0,
// the report returns its own code and shows no box. The warning-level report never reaches the
// handler.
TEST_F(ErrTest, CustomFatalHandlerGetsErrorLevelReports) {
  static int calls = 0;
  static int lastCode = 0;
  errSetFatalHandler([](ErrState* st) {
    ++calls;
    lastCode = st->code;
    return 0;
  });
  EXPECT_EQ(errReportCode(errCODE_DATA), errCODE_DATA);
  EXPECT_EQ(errReportCode(errCODE_NUMBER_OVERFLOW), errCODE_NUMBER_OVERFLOW);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(lastCode, errCODE_DATA);
  EXPECT_TRUE(plat::take_shown_boxes().empty());
}

}  // namespace
