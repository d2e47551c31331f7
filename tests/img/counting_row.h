// An image row that counts its locks and unlocks.
#pragma once
#include "img/image_row.h"

namespace img_test {

class CountingRow : public orvik::g::ImageRow {
 public:
  using ImageRow::ImageRow;
  void lock(Lock& l, const orvik::g::Rect* r, orvik::g::LockMode m) override {
    ++locks;
    ImageRow::lock(l, r, m);
  }
  void unlock(Lock& l) override {
    ++unlocks;
    ImageRow::unlock(l);
  }
  int locks = 0, unlocks = 0;
};

}  // namespace img_test
