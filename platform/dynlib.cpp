// Dynamic libraries over dlopen/dlsym.
#include "platform/dynlib.h"

#include <dlfcn.h>

namespace plat {

Library load_library(const std::string& path, std::string* error) {
  std::string p = path;
  for (char& c : p)
    if (c == '\\') c = '/';
  // dlopen searches the library path for bare names; keep relative paths
  // relative to the working folder instead.
  if (p.find('/') == std::string::npos) p = "./" + p;
  void* h = dlopen(p.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h && error) {
    const char* e = dlerror();
    *error = e ? e : "cannot load library";
  }
  return h;
}

void* find_export(Library lib, const char* name) {
  if (!lib || !name) return nullptr;
  return dlsym(lib, name);
}

}  // namespace plat
