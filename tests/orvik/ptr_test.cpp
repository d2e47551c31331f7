// Shared pointer: counts, release order and assignment safety.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvik/ptr.h"

namespace {

struct Tracked {
  explicit Tracked(std::vector<std::string>& events, std::string name) : events(events), name(std::move(name)) {}
  ~Tracked() { events.push_back("delete " + name); }
  std::vector<std::string>& events;
  std::string name;
};

// A Ptr built from a null pointer allocates no count block: refs() stays null, use_count() is 0,
// and reset() reports 0 holders left.
TEST(PtrTest, NullPointerHasNoBlockAndResetsToZero) {
  orvik::Ptr<Tracked> p(static_cast<Tracked*>(nullptr));
  EXPECT_FALSE(p);
  EXPECT_EQ(p.refs(), nullptr);
  EXPECT_EQ(p.use_count(), 0);
  EXPECT_EQ(p.reset(), 0);
}

// reset returns how many holders remain after this one lets go. With two holders, a.reset() gives
// 1 and deletes nothing; b.reset() then gives 0 and produces the single "delete a".
TEST(PtrTest, LastHolderDeletesTheObject) {
  std::vector<std::string> events;
  orvik::Ptr<Tracked> a(new Tracked(events, "a"));
  orvik::Ptr<Tracked> b = a;
  EXPECT_EQ(a.use_count(), 2);
  EXPECT_EQ(a.refs()->total, 2);
  EXPECT_EQ(a.reset(), 1);
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(a);
  EXPECT_EQ(b->name, "a");
  EXPECT_EQ(b.reset(), 0);
  EXPECT_EQ(events, std::vector<std::string>{"delete a"});
}

// Assigning a pointer that already shares the same block, and self-assignment through a reference,
// must leave both use_count and the block's total at 2 and delete nothing.
TEST(PtrTest, AssigningTheSameObjectChangesNoCount) {
  std::vector<std::string> events;
  orvik::Ptr<Tracked> a(new Tracked(events, "a"));
  orvik::Ptr<Tracked> b = a;
  b = a;
  EXPECT_EQ(a.use_count(), 2);
  EXPECT_EQ(a.refs()->total, 2);
  orvik::Ptr<Tracked>& self = a;
  a = self;
  EXPECT_EQ(a.use_count(), 2);
  EXPECT_TRUE(events.empty());
}

TEST(PtrTest, AssigningAnEmptyPointerReleasesTheOld) {
  std::vector<std::string> events;
  orvik::Ptr<Tracked> a(new Tracked(events, "a"));
  orvik::Ptr<Tracked> empty;
  a = empty;
  EXPECT_FALSE(a);
  EXPECT_EQ(events, std::vector<std::string>{"delete a"});
}

// After a = b, the old object keeps a2 as its sole holder (count 1) and b's object gains a (count
// 2). "a" dies only when a2 resets.
TEST(PtrTest, AssigningAnotherObjectMovesTheCounts) {
  std::vector<std::string> events;
  orvik::Ptr<Tracked> a(new Tracked(events, "a"));
  orvik::Ptr<Tracked> b(new Tracked(events, "b"));
  orvik::Ptr<Tracked> a2 = a;
  a = b;
  EXPECT_EQ(a2.use_count(), 1);
  EXPECT_EQ(b.use_count(), 2);
  EXPECT_TRUE(events.empty());
  a2.reset();
  EXPECT_EQ(events, std::vector<std::string>{"delete a"});
}

// The new object is taken before the old one is released: assigning a
// pointer that lives inside the old object must not read freed memory.
struct Node {
  explicit Node(int& deleted) : deleted(deleted) {}
  ~Node() { ++deleted; }
  int& deleted;
  // Each node owns the next one, so destroying a node also releases the rest of its chain.
  orvik::Ptr<Node> next;
};

// Trace: head holds node 1, and node 1's next holds node 2 (count 1). The assignment first adds a
// holder to node 2 (count 2). Releasing node 1 then destroys its next field (count back to 1).
// Only one node is deleted, and head ends up as node 2's sole holder.
TEST(PtrTest, AssigningAPointerOwnedByTheOldObjectIsSafe) {
  int deleted = 0;
  orvik::Ptr<Node> head(new Node(deleted));
  head->next = orvik::Ptr<Node>(new Node(deleted));
  Node* second = head->next.get();
  head = head->next;  // the old head owns the pointer being assigned
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(head.get(), second);
  EXPECT_EQ(head.use_count(), 1);
  head.reset();
  EXPECT_EQ(deleted, 2);
}

// On destruction, Watcher records through slot whether the Ptr that owned it already reads as
// empty at that moment.
struct Watcher {
  explicit Watcher(orvik::Ptr<Watcher>*& slot, bool& seen_empty) : slot(slot), seen_empty(seen_empty) {}
  ~Watcher() { seen_empty = slot && !*slot; }
  orvik::Ptr<Watcher>*& slot;
  bool& seen_empty;
};

TEST(PtrTest, ResetClearsThePointerBeforeTheObjectDies) {
  bool seen_empty = false;
  orvik::Ptr<Watcher>* where = nullptr;
  // where is filled in after construction because the Ptr's address is only known once it exists.
  orvik::Ptr<Watcher> p(new Watcher(where, seen_empty));
  where = &p;
  p.reset();
  EXPECT_TRUE(seen_empty);
}

// A moved-from Ptr is empty, and apply on it never calls the function. c = std::move(b) deletes
// c's old object, while b's object lives on in c.
TEST(PtrTest, MoveAndApply) {
  std::vector<std::string> events;
  orvik::Ptr<Tracked> a(new Tracked(events, "a"));
  orvik::Ptr<Tracked> b = std::move(a);
  EXPECT_FALSE(a);
  EXPECT_EQ(b.use_count(), 1);
  int calls = 0;
  b.apply([&](Tracked& t) { ++calls, t.name = "renamed"; });
  a.apply([&](Tracked&) { ++calls; });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(b->name, "renamed");
  orvik::Ptr<Tracked> c(new Tracked(events, "c"));
  c = std::move(b);
  EXPECT_EQ(events, std::vector<std::string>{"delete c"});
}

TEST(PtrTest, CustomDeleterRunsOnceWithTheLastHolder) {
  int calls = 0;
  int value = 7;
  {
    // The deleter only sets value to 0 and counts the call. value is a stack variable, and it must
    // be zeroed exactly once, when the last of the three copies leaves the scope.
    orvik::Ptr<int> a(&value, [&calls](int* p) { ++calls, *p = 0; });
    orvik::Ptr<int> b = a;
    orvik::Ptr<int> c = b;
  }
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(value, 0);
}

}  // namespace
