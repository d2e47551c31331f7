// Configuration store: variables kept in creation order, looked up without
// regard to case, loaded from and saved to the configuration file.
#include "base/cfg.h"

#include <cstdlib>
#include <cstring>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "base/err.h"
#include "base/mem.h"
#include "platform/process.h"
#include "platform/replace_file.h"

namespace {

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Reports a file failure; Retry breaks into the debugger.
void reportFile(int code, const char* path) {
  if (errReportCodeFile(code, path) == errANSWER_RETRY) plat::debug_break();
}

void reportText(const char* text) {
  if (errReport(errLEVEL_ERROR, "%s", text) == errANSWER_RETRY) plat::debug_break();
}

bool sameName(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
    if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca - 'A' + 'a');
    if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb - 'A' + 'a');
    if (ca != cb) return false;
    if (!ca) return true;
  }
}

// Replaces the variable's value by a copy of the text; false when memory
// ran out (the old value is then kept).
bool storeValue(cfgVar* var, const char* text) {
  char* copy = strDup(text ? text : "");
  if (!copy) return false;
  memFree(var->value);
  var->value = copy;
  return true;
}

}  // namespace

const char* cfgVar::SetInt(int number) {
  char text[256];
  std::snprintf(text, sizeof text, "%d", number);
  return storeValue(this, text) ? value : nullptr;
}

cfgCTy::cfgCTy() : count(0), items(nullptr) {}

cfgCTy::~cfgCTy() {
  for (uint32_t i = 0; i < count; ++i) {
    memFree(items[i]->name);
    memFree(items[i]->value);
    memFree(items[i]);
  }
  memFree(items);
}

cfgVar* cfgCTy::Find(const char* name) const {
  if (!name) return nullptr;
  for (uint32_t i = 0; i < count; ++i)
    if (sameName(items[i]->name, name)) return items[i];
  return nullptr;
}

cfgVar* cfgCTy::Add(const char* name) {
  if (!name) return nullptr;
  if (cfgVar* found = Find(name)) return found;
  if (count == UINT32_MAX) {
    if (errReportCode(-3) == errANSWER_RETRY) plat::debug_break();
    return nullptr;
  }
  // Every step leaves the store whole: the item array grows first, the
  // count only once the new variable is complete.
  auto** grown = static_cast<cfgVar**>(memRealloc(items, (size_t(count) + 1) * sizeof(cfgVar*)));
  if (!grown) return nullptr;
  items = grown;
  auto* var = static_cast<cfgVar*>(memAllocZero(sizeof(cfgVar)));
  if (!var) return nullptr;
  var->name = strDup(name);
  if (!var->name) {
    memFree(var);
    return nullptr;
  }
  items[count++] = var;
  return var;
}

cfgVar* cfgCTy::SetStr(const char* name, const char* text) {
  cfgVar* var = Add(name);
  if (var) storeValue(var, text);
  return var;
}

cfgVar* cfgCTy::SetInt(const char* name, int number) {
  cfgVar* var = Add(name);
  if (var) var->SetInt(number);
  return var;
}

void cfgCTy::UpdateInt(const char* name, int number) {
  if (cfgVar* var = Find(name)) var->SetInt(number);
}

const char* cfgCTy::GetStr(const char* name) const {
  const cfgVar* var = Find(name);
  return var && var->value ? var->value : "";
}

int cfgCTy::GetInt(const char* name) const {
  const char* text = GetStr(name);
  long long n = std::strtoll(text, nullptr, 10);
  if (n > INT_MAX) return INT_MAX;
  if (n < INT_MIN) return INT_MIN;
  return static_cast<int>(n);
}

int cfgCTy::Load(const char* path, std::vector<cfgFaultyLine>* faulty) {
  FilePtr file(path ? std::fopen(path, "rb") : nullptr);
  if (!file) return 0;
  char name[cfgLINE_SIZE];
  char value[cfgLINE_SIZE];
  // Faulty lines are skipped and reported only after the whole file has
  // been applied, so that a report that unwinds loses no later line.
  std::vector<cfgFaultyLine> faults;
  long lineNo = 0;
  for (;;) {
    int kind = cfgScanLine(file.get(), name, value, &lineNo);
    if (kind == cfgLINE_END) break;
    if (kind == cfgLINE_VAR)
      SetStr(name, value);
    else
      faults.push_back({lineNo, kind});
  }
  bool readFailed = std::ferror(file.get()) != 0;
  file.reset();
  if (faulty) *faulty = faults;
  if (readFailed) reportFile(-19, path);
  for (const cfgFaultyLine& f : faults) reportText(cfgFaultText(f.kind));
  return static_cast<int>(faults.size());
}

bool cfgCTy::Save(const char* path) const {
  if (!path || !*path) {
    reportFile(-18, path ? path : "");
    return false;
  }
  std::string text;
  for (uint32_t i = 0; i < count; ++i) {
    const cfgVar* var = items[i];
    text.append(var->name).append(" = ").append(var->value ? var->value : "").append("\r\n");
  }
  // Through a temporary file and a rename: the file holds the old or the
  // new store, never a part; a link is written through, the mode is kept,
  // a read-only file is refused.
  switch (plat::replace_file(path, text.data(), text.size())) {
    case plat::FileError::none:
      return true;
    case plat::FileError::not_found:
      reportFile(-18, path);  // Can't create file
      return false;
    case plat::FileError::no_space:
      reportFile(-25, path);  // Disk is full
      return false;
    default:
      reportFile(-20, path);  // Can't write to file
      return false;
  }
}
