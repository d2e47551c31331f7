// Intrusive singly linked lists. The link words are read and written with
// memcpy, so nodes of any record type can be chained.
#include "base/list.h"

#include <cstring>

#include "base/mem.h"

namespace {

void* linkAt(const void* cell) {
  void* next;
  std::memcpy(&next, cell, sizeof next);
  return next;
}

void setLink(void* cell, void* next) { std::memcpy(cell, &next, sizeof next); }

}  // namespace

void listAppend(void* headCell, void* node) {
  if (!headCell || !node) return;
  setLink(node, nullptr);
  void* cell = headCell;
  while (void* next = linkAt(cell)) cell = next;
  setLink(cell, node);
}

int listRemove(void* headCell, void* node) {
  if (!headCell || !node) return 0;
  for (void* cell = headCell; void* next = linkAt(cell); cell = next) {
    if (next == node) {
      setLink(cell, linkAt(node));
      return 1;
    }
  }
  return 0;
}

void listFreeAll(void* headCell) {
  if (!headCell) return;
  void* node = linkAt(headCell);
  setLink(headCell, nullptr);
  while (node) {
    void* next = linkAt(node);
    memFree(node);
    node = next;
  }
}

int listCount(const void* headCell) {
  int n = 0;
  if (!headCell) return 0;
  for (void* node = linkAt(headCell); node; node = linkAt(node)) ++n;
  return n;
}
