// Growable array record of the base library: elements of one size stored
// contiguously, grown by a fixed step through the allocation hooks.
#pragma once
#include <cstddef>
#include <cstdint>

enum : uint32_t {
  arrFLAG_OWN_RECORD = 8,       // the record was allocated by arrCreate
  arrFLAG_GROW_CALLBACK = 0x100 // call onGrow after every growth
};

struct DynArray {
  uint32_t flags;
  int cursor;    // an index that arrRemove keeps on the same element
  int elemSize;  // bytes per element
  int count;
  int capacity;  // elements the storage holds
  int step;      // elements added by each growth
  // Runs after a growth (with arrFLAG_GROW_CALLBACK) with the new storage,
  // the old capacity and the step, for instance to initialise the new slots.
  void (*onGrow)(void* storage, int oldCapacity, int step);
  void* data;
};

// Sets up `record` (or a new record when null) with room for
// `initialCapacity` elements of `elemSize` bytes, growing by `step`.
// Returns the record, or null after reporting the failure (-2 "No memory",
// -63 for negative arguments).
DynArray* arrCreate(DynArray* record, int initialCapacity, int elemSize, int step);
// Copies the element (zeroes when null) to the end, growing first when
// full. Returns its index, or a negative code after reporting it: -66 for a
// null record, -2 when the storage cannot grow, -9 when a full array has a
// step of 0.
int arrAppend(DynArray* array, const void* element);
// Copies element `index` to `destination`; the index, or -4 when there is
// no such element (nothing copied).
int arrGet(const DynArray* array, int index, void* destination);
// Removes element `index`, moving the later ones down; 0, or -4.
int arrRemove(DynArray* array, int index);
// Frees the storage, and the record when arrCreate allocated it; a record
// of the caller is left empty.
void arrFree(DynArray* array);

// Typed view of element `index` (no bounds check).
template <class T>
T* arrItem(DynArray* array, int index) {
  return static_cast<T*>(array->data) + index;
}
