// Keyboard and mouse snapshots.
#include <gtest/gtest.h>

#include "app/input.h"
#include "platform/input.h"

namespace {

class Input : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::input_reset();
    inState = InputState{};
  }
  void TearDown() override {
    plat::input_reset();
    inState = InputState{};
  }
};

TEST_F(Input, EverythingReadsZeroBeforeTheFirstPoll) {
  plat::input_key_event('A', true);
  EXPECT_EQ(inKeyDown('A'), 0);
  EXPECT_EQ(inKeyPressed('A'), 0);
  EXPECT_EQ(inKeyReleased('A'), 0);
  EXPECT_EQ(inMouseX(), 0);
  EXPECT_EQ(inMouseY(), 0);
  EXPECT_EQ(inState.initialised, 0);
}

TEST_F(Input, KeyTransitionsAcrossPolls) {
  // Per poll: what happened to the key since the previous poll, then the
  // expected down / pressed / released.
  enum Event { None, Press, Release, Tap };
  struct Step {
    Event event;
    int down, pressed, released;
  };
  const Step steps[] = {
      {Press, 1, 1, 0},    // goes down
      {None, 1, 0, 0},     // held across two polls
      {Release, 0, 0, 1},  // goes up
      {None, 0, 0, 0},
      {Tap, 1, 1, 0},      // down and up between polls still counts as down once
      {None, 0, 0, 1},     // and as released at the next poll
      {None, 0, 0, 0},
  };
  int i = 0;
  for (const Step& s : steps) {
    if (s.event == Press || s.event == Tap) plat::input_key_event(plat::VK_LBUTTON, true);
    if (s.event == Release || s.event == Tap) plat::input_key_event(plat::VK_LBUTTON, false);
    inUpdate();
    EXPECT_EQ(inKeyDown(plat::VK_LBUTTON), s.down) << i;
    EXPECT_EQ(inKeyPressed(plat::VK_LBUTTON), s.pressed) << i;
    EXPECT_EQ(inKeyReleased(plat::VK_LBUTTON), s.released) << i;
    ++i;
  }
}

TEST_F(Input, CursorKeepsItsLastPlaceWhenNoneCanBeRead) {
  inUpdate();  // no position known yet
  EXPECT_EQ(inMouseX(), 0);
  plat::input_mouse_move(120, 45);
  inUpdate();
  EXPECT_EQ(inMouseX(), 120);
  EXPECT_EQ(inMouseY(), 45);
  plat::input_reset();  // the position is forgotten: the read fails
  inUpdate();
  EXPECT_EQ(inMouseX(), 120);
  EXPECT_EQ(inMouseY(), 45);
  EXPECT_EQ(inState.prevX, 120);
}

TEST_F(Input, KeysOutsideTheTableReadAsUp) {
  plat::input_key_event('A', true);
  inUpdate();
  for (int vk : {-1, 256, 100000}) {
    EXPECT_EQ(inKeyDown(vk), 0);
    EXPECT_EQ(inKeyPressed(vk), 0);
    EXPECT_EQ(inKeyReleased(vk), 0);
  }
}

}  // namespace
