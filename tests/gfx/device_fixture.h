// Test helpers of the graphics device: a shown window for the device, the
// report recorder, and pel access to a device surface.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "base/errtext.h"
#include "gfx/device.h"
#include "image_fixtures.h"
#include "platform/window.h"

inline void drainMessages() {
  plat::Msg m;
  while (plat::peek_message(m, nullptr, plat::PM_REMOVE))
    if (m.message == plat::WM_PAINT) plat::def_window_proc(m.hwnd, plat::WM_PAINT, 0, 0);
}

// A window per test and the device shut down after it.
class DeviceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    errAddTexts(errDirectDrawTexts());
    plat::WindowParams p;
    p.window_class = "GfxDeviceTest";
    p.caption = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    p.width = 320;
    p.height = 240;
    hwnd = plat::create_window(p);
    ASSERT_NE(hwnd, nullptr);
    plat::show_window(hwnd, plat::SW_SHOWNORMAL);
    drainMessages();
  }
  void TearDown() override {
    grShutdown();
    plat::destroy_window(hwnd);
    drainMessages();
  }
  plat::Hwnd hwnd = nullptr;
  ReportRecorder reports;
};

// Pel (x, y) of an image through its lock.
inline uint32_t pelAt(imgCTy* img, int x, int y) {
  const imgRect r{x, y, 1, 1};
  img->Lock(&r, img_LOCK_READ);
  uint32_t v = 0xDEADBEEF;
  if (img->data) {
    v = 0;
    for (int i = 0; i < img->BytesPerPel(); ++i) v |= uint32_t(img->data[i]) << (8 * i);
  }
  img->Unlock();
  return v;
}

inline void setPel(imgCTy* img, int x, int y, uint32_t v) {
  const imgRect r{x, y, 1, 1};
  img->Lock(&r, img_LOCK_WRITE);
  if (img->data)
    for (int i = 0; i < img->BytesPerPel(); ++i) img->data[i] = uint8_t(v >> (8 * i));
  img->Unlock();
}
