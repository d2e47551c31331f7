// The font cache: fonts shared by name (case ignored) with reference
// counts.
#include <cstdarg>
#include <vector>

#include "base/mem.h"
#include "base/strfmt.h"
#include "gfx/font.h"

namespace {

struct CacheEntry {
  char* name;  // owned copy
  fontDataFile* font;
  int refs;
};

bool gCacheExists = false;
// The vector is allocated once and never deleted, so it still exists for calls made during program
// exit. gCacheExists alone says whether the cache is in use.
std::vector<CacheEntry>& cache() {
  static auto* entries = new std::vector<CacheEntry>();
  return *entries;
}

// Letters are compared after chrLower, and the names match only when both end at the same place.
bool sameName(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (chrLower(uint8_t(*a)) != chrLower(uint8_t(*b))) return false;
  return *a == *b;
}

}  // namespace

void fontCacheInit() {
  if (gCacheExists) return;
  cache().clear();
  cache().reserve(10);
  gCacheExists = true;
}

void fontCacheFree() {
  if (!gCacheExists) return;
  for (CacheEntry& e : cache()) {
    fontFree(e.font);
    memFree(e.name);
  }
  cache().clear();
  gCacheExists = false;
}

fontDataFile* fontGet(const char* format, ...) {
  char name[256];
  va_list args;
  va_start(args, format);
  strFormatV(name, sizeof name, format ? format : "", args);
  va_end(args);
  // fontGet creates the cache itself, which is why fonts are cached even without fontCacheInit.
  fontCacheInit();
  for (CacheEntry& e : cache()) {
    if (sameName(e.name, name)) {
      ++e.refs;
      return e.font;
    }
  }
  // A failed load caches nothing, so a later fontGet with the same name tries to load it again.
  fontDataFile* font = fontLoad(name);
  if (!font) return nullptr;
  char* copy = strDup(name);
  if (!copy) {
    fontFree(font);
    return nullptr;
  }
  cache().push_back({copy, font, 1});
  return font;
}

void fontRelease(fontDataFile* font) {
  if (!gCacheExists || !font) return;
  auto& entries = cache();
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].font != font) continue;
    // At zero references the font, its name copy and the entry go together. A font that is not in
    // the cache is left untouched.
    if (--entries[i].refs <= 0) {
      fontFree(entries[i].font);
      memFree(entries[i].name);
      entries.erase(entries.begin() + long(i));
    }
    return;
  }
}

int fontCacheCount() { return gCacheExists ? int(cache().size()) : 0; }

int fontCacheRefs(const fontDataFile* font) {
  if (!gCacheExists) return 0;
  for (const CacheEntry& e : cache())
    if (e.font == font) return e.refs;
  return 0;
}
