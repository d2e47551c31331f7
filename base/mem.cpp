// The allocation hook table and the reporting allocation functions.
#include "base/mem.h"

#include <cstring>

#include "base/report_retry.h"

namespace {

// Pool -1 is the current pool, so the default hooks allocate wherever poolSelect points.
void* defaultAlloc(size_t size) { return poolAlloc(-1, size); }

void* defaultCalloc(size_t count, size_t size) {
  // Refuses a count × size product that would wrap. For example, count 2^62 with size 8 on 64-bit
  // gives null.
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  size_t total = count * size;
  void* block = poolAlloc(-1, total);
  if (block) std::memset(block, 0, total);
  return block;
}

void* defaultRealloc(void* block, size_t size) { return poolRealloc(-1, block, size); }

void* defaultAllocFlags(size_t size, unsigned flags) {
  void* block = poolAlloc(-1, size);
  // Flags other than memFLAG_ZERO are ignored.
  if (block && (flags & memFLAG_ZERO)) std::memset(block, 0, size);
  return block;
}

// The order follows the fields of MemHooks, so alloc2, alloc3 and alloc4 all use defaultAlloc.
const MemHooks kDefaultHooks = {
    defaultAlloc, defaultCalloc, defaultRealloc, memFreeDefault,
    defaultAlloc, defaultAlloc,  defaultAlloc,   defaultAllocFlags,
};

void* reportIfNull(void* block) {
  if (!block) baseReportCode(-2);
  return block;
}

}  // namespace

MemHooks memHooks = kDefaultHooks;

const MemHooks& memDefaultHooks() { return kDefaultHooks; }

void memFreeDefault(void* block) { poolFreeBlock(-1, block); }

// A size of 0 becomes 1, so a null result always means failure and is reported.
void* memAlloc(size_t size) { return reportIfNull(memHooks.alloc(size ? size : 1)); }

void* memAllocZero(size_t size) { return reportIfNull(memHooks.calloc(size ? size : 1, 1)); }

void* memRealloc(void* block, size_t size) { return reportIfNull(memHooks.realloc(block, size ? size : 1)); }

void* memAlloc2(size_t size) { return reportIfNull(memHooks.alloc2(size ? size : 1)); }

void* memAllocArray(size_t count, size_t size) {
  // The product is checked before the calloc hook, which is then called with a count of total and
  // a size of 1.
  if (size != 0 && count > SIZE_MAX / size) return reportIfNull(nullptr);
  size_t total = count * size;
  return reportIfNull(memHooks.calloc(total ? total : 1, 1));
}

void memFree(void* block) {
  if (block) memHooks.free(block);
}

char* strDup(const char* text) {
  if (!text) return nullptr;
  size_t n = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(memHooks.alloc2(n));
  // A failed copy is reported as -2 and gives null.
  if (!copy) return static_cast<char*>(reportIfNull(nullptr));
  std::memcpy(copy, text, n);
  return copy;
}
