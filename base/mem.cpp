// Provisional memory functions over malloc.
#include "base/mem.h"

#include <cstdlib>
#include <cstring>

#include "base/err.h"

void* memAlloc(size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) errReportCode(-2);
  return p;
}
void* memAllocZero(size_t size) {
  void* p = std::calloc(size ? size : 1, 1);
  if (!p) errReportCode(-2);
  return p;
}
void* memRealloc(void* block, size_t size) {
  void* p = std::realloc(block, size ? size : 1);
  if (!p) errReportCode(-2);
  return p;
}
void memFree(void* block) { std::free(block); }
char* strDup(const char* text) {
  if (!text) return nullptr;
  size_t n = std::strlen(text) + 1;
  char* p = static_cast<char*>(memAlloc(n));
  if (p) std::memcpy(p, text, n);
  return p;
}
