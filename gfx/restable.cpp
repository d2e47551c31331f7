// The resource table: loaded resources of four kinds (blocks, packs, item
// lists and item records) with a running total of the bytes they hold,
// released together at shutdown.
#include <new>

#include "base/array.h"
#include "base/mem.h"
#include "gfx/respack.h"

// Entries are stored by value, sizeof(resEntry) bytes each; the table stays null until
// resTableInit.
DynArray* resTable = nullptr;
// Release subtracts each block's size and, for a pack, its first int32.
int64_t resTotalBytes = 0;

namespace {

void resFreeItem(resItem* item) {
  if (!item) return;
  memFree(item->a);
  memFree(item->b);
  memFree(item->c);
  memFree(item);
}

void resFreeBlock(resBlock* block) {
  if (!block) return;
  if (block->ownsBuffer) memFree(block->buffer);
  memFree(block);
}

void resFreeItemList(resItemList* list) {
  if (!list) return;
  for (int32_t i = 0; i < list->count && list->items; ++i) resFreeItem(list->items[i]);
  memFree(list->items);
  memFree(list);
}

// Kinds 2 and 3 release their data themselves and null it, so the final memFree cannot free it
// twice. Kinds 1 and 4 release their elements, and the pointer array goes with that final memFree.
void resFreeEntry(resEntry* e) {
  switch (e->kind) {
    case resKIND_BLOCKS: {
      auto** blocks = static_cast<resBlock**>(e->data);
      for (int32_t i = 0; i < e->count && blocks; ++i) {
        if (blocks[i]) resTotalBytes -= blocks[i]->size;
        resFreeBlock(blocks[i]);
      }
      break;
    }
    case resKIND_ITEMS: {
      auto** items = static_cast<resItem**>(e->data);
      for (int32_t i = 0; i < e->count && items; ++i) resFreeItem(items[i]);
      break;
    }
    case resKIND_PACK: {
      auto* pack = static_cast<resPack*>(e->data);
      // Subtracted before resPackClose, while the pack is still readable.
      if (pack) resTotalBytes -= pack->first;
      resPackClose(pack);
      e->data = nullptr;
      break;
    }
    case resKIND_ITEM_LIST:
      resFreeItemList(static_cast<resItemList*>(e->data));
      e->data = nullptr;
      break;
    default:
      break;
  }
  memFree(e->data);
  memFree(e->name);
  memFree(e->name2);
  e->data = nullptr;
  e->name = e->name2 = nullptr;
}

}  // namespace

void resTableInit() {
  if (!resTable) resTable = arrCreate(nullptr, 10, int(sizeof(resEntry)), 10);
}

int resTableAdd(const resEntry& entry) {
  resTableInit();
  if (!resTable) return -2;
  // The entry is copied in by value; the table owns its strings and data from here, and a negative
  // code is passed on.
  const int rc = arrAppend(resTable, &entry);
  return rc < 0 ? rc : 0;
}

void resTableFree() {
  if (!resTable) return;
  for (int i = 0; i < resTable->count; ++i) resFreeEntry(arrItem<resEntry>(resTable, i));
  arrFree(resTable);
  // Reset so that a later resTableInit can create a new table.
  resTable = nullptr;
}
