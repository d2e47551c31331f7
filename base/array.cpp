// Growable arrays over the allocation hooks, with checked size arithmetic.
#include "base/array.h"

#include <climits>
#include <cstring>

#include "base/mem.h"
#include "base/report_retry.h"

namespace {

// Grows the storage by `step` elements: 0, or -2 when the new size does
// not fit or cannot be allocated (the array is then unchanged).
int arrGrow(DynArray* a, int step) {
  // The step is checked before the addition so that capacity plus step cannot overflow int. For
  // example, a capacity of 10 with a step of INT_MAX returns -2 before anything is added.
  if (step > INT_MAX - a->capacity) return -2;
  int capacity = a->capacity + step;
  size_t elem = static_cast<size_t>(a->elemSize);
  // Keeps the byte count at or below PTRDIFF_MAX, so the multiplication below cannot wrap. An
  // element size of 0 skips the check and leads to no allocation.
  if (elem != 0 && static_cast<size_t>(capacity) > static_cast<size_t>(PTRDIFF_MAX) / elem) return -2;
  size_t bytes = static_cast<size_t>(capacity) * elem;
  // Zero bytes (no capacity, or zero-size elements) allocates nothing, so data keeps its previous
  // value, which may be null.
  if (bytes != 0) {
    void* storage = memRealloc(a->data, bytes);
    if (!storage) return -2;
    a->data = storage;
  }
  // onGrow runs before capacity is updated, so it gets the old capacity. Growing from 4 by a step
  // of 4 passes 4 and 4, and the new slots are indices 4 to 7.
  if (a->flags & arrFLAG_GROW_CALLBACK && a->onGrow) a->onGrow(a->data, a->capacity, step);
  a->capacity = capacity;
  return 0;
}

unsigned char* slot(const DynArray* a, int index) {
  return static_cast<unsigned char*>(a->data) + static_cast<size_t>(index) * static_cast<size_t>(a->elemSize);
}

}  // namespace

DynArray* arrCreate(DynArray* record, int initialCapacity, int elemSize, int step) {
  if (initialCapacity < 0 || elemSize < 0 || step < 0) {
    baseReportCode(-63);
    return nullptr;
  }
  DynArray* a = record;
  if (!a) {
    a = static_cast<DynArray*>(memAllocZero(sizeof(DynArray)));
    if (!a) return nullptr;
    a->flags = arrFLAG_OWN_RECORD;
  } else {
    *a = DynArray{};
  }
  a->elemSize = elemSize;
  int result;
  // If the allocation path throws, a record this call allocated is freed before the exception goes
  // on, so no half-made record is left behind.
  try {
    result = arrGrow(a, initialCapacity);
  } catch (...) {  // a report unwinding to a TRY frame
    if (a->flags & arrFLAG_OWN_RECORD) memFree(a);
    throw;
  }
  if (result != 0) {
    if (a->flags & arrFLAG_OWN_RECORD) memFree(a);
    baseReportCode(-2);
    return nullptr;
  }
  // The step is stored only after the first growth succeeds; that growth used initialCapacity, not
  // the step.
  a->step = step;
  return a;
}

int arrAppend(DynArray* a, const void* element) {
  if (!a) {
    baseReportCode(-66);
    return -66;
  }
  if (a->count >= a->capacity) {
    // A full array with a step of 0 cannot grow. arrCreate(nullptr, 2, 4, 0) accepts two appends,
    // and the third returns -9.
    int code = a->step > 0 ? arrGrow(a, a->step) : -9;
    if (code != 0) {
      baseReportCode(code);
      return code;
    }
  }
  int index = a->count;
  if (a->elemSize > 0) {
    if (element)
      std::memcpy(slot(a, index), element, static_cast<size_t>(a->elemSize));
    else
      std::memset(slot(a, index), 0, static_cast<size_t>(a->elemSize));
  }
  ++a->count;
  return index;
}

int arrGet(const DynArray* a, int index, void* destination) {
  if (!a || index < 0 || index >= a->count) return -4;
  if (destination && a->elemSize > 0) std::memcpy(destination, slot(a, index), static_cast<size_t>(a->elemSize));
  return index;
}

int arrRemove(DynArray* a, int index) {
  if (!a || index < 0 || index >= a->count) return -4;
  // Counts the elements after the removed one. With 5 elements and index 1, three elements each
  // move down one slot.
  int later = a->count - index - 1;
  if (later > 0 && a->elemSize > 0)
    std::memmove(slot(a, index), slot(a, index + 1), static_cast<size_t>(later) * static_cast<size_t>(a->elemSize));
  --a->count;
  // A cursor after the removed element moves down so it still names the same element; a cursor
  // equal to index now names the element that followed.
  if (a->cursor > index) --a->cursor;
  return 0;
}

void arrFree(DynArray* a) {
  if (!a) return;
  memFree(a->data);
  if (a->flags & arrFLAG_OWN_RECORD) {
    memFree(a);
  } else {
    *a = DynArray{};
  }
}
