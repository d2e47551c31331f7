// Test helper: while alive, every error box is answered Ignore, so failure
// paths that report can run without ending the test process.
#pragma once
#include <vector>

#include "platform/msgbox.h"

class ReportsIgnored {
 public:
  ReportsIgnored() {
    plat::script_answers(std::vector<int>(256, plat::IDIGNORE));
    plat::take_shown_boxes();
  }
  ~ReportsIgnored() {
    plat::script_answers({});
    plat::take_shown_boxes();
  }
  ReportsIgnored(const ReportsIgnored&) = delete;
  ReportsIgnored& operator=(const ReportsIgnored&) = delete;
};
