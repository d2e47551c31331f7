// The process's life in one call: a normal run saves the configuration; an
// orvik::Exception that escapes is shown once over the hidden window and
// nothing is saved.
#include "app_support.h"
#include "orvik/exception.h"

namespace apptest {
namespace {

using WinMain = ShellTest;

gaCTy* makeTestApp() { return new TestApp; }

TEST_F(WinMain, NormalRunSavesAndReturnsZero) {
  EXPECT_EQ(appWinMain(makeTestApp, "a b", plat::SW_SHOWDEFAULT), 0);
  EXPECT_EQ(gApp, nullptr);
  EXPECT_TRUE(tree.exists("app_tests.cfg"));
  EXPECT_EQ(events().back(), "exit");
}

struct ThrowCase {
  const char* name;
  void (*init)();
  void (*load)();
  bool windowExists;
};

class WinMainThrow : public ShellTest, public ::testing::WithParamInterface<ThrowCase> {};

TEST_P(WinMainThrow, ExceptionIsShownOnceAndNothingIsSaved) {
  const ThrowCase& c = GetParam();
  script().onInit = c.init;
  script().onLoad = c.load;
  EXPECT_EQ(appWinMain(makeTestApp, "", plat::SW_SHOWDEFAULT), 0);
  auto boxes = plat::take_shown_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("broken start"), std::string::npos) << boxes[0].text;
  EXPECT_NE(boxes[0].caption.find("Exception"), std::string::npos) << boxes[0].caption;
  EXPECT_FALSE(tree.exists("app_tests.cfg"));
  ASSERT_NE(gApp, nullptr);  // left alive
  EXPECT_EQ(gApp->hwnd != nullptr, c.windowExists);
  if (gApp->hwnd) {
    EXPECT_FALSE(plat::is_visible(gApp->hwnd));
  }
  // Clean up what the process would leave behind.
  app = static_cast<TestApp*>(gApp);
}

void throwIt() { throw orvik::Exception("broken start"); }

INSTANTIATE_TEST_SUITE_P(Cases, WinMainThrow,
                         ::testing::Values(ThrowCase{"beforeTheWindow", throwIt, nullptr, false},
                                           ThrowCase{"afterTheWindow", nullptr, throwIt, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace apptest
