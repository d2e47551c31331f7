// Throw-site reports and the error, exception and assertion boxes (being
// filled in).
#include "orvik/exception.h"

namespace orvik {
bool report_throw(const SourceSite&, const std::exception&) { return false; }
void set_show_on_throw(bool) {}
bool show_on_throw() { return false; }
int report_error(const char*, const char*, int, void*, const char*) { return 0; }
int report_exception(const std::exception&, int, void*, const char*) { return 0; }
int show_assertion_message(const SourceSite&, const char*) { return 1; }
bool handle_assertion_answer(int answer) { return answer == 0; }
void set_assertion_owner_getter(OwnerWindowGetter) {}
void debug_break() {}
}  // namespace orvik
