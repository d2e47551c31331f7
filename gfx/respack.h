// The resource pack and the resource table.
//
// A resource pack is a file with a 256-colour palette and run-coded
// pictures (items), little-endian throughout:
//
//   0     16 bytes not read
//   16    palette: 256 entries B, G, R, (not read)
//   1040  12 bytes not read
//   1052  item table: int32 offset of each item from the start of the file
//
// An item: a 48-byte header of int32 fields (8 x offset, 12 y offset,
// 16 width, 20 height; the others not read), then `height` int32 row
// offsets relative to the row data, then the row data. Each row is an RLE8
// row code (gfx/rle8_code.h).
//
// The pack maps the whole file; items are read in place through it and
// every offset is checked against the mapping.
//
// The resource table lists loaded resources for release at shutdown.
#pragma once
#include <cstddef>
#include <cstdint>

struct MappedFile;
struct DynArray;

enum : int {
  resPACK_HEADER_SIZE = 1052,
  resPACK_PALETTE_OFFSET = 16,
  resITEM_HEADER_SIZE = 48,
};

struct resPack {
  int32_t first = 0;                // the file's first int32
  uint8_t palette[1024] = {};       // B, G, R, x per entry, as read
  uint16_t* pal16 = nullptr;        // the palette in the screen's 16-bit pels
  int pal16Owned = 0;
  MappedFile* map = nullptr;        // the whole file (null for a pack in memory)
  const uint8_t* bytes = nullptr;   // the file's bytes: the mapping's or an owned copy
  size_t size = 0;                  // bytes of the file
  uint8_t* ownedBytes = nullptr;    // the copy of a pack in memory
  const uint8_t* itemTable = nullptr;  // bytes + 1052
  int itemCount = 0;                // table entries that lie in the file
};

// An item fetched from a pack: the header fields and the three slots.
struct resPackItem {
  int32_t field0 = 0, field4 = 0;
  int32_t xOffset = 0, yOffset = 0;
  int32_t width = 0, height = 0;
  int32_t field24 = 0, field28 = 0, field36 = 0;
  const uint16_t* pal16 = nullptr;      // the pack's 16-bit palette
  const uint8_t* rowTable = nullptr;    // height little-endian int32 offsets
  const uint8_t* rowData = nullptr;     // the rows' code
  size_t rowDataSize = 0;               // bytes from rowData to the end of the file
};

// Opens a pack. Null after a report: -17 "Can't open file" with the path,
// or -5 "Data error" for a file shorter than its header.
resPack* resPackOpen(const char* path);
// Opens a pack over bytes in memory (copied); null for fewer than 1052
// bytes. Nothing is reported.
resPack* resPackOpenMemory(const uint8_t* bytes, size_t size);
void resPackClose(resPack* pack);
// Fetches item i into *item and returns its row data, or null when no
// record is given. An index outside the table, an item or row table that
// does not lie in the file, a negative size or a row offset past the end
// is refused: a report -5 "Data error" and null, the record cleared.
const uint8_t* resPackGetItem(resPack* pack, int index, resPackItem* item);
// Decodes `count` pels of row `row` of an item into out[0..count-1] as
// palette indices (imgRle8DecodeRowBounded); skipped pels are left as they
// are. Stops before a packet that runs past the end of the file. Returns
// the pels covered, or -1 for a bad row.
int resPackDecodeRow(const resPackItem* item, int row, uint8_t* out, int count);
// A new array of 256 screen pels (grPackScreenColor) from 256 palette
// entries B, G, R, x; null after a report when memory runs out.
uint16_t* resPaletteTo16(const uint8_t* palette);

// ---- resource table ------------------------------------------------------

enum : int32_t { resKIND_BLOCKS = 1, resKIND_PACK = 2, resKIND_ITEM_LIST = 3, resKIND_ITEMS = 4 };

// Kind 1: an array of `count` pointers to blocks.
struct resBlock {
  int32_t size;       // bytes of the block, counted in the running total
  int32_t ownsBuffer;
  void* buffer;
};
// Three owned strings (kinds 3 and 4).
struct resItem {
  char* a;
  char* b;
  char* c;
};
// Kind 3: a record with a count and an array of item pointers.
struct resItemList {
  int32_t count;
  resItem** items;
};

struct resEntry {
  char* name;       // owned
  char* name2;      // owned
  int32_t count;
  void* data;       // by kind: resBlock** (1), resPack* (2), resItemList* (3), resItem** (4)
  int32_t unused;
  int32_t kind;
};

// The table (null until resTableInit) and the bytes it holds.
extern DynArray* resTable;
extern int64_t resTotalBytes;

// Creates the empty table unless it exists.
void resTableInit();
// Adds an entry (copied; the table takes its name, strings and data).
// 0, or -2 after a report when memory runs out.
int resTableAdd(const resEntry& entry);
// Releases every entry and the table; nothing without a table.
void resTableFree();
