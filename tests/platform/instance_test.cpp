/*
 * Checks that a lock keyed by window class and caption admits one holder at a time, and that a
 * refused acquire makes the holder's poll run its activate callback once. set_folder makes the
 * lock files live in a fresh temporary folder.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/instance.h"

TEST(InstanceLock, SecondInstanceActivatesFirst) {
  char tmpl[] = "/tmp/vantrel-lock-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  plat::InstanceLock::set_folder(tmpl);

  plat::InstanceLock first;
  int activated = 0;
  first.set_on_activate([&] { ++activated; });
  ASSERT_TRUE(first.acquire("GameAppWndClass", "Vantrel Game"));

  plat::InstanceLock second;
  EXPECT_FALSE(second.acquire("GameAppWndClass", "Vantrel Game"));
  EXPECT_FALSE(second.held());
  EXPECT_EQ(first.poll(), 1);
  EXPECT_EQ(activated, 1);

  // Another caption, or a caption that tries to leave the folder, is its own instance.
  plat::InstanceLock other;
  // A caption containing "../" still acquires its own lock, separate from the one first holds.
  EXPECT_TRUE(other.acquire("GameAppWndClass", "../../etc/Other Game"));
  other.release();

  first.release();
  // Once first releases, the same caption can be acquired again.
  EXPECT_TRUE(second.acquire("GameAppWndClass", "Vantrel Game"));
  second.release();
  plat::InstanceLock::set_folder("");
  std::system((std::string("rm -rf ") + tmpl).c_str());
}
