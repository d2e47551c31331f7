// Replacing a file's whole contents so that the file holds either its old
// or its new contents, never a part, whatever happens in between.
#pragma once
#include <cstddef>
#include <string>

#include "platform/files.h"

namespace plat {

// Writes `length` bytes as the new contents of the file at `path` (resolved
// as files.h resolves paths):
// - a symbolic link is followed to its final target, which gets the
//   contents; the link stays a link;
// - the contents go to a new temporary file with a unique name beside the
//   target ("<name>.tmp-" and six characters; one that an interrupted save
//   left behind is never reused), are flushed to the disk, and the
//   temporary file is renamed over the target;
// - an existing target keeps its permission bits and, where the process
//   may set them, its owner and group;
// - a target that is not a regular file, or that the user may not write
//   (no write permission, or marked read-only by having no write bit at
//   all), is refused and left untouched;
// - when the folder takes no new files but the target may be written, the
//   target is rewritten in place.
// Returns FileError::none, or why nothing was replaced (after a failed
// in-place write the target may be cut short).
FileError replace_file(const std::string& path, const void* data, size_t length);

}  // namespace plat
