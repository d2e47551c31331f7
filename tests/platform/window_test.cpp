/*
 * Tests the window layer: creating, showing and destroying windows, the message queue and its
 * filters, paint regions, translating system events into messages, signals turned into WM_CLOSE,
 * and placement. Each fixture test has its own window whose procedure records every call in seen
 * before passing it to def_window_proc. Events are injected with the test_push_ helpers and read
 * back with drain, which removes queued messages and validates WM_PAINT so it is not returned
 * again. Input state persists across events and tests, so SetUp calls input_reset, and some cases
 * depend on the keys and buttons left pressed by earlier ones.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <thread>
#include <vector>

#include "platform/input.h"
#include "platform/window.h"

using namespace plat;

namespace {
// Collects every queued message; WM_PAINT is validated so draining ends.
std::vector<Msg> drain(Hwnd filter = nullptr) {
  std::vector<Msg> v;
  Msg m;
  while (peek_message(m, filter, PM_REMOVE)) {
    v.push_back(m);
    // Without validation WM_PAINT stays in the queue and peek_message would keep returning it.
    if (m.message == WM_PAINT) def_window_proc(m.hwnd, WM_PAINT, 0, 0);
    // Stops after 10000 messages in case something keeps refilling the queue.
    if (v.size() > 10000) break;
  }
  return v;
}

// Keeps the messages of one kind, in queue order.
std::vector<Msg> only(const std::vector<Msg>& v, uint32_t msg) {
  std::vector<Msg> r;
  for (const Msg& m : v)
    if (m.message == msg) r.push_back(m);
  return r;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears held keys and buttons left by a previous test, since they show up in later wparam
    // values.
    input_reset();
    WindowParams p;
    p.window_class = "TestWndClass";
    // Only one window may exist per class and caption, so the test's name gives each fixture
    // window a caption of its own.
    p.caption = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    p.width = 320;
    p.height = 240;
    // Records the call and returns what the default handling returns, so dispatch results match
    // def_window_proc.
    p.proc = [this](Hwnd h, uint32_t msg, uintptr_t w, intptr_t l) -> intptr_t {
      seen.push_back({h, msg, w, l});
      return def_window_proc(h, msg, w, l);
    };
    hwnd = create_window(p);
    ASSERT_NE(hwnd, nullptr);
    // Discards the creation messages so tests see only their own.
    drain();
  }
  void TearDown() override {
    destroy_window(hwnd);
    // Drops any messages still queued after the destroy.
    drain();
  }
  // Shows the window and discards the activation and paint messages this produces.
  Hwnd show() {
    show_window(hwnd, SW_SHOWNORMAL);
    drain();
    return hwnd;
  }
  Hwnd hwnd = nullptr;
  std::vector<Msg> seen;
};
}  // namespace

TEST_F(WindowTest, ShowingHeadlessActivatesAndPaints) {
  ASSERT_TRUE(video_headless());
  EXPECT_FALSE(is_visible(hwnd));
  EXPECT_EQ(foreground_window(), nullptr);
  // The return value reports whether the window was visible before, so the first show gives false
  // and the minimise below gives true.
  EXPECT_FALSE(show_window(hwnd, SW_SHOWNORMAL));
  auto msgs = drain();
  auto act = only(msgs, WM_ACTIVATEAPP);
  ASSERT_EQ(act.size(), 1u);
  // wparam 1 means the application became active; 0 means it was deactivated.
  EXPECT_EQ(act[0].wparam, 1u);
  // drain validates the first WM_PAINT, so it appears once.
  EXPECT_EQ(only(msgs, WM_PAINT).size(), 1u);  // validated once, not repeated
  EXPECT_TRUE(is_visible(hwnd));
  EXPECT_TRUE(is_active(hwnd));
  EXPECT_EQ(foreground_window(), hwnd);
  EXPECT_EQ(focus_window(), hwnd);

  // Minimising deactivates; restoring activates again and repaints.
  EXPECT_TRUE(show_window(hwnd, SW_MINIMIZE));
  EXPECT_TRUE(is_minimized(hwnd));
  msgs = drain();
  act = only(msgs, WM_ACTIVATEAPP);
  ASSERT_EQ(act.size(), 1u);
  EXPECT_EQ(act[0].wparam, 0u);
  EXPECT_EQ(foreground_window(), nullptr);
  show_window(hwnd, SW_RESTORE);
  EXPECT_FALSE(is_minimized(hwnd));
  // Restoring reactivates, so a second WM_ACTIVATEAPP arrives with wparam 1.
  act = only(drain(), WM_ACTIVATEAPP);
  ASSERT_EQ(act.size(), 1u);
  EXPECT_EQ(act[0].wparam, 1u);

  // Hiding deactivates.
  show_window(hwnd, SW_HIDE);
  EXPECT_FALSE(is_visible(hwnd));
  // Hiding produces exactly one WM_ACTIVATEAPP, the deactivation.
  EXPECT_EQ(only(drain(), WM_ACTIVATEAPP).size(), 1u);
  EXPECT_FALSE(is_active(hwnd));
}

TEST_F(WindowTest, PaintAreaAndBeginPaint) {
  show();
  Rect r;
  // show's drain validated the whole window, so nothing is left to paint.
  EXPECT_FALSE(get_update_rect(hwnd, r));
  Rect a{10, 20, 30, 40}, b{100, 5, 120, 25};
  invalidate_rect(hwnd, &a);
  invalidate_rect(hwnd, &b);
  ASSERT_TRUE(get_update_rect(hwnd, r));
  // The update area is the bounding box of both: left min(10, 100) = 10, top min(20, 5) = 5, right
  // max(30, 120) = 120, bottom max(40, 25) = 40.
  EXPECT_EQ(r, (Rect{10, 5, 120, 40}));
  Rect outside{400, 400, 500, 500};  // beyond the 320 x 240 client area
  // The part inside the 320 x 240 client area is empty, so the update area does not grow.
  invalidate_rect(hwnd, &outside);
  ASSERT_TRUE(get_update_rect(hwnd, r));
  EXPECT_EQ(r, (Rect{10, 5, 120, 40}));

  Msg m;
  ASSERT_TRUE(peek_message(m, hwnd, PM_REMOVE));
  EXPECT_EQ(m.message, WM_PAINT);
  ASSERT_TRUE(peek_message(m, hwnd, PM_REMOVE));  // stays until validated
  EXPECT_EQ(m.message, WM_PAINT);
  seen.clear();
  // begin_paint returns the update area and sends WM_ERASEBKGND through the procedure; end_paint
  // validates it, so no WM_PAINT is queued afterwards.
  EXPECT_EQ(begin_paint(hwnd), (Rect{10, 5, 120, 40}));
  end_paint(hwnd);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, WM_ERASEBKGND);
  EXPECT_FALSE(peek_message(m, hwnd, PM_REMOVE));

  // An exposure from the window system repaints the whole client area.
  test_push_window_event(hwnd, TestWindowEvent::Exposed);
  ASSERT_TRUE(peek_message(m, hwnd, PM_NOREMOVE));
  ASSERT_TRUE(get_update_rect(hwnd, r));
  EXPECT_EQ(r, (Rect{0, 0, 320, 240}));
  // The default background erase reports that it erased by returning 1.
  EXPECT_EQ(def_window_proc(hwnd, WM_ERASEBKGND, 0, 0), 1);
  drain();
}

// System events and the messages they become.
TEST_F(WindowTest, TranslatesSystemEvents) {
  show();
  struct Case {
    const char* name;
    std::function<void()> push;
    uint32_t msg;
    uintptr_t wparam;
    intptr_t lparam;
  };
  // A key-up lparam holds a repeat count of 1 plus the previous-state and transition bits; a first
  // key-down holds only the count.
  const intptr_t down1 = 1, up1 = static_cast<intptr_t>(1u | KEY_LP_PREVIOUS | KEY_LP_UP);
  // Cases run in order and share input state, so a key or button pressed in one case is still held
  // in later ones.
  const std::vector<Case> cases = {
      {"A down", [&] { test_push_key(hwnd, 'A', true); }, WM_KEYDOWN, 'A', down1},
      {"A up", [&] { test_push_key(hwnd, 'A', false); }, WM_KEYUP, 'A', up1},
      {"repeat", [&] { test_push_key(hwnd, '7', true, false, true); }, WM_KEYDOWN, '7',
       static_cast<intptr_t>(1u | KEY_LP_PREVIOUS)},
      {"return", [&] { test_push_key(hwnd, VK_RETURN, true); }, WM_KEYDOWN, VK_RETURN, down1},
      {"escape", [&] { test_push_key(hwnd, VK_ESCAPE, true); }, WM_KEYDOWN, VK_ESCAPE, down1},
      {"space", [&] { test_push_key(hwnd, VK_SPACE, true); }, WM_KEYDOWN, VK_SPACE, down1},
      {"left arrow", [&] { test_push_key(hwnd, VK_LEFT, true); }, WM_KEYDOWN, VK_LEFT, down1},
      {"F1", [&] { test_push_key(hwnd, VK_F1, true); }, WM_KEYDOWN, VK_F1, down1},
      {"F13", [&] { test_push_key(hwnd, VK_F1 + 12, true); }, WM_KEYDOWN, 0x7C, down1},
      {"F24", [&] { test_push_key(hwnd, VK_F24, true); }, WM_KEYDOWN, 0x87, down1},
      {"F10 is a system key", [&] { test_push_key(hwnd, VK_F10, true); }, WM_SYSKEYDOWN, VK_F10, down1},
      {"right shift as shift", [&] { test_push_key(hwnd, VK_RSHIFT, true); }, WM_KEYDOWN, VK_SHIFT, down1},
      {"shift held while moving", [&] { test_push_mouse_move(hwnd, 1, 1); }, WM_MOUSEMOVE, MK_SHIFT, make_lparam(1, 1)},
      {"right shift up", [&] { test_push_key(hwnd, VK_RSHIFT, false); }, WM_KEYUP, VK_SHIFT, up1},
      {"alt", [&] { test_push_key(hwnd, VK_LMENU, true); }, WM_SYSKEYDOWN, VK_MENU,
       static_cast<intptr_t>(1u | KEY_LP_ALT)},
      {"alt+enter down", [&] { test_push_key(hwnd, VK_RETURN, true, true); }, WM_SYSKEYDOWN, VK_RETURN,
       static_cast<intptr_t>(1u | KEY_LP_ALT)},
      {"alt+enter up", [&] { test_push_key(hwnd, VK_RETURN, false, true); }, WM_SYSKEYUP, VK_RETURN,
       static_cast<intptr_t>(1u | KEY_LP_ALT | KEY_LP_PREVIOUS | KEY_LP_UP)},
      {"move", [&] { test_push_mouse_move(hwnd, 17, 230); }, WM_MOUSEMOVE, 0, make_lparam(17, 230)},
      {"move left of the window", [&] { test_push_mouse_move(hwnd, -3, 5); }, WM_MOUSEMOVE, 0, make_lparam(-3, 5)},
      {"left down", [&] { test_push_mouse_button(hwnd, VK_LBUTTON, true, 40, 50); }, WM_LBUTTONDOWN, MK_LBUTTON,
       make_lparam(40, 50)},
      {"left up", [&] { test_push_mouse_button(hwnd, VK_LBUTTON, false, 41, 51); }, WM_LBUTTONUP, 0,
       make_lparam(41, 51)},
      {"right down", [&] { test_push_mouse_button(hwnd, VK_RBUTTON, true, 1, 2); }, WM_RBUTTONDOWN, MK_RBUTTON,
       make_lparam(1, 2)},
      {"double click without the class flag", [&] { test_push_mouse_button(hwnd, VK_LBUTTON, true, 3, 4, 2); },
       WM_LBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, make_lparam(3, 4)},
      {"focus lost", [&] { test_push_window_event(hwnd, TestWindowEvent::FocusLost); }, WM_ACTIVATEAPP, 0, 0},
      {"focus gained", [&] { test_push_window_event(hwnd, TestWindowEvent::FocusGained); }, WM_ACTIVATEAPP, 1, 0},
      {"close box", [&] { test_push_window_event(hwnd, TestWindowEvent::Close); }, WM_CLOSE, 0, 0},
      {"quit request", [&] { test_push_window_event(hwnd, TestWindowEvent::Quit); }, WM_CLOSE, 0, 0},
  };
  for (const Case& c : cases) {
    c.push();
    auto msgs = drain();
    // Each injected event must become exactly one message for this window.
    ASSERT_EQ(msgs.size(), 1u) << c.name;
    EXPECT_EQ(msgs[0].hwnd, hwnd) << c.name;
    EXPECT_EQ(msgs[0].message, c.msg) << c.name;
    EXPECT_EQ(msgs[0].wparam, c.wparam) << c.name;
    EXPECT_EQ(msgs[0].lparam, c.lparam) << c.name;
  }
  // Packing and unpacking keep negative coordinates, down to -32768.
  EXPECT_EQ(lparam_x(make_lparam(-3, 5)), -3);
  EXPECT_EQ(lparam_y(make_lparam(-3, -32768)), -32768);
}

TEST_F(WindowTest, DispatchCallsTheProcedureAndCloseDestroysByDefault) {
  show();
  seen.clear();
  ASSERT_TRUE(post_message(hwnd, WM_USER + 5, 11, -22));
  Msg m;
  ASSERT_TRUE(peek_message(m, nullptr, PM_REMOVE));
  // dispatch_message returns the procedure's result, which is 0 for a user message.
  EXPECT_EQ(dispatch_message(m), 0);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, WM_USER + 5u);
  EXPECT_EQ(seen[0].wparam, 11u);
  EXPECT_EQ(seen[0].lparam, -22);

  // The default handling of WM_CLOSE destroys the window (WM_DESTROY first).
  seen.clear();
  ASSERT_TRUE(post_message(hwnd, WM_CLOSE, 0, 0));
  ASSERT_TRUE(peek_message(m, hwnd, PM_REMOVE));
  // The default WM_CLOSE handling destroys the window, so the procedure sees WM_CLOSE and then
  // WM_DESTROY.
  dispatch_message(m);
  EXPECT_FALSE(is_window(hwnd));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].message, WM_DESTROY);
  // A stale handle is harmless.
  EXPECT_FALSE(post_message(hwnd, WM_USER, 0, 0));
  EXPECT_EQ(dispatch_message({hwnd, WM_USER, 0, 0}), 0);
  EXPECT_FALSE(show_window(hwnd, SW_SHOW));
  Rect r;
  EXPECT_FALSE(get_restored_rect(hwnd, r));
  Point p;
  EXPECT_FALSE(client_to_screen(hwnd, p));
}

// Each thread posts its own message number with a rising wparam, so interleaving between threads
// is allowed but each thread's order must hold.
TEST_F(WindowTest, PostFromOtherThreadsKeepsEachThreadsOrder) {
  constexpr int kThreads = 4, kEach = 200;
  std::vector<std::thread> ts;
  for (int t = 0; t < kThreads; ++t)
    ts.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) post_message(hwnd, WM_USER + t, static_cast<uintptr_t>(i), 0);
    });
  // All posts finish before draining, so drain sees all 800 messages.
  for (auto& t : ts) t.join();
  std::vector<int> next(kThreads, 0);
  int total = 0;
  for (const Msg& m : drain(hwnd)) {
    ASSERT_GE(m.message, WM_USER);
    const int t = static_cast<int>(m.message - WM_USER);
    ASSERT_LT(t, kThreads);
    // next[t] is the wparam expected next from thread t; a gap or swap fails here.
    EXPECT_EQ(m.wparam, static_cast<uintptr_t>(next[t]++));
    ++total;
  }
  EXPECT_EQ(total, kThreads * kEach);
}

TEST_F(WindowTest, FilterTakesOnlyThatWindowsMessages) {
  WindowParams p;
  p.window_class = "TestWndClass";
  p.caption = "second";
  Hwnd other = create_window(p);
  ASSERT_NE(other, nullptr);
  post_message(other, WM_USER, 1, 0);
  post_message(hwnd, WM_USER, 2, 0);
  // A null handle posts a thread message that belongs to no window.
  post_message(nullptr, WM_USER, 3, 0);
  Msg m;
  // The filter skips the other window's earlier message and takes this window's.
  ASSERT_TRUE(peek_message(m, hwnd, PM_REMOVE));
  EXPECT_EQ(m.wparam, 2u);
  EXPECT_FALSE(peek_message(m, hwnd, PM_REMOVE));
  // Without a filter the oldest message is returned; PM_NOREMOVE leaves it queued.
  ASSERT_TRUE(peek_message(m, nullptr, PM_NOREMOVE));
  EXPECT_EQ(m.wparam, 1u);
  // Destroying the window also removes its queued message, so the thread message comes next.
  destroy_window(other);  // drops its queued message
  ASSERT_TRUE(peek_message(m, nullptr, PM_REMOVE));
  EXPECT_EQ(m.wparam, 3u);
  // A message for no window has no procedure to call, so dispatch returns 0.
  EXPECT_EQ(dispatch_message(m), 0);  // a thread message has no procedure
}

TEST_F(WindowTest, OneWindowPerClassAndCaption) {
  WindowParams p;
  p.window_class = "TestWndClass";
  p.caption = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  // A second window with the same class and caption is refused, and find_window returns the
  // existing one.
  EXPECT_EQ(create_window(p), nullptr);
  EXPECT_EQ(find_window(p.window_class, p.caption), hwnd);
  EXPECT_EQ(find_window("OtherClass", p.caption), nullptr);
  p.window_class = "OtherClass";
  // The same caption under another class is allowed.
  Hwnd other = create_window(p);
  EXPECT_NE(other, nullptr);
  destroy_window(other);
  p.width = 0;
  p.caption = "zero";
  // A zero width is refused.
  EXPECT_EQ(create_window(p), nullptr);
}

TEST_F(WindowTest, SignalsArriveAsClose) {
  for (int sig : {SIGTERM, SIGINT}) {
    std::raise(sig);
    // With a window present, the signal goes to it as WM_CLOSE and is not left for
    // take_close_signal.
    EXPECT_FALSE(take_close_signal());  // a window takes it as WM_CLOSE
    auto msgs = drain();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].message, WM_CLOSE);
    EXPECT_EQ(msgs[0].hwnd, hwnd);
    // The signal is used once; a second take finds nothing.
    EXPECT_FALSE(take_close_signal());
  }
}

// Without any window a signal waits for whoever asks first: the program
// that runs on without a window, or the first window made later.
TEST_F(WindowTest, WithoutAWindowSignalsAreTakenOnce) {
  // Resetting hwnd to null keeps TearDown from destroying the handle again.
  destroy_window(hwnd);
  hwnd = nullptr;
  for (int sig : {SIGTERM, SIGINT}) {
    std::raise(sig);
    // With no window the signal queues no message and waits for take_close_signal.
    EXPECT_TRUE(drain().empty());
    EXPECT_TRUE(take_close_signal());
    EXPECT_FALSE(take_close_signal());
  }
  std::raise(SIGTERM);
  // This signal is left pending, so the next window created receives it.
  drain();
  WindowParams p;
  p.window_class = "TestWndClass";
  p.caption = "made after the signal";
  // Uses the default procedure directly, since the fixture's recording procedure belongs to the
  // destroyed window.
  p.proc = def_window_proc;
  hwnd = create_window(p);
  ASSERT_NE(hwnd, nullptr);
  // Creation queues other messages too, so only WM_CLOSE is counted.
  auto msgs = only(drain(), WM_CLOSE);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].hwnd, hwnd);
  EXPECT_FALSE(take_close_signal());
}

TEST_F(WindowTest, MouseLeaveTracking) {
  show();
  // Outside (no pointer seen yet): the leave message comes at once.
  EXPECT_TRUE(track_mouse_leave(hwnd));
  auto msgs = drain();
  ASSERT_EQ(only(msgs, WM_MOUSELEAVE).size(), 1u);

  test_push_mouse_move(hwnd, 5, 5);
  drain();
  // With the pointer inside, tracking waits for the pointer to leave.
  EXPECT_TRUE(track_mouse_leave(hwnd));
  EXPECT_TRUE(only(drain(), WM_MOUSELEAVE).empty());
  test_push_window_event(hwnd, TestWindowEvent::Leave);
  EXPECT_EQ(only(drain(), WM_MOUSELEAVE).size(), 1u);
  // One message per request.
  test_push_window_event(hwnd, TestWindowEvent::Enter);
  test_push_window_event(hwnd, TestWindowEvent::Leave);
  // The earlier leave used up the request, so a later enter and leave send nothing until tracking
  // is asked for again.
  EXPECT_TRUE(only(drain(), WM_MOUSELEAVE).empty());
}

TEST_F(WindowTest, Placement) {
  show();
  ASSERT_TRUE(move_window(hwnd, 50, 60));
  Rect r;
  ASSERT_TRUE(get_window_rect(hwnd, r));
  EXPECT_EQ(r.left, 50);
  EXPECT_EQ(r.top, 60);
  int w = 0, h = 0;
  ASSERT_TRUE(set_client_size(hwnd, 200, 150));
  ASSERT_TRUE(get_client_size(hwnd, w, h));
  EXPECT_EQ(w, 200);
  EXPECT_EQ(h, 150);
  const Rect in = frame_insets(hwnd);
  ASSERT_TRUE(get_window_rect(hwnd, r));
  // The window rectangle is the client size plus the frame insets, so 200 + left + right wide.
  EXPECT_EQ(r.width(), 200 + in.left + in.right);
  Point p{3, 4};
  ASSERT_TRUE(client_to_screen(hwnd, p));
  // Screen position is window origin plus the top-left frame inset plus the client point: 50 +
  // left + 3, 60 + top + 4.
  EXPECT_EQ(p, (Point{50 + in.left + 3, 60 + in.top + 4}));
  ASSERT_TRUE(screen_to_client(hwnd, p));
  EXPECT_EQ(p, (Point{3, 4}));

  // The restored rectangle survives minimising.
  Rect before;
  ASSERT_TRUE(get_restored_rect(hwnd, before));
  EXPECT_EQ(before.left, 50);
  EXPECT_EQ(before.top, 60);
  // Minimising keeps the restored rectangle, so it still reports the position 50, 60.
  show_window(hwnd, SW_MINIMIZE);
  ASSERT_TRUE(get_restored_rect(hwnd, r));
  EXPECT_EQ(r, before);
  show_window(hwnd, SW_RESTORE);

  const Rect work = work_area();
  EXPECT_FALSE(work.empty());
  set_window_style(hwnd, WindowStyle::Borderless);
  EXPECT_EQ(window_style(hwnd), WindowStyle::Borderless);
  // A borderless window has no frame, so all insets are zero.
  EXPECT_EQ(frame_insets(hwnd), Rect{});
  set_window_style(hwnd, WindowStyle::Captioned);
  EXPECT_EQ(window_style(hwnd), WindowStyle::Captioned);
}

// show_cursor_count returns the counter after the change; this test leaves it where it began.
TEST(Cursor, DisplayCounter) {
  // Visible while the counter is 0 or more; each call moves it by one.
  const int start = show_cursor_count(true) - 1;
  EXPECT_EQ(show_cursor_count(false), start);
  EXPECT_EQ(show_cursor_count(false), start - 1);
  EXPECT_EQ(show_cursor_count(false), start - 2);
  EXPECT_EQ(show_cursor_count(true), start - 1);
  EXPECT_EQ(show_cursor_count(true), start);
}

// A class that asks for double clicks turns a click count of 2 into WM_LBUTTONDBLCLK while a count
// of 1 stays a plain down and up.
TEST(WindowClass, DoubleClicksOnlyWhenAskedFor) {
  WindowParams p;
  p.window_class = "DblClkClass";
  p.caption = "dbl";
  p.double_clicks = true;
  Hwnd h = create_window(p);
  ASSERT_NE(h, nullptr);
  show_window(h, SW_SHOW);
  drain();
  test_push_mouse_button(h, VK_LBUTTON, true, 5, 6, 1);
  test_push_mouse_button(h, VK_LBUTTON, false, 5, 6, 1);
  test_push_mouse_button(h, VK_LBUTTON, true, 5, 6, 2);
  auto msgs = drain();
  ASSERT_EQ(msgs.size(), 3u);
  EXPECT_EQ(msgs[0].message, WM_LBUTTONDOWN);
  EXPECT_EQ(msgs[1].message, WM_LBUTTONUP);
  EXPECT_EQ(msgs[2].message, WM_LBUTTONDBLCLK);
  // Releases the button so no held state carries into later tests.
  test_push_mouse_button(h, VK_LBUTTON, false, 5, 6, 2);
  destroy_window(h);
  drain();
  // This test does not use the fixture, so it must clear the input state itself.
  input_reset();
}
