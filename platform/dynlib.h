// Dynamic libraries: load by path, look up an export. Libraries are never
// unloaded, so exported functions stay valid for the whole run.
#pragma once
#include <string>

namespace plat {

// Opaque handle of a loaded library; nullptr when loading failed.
using Library = void*;

// Loads the library at path (a relative path is taken from the working
// folder, "\" is accepted as a separator). On failure returns nullptr and,
// when error is given, stores the loader's message there.
Library load_library(const std::string& path, std::string* error = nullptr);
// Address of an exported symbol, or nullptr.
void* find_export(Library lib, const char* name);

}  // namespace plat
