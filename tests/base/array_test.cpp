// Growable arrays and intrusive lists.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/array.h"
#include "base/list.h"
#include "base/mem.h"
#include "base/report_retry.h"

TEST(Array, GrowsByTheStepAndReturnsIndices) {
  // With a null record, arrCreate allocates the record itself and sets arrFLAG_OWN_RECORD; here
  // the capacity is 10 elements of 4 bytes and the growth step is 10.
  DynArray* a = arrCreate(nullptr, 10, 4, 10);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->flags & arrFLAG_OWN_RECORD);
  EXPECT_EQ(a->capacity, 10);
  // arrAppend returns the index the element was stored at, so the first ten appends return 0 to 9
  // and do not grow the capacity.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(arrAppend(a, &i), i);
  EXPECT_EQ(a->capacity, 10);
  int v = 10;
  // The eleventh append finds count equal to capacity 10, so the capacity grows by one step, 10 +
  // 10 = 20, and the element lands at index 10.
  EXPECT_EQ(arrAppend(a, &v), 10);
  EXPECT_EQ(a->capacity, 20);
  for (int i = 0; i <= 10; ++i) {
    int out = -1;
    EXPECT_EQ(arrGet(a, i, &out), i);
    EXPECT_EQ(out, i);
  }
  arrFree(a);
}

// Elements of 1, 2 and 4 bytes and odd sizes round-trip and move down on removal.
class ArrayElementSize : public ::testing::TestWithParam<int> {};

TEST_P(ArrayElementSize, AppendGetRemove) {
  const int size = GetParam();
  DynArray rec;
  // The caller's record is filled with 0xCD first, so the checks below show arrCreate resets data
  // and flags itself rather than relying on zeroed memory.
  std::memset(&rec, 0xCD, sizeof rec);  // the caller's record is cleared
  ASSERT_EQ(arrCreate(&rec, 0, size, 3), &rec);
  EXPECT_EQ(rec.data, nullptr);
  EXPECT_EQ(rec.flags, 0u);
  auto element = [size](int i) {
    std::vector<unsigned char> e(static_cast<size_t>(size));
    // Byte b of element i is i * 7 + b + 1, so every byte differs between neighbours and any shift
    // or short copy fails the memcmp.
    for (int b = 0; b < size; ++b) e[static_cast<size_t>(b)] = static_cast<unsigned char>(i * 7 + b + 1);
    return e;
  };
  for (int i = 0; i < 8; ++i) ASSERT_EQ(arrAppend(&rec, element(i).data()), i);
  // Starting from capacity 0 with step 3, growth goes 0 → 3 → 6 → 9, the first capacity that holds
  // all 8 elements.
  EXPECT_EQ(rec.capacity, 9);
  // Removing index 2 moves the later elements down one slot; 7 remain, so index 6 is then the
  // last, leaving the originals {0, 1, 3, 4, 5, 6}.
  ASSERT_EQ(arrRemove(&rec, 2), 0);
  ASSERT_EQ(arrRemove(&rec, 6), 0);  // the last one
  EXPECT_EQ(rec.count, 6);
  const int expected[] = {0, 1, 3, 4, 5, 6};
  // The buffer has one extra byte preset to 0xEE as a guard: arrGet must copy exactly size bytes
  // and leave it alone.
  std::vector<unsigned char> out(static_cast<size_t>(size) + 1, 0xEE);
  for (int i = 0; i < 6; ++i) {
    ASSERT_EQ(arrGet(&rec, i, out.data()), i);
    EXPECT_EQ(std::memcmp(out.data(), element(expected[i]).data(), static_cast<size_t>(size)), 0) << i;
    EXPECT_EQ(out[static_cast<size_t>(size)], 0xEE);  // nothing past the element
  }
  std::vector<unsigned char> before = out;
  // Out-of-range reads return -4 and must not touch the output buffer, which the comparison with
  // the saved copy proves.
  EXPECT_EQ(arrGet(&rec, 6, out.data()), -4);  // index == count
  EXPECT_EQ(arrGet(&rec, -1, out.data()), -4);
  EXPECT_EQ(out, before);
  arrFree(&rec);
  EXPECT_EQ(rec.data, nullptr);
  EXPECT_EQ(rec.count, 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ArrayElementSize, ::testing::Values(1, 2, 3, 4, 8, 12));

// After a removal below the cursor, the cursor moves down one so that it still names the same
// element, here from 5 to 4; removing the element at the cursor keeps the index, which then names
// the next element.
TEST(Array, RemoveKeepsTheCursorOnItsElement) {
  DynArray* a = arrCreate(nullptr, 8, 1, 8);
  for (char c = 'a'; c < 'h'; ++c) arrAppend(a, &c);
  a->cursor = 5;
  EXPECT_EQ(arrRemove(a, 3), 0);
  EXPECT_EQ(a->cursor, 4);
  a->cursor = 3;
  EXPECT_EQ(arrRemove(a, 3), 0);
  EXPECT_EQ(a->cursor, 3);
  EXPECT_EQ(arrRemove(a, a->count), -4);
  EXPECT_EQ(arrRemove(a, -1), -4);
  EXPECT_EQ(arrRemove(nullptr, 0), -4);
  EXPECT_EQ(arrGet(nullptr, 0, nullptr), -4);
  arrFree(a);
}

TEST(Array, RefusalsReportTheirCodes) {
  baseLastReport() = 0;
  int v = 1;
  // A null array is refused with -66, and the same code is left in baseLastReport.
  EXPECT_EQ(arrAppend(nullptr, &v), -66);
  EXPECT_EQ(baseLastReport(), -66);

  // A full array with a step of 0 refuses instead of writing past its storage.
  DynArray* fixed = arrCreate(nullptr, 2, 4, 0);
  EXPECT_EQ(arrAppend(fixed, &v), 0);
  EXPECT_EQ(arrAppend(fixed, &v), 1);
  EXPECT_EQ(arrAppend(fixed, &v), -9);
  EXPECT_EQ(fixed->count, 2);
  arrFree(fixed);

  // Capacity arithmetic that would overflow is refused with -2; the array is unchanged.
  DynArray* big = arrCreate(nullptr, INT_MAX - 1, 0, 5);
  ASSERT_NE(big, nullptr);
  big->count = big->capacity;
  baseLastReport() = 0;
  EXPECT_EQ(arrAppend(big, &v), -2);
  EXPECT_EQ(baseLastReport(), -2);
  EXPECT_EQ(big->capacity, INT_MAX - 1);
  arrFree(big);

  // Storage too large to allocate: null, reported, nothing leaked.
  baseLastReport() = 0;
  // INT_MAX elements of INT_MAX bytes cannot be allocated, so the call returns null with -2; a
  // negative capacity is refused with -63.
  EXPECT_EQ(arrCreate(nullptr, INT_MAX, INT_MAX, 1), nullptr);
  EXPECT_EQ(baseLastReport(), -2);
  EXPECT_EQ(arrCreate(nullptr, -1, 4, 1), nullptr);
  EXPECT_EQ(baseLastReport(), -63);
}

namespace {
struct GrowCall {
  int oldCapacity, step;
};
std::vector<GrowCall> g_grows;
// Called with the new storage, the old capacity and the step, so slots oldCapacity up to
// oldCapacity + step - 1 are the new ones.
void onGrow(void* storage, int oldCapacity, int step) {
  // Mark the new slots so the test can see the callback ran on the new storage.
  std::memset(static_cast<int*>(storage) + oldCapacity, 0x7F, static_cast<size_t>(step) * sizeof(int));
  g_grows.push_back({oldCapacity, step});
}
}  // namespace

TEST(Array, GrowthCallbackSeesTheNewSlots) {
  g_grows.clear();
  // Capacity 2 with step 3: the third append grows the array once to 5, so the callback runs
  // exactly once with (2, 3).
  DynArray* a = arrCreate(nullptr, 2, sizeof(int), 3);
  a->flags |= arrFLAG_GROW_CALLBACK;
  a->onGrow = onGrow;
  for (int i = 0; i < 3; ++i) arrAppend(a, &i);
  ASSERT_EQ(g_grows.size(), 1u);
  EXPECT_EQ(g_grows[0].oldCapacity, 2);
  EXPECT_EQ(g_grows[0].step, 3);
  // Slot 3 is new but not yet written, so it still holds the callback's 0x7F bytes; slot 2 holds
  // the appended value 2.
  EXPECT_EQ(*arrItem<int>(a, 3), 0x7F7F7F7F);
  EXPECT_EQ(*arrItem<int>(a, 2), 2);
  arrAppend(a, nullptr);  // a null element appends zeros
  EXPECT_EQ(*arrItem<int>(a, 3), 0);
  arrFree(a);
}

namespace {
struct Node {
  Node* next;
  int id;
};
std::vector<int> ids(Node* head) {
  std::vector<int> out;
  for (Node* n = head; n; n = n->next) out.push_back(n->id);
  return out;
}
}  // namespace

TEST(List, AppendAndRemove) {
  std::array<Node, 4> nodes{};
  // Each next link is preset to a junk pointer, so the test sees listAppend clear the link of
  // every node it adds.
  for (int i = 0; i < 4; ++i) nodes[static_cast<size_t>(i)] = {reinterpret_cast<Node*>(0x1234), i};
  Node* head = nullptr;
  listAppend(&head, &nodes[0]);
  EXPECT_EQ(head, &nodes[0]);
  EXPECT_EQ(nodes[0].next, nullptr);  // the stale link was cleared
  listAppend(&head, &nodes[1]);
  listAppend(&head, &nodes[2]);
  // Appending null leaves the list as it was, as the three ids and the count of 3 show.
  listAppend(&head, nullptr);
  EXPECT_EQ(ids(head), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(listCount(&head), 3);

  // listRemove returns 1 when it unlinks the node and 0 when the node is not in the list,
  // including on an empty list.
  EXPECT_EQ(listRemove(&head, &nodes[3]), 0);  // not in the list
  EXPECT_EQ(ids(head), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(listRemove(&head, &nodes[1]), 1);
  EXPECT_EQ(ids(head), (std::vector<int>{0, 2}));
  EXPECT_EQ(listRemove(&head, &nodes[0]), 1);
  EXPECT_EQ(head, &nodes[2]);
  EXPECT_EQ(listRemove(&head, &nodes[2]), 1);
  EXPECT_EQ(head, nullptr);
  EXPECT_EQ(listRemove(&head, &nodes[2]), 0);
}

TEST(List, FreeAllFreesEveryNode) {
  Node* head = nullptr;
  for (int i = 0; i < 5; ++i) {
    // The nodes come from memAlloc because listFreeAll releases each node of the list and then
    // sets the head to null.
    auto* n = static_cast<Node*>(memAlloc(sizeof(Node)));
    n->id = i;
    listAppend(&head, n);
  }
  EXPECT_EQ(ids(head), (std::vector<int>{0, 1, 2, 3, 4}));
  listFreeAll(&head);  // the leak checker of the sanitizer build sees any node left
  EXPECT_EQ(head, nullptr);
  // A second call on the now empty list must do nothing.
  listFreeAll(&head);
}
