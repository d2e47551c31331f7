// Helpers shared by the file code of the platform layer.
#pragma once
#include "platform/files.h"

namespace plat {

// The FileError of a POSIX errno value.
FileError error_from_errno(int e);

}  // namespace plat
