// Numbered allocation pools: each pool keeps its blocks in a singly linked
// list through a link header in front of every block, so that a whole pool
// can be freed at once.
#include <cstdint>
#include <cstdlib>

#include "base/mem.h"
#include "base/report_retry.h"

namespace {

// The header of a pooled block. Padded to 16 bytes so that the address
// handed out keeps malloc's 16-byte alignment.
struct alignas(16) PoolLink {
  PoolLink* next;
};
static_assert(sizeof(PoolLink) == 16, "pool link header must keep 16-byte alignment");

// Largest block handed out (1 TiB with its header): larger requests fail at
// once, the same way in every build (sanitizer allocators abort on them).
constexpr size_t kMaxBlock = (size_t{1} << 40) - sizeof(PoolLink);

struct PoolHead {
  PoolLink* first;
  size_t count;
  bool used;
};

PoolHead* g_table = nullptr;  // slot 0 stands for "no pool" and is never used
int g_length = 0;
int g_current = 0;
size_t g_pooled = 0;  // blocks held by all pools together

PoolLink* linkOf(void* block) { return static_cast<PoolLink*>(block) - 1; }
void* blockOf(PoolLink* link) { return link + 1; }

int resolvePool(int pool) { return pool == -1 ? g_current : pool; }

bool poolInUse(int pool) { return pool > 0 && pool < g_length && g_table[pool].used; }

void linkIn(int pool, PoolLink* link) {
  link->next = g_table[pool].first;
  g_table[pool].first = link;
  ++g_table[pool].count;
  ++g_pooled;
}

// Takes the block's link out of the pool's list; false when the pool does
// not hold it.
bool unlinkFrom(int pool, PoolLink* link) {
  for (PoolLink** cell = &g_table[pool].first; *cell; cell = &(*cell)->next) {
    if (*cell == link) {
      *cell = link->next;
      --g_table[pool].count;
      --g_pooled;
      return true;
    }
  }
  return false;
}

bool holds(int pool, PoolLink* link) {
  for (PoolLink* l = g_table[pool].first; l; l = l->next)
    if (l == link) return true;
  return false;
}

// The pool that holds the block, or 0 when none does. The link header is
// only looked at for blocks found in a list, never read from a plain block.
int ownerOf(void* block) {
  if (g_pooled == 0) return 0;
  PoolLink* link = linkOf(block);
  for (int p = 1; p < g_length; ++p)
    if (g_table[p].used && holds(p, link)) return p;
  return 0;
}

void* plainAlloc(size_t size) { return size > kMaxBlock ? nullptr : std::malloc(size ? size : 1); }

}  // namespace

void* poolAlloc(int pool, size_t size) {
  int p = resolvePool(pool);
  if (p == 0) return plainAlloc(size);
  if (!poolInUse(p) || size > kMaxBlock) return nullptr;
  auto* link = static_cast<PoolLink*>(std::malloc(sizeof(PoolLink) + size));
  if (!link) return nullptr;
  linkIn(p, link);
  return blockOf(link);
}

void* poolRealloc(int pool, void* block, size_t size) {
  if (!block) return poolAlloc(pool, size);
  if (size > kMaxBlock) return nullptr;
  int p = resolvePool(pool);
  PoolLink* link = linkOf(block);
  int owner = (poolInUse(p) && holds(p, link)) ? p : ownerOf(block);
  if (owner == 0) return std::realloc(block, size ? size : 1);
  unlinkFrom(owner, link);
  auto* moved = static_cast<PoolLink*>(std::realloc(link, sizeof(PoolLink) + size));
  if (!moved) {
    linkIn(owner, link);  // the old block stays valid and pooled
    return nullptr;
  }
  linkIn(owner, moved);
  return blockOf(moved);
}

void poolFreeBlock(int pool, void* block) {
  if (!block) return;
  int p = resolvePool(pool);
  if (p != 0) {
    if (poolInUse(p) && unlinkFrom(p, linkOf(block))) std::free(linkOf(block));
    return;  // a block this pool does not hold is left alone
  }
  int owner = ownerOf(block);
  if (owner != 0) {
    unlinkFrom(owner, linkOf(block));
    std::free(linkOf(block));
  } else {
    std::free(block);
  }
}

int poolCreate() {
  for (int p = 1; p < g_length; ++p) {
    if (!g_table[p].used) {
      g_table[p] = PoolHead{nullptr, 0, true};
      return p;
    }
  }
  int length = (g_length < 1 ? 1 : g_length) + 1;
  auto* table = static_cast<PoolHead*>(std::realloc(g_table, sizeof(PoolHead) * static_cast<size_t>(length)));
  if (!table) {
    baseReportCode(-2);
    return -2;
  }
  for (int p = g_length; p < length; ++p) table[p] = PoolHead{nullptr, 0, false};
  g_table = table;
  g_length = length;
  g_table[length - 1].used = true;
  return length - 1;
}

int poolSelect(int pool) {
  int previous = g_current;
  if (pool >= 0) g_current = pool;
  return previous;
}

int poolCurrent() { return g_current; }

void poolFree(int pool) {
  int p = resolvePool(pool);
  if (!poolInUse(p)) return;
  PoolLink* link = g_table[p].first;
  while (link) {
    PoolLink* next = link->next;
    std::free(link);
    link = next;
  }
  g_pooled -= g_table[p].count;
  g_table[p] = PoolHead{nullptr, 0, false};
  if (g_current == p) g_current = 0;
}

void poolFreeAll() {
  std::free(g_table);
  g_table = nullptr;
  g_length = 0;
  g_current = 0;
  g_pooled = 0;
}

void* poolMove(int target, int source, void* block) {
  int t = resolvePool(target);
  int s = resolvePool(source);
  if (!block || s == 0 || s == t || !poolInUse(t) || !poolInUse(s)) return block;
  PoolLink* link = linkOf(block);
  if (unlinkFrom(s, link)) linkIn(t, link);
  return block;
}

size_t poolBlockCount(int pool) {
  int p = resolvePool(pool);
  return poolInUse(p) ? g_table[p].count : 0;
}
