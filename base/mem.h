// Memory of the base library: the replaceable allocation hooks, the
// reporting allocation functions and the numbered allocation pools.
//
// Every allocation of the procedural code goes through the process-wide
// hook table `memHooks`, and every block is given back through its free
// slot (memFree). The default hooks allocate in the current pool; pool 0
// (the start state) means plain runtime-library blocks, so blocks from
// malloc/strdup may be freed with memFree as well.
//
// A block of a pool n > 0 carries a 16-byte link header in front of the
// address the caller gets (the link word padded to keep the 16-byte
// alignment of malloc), and sits in the pool's singly linked list.
//
// The hook table, the pool table and the current pool are process-wide and
// not locked: pools are meant for one thread at a time. With no pool in
// use (the normal state) the default hooks are safe from any thread.
#pragma once
#include <cstddef>
#include <cstdint>

// The hook table. Replacement hooks must not call memAlloc/memFree and
// friends (they call the hooks); they call the pool functions or the
// runtime library instead.
struct MemHooks {
  void* (*alloc)(size_t size);
  void* (*calloc)(size_t count, size_t size);  // zero-filled
  void* (*realloc)(void* block, size_t size);  // null block allocates
  void (*free)(void* block);                    // null block ignored
  void* (*alloc2)(size_t size);
  void* (*alloc3)(size_t size);
  void* (*alloc4)(size_t size);
  void* (*allocFlags)(size_t size, unsigned flags);  // flags 0x100: zero-filled
};
enum : unsigned { memFLAG_ZERO = 0x100 };

extern MemHooks memHooks;
// The table as it stands at start (for restoring after a replacement).
const MemHooks& memDefaultHooks();

// Allocation through the hooks. A size of 0 is taken as 1. On failure
// these report -2 "No memory" and return null (memRealloc leaves the old
// block valid). A Retry answer breaks into the debugger.
void* memAlloc(size_t size);
void* memAllocZero(size_t size);
void* memRealloc(void* block, size_t size);
void* memAlloc2(size_t size);
// count x size bytes, zero-filled; an overflowing product is refused (-2).
void* memAllocArray(size_t count, size_t size);
// Gives the block back through the free hook; null is ignored.
void memFree(void* block);
// Copy of a NUL-terminated text through the alloc2 hook; null gives null.
char* strDup(const char* text);

// The default free hook: frees the block in the current pool (see poolFreeBlock).
void memFreeDefault(void* block);

// Pools. A pool number of -1 stands for the current pool.
// New empty pool: its number (> 0), or -2 when the table cannot grow.
int poolCreate();
// Makes `pool` current (0 = none); returns the previous current pool.
int poolSelect(int pool);
int poolCurrent();
// Frees every block of the pool and marks its number free for reuse; the
// current pool becomes 0 when it was this one.
void poolFree(int pool);
// Frees the pool table itself; the current pool becomes 0. The pools'
// blocks stay allocated and are no longer known to any pool, so they must
// not be freed or resized afterwards (free the pools first when that matters).
void poolFreeAll();
// Moves a block of pool `source` into pool `target` (> 0). Nothing happens
// when the source is 0, equals the target, or does not hold the block.
void* poolMove(int target, int source, void* block);
// Raw allocation in a pool (no report): null on failure, for blocks over
// 1 TiB, or when the pool does not exist. Pool 0 gives a plain
// runtime-library block.
void* poolAlloc(int pool, size_t size);
// Resizes a block: a null block allocates in `pool`. A block is always
// resized inside the pool that holds it; a block of no pool stays plain.
// On failure the result is null and the old block is unchanged.
void* poolRealloc(int pool, void* block, size_t size);
// Frees a block of pool n > 0; a block that pool n does not hold is left
// alone. With pool 0 a plain block is freed, and a block that some pool
// holds is taken out of that pool and freed.
void poolFreeBlock(int pool, void* block);
// Number of blocks the pool holds (0 for pool 0 or a free number).
size_t poolBlockCount(int pool);
