// Allocation hooks, reporting allocation functions and pools.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/list.h"
#include "base/mem.h"
#include "base/report_retry.h"

namespace {

// Per-slot call counters shared by the counting hooks below. failAll makes each allocating hook
// return null. The free hook ignores failAll and always releases, so failure paths can be driven
// without exhausting real memory.
struct HookCounts {
  int alloc = 0, calloc = 0, realloc = 0, free = 0, alloc2 = 0;
  bool failAll = false;
};
HookCounts g_counts;

// Each counting hook raises its counter before checking failAll, so a refused call is still
// counted. When not refused, it forwards to the default hook of the same slot.
void* countAlloc(size_t n) {
  ++g_counts.alloc;
  return g_counts.failAll ? nullptr : memDefaultHooks().alloc(n);
}
void* countCalloc(size_t c, size_t n) {
  ++g_counts.calloc;
  return g_counts.failAll ? nullptr : memDefaultHooks().calloc(c, n);
}
void* countRealloc(void* b, size_t n) {
  ++g_counts.realloc;
  return g_counts.failAll ? nullptr : memDefaultHooks().realloc(b, n);
}
void countFree(void* b) {
  ++g_counts.free;
  memDefaultHooks().free(b);
}
void* countAlloc2(size_t n) {
  ++g_counts.alloc2;
  return g_counts.failAll ? nullptr : memDefaultHooks().alloc2(n);
}

// Puts the five counting hooks into memHooks and zeroes both the counters and the last report, so
// each test checks only its own calls. TearDown puts the default hooks back so later tests
// allocate normally.
class MemHooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_counts = {};
    memHooks.alloc = countAlloc;
    memHooks.calloc = countCalloc;
    memHooks.realloc = countRealloc;
    memHooks.free = countFree;
    memHooks.alloc2 = countAlloc2;
    // baseLastReport returns a writable reference; clearing it lets a test tell whether one of its
    // own calls reported.
    baseLastReport() = 0;
  }
  void TearDown() override { memHooks = memDefaultHooks(); }
};

}  // namespace

TEST_F(MemHooksTest, EachFunctionUsesItsSlotAndFreesThroughTheFreeSlot) {
  void* a = memAlloc(0);  // size 0 gives a usable block
  ASSERT_NE(a, nullptr);
  static_cast<char*>(a)[0] = 'x';
  auto* z = static_cast<unsigned char*>(memAllocZero(64));
  ASSERT_NE(z, nullptr);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(z[i], 0);
  void* r = memRealloc(nullptr, 8);  // a null block allocates
  ASSERT_NE(r, nullptr);
  char* s = strDup("hello");
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s, "hello");
  EXPECT_EQ(strDup(nullptr), nullptr);
  void* b = memAlloc2(3);
  // The allocations are one each through alloc, calloc and realloc, and the rest reach alloc2.
  // memAlloc2 and strDup("hello") account for the two alloc2 calls, while strDup(nullptr)
  // allocates nothing.
  EXPECT_EQ(g_counts.alloc, 1);
  EXPECT_EQ(g_counts.calloc, 1);
  EXPECT_EQ(g_counts.realloc, 1);
  EXPECT_EQ(g_counts.alloc2, 2);
  for (void* p : {a, static_cast<void*>(z), r, static_cast<void*>(s), b}) memFree(p);
  memFree(nullptr);
  // Five frees for the five blocks: memFree(nullptr) never reaches the free slot.
  EXPECT_EQ(g_counts.free, 5);
  EXPECT_EQ(baseLastReport(), 0);
}

TEST_F(MemHooksTest, FailedAllocationReportsNoMemoryAndKeepsTheOldBlock) {
  char* block = static_cast<char*>(memAlloc(4));
  ASSERT_NE(block, nullptr);
  std::memcpy(block, "abc", 4);
  g_counts.failAll = true;
  EXPECT_EQ(memAlloc(10), nullptr);
  EXPECT_EQ(baseLastReport(), -2);
  baseLastReport() = 0;
  // A failed grow returns null but leaves the old block allocated and unchanged. That is why block
  // is still read afterwards and freed at the end.
  EXPECT_EQ(memRealloc(block, 1000), nullptr);
  EXPECT_EQ(baseLastReport(), -2);
  EXPECT_STREQ(block, "abc");  // still valid
  baseLastReport() = 0;
  // strDup fails and reports -2 in the same way as the allocation calls.
  EXPECT_EQ(strDup("x"), nullptr);
  EXPECT_EQ(baseLastReport(), -2);
  g_counts.failAll = false;
  memFree(block);
}

TEST(Mem, OverflowingSizesAreRefusedNotWrapped) {
  baseLastReport() = 0;
  // SIZE_MAX / 2 * 3 does not fit in size_t. The count check must refuse it instead of allocating
  // a small wrapped-around block.
  EXPECT_EQ(memAllocArray(SIZE_MAX / 2, 3), nullptr);
  EXPECT_EQ(baseLastReport(), -2);
  EXPECT_EQ(memDefaultHooks().calloc(SIZE_MAX / 4, 8), nullptr);
  baseLastReport() = 0;
  EXPECT_EQ(memAlloc(SIZE_MAX), nullptr);
  EXPECT_EQ(baseLastReport(), -2);
  int pool = poolCreate();
  ASSERT_GT(pool, 0);
  // Pool blocks carry a header in front, so the size plus header is checked; SIZE_MAX - 8 still
  // does not fit either.
  EXPECT_EQ(poolAlloc(pool, SIZE_MAX), nullptr);  // size + header would wrap
  EXPECT_EQ(poolAlloc(pool, SIZE_MAX - 8), nullptr);
  void* b = poolAlloc(pool, 16);
  // A refused pool grow returns null and leaves the block in its pool. The count stays at 1, and
  // poolFree(pool) releases it below.
  EXPECT_EQ(poolRealloc(pool, b, SIZE_MAX - 4), nullptr);
  EXPECT_EQ(poolBlockCount(pool), 1u);  // the old block stays pooled
  // memAllocArray hands out zeroed memory, so the last element reads 0.
  auto* arr = static_cast<uint32_t*>(memAllocArray(4, sizeof(uint32_t)));
  ASSERT_NE(arr, nullptr);
  EXPECT_EQ(arr[3], 0u);
  memFree(arr);
  poolFree(pool);
  poolFreeAll();
}

namespace {

// Clears the pool table before each test, so the first poolCreate returns 1. TearDown frees pool
// numbers 1 to 7, which covers every pool these tests create, then clears the table again.
class PoolTest : public ::testing::Test {
 protected:
  void SetUp() override { poolFreeAll(); }
  void TearDown() override {
    for (int p = 1; p < 8; ++p) poolFree(p);
    poolFreeAll();
  }
};

}  // namespace

TEST_F(PoolTest, BlocksAreAlignedAndFreedWithTheirPool) {
  int p1 = poolCreate();
  int p2 = poolCreate();
  EXPECT_EQ(p1, 1);
  EXPECT_EQ(p2, 2);
  // Making p1 current sends the plain memAlloc calls below into p1.
  EXPECT_EQ(poolSelect(p1), 0);
  void* blocks[5];
  for (auto& b : blocks) {
    b = memAlloc(24);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 16, 0u);
    std::memset(b, 0x5A, 24);
  }
  EXPECT_EQ(poolBlockCount(p1), 5u);
  // -1 stands for the current pool. Freeing it drops all five blocks and sets the current pool
  // back to 0.
  poolFree(-1);  // the current pool: every block goes (the leak checker would see one left)
  EXPECT_EQ(poolCurrent(), 0);
  EXPECT_EQ(poolBlockCount(p1), 0u);
  // The freed number 1 is handed out again before any new one, even though p2 still exists.
  EXPECT_EQ(poolCreate(), p1);  // the freed number is reused
  poolFree(p1);                 // an empty pool frees its slot too
  EXPECT_EQ(poolCreate(), p1);
}

TEST_F(PoolTest, MemFreeInACurrentPoolFreesOnlyItsOwnBlocks) {
  int p1 = poolCreate();
  int p2 = poolCreate();
  poolSelect(p1);
  void* other = memAlloc(8);
  poolSelect(p2);
  void* mine = memAlloc(8);
  // With p2 current, memFree releases only blocks held by p2. The block from p1 stays allocated
  // and is still counted in p1.
  memFree(mine);
  EXPECT_EQ(poolBlockCount(p2), 0u);
  memFree(other);  // not pool 2's: left allocated
  EXPECT_EQ(poolBlockCount(p1), 1u);
  // Puts pool 0 back as current so later allocations are plain again.
  poolSelect(0);
}

TEST_F(PoolTest, PooledBlocksStayConsistentWhateverPoolIsCurrent) {
  int p1 = poolCreate();
  poolSelect(p1);
  auto* block = static_cast<char*>(memAlloc(8));
  std::strcpy(block, "pooled");
  poolSelect(0);
  // Grown with no pool current: stays in its pool, content kept.
  block = static_cast<char*>(memRealloc(block, 4000));
  ASSERT_NE(block, nullptr);
  EXPECT_STREQ(block, "pooled");
  EXPECT_EQ(poolBlockCount(p1), 1u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
  // Freed with no pool current: taken out of its pool, not passed to free() as is.
  memFree(block);
  EXPECT_EQ(poolBlockCount(p1), 0u);
  // Plain blocks (also from the runtime library) are freed as they are.
  memFree(std::malloc(10));
  memFree(memAlloc(10));
}

TEST_F(PoolTest, MoveTakesABlockFromOnePoolToAnother) {
  int p1 = poolCreate();
  int p2 = poolCreate();
  void* a = poolAlloc(p1, 32);
  void* b = poolAlloc(p1, 32);
  // poolMove takes the destination first, then the source, and returns the block. Once moved, the
  // block belongs to p2, so freeing p1 releases only b.
  EXPECT_EQ(poolMove(p2, p1, a), a);
  EXPECT_EQ(poolBlockCount(p1), 1u);
  EXPECT_EQ(poolBlockCount(p2), 1u);
  poolFree(p1);  // frees b only
  EXPECT_EQ(poolBlockCount(p2), 1u);
  std::memset(a, 1, 32);  // still alive
  // No move from pool 0, to the same pool, or of a block the source does not hold.
  void* plain = poolAlloc(0, 8);
  // Each refused move still returns the block and changes no counts. The third one moves into p2
  // from p3, which does not hold a.
  EXPECT_EQ(poolMove(p2, 0, plain), plain);
  EXPECT_EQ(poolMove(p2, p2, a), a);
  int p3 = poolCreate();
  poolMove(p2, p3, a);
  EXPECT_EQ(poolBlockCount(p2), 1u);
  EXPECT_EQ(poolBlockCount(p3), 0u);
  // Pool 0 means plain blocks, so this frees plain directly.
  poolFreeBlock(0, plain);
  poolFreeBlock(p2, a);
  EXPECT_EQ(poolBlockCount(p2), 0u);
  (void)b;
}

TEST_F(PoolTest, MissingPoolsAllocateNothing) {
  // Pool 5 was never created, and a freed pool number allocates nothing until it is created again.
  EXPECT_EQ(poolAlloc(5, 8), nullptr);
  int p1 = poolCreate();
  poolFree(p1);
  EXPECT_EQ(poolAlloc(p1, 8), nullptr);
  // A current pool that does not exist makes memAlloc fail and report -2 instead of falling back
  // to a plain block.
  poolSelect(3);
  baseLastReport() = 0;
  EXPECT_EQ(memAlloc(8), nullptr);
  EXPECT_EQ(baseLastReport(), -2);
  poolSelect(0);
}

TEST_F(PoolTest, ListNodesFromAPoolAreFreedThroughTheHook) {
  struct Node {
    Node* next;
    int value;
  };
  int p1 = poolCreate();
  poolSelect(p1);
  Node* head = nullptr;
  for (int i = 0; i < 3; ++i) {
    auto* n = static_cast<Node*>(memAlloc(sizeof(Node)));
    n->value = i;
    listAppend(&head, n);
  }
  EXPECT_EQ(poolBlockCount(p1), 3u);
  // listFreeAll clears head, and each of the three nodes leaves p1, taking its count from 3 to 0.
  listFreeAll(&head);
  EXPECT_EQ(head, nullptr);
  EXPECT_EQ(poolBlockCount(p1), 0u);
  poolSelect(0);
}
