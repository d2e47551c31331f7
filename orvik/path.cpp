// Path resolution for the orvik files: '\' separators and case-insensitive
// component lookup, done by the platform's file facility.
#include "orvik/path.h"

#include "platform/files.h"

namespace orvik {

std::string resolve_path(const std::string& path) { return plat::resolve_path(path); }

}  // namespace orvik
