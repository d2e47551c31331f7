#include <gtest/gtest.h>

#include "platform/input.h"
#include "platform/window.h"

using namespace plat;

namespace {
constexpr int16_t kDown = static_cast<int16_t>(0x8000);
}

TEST(Input, LatchOfAsyncKeyState) {
  input_reset();
  EXPECT_EQ(get_async_key_state('A'), 0);
  // Pressed and held: down with the latch once, then down alone.
  input_key_event('A', true);
  EXPECT_EQ(get_async_key_state('A'), kDown | 1);
  EXPECT_EQ(get_async_key_state('A'), kDown);
  EXPECT_TRUE(key_down('A'));
  // Released: nothing.
  input_key_event('A', false);
  EXPECT_EQ(get_async_key_state('A'), 0);
  // Pressed and released between two queries: the latch alone, once.
  input_key_event('B', true);
  input_key_event('B', false);
  EXPECT_EQ(get_async_key_state('B'), 1);
  EXPECT_EQ(get_async_key_state('B'), 0);
  // A repeat while held does not set the latch again.
  input_key_event(VK_SPACE, true);
  EXPECT_EQ(get_async_key_state(VK_SPACE), kDown | 1);
  input_key_event(VK_SPACE, true);
  EXPECT_EQ(get_async_key_state(VK_SPACE), kDown);
  // Each key has its own latch.
  input_key_event('C', true);
  EXPECT_EQ(get_async_key_state('D'), 0);
  EXPECT_EQ(get_async_key_state('C'), kDown | 1);
  // Codes outside the table.
  EXPECT_EQ(get_async_key_state(-1), 0);
  EXPECT_EQ(get_async_key_state(256), 0);
  input_key_event(300, true);
  EXPECT_FALSE(key_down(300));
  input_reset();
  EXPECT_EQ(get_async_key_state(VK_SPACE), 0);
}

TEST(Input, GenericModifiersFollowBothSides) {
  input_reset();
  input_key_event(VK_LSHIFT, true);
  input_key_event(VK_RSHIFT, true);
  EXPECT_EQ(get_async_key_state(VK_SHIFT), kDown | 1);
  input_key_event(VK_LSHIFT, false);
  EXPECT_EQ(get_async_key_state(VK_SHIFT), kDown);  // the right one is still down
  input_key_event(VK_RSHIFT, false);
  EXPECT_EQ(get_async_key_state(VK_SHIFT), 0);
  input_key_event(VK_RMENU, true);
  EXPECT_TRUE(key_down(VK_MENU));
  input_key_event(VK_RCONTROL, true);
  EXPECT_TRUE(key_down(VK_CONTROL));
  input_reset();
}

TEST(Input, SystemEventsFeedKeysButtonsAndPosition) {
  input_reset();
  int x = -1, y = -1;
  EXPECT_FALSE(get_cursor_pos(x, y));
  WindowParams p;
  p.window_class = "InputTestClass";
  p.caption = "input";
  Hwnd h = create_window(p);
  ASSERT_NE(h, nullptr);
  show_window(h, SW_SHOW);
  test_push_key(h, VK_F1 + 4, true);
  test_push_key(h, 'Q', true);
  test_push_key(h, 'Q', false);
  test_push_mouse_button(h, VK_LBUTTON, true, 12, 34);
  test_push_mouse_button(h, VK_MBUTTON, true, 12, 34);
  test_push_mouse_button(h, VK_MBUTTON, false, 12, 34);
  test_push_mouse_move(h, 99, 77);
  // The state follows the events as they arrive, before anyone reads the queue.
  EXPECT_EQ(get_async_key_state(0x74), kDown | 1);
  EXPECT_EQ(get_async_key_state('Q'), 1);
  EXPECT_EQ(get_async_key_state(VK_LBUTTON), kDown | 1);
  EXPECT_EQ(get_async_key_state(VK_MBUTTON), 1);
  EXPECT_EQ(get_async_key_state(VK_RBUTTON), 0);
  ASSERT_TRUE(get_cursor_pos(x, y));
  EXPECT_EQ(x, 99);
  EXPECT_EQ(y, 77);
  destroy_window(h);
  Msg m;
  while (peek_message(m, nullptr, PM_REMOVE)) {
  }
  input_reset();
}
