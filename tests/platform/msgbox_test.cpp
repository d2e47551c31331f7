/*
 * In headless mode message_box shows nothing and answers at once: scripted answers are used first,
 * in order; otherwise the environment answer is used when it names a button of the style, and a
 * fixed default per style is used when it does not. Every call is recorded until take_shown_boxes
 * drains the record.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/msgbox.h"

using namespace plat;

TEST(MessageBox, HeadlessDefaultsAndScript) {
  set_headless(true);
  unsetenv("VANTREL_MSGBOX_ANSWER");
  EXPECT_EQ(message_box(nullptr, "t", "c", MB_ABORTRETRYIGNORE), IDABORT);
  EXPECT_EQ(message_box(nullptr, "t", "c", MB_OK), IDOK);
  EXPECT_EQ(message_box(nullptr, "t", "c", MB_RETRYCANCEL), IDCANCEL);
  setenv("VANTREL_MSGBOX_ANSWER", "ignore", 1);
  EXPECT_EQ(message_box(nullptr, "t", "c", MB_ABORTRETRYIGNORE), IDIGNORE);
  EXPECT_EQ(message_box(nullptr, "t", "c", MB_OK), IDOK);  // not a button of this set
  script_answers({IDRETRY, IDIGNORE});
  EXPECT_EQ(message_box(nullptr, "a", "b", MB_ABORTRETRYIGNORE | MB_ICONHAND), IDRETRY);
  EXPECT_EQ(message_box(nullptr, "a", "b", MB_ABORTRETRYIGNORE), IDIGNORE);
  unsetenv("VANTREL_MSGBOX_ANSWER");
  auto shown = take_shown_boxes();
  // Seven calls: three defaults, two with the environment answer and two scripted, so index 5 is
  // the first scripted call.
  ASSERT_EQ(shown.size(), 7u);
  EXPECT_EQ(shown[5].text, "a");
  EXPECT_EQ(shown[5].caption, "b");
  EXPECT_EQ(shown[5].style, MB_ABORTRETRYIGNORE | MB_ICONHAND);
  EXPECT_EQ(shown[5].answer, IDRETRY);
  EXPECT_TRUE(take_shown_boxes().empty());
}
