// Path splitting, existence test and the directory scan.
#include "base/path.h"

#include <new>
#include <vector>

#include "base/mem.h"
#include "platform/files.h"

void pathSplit(const char* path, std::string* dir, std::string* name, std::string* ext) {
  if (dir) dir->clear();
  if (name) name->clear();
  if (ext) ext->clear();
  if (!path) return;
  std::string rest = path;
  // The separators and the dot are searched together, so a dot counts as an extension only when it
  // comes after the last separator: "a.d/file" gives no extension, while ".cfg" gives the
  // extension ".cfg" and an empty name.
  size_t last = rest.find_last_of("\\/:.");
  if (last != std::string::npos && rest[last] == '.') {
    if (ext) *ext = rest.substr(last);
    rest.resize(last);
  }
  size_t sep = rest.find_last_of("\\/:");
  if (sep == std::string::npos) {
    if (name) *name = rest;
  } else {
    if (dir) *dir = rest.substr(0, sep + 1);
    if (name) *name = rest.substr(sep + 1);
  }
}

// Null and empty paths answer false without asking the platform.
bool fileExists(const char* path) { return path && *path && plat::file_exists(path); }

struct FileFind {
  std::vector<plat::DirEntry> entries;
  size_t index = 0;
};

FileFind* findFirst(const char* dir) {
  std::vector<plat::DirEntry> entries;
  // A null or empty folder scans the current folder "."; when the listing fails nothing is
  // allocated.
  if (!plat::list_dir(dir && *dir ? dir : ".", entries)) return nullptr;
  void* memory = memAlloc2(sizeof(FileFind));
  if (!memory) return nullptr;
  // The scan is constructed in place in memory from memAlloc2, which is why findClose runs the
  // destructor by hand before memFree.
  auto* scan = new (memory) FileFind;
  // These two entries go ahead of the listing, so index 0, the current entry right after
  // findFirst, is ".".
  scan->entries.push_back({".", true});
  scan->entries.push_back({"..", true});
  for (auto& e : entries) scan->entries.push_back(std::move(e));
  return scan;
}

bool findNext(FileFind* scan) {
  // At the last entry it returns false and leaves index where it is, so findName keeps naming that
  // entry.
  if (!scan || scan->index + 1 >= scan->entries.size()) return false;
  ++scan->index;
  return true;
}

const char* findName(const FileFind* scan) {
  return scan && scan->index < scan->entries.size() ? scan->entries[scan->index].name.c_str() : "";
}

bool findIsFolder(const FileFind* scan) {
  return scan && scan->index < scan->entries.size() && scan->entries[scan->index].is_dir;
}

void findClose(FileFind* scan) {
  if (!scan) return;
  scan->~FileFind();
  memFree(scan);
}
