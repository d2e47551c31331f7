// Path resolution for the orvik files: '\' becomes '/', and a path without
// an exact match is resolved component by component without case.
#pragma once
#include <string>

namespace orvik {

// The path to hand to the system for `path`: separators converted, each
// component that does not exist matched case-insensitively (ASCII) against
// its folder; components that match nothing are kept as written.
std::string resolve_path(const std::string& path);

}  // namespace orvik
